#include "appdata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tessarine {
namespace {

namespace fs = std::filesystem;

std::string appDirName;
detail::BeforeReplaceHook beforeReplaceHook;

constexpr const char* kTempSuffix = ".tmp";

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

bool isDir(const struct stat& st) { return (st.st_mode & S_IFMT) == S_IFDIR; }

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

// Replaces the file at `path` with `data` through a temporary file in the same folder, so that the
// file holds either its old or its new content whatever happens meanwhile. A new file gets the
// permission bits 0644; an existing one keeps its bits.
MaybeError replaceFile(const std::string& dir, const std::string& path, const std::string& data) {
  int keptMode = -1;
  struct stat st {};
  if (sysStat(path, st) == 0) {
    // Fail where writing the file in place would fail, rather than replace what we may not write.
    if (isDir(st)) return systemError("open", path, EISDIR);
#ifndef _WIN32
    if (::access(path.c_str(), W_OK) != 0) return systemError("open", path, errno);
#else
    if ((st.st_mode & _S_IWRITE) == 0) return systemError("open", path, EACCES);
#endif
    keptMode = static_cast<int>(st.st_mode & 07777);
  }

  const std::string temp = path + kTempSuffix;
  sysUnlink(temp);  // a leftover of an earlier interrupted save
  const int fd = sysOpen(temp, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return systemError("open", temp, errno);

  MaybeError err = writeAll(fd, data, temp);
#ifndef _WIN32
  if (!err && keptMode >= 0 && ::fchmod(fd, static_cast<mode_t>(keptMode)) != 0) {
    err = systemError("chmod", temp, errno);
  }
#else
  (void)keptMode;  // _wopen already made the file writable
#endif
  if (!err && sysSync(fd) != 0) err = systemError("sync", temp, errno);
  if (sysClose(fd) != 0 && !err) err = systemError("close", temp, errno);
  if (!err && beforeReplaceHook) err = beforeReplaceHook(temp);
  if (!err) {
    std::error_code ec;
    fs::rename(toPath(temp), toPath(path), ec);
    if (ec) err = Error("rename " + temp + " " + path + ": " + ec.message());
  }
  if (err) {
    sysUnlink(temp);
    return err;
  }
#ifndef _WIN32
  syncDir(dir);
#else
  (void)dir;
#endif
  return std::nullopt;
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

void SetBeforeReplaceHook(BeforeReplaceHook hook) { beforeReplaceHook = std::move(hook); }

}  // namespace detail

void SetAppDirName(const std::string& name) { appDirName = name; }

const std::string& AppDirName() { return appDirName; }

MaybeError SaveGameData(const std::string& fileName, const std::string& data) {
  auto dir = detail::getUserSaveDir(appDirName);
  if (!dir) return dir.error();
  if (auto err = mkdirAll(dir.value())) return err;
  return replaceFile(dir.value(), joinPath({dir.value(), fileName}), data);
}

Result<std::string> LoadGameData(const std::string& fileName) {
  auto dir = detail::getUserSaveDir(appDirName);
  if (!dir) return dir.error();
  const std::string path = joinPath({dir.value(), fileName});

  const int fd = sysOpen(path, O_RDONLY, 0);
  if (fd < 0) return systemError("open", path, errno);
  std::string content;
  char buf[4096];
  for (;;) {
    const long n = sysRead(fd, buf, sizeof buf);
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
  return content;
}

bool SaveDataExists(const std::string& fileName) {
  auto dir = detail::getUserSaveDir(appDirName);
  if (!dir) return false;
  struct stat st {};
  if (sysStat(joinPath({dir.value(), fileName}), st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace tessarine
