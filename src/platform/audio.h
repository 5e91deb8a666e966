// The audio side of the platform: one output context at 44100 Hz, audio streams opened from memory,
// and players bound to one stream each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "result.h"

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
Result<AudioStream> OpenMp3Stream(std::vector<std::uint8_t> bytes);
// Opens a WAV (RIFF) on the bytes; fails with the decoder's text.
Result<AudioStream> OpenWavStream(std::vector<std::uint8_t> bytes);

}  // namespace tessarine::platform
