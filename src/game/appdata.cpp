#include "game/appdata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <utility>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "platform/web.h"

namespace tessarine {
namespace {

namespace fs = std::filesystem;

std::string appDirName;
detail::SaveHook saveHook;

// A temporary file is named "<save file>.tmp-<process id>-<random>", unique to the process and the write.
constexpr const char* kTempInfix = ".tmp-";
// Names tried before giving up when every one is taken.
constexpr int kTempAttempts = 100;
// Symbolic links followed from the save file before giving up, as the system does.
constexpr int kMaxLinkHops = 40;

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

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

// The environment variable `name`, or "" when unset.
std::string getEnv(const char* name) {
#ifdef _WIN32
  const fs::path wideName(name);
  const wchar_t* value = _wgetenv(wideName.c_str());
  return value ? fromPath(fs::path(value)) : std::string();
#else
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
#endif
}

// Joins the elements with the separator and cleans the result: no repeated separators, no "." or
// ".." elements, no separator at the end.
std::string joinPath(std::initializer_list<std::string> elements) {
  std::string joined;
  for (const std::string& e : elements) {
    if (e.empty()) continue;
    if (!joined.empty()) joined += kSeparator;
    joined += e;
  }
  if (joined.empty()) return joined;
  fs::path p = toPath(joined).lexically_normal();
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  std::string cleaned = fromPath(p.make_preferred());
  return cleaned.empty() ? "." : cleaned;
}

// Thin wrappers over the system's file calls; every one sets errno on failure.
int sysOpen(const std::string& path, int flags, int mode) {
#ifdef _WIN32
  return _wopen(toPath(path).c_str(), flags | _O_BINARY, mode);
#else
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
#endif
}

long sysRead(int fd, char* buf, std::size_t n) {
#ifdef _WIN32
  return _read(fd, buf, static_cast<unsigned>(n));
#else
  return ::read(fd, buf, n);
#endif
}

long sysWrite(int fd, const char* buf, std::size_t n) {
#ifdef _WIN32
  return _write(fd, buf, static_cast<unsigned>(n));
#else
  return ::write(fd, buf, n);
#endif
}

int sysSync(int fd) {
#ifdef _WIN32
  return _commit(fd);
#else
  return ::fsync(fd);
#endif
}

int sysClose(int fd) {
#ifdef _WIN32
  return _close(fd);
#else
  return ::close(fd);
#endif
}

int sysMkdir(const std::string& path) {
#ifdef _WIN32
  return _wmkdir(toPath(path).c_str());
#else
  return ::mkdir(path.c_str(), 0755);
#endif
}

int sysUnlink(const std::string& path) {
#ifdef _WIN32
  return _wunlink(toPath(path).c_str());
#else
  return ::unlink(path.c_str());
#endif
}

// 0 and the file's status, or -1 with errno set.
int sysStat(const std::string& path, struct stat& st) {
#ifdef _WIN32
  struct _stat64 wst;
  if (_wstat64(toPath(path).c_str(), &wst) != 0) return -1;
  st.st_mode = static_cast<decltype(st.st_mode)>(wst.st_mode);
  return 0;
#else
  return ::stat(path.c_str(), &st);
#endif
}

// 0 and the status of the open file `fd`, or -1 with errno set.
int sysFstat(int fd, struct stat& st) {
#ifdef _WIN32
  struct _stat64 wst;
  if (_fstat64(fd, &wst) != 0) return -1;
  st.st_mode = static_cast<decltype(st.st_mode)>(wst.st_mode);
  st.st_size = static_cast<decltype(st.st_size)>(wst.st_size);
  return 0;
#else
  return ::fstat(fd, &st);
#endif
}

bool isDir(const struct stat& st) { return (st.st_mode & S_IFMT) == S_IFDIR; }
bool isRegular(const struct stat& st) { return (st.st_mode & S_IFMT) == S_IFREG; }

Error notRegularError(const char* op, const std::string& path) {
  return Error(std::string(op) + " " + path + ": not a regular file");
}

Error tooLargeError(const std::string& path) {
  return Error("read " + path + ": larger than " + std::to_string(kMaxSaveFileBytes) + " bytes");
}

int processId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(::getpid());
#endif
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
      static_cast<std::uint64_t>(processId()));
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%d-%012llx", processId(),
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFULL));
    tempPath = path + kTempInfix + suffix;
#ifdef _WIN32
    const int fd = sysOpen(tempPath, O_WRONLY | O_CREAT | O_EXCL, _S_IREAD | _S_IWRITE);
#else
    const int fd = sysOpen(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
#endif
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
  struct stat st {};
  if (sysStat(path, st) == 0) {
    if (isDir(st)) return std::nullopt;
    return systemError("mkdir", path, ENOTDIR);
  }
  const fs::path parent = toPath(path).parent_path();
  if (!parent.empty() && parent != toPath(path)) {
    if (auto err = mkdirAll(fromPath(parent))) return err;
  }
  if (sysMkdir(path) != 0) {
    const int err = errno;
    // Created meanwhile by someone else, or a root like "/" that exists.
    if (sysStat(path, st) == 0 && isDir(st)) return std::nullopt;
    return systemError("mkdir", path, err);
  }
  return std::nullopt;
}

