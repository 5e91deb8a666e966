// Stained glass made from a picture: the foreground of a stage built from the player's own photo.
#pragma once

#include <cstdint>

#include "base/screen.h"
#include "platform/picture.h"

namespace tessarine {

// The glass reaches down to about here (its lower edge follows the cells, between about 680 and 735), as the
// shipped stages' foregrounds do, so that a returning ball leaves time to reach it.
inline constexpr int kMosaicGlassDepth = 704;

// A stained-glass window over `picture` (kScreenWidth x kScreenHeight, opaque): irregular cells in the
// picture's colours, dark leading between them, a little light and grain; opaque down to about
// kMosaicGlassDepth except for a few see-through openings, transparent below. The same picture always
// gives the same window.
platform::Picture MakeMosaic(const platform::Picture& picture);

// The seed that MakeMosaic draws its cells from: a hash of the picture's pixels.
std::uint64_t MosaicSeed(const platform::Picture& picture);

}  // namespace tessarine
