// The audio side of the platform: one output context at 44100 Hz, audio streams opened from memory,
// and players bound to one stream each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace tessarine::platform {

// Output rate of the audio context; every sound asset is at this rate.
inline constexpr int kSampleRate = 44100;

// A sound opened on in-memory bytes and checked by its decoder: 16-bit stereo at the source's rate,
// no resampling. Cheap to copy (shares the bytes).
class AudioStream {
 public:
  enum class Format { Mp3, Wav };
  AudioStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes, Format format)
      : bytes_(std::move(bytes)), format_(format) {}
  const std::vector<std::uint8_t>& Bytes() const { return *bytes_; }
  std::shared_ptr<const std::vector<std::uint8_t>> SharedBytes() const { return bytes_; }
  Format GetFormat() const { return format_; }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  Format format_;
};

// Opens an MP3 (MPEG-1 Layer III, a leading ID3v2 tag skipped) on the bytes; fails with the decoder's text.
// Needs an open AudioContext (the decoders run at its format).
Result<AudioStream> OpenMp3Stream(std::vector<std::uint8_t> bytes);
// Opens a WAV (RIFF) on the bytes; fails with the decoder's text. Needs an open AudioContext.
Result<AudioStream> OpenWavStream(std::vector<std::uint8_t> bytes);

// A playback object bound to one stream. Owned by its creator; closed for good by Close or destruction.
class Player {
 public:
  virtual ~Player() = default;
  // Starts playing from the current position; does nothing while playing, or once the end was played out
  // and the player was not rewound since.
  virtual void Play() = 0;
  // True from Play until the stream's end has been played out (or the player was stopped or closed).
  virtual bool IsPlaying() const = 0;
  // Moves to the start of the stream, keeping the playing or stopped state.
  virtual void Rewind() = 0;
  // Linear gain: 1.0 is the recorded level, 0.0 silence (values above 1.0 play at 1.0).
  virtual void SetVolume(double volume) = 0;
  // Stops and releases the player; every later call does nothing.
  virtual void Close() = 0;
};

// The one audio output of the process: 44100 Hz, 16-bit stereo, mixing on the platform's own thread.
// At most one exists at a time; players made on it are closed when it is destroyed.
class AudioContext {
 public:
  // Opens the output on the system's audio driver. When no device can be opened, prints one line to
  // standard output and opens the silent driver instead, so the game plays on without sound.
  static Result<std::unique_ptr<AudioContext>> Open();
  ~AudioContext();
  AudioContext(const AudioContext&) = delete;
  AudioContext& operator=(const AudioContext&) = delete;

  // The driver in use ("pulseaudio", "alsa", "disk", "dummy", ...).
  std::string DriverName() const;

  // A music player: streams the sound, decoding while it plays. Only one music player sounds at a time;
  // playing one stops any other (which then counts as played out).
  Result<std::unique_ptr<Player>> NewMusicPlayer(const AudioStream& stream);
  // An effect player: the sound decoded once, on a mixing channel of its own, so effects never steal
  // each other's channel and all sound over the music.
  Result<std::unique_ptr<Player>> NewEffectPlayer(const AudioStream& stream);

  // Holds (true) or lets go on (false) every sound where it is: the music and the effects resume from
  // the sample they stopped at. New sounds started while held wait too.
  void SetPaused(bool paused);
  bool IsPaused() const;
  // The gain applied on top of every player's own volume: 1.0 (the start) leaves them as they are, 0.0
  // silences everything.
  void SetMasterVolume(double volume);
  double MasterVolume() const;

  // Checks the output device; when it has been lost, prints one line to standard output and moves the
  // output to the silent driver. Cheap; call it often (every tick).
  void KeepOutputAlive();
  // Moves the output to the silent driver, printing "audio output lost, playing without sound: <reason>".
  // Sounding players stop (and count as played out); every player stays usable.
  void SwitchToSilentOutput(const std::string& reason);

  // The mixer's bookkeeping (audio.cpp): driver, device, effect channels, open players.
  struct Impl;

 private:
  explicit AudioContext(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessarine::platform
