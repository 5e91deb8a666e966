#include "platform/files.h"

#include <algorithm>
#include <cerrno>

namespace tessarine::platform {

FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes) {
  FileRead result;
  const auto fail = [&](FileRead::Fault fault, int error) {
    result.fault = fault;
    result.error = error;
    result.bytes.clear();
    return result;
  };
  const int fd = OpenForRead(path);
  if (fd < 0) return fail(FileRead::Fault::OpenFailed, errno);
  FileStatus status;
  if (StatusOfFile(fd, status) != 0) {
    const int err = errno;
    CloseFile(fd);
    return fail(FileRead::Fault::ReadFailed, err);
  }
  if (status.type != FileStatus::Type::Regular) {
    CloseFile(fd);
    return fail(status.type == FileStatus::Type::Folder ? FileRead::Fault::Folder : FileRead::Fault::NotRegular, 0);
  }
  result.size = status.size;
  if (status.size > maxBytes) {
    CloseFile(fd);
    return fail(FileRead::Fault::TooLarge, 0);
  }

  // Read straight into the result, one byte more than the status says: a byte past the limit tells a
  // file that grew too large since, and a file that grew less is read whole.
  std::size_t got = 0;
  result.bytes.resize(static_cast<std::size_t>(status.size) + 1);
  while (got <= maxBytes) {
    if (got == result.bytes.size()) result.bytes.resize(std::min(maxBytes + 1, got * 2 + 4096));
    const long n = ReadSome(fd, reinterpret_cast<char*>(result.bytes.data()) + got, result.bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      CloseFile(fd);
      return fail(FileRead::Fault::ReadFailed, err);
    }
    got += static_cast<std::size_t>(n);
  }
  result.bytes.resize(got);
  CloseFile(fd);
  if (result.bytes.size() > maxBytes) return fail(FileRead::Fault::Grew, 0);
  return result;
}

}  // namespace tessarine::platform
