#include "game/appdata.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <utility>

#include "platform/files.h"
#include "platform/web.h"

namespace tessarine {
namespace {

namespace fs = std::filesystem;
namespace sys = platform;

std::string appDirName;
detail::SaveHook saveHook;

// A temporary file is named "<save file>.tmp-<process id>-<random>", unique to the process and the write.
constexpr const char* kTempInfix = ".tmp-";
// Names tried before giving up when every one is taken.
constexpr int kTempAttempts = 100;
// Symbolic links followed from the save file before giving up, as the system does.
constexpr int kMaxLinkHops = 40;

// Paths are kept as UTF-8 text; on Windows they are converted for the wide file API.
fs::path toPath(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string fromPath(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// The system's error `err` for operation `op` on `path`, e.g. "open /x/y: No such file or directory".
Error systemError(const char* op, const std::string& path, int err) {
  return Error(std::string(op) + " " + path + ": " + std::strerror(err));
}

// Joins the elements with the system's separator and cleans the result: no repeated separators, no
// "." or ".." elements, no separator at the end. (Normalising turns each '/' into the system's own.)
std::string joinPath(std::initializer_list<std::string> elements) {
  std::string joined;
  for (const std::string& e : elements) {
    if (e.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += e;
  }
  if (joined.empty()) return joined;
  fs::path p = toPath(joined).lexically_normal();
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  std::string cleaned = fromPath(p.make_preferred());
  return cleaned.empty() ? "." : cleaned;
}

bool isDir(const sys::FileStatus& st) { return st.type == sys::FileStatus::Type::Folder; }
bool isRegular(const sys::FileStatus& st) { return st.type == sys::FileStatus::Type::Regular; }

Error notRegularError(const char* op, const std::string& path) {
  return Error(std::string(op) + " " + path + ": not a regular file");
}

Error tooLargeError(const std::string& path) {
  return Error("read " + path + ": larger than " + std::to_string(kMaxSaveFileBytes) + " bytes");
}

// Follows symbolic links from `path` to the file they finally name, which need not exist (a dangling
// link names the file to create). A path that is no link is returned as it is.
Result<std::string> resolveLinks(const std::string& path) {
  fs::path p = toPath(path);
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    if (!fs::is_symlink(st)) return fromPath(p);
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return Error("readlink " + fromPath(p) + ": " + ec.message());
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return systemError("open", path, ELOOP);
}

// Creates a new, empty file beside `path` under a name no other process or write uses, with the
// permission bits 0644 (less the umask). Returns its descriptor and sets `tempPath`, or -1 with errno.
int openUniqueTemp(const std::string& path, std::string& tempPath) {
  static std::mt19937_64 generator(
      std::random_device{}() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(sys::ProcessId()));
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%d-%012llx", sys::ProcessId(),
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFULL));
    tempPath = path + kTempInfix + suffix;
    const int fd = sys::CreateNewFile(tempPath);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// One line on standard output.
void printLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Creates `path` and its missing parents (permission bits 0755); an existing folder is fine.
MaybeError mkdirAll(const std::string& path) {
  sys::FileStatus st;
  if (sys::StatusOfPath(path, st) == 0) {
    if (isDir(st)) return std::nullopt;
    return systemError("mkdir", path, ENOTDIR);
  }
  const fs::path parent = toPath(path).parent_path();
  if (!parent.empty() && parent != toPath(path)) {
    if (auto err = mkdirAll(fromPath(parent))) return err;
  }
  if (sys::MakeFolder(path) != 0) {
    const int err = errno;
    // Created meanwhile by someone else, or a root like "/" that exists.
    if (sys::StatusOfPath(path, st) == 0 && isDir(st)) return std::nullopt;
    return systemError("mkdir", path, err);
  }
  return std::nullopt;
}

// Writes all of `data` to `fd`.
MaybeError writeAll(int fd, const std::string& data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    const long n = sys::WriteSome(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// Writes, syncs and closes `fd`, which was opened for `path`.
MaybeError finishWrite(int fd, const std::string& path, const std::string& data) {
  MaybeError err = writeAll(fd, data, path);
  if (!err && sys::SyncFile(fd) != 0) err = systemError("sync", path, errno);
  if (sys::CloseFile(fd) != 0 && !err) err = systemError("close", path, errno);
  return err;
}

// Rewrites the existing file `path` in place: cut to zero length, then written and synced. The fallback
// for a folder in which no file can be created.
MaybeError writeInPlace(const std::string& path, const std::string& data) {
  const int fd = sys::OpenForRewrite(path);
  if (fd < 0) return systemError("open", path, errno);
  return finishWrite(fd, path, data);
}

// Replaces the file at `path` (no link) with `data` through a temporary file in the same folder, so that
// the file holds either its old or its new content whatever happens meanwhile. A new file gets the
// permission bits 0644; an existing one keeps its bits.
MaybeError replaceFile(const std::string& path, const std::string& data) {
  int keptMode = -1;
  sys::FileStatus st;
  if (sys::StatusOfPath(path, st) == 0) {
    // Fail where writing the file in place would fail, rather than replace what we may not write.
    if (isDir(st)) return systemError("open", path, EISDIR);
    if (!isRegular(st)) return notRegularError("open", path);
    if (sys::CheckWritable(path, st) != 0) return systemError("open", path, errno);
    keptMode = st.mode;
  }

  std::string temp;
  const int fd = openUniqueTemp(path, temp);
  if (fd < 0) {
    const int err = errno;
    if ((err == EACCES || err == EPERM) && keptMode >= 0) {
      printLine("Cannot create a temporary file beside " + path + " (" + std::strerror(err) +
                "): writing the file in place");
      return writeInPlace(path, data);
    }
    return systemError("open", path, err);
  }

  MaybeError err;
  if (saveHook) err = saveHook(detail::SaveStep::TempCreated, temp);
  if (!err) err = writeAll(fd, data, temp);
  if (!err && keptMode >= 0 && sys::SetFileMode(fd, keptMode) != 0) err = systemError("chmod", temp, errno);
  if (!err && sys::SyncFile(fd) != 0) err = systemError("sync", temp, errno);
  if (sys::CloseFile(fd) != 0 && !err) err = systemError("close", temp, errno);
  if (!err && saveHook) err = saveHook(detail::SaveStep::BeforeReplace, temp);
  if (!err) {
    std::error_code ec;
    fs::rename(toPath(temp), toPath(path), ec);
    if (ec) err = Error("rename " + temp + " " + path + ": " + ec.message());
  }
  if (err) {
    sys::RemoveFile(temp);  // ours alone: the name is unique to this write
    return err;
  }
  sys::SyncFolder(fromPath(toPath(path).parent_path()));
  return std::nullopt;
}

// Reads the regular file at `path` whole, up to kMaxSaveFileBytes. Opening never waits (a FIFO with
// no writer, a device), and whatever is not a regular file is refused before a byte is read.
Result<std::string> readRegularFile(const std::string& path) {
  sys::FileRead read = sys::ReadFileBounded(path, kMaxSaveFileBytes);
  switch (read.fault) {
    case sys::FileRead::Fault::None:
      return std::string(read.bytes.begin(), read.bytes.end());
    case sys::FileRead::Fault::OpenFailed:
      return systemError("open", path, read.error);
    case sys::FileRead::Fault::ReadFailed:
      return systemError("read", path, read.error);
    case sys::FileRead::Fault::Folder:
      return systemError("read", path, EISDIR);
    case sys::FileRead::Fault::NotRegular:
      return notRegularError("read", path);
    case sys::FileRead::Fault::TooLarge:
    case sys::FileRead::Fault::Grew:
      break;
  }
  return tooLargeError(path);
}

}  // namespace

namespace detail {

Result<std::string> getUserSaveDir(const std::string& folderName) {
  if (folderName.empty()) return Error("appDirName is not initialized: call SetAppDirName at startup");
  if (const std::string local = sys::EnvironmentVariable("LOCALAPPDATA"); !local.empty()) return joinPath({local, folderName});
  if (const std::string home = sys::EnvironmentVariable("HOME"); !home.empty()) {
    return joinPath({home, "Library", "Application Support", folderName});
  }
  return Error("USER_HOME not defined");
}

void SetSaveHook(SaveHook hook) { saveHook = std::move(hook); }

}  // namespace detail

void SetAppDirName(const std::string& name) { appDirName = name; }

const std::string& AppDirName() { return appDirName; }

MaybeError SaveGameData(const std::string& fileName, const std::string& data) {
  auto dir = detail::getUserSaveDir(appDirName);
  if (!dir) return dir.error();
  if (auto err = mkdirAll(dir.value())) return err;
  // A save file that is a link (into a synced folder, say) stays a link: its target is replaced.
  auto target = resolveLinks(joinPath({dir.value(), fileName}));
  if (!target) return target.error();
  MaybeError err = replaceFile(target.value(), data);
  if (!err) platform::PersistSaves();  // the browser keeps the folder only once told to
  return err;
}

Result<std::string> LoadGameData(const std::string& fileName) {
  auto dir = detail::getUserSaveDir(appDirName);
  if (!dir) return dir.error();
  return readRegularFile(joinPath({dir.value(), fileName}));
}

Result<std::string> SaveFolder() { return detail::getUserSaveDir(appDirName); }

MaybeError MakeFolders(const std::string& path) { return mkdirAll(path); }

MaybeError ReplaceFileAtomically(const std::string& path, const std::string& data) {
  auto target = resolveLinks(path);
  if (!target) return target.error();
  return replaceFile(target.value(), data);
}

Result<std::string> ReadWholeFile(const std::string& path) { return readRegularFile(path); }

bool SaveDataExists(const std::string& fileName) {
  auto dir = detail::getUserSaveDir(appDirName);
  if (!dir) return false;
  sys::FileStatus st;
  if (sys::StatusOfPath(joinPath({dir.value(), fileName}), st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace tessarine
