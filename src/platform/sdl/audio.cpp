// Audio through SDL2_mixer: one mixer opened at 44100 Hz, music streamed with Mix_Music (decoded while it
// plays), effects decoded once into a Mix_Chunk and played on a mixing channel of their own.
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/internal/quiet_alsa.h"

namespace tessarine::platform {

namespace {

// Mixing buffer in sample frames: 23 ms at 44100 Hz, short enough that an effect starts with its hit.
constexpr int kChunkFrames = 1024;
// SDL's driver that plays nothing but keeps time like a real device.
constexpr const char* kSilentDriver = "dummy";

struct MixMusicDeleter {
  void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};
struct MixChunkDeleter {
  void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using MixMusicPtr = std::unique_ptr<Mix_Music, MixMusicDeleter>;
using MixChunkPtr = std::unique_ptr<Mix_Chunk, MixChunkDeleter>;
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

bool mixerOpen() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

// Linear gain 0..1 as the mixer's 0..MIX_MAX_VOLUME.
int mixVolume(double volume) {
  if (!(volume > 0.0)) return 0;
  if (volume >= 1.0) return MIX_MAX_VOLUME;
  return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

// A read-only SDL stream over `bytes`, which must outlive it.
SDL_RWops* readerOver(const std::vector<std::uint8_t>& bytes) {
  return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

// Opens a streaming decoder on `bytes`; nullptr with the decoder's text in Mix_GetError() on failure.
MixMusicPtr openMusic(const std::vector<std::uint8_t>& bytes, AudioStream::Format format) {
  SDL_RWops* reader = readerOver(bytes);
  if (reader == nullptr) return nullptr;
  const Mix_MusicType type = format == AudioStream::Format::Mp3 ? MUS_MP3 : MUS_WAV;
  return MixMusicPtr(Mix_LoadMUSType_RW(reader, type, /*freesrc=*/1));
}

// The event that says the music has played to its end. The game restarts its music from a tick; the
// event wakes the loop at once, which may be sleeping through a few ticks while the screen is still.
std::atomic<Uint32> gMusicEndedEvent{0};
void onMusicEnded() {
  const Uint32 type = gMusicEndedEvent.load();
  if (type == 0) return;
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

// Initialises SDL audio (on `forcedDriver` when given, else as the environment says) and opens the mixer.
MaybeError openOutput(const char* forcedDriver) {
  if (forcedDriver != nullptr) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, forcedDriver, SDL_HINT_OVERRIDE);
  const int initResult = SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (forcedDriver != nullptr) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (initResult != 0) return Error(SDL_GetError());
  // No allowed changes: SDL converts to the device if it must, so the mixer and every decoded sound stay
  // at 44100 Hz and nothing is resampled on load.
  if (Mix_OpenAudioDevice(kSampleRate, MIX_DEFAULT_FORMAT, 2, kChunkFrames, nullptr, 0) != 0) {
    Error error(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return error;
  }
  if (gMusicEndedEvent.load() == 0) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) gMusicEndedEvent.store(type);
  }
  Mix_HookMusicFinished(&onMusicEnded);
  return std::nullopt;
}

void closeOutput() {
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The SDL device the mixer plays on: the one open device of the process (0 when none is found).
SDL_AudioDeviceID findOutputDevice() {
  constexpr SDL_AudioDeviceID kMaxDeviceId = 64;
  for (SDL_AudioDeviceID id = 1; id <= kMaxDeviceId; ++id) {
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
  }
  return 0;
}

void printLine(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace

struct AudioContext::Impl {
  std::string driver;
  SDL_AudioDeviceID device = 0;
  bool silent = false;
  bool usable = true;                    // false only if even the silent driver could not be reopened
  std::vector<bool> channelInUse;        // mixing channels handed to effect players
  const Player* currentMusic = nullptr;  // the music player whose stream the mixer holds
  std::set<Player*> players;             // open players, closed when the context goes
  double master = 1.0;                   // gain on top of each player's own volume
  bool paused = false;                   // every sound held where it is

  void afterOpen() {
    driver = SDL_GetCurrentAudioDriver() != nullptr ? SDL_GetCurrentAudioDriver() : "";
    device = findOutputDevice();
    currentMusic = nullptr;
    if (!channelInUse.empty()) Mix_AllocateChannels(std::max<int>(MIX_CHANNELS, static_cast<int>(channelInUse.size())));
    applyMaster();
    if (paused) SDL_PauseAudioDevice(device, 1);
  }

  // Effects take the master gain from the mixer; music gets it in its own volume.
  void applyMaster() const { Mix_MasterVolume(mixVolume(master)); }

  int acquireChannel() {
    auto free = std::find(channelInUse.begin(), channelInUse.end(), false);
    const int channel = static_cast<int>(free - channelInUse.begin());
    if (free == channelInUse.end())
      channelInUse.push_back(true);
    else
      *free = true;
    if (Mix_AllocateChannels(-1) <= channel) Mix_AllocateChannels(channel + 1);
    return channel;
  }

  void releaseChannel(int channel) { channelInUse[static_cast<std::size_t>(channel)] = false; }

  void closeAllPlayers() {
    const std::set<Player*> open = players;
    for (Player* p : open) p->Close();
  }
};

namespace {

class MusicPlayer final : public Player {
 public:
  MusicPlayer(AudioContext::Impl& context, SharedBytes bytes, MixMusicPtr music)
      : context_(&context), bytes_(std::move(bytes)), music_(std::move(music)) {
    context_->players.insert(this);
  }
  ~MusicPlayer() override { MusicPlayer::Close(); }

  void Play() override {
    if (!music_ || !context_->usable || IsPlaying() || !atStart_) return;
    Mix_VolumeMusic(mixVolume(volume_ * context_->master));
    if (Mix_PlayMusic(music_.get(), 0) != 0) return;
    context_->currentMusic = this;
    atStart_ = false;
  }

  bool IsPlaying() const override {
    return music_ && context_->usable && context_->currentMusic == this && Mix_PlayingMusic() != 0;
  }

  void Rewind() override {
    if (!music_ || !context_->usable) return;
    if (!IsPlaying()) {
      atStart_ = true;
      return;
    }
    if (Mix_SetMusicPosition(0.0) != 0) Mix_PlayMusic(music_.get(), 0);
  }

  void SetVolume(double volume) override {
    volume_ = volume;
    if (music_ && context_->usable && context_->currentMusic == this) {
      Mix_VolumeMusic(mixVolume(volume_ * context_->master));
    }
  }

  double Volume() const { return volume_; }

  void Close() override {
    if (!music_) return;
    if (context_->currentMusic == this) {
      if (context_->usable) Mix_HaltMusic();
      context_->currentMusic = nullptr;
    }
    music_.reset();  // the decoder reads bytes_ until here
    bytes_.reset();
    context_->players.erase(this);
  }

 private:
  AudioContext::Impl* context_;
  SharedBytes bytes_;
  MixMusicPtr music_;
  double volume_ = 1.0;
  bool atStart_ = true;  // false once played, until rewound
};

class EffectPlayer final : public Player {
 public:
  EffectPlayer(AudioContext::Impl& context, MixChunkPtr chunk)
      : context_(&context), chunk_(std::move(chunk)), channel_(context.acquireChannel()) {
    context_->players.insert(this);
  }
  ~EffectPlayer() override { EffectPlayer::Close(); }

  void Play() override {
    if (!chunk_ || !context_->usable || IsPlaying() || !atStart_) return;
    Mix_Volume(channel_, mixVolume(volume_));
    if (Mix_PlayChannel(channel_, chunk_.get(), 0) < 0) return;
    atStart_ = false;
  }

  bool IsPlaying() const override {
    return chunk_ && context_->usable && Mix_Playing(channel_) != 0 && Mix_GetChunk(channel_) == chunk_.get();
  }

  void Rewind() override {
    if (!chunk_ || !context_->usable) return;
    if (!IsPlaying()) {
      atStart_ = true;
      return;
    }
    // Playing the chunk again on its own channel starts it over.
    Mix_PlayChannel(channel_, chunk_.get(), 0);
  }

  void SetVolume(double volume) override {
    volume_ = volume;
    if (chunk_ && context_->usable) Mix_Volume(channel_, mixVolume(volume_));
  }

  void Close() override {
    if (!chunk_) return;
    if (context_->usable) Mix_HaltChannel(channel_);
    chunk_.reset();
    context_->releaseChannel(channel_);
    context_->players.erase(this);
  }

 private:
  AudioContext::Impl* context_;
  MixChunkPtr chunk_;
  int channel_;
  double volume_ = 1.0;
  bool atStart_ = true;  // false once played, until rewound
};

Result<AudioStream> openStream(std::vector<std::uint8_t> bytes, AudioStream::Format format) {
  if (!mixerOpen()) return Error("audio output is not open");
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // Opening the decoder checks the data; the stream itself is opened again by each music player.
  if (!openMusic(*shared, format)) return Error(Mix_GetError());
  return AudioStream(std::move(shared), format);
}

}  // namespace

Result<AudioStream> OpenMp3Stream(std::vector<std::uint8_t> bytes) {
  return openStream(std::move(bytes), AudioStream::Format::Mp3);
}

Result<AudioStream> OpenWavStream(std::vector<std::uint8_t> bytes) {
  return openStream(std::move(bytes), AudioStream::Format::Wav);
}

AudioContext::AudioContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<AudioContext>> AudioContext::Open() {
  if (mixerOpen()) return Error("audio output is already open");
  Mix_Init(MIX_INIT_MP3);
  auto impl = std::make_unique<Impl>();
  const MaybeError error = [] {
    const QuietAlsa quiet;
    return openOutput(nullptr);
  }();
  if (error) {
    printLine("audio output unavailable, playing without sound: " + error->Text());
    if (auto silentError = openOutput(kSilentDriver)) {
      Mix_Quit();
      return Error("audio output: " + silentError->Text());
    }
    impl->silent = true;
  }
  impl->afterOpen();
  return std::unique_ptr<AudioContext>(new AudioContext(std::move(impl)));
}

AudioContext::~AudioContext() {
  impl_->closeAllPlayers();
  if (impl_->usable) closeOutput();
  Mix_Quit();
}

std::string AudioContext::DriverName() const { return impl_->driver; }

Result<std::unique_ptr<Player>> AudioContext::NewMusicPlayer(const AudioStream& stream) {
  if (!impl_->usable) return Error("audio output is not open");
  auto bytes = stream.SharedBytes();
  MixMusicPtr music = openMusic(*bytes, stream.GetFormat());
  if (!music) return Error(Mix_GetError());
  return std::unique_ptr<Player>(new MusicPlayer(*impl_, std::move(bytes), std::move(music)));
}

Result<std::unique_ptr<Player>> AudioContext::NewEffectPlayer(const AudioStream& stream) {
  if (!impl_->usable) return Error("audio output is not open");
  SDL_RWops* reader = readerOver(stream.Bytes());
  if (reader == nullptr) return Error(SDL_GetError());
  MixChunkPtr chunk(Mix_LoadWAV_RW(reader, /*freesrc=*/1));
  if (!chunk) return Error(Mix_GetError());
  return std::unique_ptr<Player>(new EffectPlayer(*impl_, std::move(chunk)));
}

void AudioContext::SetPaused(bool paused) {
  impl_->paused = paused;
  if (impl_->usable && impl_->device != 0) SDL_PauseAudioDevice(impl_->device, paused ? 1 : 0);
}

bool AudioContext::IsPaused() const { return impl_->paused; }

void AudioContext::SetMasterVolume(double volume) {
  impl_->master = volume;
  if (!impl_->usable) return;
  impl_->applyMaster();
  // The current music's own volume is whatever Play or SetVolume last gave it; both multiply by the
  // master gain, so asking it again applies the new one.
  for (Player* p : impl_->players) {
    if (p == impl_->currentMusic) {
      auto* music = static_cast<MusicPlayer*>(p);
      music->SetVolume(music->Volume());
    }
  }
}

double AudioContext::MasterVolume() const { return impl_->master; }

void AudioContext::KeepOutputAlive() {
  if (impl_->silent || impl_->device == 0) return;
  // A device that was unplugged or failed is disabled by SDL, which then reports it as stopped.
  if (SDL_GetAudioDeviceStatus(impl_->device) == SDL_AUDIO_STOPPED) SwitchToSilentOutput("the audio device was lost");
}

void AudioContext::SwitchToSilentOutput(const std::string& reason) {
  if (!impl_->usable) return;
  printLine("audio output lost, playing without sound: " + reason);
  closeOutput();
  impl_->silent = true;
  if (openOutput(kSilentDriver)) {
    // Nothing left to play on: every player turns into a closed one.
    impl_->usable = false;
    impl_->closeAllPlayers();
    return;
  }
  impl_->afterOpen();
}

}  // namespace tessarine::platform
