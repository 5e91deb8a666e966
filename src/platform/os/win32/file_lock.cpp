#include "platform/file_lock.h"

#include <fcntl.h>
#include <io.h>
#include <sys/locking.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace tessarine::platform {

FileLock::FileLock(const std::string& path) {
  const std::filesystem::path p(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  fd_ = _wopen(p.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  // _LK_LOCK retries for about ten seconds before giving up; a copy of the game holds it for milliseconds.
  if (fd_ >= 0 && _locking(fd_, _LK_LOCK, 1) != 0) {
    _close(fd_);
    fd_ = -1;
  }
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  _lseek(fd_, 0, SEEK_SET);
  _locking(fd_, _LK_UNLCK, 1);
  _close(fd_);
}

}  // namespace tessarine::platform
