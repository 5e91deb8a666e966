// Files and the process, as the game needs them on every system: paths are UTF-8 text everywhere, and
// each call reports failure the C way (-1, or a fault, with the system's error number in errno). The
// calls are answered by the system's port (os/posix/files.cpp, os/win32/files.cpp); the rules built on
// them (which folder, which format, what to do when a write fails) stay with the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessarine::platform {

// The environment variable `name` as UTF-8, or "" when unset.
std::string EnvironmentVariable(const char* name);

// This process's id.
int ProcessId();

// What lies at a path, or behind an open file.
struct FileStatus {
  enum class Type { Folder, Regular, Other };
  Type type = Type::Other;
  int mode = 0;             // the permission bits (07777)
  std::uint64_t size = 0;   // in bytes; a regular file's only
};
// 0 and the status of what `path` names (links followed), or -1 with errno set.
int StatusOfPath(const std::string& path, FileStatus& status);
// 0 when this process may write the existing file `path` (judged from `status`, its StatusOfPath), or
// -1 with errno set.
int CheckWritable(const std::string& path, const FileStatus& status);

// Creates the folder `path` (its parent must exist; bits 0755 less the umask): 0, or -1 with errno.
int MakeFolder(const std::string& path);
// Removes the file `path`: 0, or -1 with errno.
int RemoveFile(const std::string& path);

// Creates a new, empty file `path` for writing, failing with EEXIST when anything (even a dangling
// link) is there; bits 0644 less the umask. Its descriptor, or -1 with errno.
int CreateNewFile(const std::string& path);
// Opens the existing file `path` for writing, cut to zero length. Its descriptor, or -1 with errno.
int OpenForRewrite(const std::string& path);
// Opens `path` for reading without waiting (a FIFO with no writer, a device). Its descriptor, or -1.
int OpenForRead(const std::string& path);
// 0 and the status of the open file `fd`, or -1 with errno set.
int StatusOfFile(int fd, FileStatus& status);
// Bytes read or written (0 at the end of the file), or -1 with errno set.
long ReadSome(int fd, char* buf, std::size_t n);
long WriteSome(int fd, const char* buf, std::size_t n);
// Gives the file's permission bits `mode` (07777); does nothing where files have no such bits.
int SetFileMode(int fd, int mode);
// Puts what was written to `fd` on the disk: 0, or -1 with errno.
int SyncFile(int fd);
// 0, or -1 with errno.
int CloseFile(int fd);
// Makes a finished rename in the folder `dir` survive a power cut, where the system needs that. Best
// effort: some file systems refuse it.
void SyncFolder(const std::string& dir);

// Reading a whole file of bounded size, without blocking: only a regular file (or a link to one) is
// read, and a file larger than the limit is refused rather than cut short.
struct FileRead {
  enum class Fault {
    None,
    OpenFailed,  // `error` says why (ENOENT, EACCES, ...)
    ReadFailed,  // the status or a read failed; `error` says why
    Folder,
    NotRegular,  // a FIFO, a device, a socket
    TooLarge,    // `size` bytes, more than the limit
    Grew,        // it grew past the limit while it was read
  };
  Fault fault = Fault::None;
  int error = 0;
  std::uint64_t size = 0;
  std::vector<std::uint8_t> bytes;  // the content when fault is None
};
FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes);

}  // namespace tessarine::platform
