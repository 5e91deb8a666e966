// An exclusive lock between copies of the game, held on a lock file.
#pragma once

#include <string>

namespace tessarine::platform {

// Takes the exclusive lock on the file `path` (created when missing), waiting while another process
// holds it, and lets it go when destroyed. Without the file (a read-only folder, say) nothing is locked:
// Held() is false and the caller goes on unlocked.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace tessarine::platform
