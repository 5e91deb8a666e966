// Save data: the per-user folder, and whole-file reads and writes of the save file in it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/result.h"

namespace tessarine {

// The save file that holds the clear-flags record.
inline constexpr const char* kSaveFileName = "block_game_01.txt";

// Stores the per-user folder name ("Halvenor"), without any test.
void SetAppDirName(const std::string& name);
// The per-user folder name given to SetAppDirName ("" before).
const std::string& AppDirName();
// The largest save file the readers accept, in bytes; a larger one is refused rather than cut short.
inline constexpr std::size_t kMaxSaveFileBytes = 1 << 20;

// Writes `data` as the whole content of `fileName` in the save folder, creating the folder if needed.
// The file is replaced in one step through a temporary file of this write alone, so after a crash it
// holds either the old or the new content. A symbolic link is followed and its target replaced. When
// no file can be created in the folder but the file itself is writable, it is rewritten in place and
// one line on standard output says so.
MaybeError SaveGameData(const std::string& fileName, const std::string& data);
// Reads the whole of `fileName` from the save folder. Only a regular file (or a link to one) of at most
// kMaxSaveFileBytes is read; anything else (a folder, a FIFO, a device) is an error, and nothing waits.
Result<std::string> LoadGameData(const std::string& fileName);
// False only when `fileName` is known to be absent from the save folder (or the folder cannot be named);
// anything in its place, or a path that cannot be inspected, counts as present.
bool SaveDataExists(const std::string& fileName);

// The save folder itself (UTF-8), or why it cannot be named.
Result<std::string> SaveFolder();
// Creates the folder `path` and its missing parents; an existing folder is fine.
MaybeError MakeFolders(const std::string& path);
// Replaces the whole content of the file at `path` with `data` the way SaveGameData does: through a
// temporary file of this write alone, so that readers see either the old or the new content.
MaybeError ReplaceFileAtomically(const std::string& path, const std::string& data);
// Reads the whole regular file at `path`, as LoadGameData does (at most kMaxSaveFileBytes).
Result<std::string> ReadWholeFile(const std::string& path);

// Internals of save data, declared here for the tests only.
namespace detail {

// The save folder for `folderName`: LOCALAPPDATA/<folderName>, else HOME/Library/Application Support/<folderName>.
Result<std::string> getUserSaveDir(const std::string& folderName);

// The moments of a save at which the test hook is called.
enum class SaveStep {
  TempCreated,    // the temporary file exists and is still empty
  BeforeReplace,  // the new content is on disk in the temporary file, which is about to replace the save
};
// Called with the step and the temporary file's path; an error it returns aborts the save. Lets tests
// interrupt a save at a chosen moment; empty in the game.
using SaveHook = std::function<MaybeError(SaveStep step, const std::string& tempPath)>;
// Installs `hook` (an empty function removes it).
void SetSaveHook(SaveHook hook);

}  // namespace detail

}  // namespace tessarine
