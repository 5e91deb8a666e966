// Placeholder until the platform layer is built.
#include "platform/audio.h"

namespace tessarine::platform {
// Placeholders until sound playback is built.
Result<AudioStream> OpenMp3Stream(std::vector<std::uint8_t> bytes) {
  return AudioStream(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), AudioStream::Format::Mp3);
}
Result<AudioStream> OpenWavStream(std::vector<std::uint8_t> bytes) {
  return AudioStream(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), AudioStream::Format::Wav);
}
}  // namespace tessarine::platform
