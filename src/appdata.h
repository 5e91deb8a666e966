// Save data: the per-user folder, and whole-file reads and writes of the save file in it.
#pragma once

#include <string>

#include "result.h"

namespace tessarine {

// The save file that holds the clear-flags record.
inline constexpr const char* kSaveFileName = "block_game_01.txt";

// Stores the per-user folder name ("Halvenor"), without any test.
void SetAppDirName(const std::string& name);
// Writes `data` as the whole content of `fileName` in the save folder, creating the folder if needed.
MaybeError SaveGameData(const std::string& fileName, const std::string& data);
// Reads the whole of `fileName` from the save folder.
Result<std::string> LoadGameData(const std::string& fileName);

}  // namespace tessarine