// Writes all of `data` to `fd`.
MaybeError writeAll(int fd, const std::string& data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    const long n = sysWrite(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

#ifndef _WIN32
// Makes a finished rename in `dir` survive a power cut. Best effort: some file systems refuse it.
void syncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
#endif

// Writes, syncs and closes `fd`, which was opened for `path`.
MaybeError finishWrite(int fd, const std::string& path, const std::string& data) {
  MaybeError err = writeAll(fd, data, path);
  if (!err && sysSync(fd) != 0) err = systemError("sync", path, errno);
  if (sysClose(fd) != 0 && !err) err = systemError("close", path, errno);
  return err;
}

// Rewrites the existing file `path` in place: cut to zero length, then written and synced. The fallback
// for a folder in which no file can be created.
MaybeError writeInPlace(const std::string& path, const std::string& data) {
  const int fd = sysOpen(path, O_WRONLY | O_TRUNC, 0);
  if (fd < 0) return systemError("open", path, errno);
  return finishWrite(fd, path, data);
}

// Replaces the file at `path` (no link) with `data` through a temporary file in the same folder, so that
// the file holds either its old or its new content whatever happens meanwhile. A new file gets the
// permission bits 0644; an existing one keeps its bits.
MaybeError replaceFile(const std::string& path, const std::string& data) {
  int keptMode = -1;
  struct stat st {};
  if (sysStat(path, st) == 0) {
    // Fail where writing the file in place would fail, rather than replace what we may not write.
    if (isDir(st)) return systemError("open", path, EISDIR);
    if (!isRegular(st)) return notRegularError("open", path);
#ifndef _WIN32
    if (::access(path.c_str(), W_OK) != 0) return systemError("open", path, errno);
#else
    if ((st.st_mode & _S_IWRITE) == 0) return systemError("open", path, EACCES);
#endif
    keptMode = static_cast<int>(st.st_mode & 07777);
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
#ifndef _WIN32
  if (!err && keptMode >= 0 && ::fchmod(fd, static_cast<mode_t>(keptMode)) != 0) {
    err = systemError("chmod", temp, errno);
  }
#else
  (void)keptMode;  // _wopen already made the file writable
#endif
  if (!err && sysSync(fd) != 0) err = systemError("sync", temp, errno);
  if (sysClose(fd) != 0 && !err) err = systemError("close", temp, errno);
  if (!err && saveHook) err = saveHook(detail::SaveStep::BeforeReplace, temp);
  if (!err) {
    std::error_code ec;
    fs::rename(toPath(temp), toPath(path), ec);
    if (ec) err = Error("rename " + temp + " " + path + ": " + ec.message());
  }
  if (err) {
    sysUnlink(temp);  // ours alone: the name is unique to this write
    return err;
  }
#ifndef _WIN32
  syncDir(fromPath(toPath(path).parent_path()));
#endif
  return std::nullopt;
}

// Reads the regular file at `path` whole, up to kMaxSaveFileBytes. Opening never waits (a FIFO with
// no writer, a device), and whatever is not a regular file is refused before a byte is read.
Result<std::string> readRegularFile(const std::string& path) {
#ifdef _WIN32
  const int fd = sysOpen(path, O_RDONLY, 0);
#else
  const int fd = sysOpen(path, O_RDONLY | O_NONBLOCK, 0);
#endif
  if (fd < 0) return systemError("open", path, errno);
  struct stat st {};
  if (sysFstat(fd, st) != 0) {
    const int err = errno;
    sysClose(fd);
    return systemError("read", path, err);
  }
  if (!isRegular(st)) {
    sysClose(fd);
    if (isDir(st)) return systemError("read", path, EISDIR);
    return notRegularError("read", path);
  }
  if (st.st_size > static_cast<decltype(st.st_size)>(kMaxSaveFileBytes)) {
    sysClose(fd);
    return tooLargeError(path);
  }

  std::string content;
  char buf[4096];
  // One byte more than allowed tells a file that grew past the limit since fstat.
  while (content.size() <= kMaxSaveFileBytes) {
    const long n = sysRead(fd, buf, std::min(sizeof buf, kMaxSaveFileBytes + 1 - content.size()));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      sysClose(fd);
      return systemError("read", path, err);
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  sysClose(fd);
  if (content.size() > kMaxSaveFileBytes) return tooLargeError(path);
  return content;
}

}  // namespace

namespace detail {

Result<std::string> getUserSaveDir(const std::string& folderName) {
  if (folderName.empty()) return Error("appDirName is not initialized: call SetAppDirName at startup");
  if (const std::string local = getEnv("LOCALAPPDATA"); !local.empty()) return joinPath({local, folderName});
  if (const std::string home = getEnv("HOME"); !home.empty()) {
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
  struct stat st {};
  if (sysStat(joinPath({dir.value(), fileName}), st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace tessarine
