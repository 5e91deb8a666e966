// The page's side of the game where there is no page (every build but the browser's): the files are
// all present, saves need no further step, and there is no page to show anything in.
#include "platform/web.h"

namespace tessarine::platform {

Downloads DownloadState(const std::vector<std::string>&) { return Downloads::Complete; }
double DownloadProgress(const std::vector<std::string>&) { return 1; }
double DownloadProgress() { return 1; }
void RequestDownloads(const std::vector<std::string>&) {}
void HoldBackgroundDownloads(bool) {}
void PersistSaves() {}
bool OpenPageFileChooser() { return false; }
std::optional<std::vector<std::string>> TakePageChosenFiles() { return std::nullopt; }
void ForgetPageFileChooser() {}
void ForgetPageFile(const std::string&) {}
void ShowPagePictureButton(bool) {}
std::optional<std::vector<std::uint8_t>> ReadPageDownload(const std::string&) { return std::nullopt; }
std::optional<Picture> TakePageDecodedPicture(const std::string&) { return std::nullopt; }
bool HasWorkerThreads() { return true; }
bool InPage() { return false; }

}  // namespace tessarine::platform
