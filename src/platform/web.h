// The web page around the game, as the rest of the game sees it. Outside the browser build everything
// here is already done: the files are all present and saves need no further step.
#pragma once

namespace tessarine::platform {

// The game's larger files (stage pictures and music) arrive after the title shows.
enum class Downloads { Complete, Pending, Failed };
Downloads DownloadState();
// Share of those files' bytes that have arrived, 0 ... 1.
double DownloadProgress();
// Fetches the files whose download failed again.
void RetryDownloads();

// Writes the save folder through to the browser's storage (after a save or a settings change).
void PersistSaves();

}  // namespace tessarine::platform
