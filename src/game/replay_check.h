// Checking a replay file with no window and no sound: the rules stepped through its inputs.
#pragma once

#include <string>

#include "game/assets.h"

namespace tessarine {

// Exit statuses of a replay check.
inline constexpr int kReplayMatches = 0;
inline constexpr int kReplayDiffers = 1;
inline constexpr int kReplayUnreadable = 2;

// Steps the replay file at `path` through the stage's rules, and prints one line: whether the final
// state matches, or the first tick where it differs, or why the file cannot be checked. Returns
// kReplayMatches, kReplayDiffers or kReplayUnreadable.
// The six stages' pictures are read from `assets`.
int CheckReplayFile(const AssetFS& assets, const std::string& path);

}  // namespace tessarine
