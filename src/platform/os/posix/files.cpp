// Files and the process on POSIX systems (Linux, macOS, the browser's in-memory file system).
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace tessarine::platform {

namespace {

FileStatus statusFrom(const struct stat& st) {
  FileStatus status;
  const auto type = st.st_mode & S_IFMT;
  status.type = type == S_IFDIR ? FileStatus::Type::Folder
                : type == S_IFREG ? FileStatus::Type::Regular
                                  : FileStatus::Type::Other;
  // Keeps the permission, set-ID and sticky bits and drops the file type, which `type` already
  // carries.
  status.mode = static_cast<int>(st.st_mode & 07777);
  status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return status;
}

}  // namespace

// An unset variable and an empty one both come back as an empty string.
std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

int ProcessId() { return static_cast<int>(::getpid()); }

// Follows symbolic links. On failure `status` keeps its old value and errno holds the reason.
int StatusOfPath(const std::string& path, FileStatus& status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  status = statusFrom(st);
  return 0;
}

// The system is asked directly, so the status is not needed here.
int CheckWritable(const std::string& path, const FileStatus&) { return ::access(path.c_str(), W_OK); }

int MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755); }

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()); }

// O_EXCL makes this fail when the name exists, even as a dangling link, so no existing file is
// overwritten.
int CreateNewFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Without O_CREAT a missing file is an error; the old contents are gone as soon as this succeeds.
int OpenForRewrite(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0); }

// O_NONBLOCK keeps the open from hanging on a pipe that has no writer, and O_NOCTTY keeps a
// terminal from becoming the controlling one.
int OpenForRead(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
}

int StatusOfFile(int fd, FileStatus& status) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  status = statusFrom(st);
  return 0;
}

// One call may deliver fewer than `n` bytes; 0 means the end of the file.
long ReadSome(int fd, char* buf, std::size_t n) { return ::read(fd, buf, n); }

long WriteSome(int fd, const char* buf, std::size_t n) { return ::write(fd, buf, n); }

int SetFileMode(int fd, int mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }

int SyncFile(int fd) { return ::fsync(fd); }

int CloseFile(int fd) { return ::close(fd); }

// A new or renamed entry is sure to survive a power cut only once its folder is synced too.
// Failures are not reported.
void SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace tessarine::platform
