// Files and the process on Windows: the C runtime's wide-character calls, paths converted from UTF-8.
#include "platform/files.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>

namespace tessarine::platform {

namespace {

namespace fs = std::filesystem;

// char8_t tells the path that the bytes are UTF-8; plain chars would be read in the system's code
// page.
fs::path toPath(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string fromPath(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

FileStatus statusFrom(const struct _stat64& st) {
  FileStatus status;
  const auto type = st.st_mode & _S_IFMT;
  status.type = type == _S_IFDIR ? FileStatus::Type::Folder
                : type == _S_IFREG ? FileStatus::Type::Regular
                                   : FileStatus::Type::Other;
  status.mode = static_cast<int>(st.st_mode & 07777);
  status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return status;
}

}  // namespace

// The value is read as wide characters and returned as UTF-8, so characters outside the system's
// code page survive. Unset gives an empty string.
std::string EnvironmentVariable(const char* name) {
  const fs::path wideName(name);
  const wchar_t* value = _wgetenv(wideName.c_str());
  return value ? fromPath(fs::path(value)) : std::string();
}

int ProcessId() { return _getpid(); }

// `status` is written only on success; on -1 it keeps its old value.
int StatusOfPath(const std::string& path, FileStatus& status) {
  struct _stat64 st;
  if (_wstat64(toPath(path).c_str(), &st) != 0) return -1;
  status = statusFrom(st);
  return 0;
}

// Decides from the status the caller fetched, without touching the path; the runtime derives the
// write bit from the read-only attribute. errno is set by hand so that a refusal looks like one
// from the system.
int CheckWritable(const std::string&, const FileStatus& status) {
  if ((status.mode & _S_IWRITE) != 0) return 0;
  errno = EACCES;
  return -1;
}

int MakeFolder(const std::string& path) { return _wmkdir(toPath(path).c_str()); }

int RemoveFile(const std::string& path) { return _wunlink(toPath(path).c_str()); }

// _O_EXCL refuses an existing name, and _O_BINARY keeps the runtime from writing each "\n" as
// "\r\n".
int CreateNewFile(const std::string& path) {
  return _wopen(toPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Without _O_CREAT a missing file is an error.
int OpenForRewrite(const std::string& path) { return _wopen(toPath(path).c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY, 0); }

// Text mode would change line ends and stop at a Ctrl-Z byte, which breaks binary data such as
// pictures.
int OpenForRead(const std::string& path) { return _wopen(toPath(path).c_str(), _O_RDONLY | _O_BINARY, 0); }

int StatusOfFile(int fd, FileStatus& status) {
  struct _stat64 st;
  if (_fstat64(fd, &st) != 0) return -1;
  status = statusFrom(st);
  return 0;
}

long ReadSome(int fd, char* buf, std::size_t n) {
  // The C runtime reads at most INT_MAX bytes a call.
  return _read(fd, buf, static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30)));
}

// Capped like ReadSome: of a 3 GB buffer, one call writes at most 1 << 30 bytes, and the caller
// goes on from the returned count.
long WriteSome(int fd, const char* buf, std::size_t n) {
  return _write(fd, buf, static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30)));
}

int SetFileMode(int, int) { return 0; }  // CreateNewFile already made the file writable

// _commit is the runtime's counterpart of fsync.
int SyncFile(int fd) { return _commit(fd); }

int CloseFile(int fd) { return _close(fd); }

void SyncFolder(const std::string&) {}  // NTFS keeps a finished rename without being asked

}  // namespace tessarine::platform
