// Replay files on disk: reading one with every check, and keeping the player's recent plays and clears
// in the save folder's "replays" folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "stage/replay.h"

namespace tessarine {

// The folder in the save folder that holds the replays.
inline constexpr const char* kReplayFolderName = "replays";
// How many of the latest plays are kept besides the clears.
inline constexpr std::size_t kKeptRecentReplays = 20;
// The replays folder never holds more than this many bytes of replays: oldest removed first.
inline constexpr std::uintmax_t kMaxReplayFolderBytes = 20u << 20;

// Reads and parses the replay file at `path` (UTF-8). Only an ordinary file of at most kMaxReplayBytes
// is read; a folder, a pipe, a device or a larger file is refused without reading it. The error is one
// line saying why.
Result<Replay> ReadReplayFile(const std::string& path);

// Reads the whole ordinary file at `path` of at most `maxBytes` (for a player's picture given with a
// replay). The error is one line saying why.
Result<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path, std::size_t maxBytes);

// Writes `replay` into the replays folder under a name made of the time, the stage and whether it was
// cleared, then trims the folder. Returns the file's path.
Result<std::string> SaveReplay(const Replay& replay, bool cleared);

// Trims the replays folder at `folder`: keeps every clear and the kKeptRecentReplays latest plays, then
// removes the oldest until the folder holds at most kMaxReplayFolderBytes. Files that are not replays
// are left alone.
void TrimReplayFolder(const std::string& folder);

// The path of the replays folder (whether it exists or not).
Result<std::string> ReplayFolder();

}  // namespace tessarine
