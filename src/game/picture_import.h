// Bringing the player's picture files into the kept pictures: the stage copy made from a file, and a
// worker that adds files one after another while the game runs on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/picture.h"

namespace tessarine {

// Reads the picture file at `path` (UTF-8), decodes it upright and scales it to cover the 1920 x 1080
// screen. The error says in plain words what went wrong.
Result<platform::Picture> LoadStageCopy(const std::string& path);

// Adds picture files to the kept pictures on a thread of its own, in the order given.
class PictureImports {
 public:
  PictureImports() = default;
  // Finishes the file being added; the files still waiting are dropped.
  ~PictureImports();
  PictureImports(const PictureImports&) = delete;
  PictureImports& operator=(const PictureImports&) = delete;

  // Queues the files.
  void Add(const std::vector<std::string>& paths);
  // Queues a stage copy already made from the file `originalName`, to be kept under PictureHash(cover).
  void Keep(platform::Picture cover, const std::string& originalName);
  // Files queued or being added.
  std::size_t Pending() const;
  // Files finished so far, added or not; a screen listing the pictures reads them again when it moves.
  std::uint64_t Finished() const;
  // The newest message ("Added cat.jpg", "Could not add x.png: the file is empty"), then "" until the next.
  std::string TakeMessage();
  // Waits until every queued file is finished. For tests and tools.
  void WaitIdle();

 private:
  // Adds the queued files; with `untilEmpty`, returns once none is left instead of waiting for more.
  void run(bool untilEmpty = false);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  struct Job {
    std::string path;                         // the file (or, with a cover, its original name)
    std::optional<platform::Picture> cover;  // the stage copy, when already made
  };
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::uint64_t finished_ = 0;
  std::string message_;
  std::thread worker_;
};

// The game's importer, made on first use.
PictureImports& BackgroundImports();
// Ends the importer (at shutdown): the file being added is finished, the rest dropped.
void StopBackgroundImports();

}  // namespace tessarine
