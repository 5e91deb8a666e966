// Save data: the per-user folder, and whole-file reads and writes of the save file in it.
#pragma once

#include <functional>
#include <string>

#include "result.h"

namespace tessarine {

// The save file that holds the clear-flags record.
inline constexpr const char* kSaveFileName = "block_game_01.txt";

// Stores the per-user folder name ("Halvenor"), without any test.
void SetAppDirName(const std::string& name);
// The per-user folder name given to SetAppDirName ("" before).
const std::string& AppDirName();
// Writes `data` as the whole content of `fileName` in the save folder, creating the folder if needed.
// The file is replaced in one step: after a crash it holds either the old or the new content.
MaybeError SaveGameData(const std::string& fileName, const std::string& data);
// Reads the whole of `fileName` from the save folder.
Result<std::string> LoadGameData(const std::string& fileName);
// False only when `fileName` is known to be absent from the save folder (or the folder cannot be named);
// anything in its place, or a path that cannot be inspected, counts as present.
bool SaveDataExists(const std::string& fileName);

// Internals of save data, declared here for the tests only.
namespace detail {

// The save folder for `folderName`: LOCALAPPDATA/<folderName>, else HOME/Library/Application Support/<folderName>.
Result<std::string> getUserSaveDir(const std::string& folderName);

// Called with the temporary file's path once the new content is on disk, just before it replaces the
// save file; an error it returns aborts the save. Lets tests interrupt a save; empty in the game.
using BeforeReplaceHook = std::function<MaybeError(const std::string& tempPath)>;
// Installs `hook` (an empty function removes it).
void SetBeforeReplaceHook(BeforeReplaceHook hook);

}  // namespace detail

}  // namespace tessarine
