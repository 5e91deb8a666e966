// The web page around the game, as the rest of the game sees it. Outside the browser build everything
// here is already done: the files are all present and saves need no further step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace tessarine::platform {

// The game's larger files (stage pictures and music) are downloaded by the page after the title
// shows: first those the game asks for, then the others in the background.
enum class Downloads { Complete, Pending, Failed };
// Whether the given files (paths "assets/...") are all here, one of them failed, or some are still
// coming. Files the page does not download (the title's, compiled in) count as here.
Downloads DownloadState(const std::vector<std::string>& paths);
// Share of those files' bytes that have arrived, 0 ... 1.
double DownloadProgress(const std::vector<std::string>& paths);
// Share of all the downloaded files' bytes that have arrived, 0 ... 1.
double DownloadProgress();
// Puts the given files first among the downloads, in this order, and tries failed ones again.
void RequestDownloads(const std::vector<std::string>& paths);
// Holds the background downloads (those nothing asked for) while a stage is played; asked-for files
// still come.
void HoldBackgroundDownloads(bool hold);

// A file of the game (its path "assets/...") that the page downloaded after the title showed, or
// nothing (always, outside the browser build, where every file is compiled in).
std::optional<std::vector<std::uint8_t>> ReadPageDownload(const std::string& path);
// The same file's pixels, when the page has already decoded it (off the game's thread, while the game
// waited for the file through DownloadState): given once, then the page forgets them. Nothing outside
// the browser build, or when the page did not decode it; the game then decodes the file itself.
std::optional<Picture> TakePageDecodedPicture(const std::string& path);

// Whether the game runs in a web page. The browser then owns the tab: Control+W closes it, and the game
// never quits by itself.
bool InPage();

// Whether work can go to a thread of its own: not in the page, which runs the game on one thread.
bool HasWorkerThreads();

// Writes the save folder through to the browser's storage (after a save or a settings change).
void PersistSaves();

// The page's file chooser for pictures (PNG and JPEG, several at once). Opening it needs the player's
// click or key press: asked for just after one, it opens at once, else with the player's next. False
// when there is no page to open it in (outside the browser build). The chosen files are copied into
// the game's memory and given once as paths, empty when the chooser was cancelled; nothing while it is
// open. Forgetting drops the answer of a chooser still open.
bool OpenPageFileChooser();
std::optional<std::vector<std::string>> TakePageChosenFiles();
void ForgetPageFileChooser();
// The page's copy of a dropped or chosen file, once the game has read it: the memory goes back.
void ForgetPageFile(const std::string& path);

// The page's own "Play your own picture" button, which lies over the game's screen: shown while the
// title is, so that it never covers what a stage shows in that corner.
void ShowPagePictureButton(bool shown);

}  // namespace tessarine::platform
