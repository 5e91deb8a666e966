#include "bgm.h"

namespace tessarine {

// Placeholders until sound playback is built.
MaybeError PlayBGM(const std::string& /*path*/, double /*volume*/) { return std::nullopt; }
void StopBGM() {}
void EnsureBGMLooping() {}

}  // namespace tessarine
