/*
 * Moves replays between memory and disk and keeps their folder from growing without end. Reading
 * goes through ReadSmallFile, which bounds the size before ParseReplay sees any bytes. Saving
 * builds a name from the local time, writes the file and then trims the folder. The name carries
 * all that trimming needs: its start gives the age and its ending tells a replay and a clear, so
 * no replay is opened to decide what goes.
 */
#include "game/replay_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "game/appdata.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace tessarine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReplayExtension = ".tsrp";
constexpr const char* kClearMark = "-clear";

fs::path toPath(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string fromPath(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// One decimal: 1,572,864 bytes give "1.5 MB".
std::string megabytes(std::uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// "20261215-184512-042-stage03-clear.tsrp": sorts by time; the stage and the clear are readable.
std::string replayFileName(const Replay& replay, bool cleared) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = platform::LocalTime(seconds);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char name[96];
  // The temporary "stage03" string lives until the end of this whole call, so its c_str() stays
  // valid while snprintf reads it.
  std::snprintf(name, sizeof name, "%s-%03d-%s%s%s", stamp, static_cast<int>(millis),
                replay.stage == kReplayPictureStage ? "picture" : ("stage" + replay.StageCode()).c_str(),
                cleared ? kClearMark : "", kReplayExtension);
  return name;
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  platform::FileRead read = platform::ReadFileBounded(path, maxBytes);
  switch (read.fault) {
    case platform::FileRead::Fault::None:
      return std::move(read.bytes);
    case platform::FileRead::Fault::OpenFailed:
      // ENOTDIR means that a part of the path before the last is a file, so nothing can exist
      // there either.
      if (read.error == ENOENT || read.error == ENOTDIR) return Error("the file does not exist");
      return Error("the file cannot be opened");
    case platform::FileRead::Fault::ReadFailed:
      return Error("the file cannot be read");
    case platform::FileRead::Fault::Folder:
      return Error("it is a folder, not a file");
    case platform::FileRead::Fault::NotRegular:
      return Error("it is not an ordinary file (a pipe or a device?)");
    // Leaves the switch for the message at the end, the one that needs both sizes.
    case platform::FileRead::Fault::TooLarge:
      break;
    case platform::FileRead::Fault::Grew:
      return Error("the file is too large (it grew while it was read)");
  }
  return Error("the file is too large (" + megabytes(read.size) + "; at most " + megabytes(maxBytes) + ")");
}

Result<Replay> ReadReplayFile(const std::string& path) {
  auto bytes = ReadSmallFile(path, kMaxReplayBytes);
  if (!bytes) return bytes.error();
  ReplayParse parsed = ParseReplay(bytes.value().data(), bytes.value().size());
  if (!parsed.replay) return Error(parsed.error);
  return std::move(*parsed.replay);
}

// Only puts the path together; SaveReplay creates the folder.
Result<std::string> ReplayFolder() {
  auto dir = detail::getUserSaveDir(AppDirName());
  if (!dir) return dir.error();
  return fromPath(toPath(dir.value()) / kReplayFolderName);
}

Result<std::string> SaveReplay(const Replay& replay, bool cleared) {
  auto folder = ReplayFolder();
  if (!folder) return folder.error();
  std::error_code ec;
  fs::create_directories(toPath(folder.value()), ec);
  if (ec) return Error("mkdir " + folder.value() + ": " + ec.message());
  const std::vector<std::uint8_t> bytes = WriteReplay(replay);
  std::string name = replayFileName(replay, cleared);
  // Two plays ended in the same millisecond (or a clock set back) keep both.
  const std::size_t stemLength = name.size() - std::char_traits<char>::length(kReplayExtension);
  // The number goes before the extension, as in "stage03-2.tsrp", so that TrimReplayFolder still
  // sees a replay.
  const std::string stem = name.substr(0, stemLength);
  for (int n = 2; fs::exists(toPath(folder.value()) / toPath(name), ec) && n < 100; ++n) {
    name = stem;
    name.append(1, '-').append(std::to_string(n)).append(kReplayExtension);
  }
  if (MaybeError err =
          SaveGameData(std::string(kReplayFolderName) + "/" + name, std::string(bytes.begin(), bytes.end()))) {
    return *err;
  }
  // Runs only after the new file is written. Trimming reports nothing, so a failure there does not
  // turn a saved replay into an error.
  TrimReplayFolder(folder.value());
  return fromPath(toPath(folder.value()) / toPath(name));
}

// Works in two passes over a list made before anything is deleted: the first removes by count and
// spares clears, the second removes by size and spares nothing.
void TrimReplayFolder(const std::string& folder) {
  struct Entry {
    fs::path path;
    std::string name;
    std::uintmax_t size;
    bool clear;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so one file that cannot be examined is skipped without ending the scan.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc) || fileEc) continue;
    const std::string name = fromPath(it->path().filename());
    if (name.size() <= std::char_traits<char>::length(kReplayExtension) || !name.ends_with(kReplayExtension)) {
      continue;
    }
    const std::uintmax_t size = it->file_size(fileEc);
    // A file whose size cannot be read counts as 0 bytes but still takes its place among the
    // recent ones.
    entries.push_back({it->path(), name, fileEc ? 0 : size,
                       name.find(std::string(kClearMark) + kReplayExtension) != std::string::npos});
  }
  // Names begin with the time, so name order is age order: oldest first.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::vector<Entry> kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // entries.size() - i is the place counted from the newest, which is 1. With 25 replays and 20
    // kept, i = 5 gives 20 and stays, while 0 to 4 go unless they are clears.
    const bool recent = entries.size() - i <= kKeptRecentReplays;
    if (recent || entries[i].clear) {
      kept.push_back(entries[i]);
    } else {
      fs::remove(entries[i].path, ec);
    }
  }
  std::uintmax_t total = 0;
  for (const Entry& e : kept) total += e.size;
  for (std::size_t i = 0; i < kept.size() && total > kMaxReplayFolderBytes; ++i) {
    // Only a file really removed lowers the total; when one cannot be deleted, the next oldest
    // goes in its place.
    if (fs::remove(kept[i].path, ec)) total -= kept[i].size;
  }
}

}  // namespace tessarine
