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

// Adds picture files to the kept pictures, in the order given: on a thread of its own, or, without one
// (the page has no threads), a part at each call of Step by the game's loop, while a stage copy to
// keep is written at once.
class PictureImports {
 public:
  explicit PictureImports(bool threaded) : threaded_(threaded) {}
  // The game's importer: on a thread of its own but in the page.
  PictureImports() : PictureImports(ThreadsAvailable()) {}
  // Finishes the file being added; the files still waiting are dropped.
  ~PictureImports();
  PictureImports(const PictureImports&) = delete;
  PictureImports& operator=(const PictureImports&) = delete;

  // Queues the files.
  void Add(const std::vector<std::string>& paths);
  // Queues a stage copy already made from the file `originalName`, to be kept under PictureHash(cover).
  void Keep(platform::Picture cover, const std::string& originalName);
  // Without a thread: takes the first queued file one part further (read and decode, scale, keep), so
  // that no tick runs long. With one, nothing.
  void Step();
  // Files queued or being added.
  std::size_t Pending() const;
  // Files finished so far, added or not; a screen listing the pictures reads them again when it moves.
  std::uint64_t Finished() const;
  // The newest message ("Added cat.jpg", "Could not add x.png: the file is empty"), then "" until the next.
  std::string TakeMessage();
  // Waits until every queued file is finished (with a thread; without one it returns at once). For
  // tests and tools.
  void WaitIdle();
  // True where the game may start threads (everywhere but in the page).
  static bool ThreadsAvailable();
  // True when the files are added on a thread of their own (and the game may start others).
  bool Threaded() const { return threaded_; }

 private:
  // Adds the queued files until stopped.
  void run();
  // Keeps `cover` made from the file `path` (or says why it cannot be); the message.
  static std::string keepCover(const std::string& path, Result<platform::Picture> cover);

  const bool threaded_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  struct Job {
    std::string path;                         // the file (or, with a cover, its original name)
    std::optional<platform::Picture> cover;  // the stage copy, when already made
    platform::Picture decoded;                // in the page, between its steps: the file decoded
  };
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::uint64_t finished_ = 0;
  std::string message_;
  std::thread worker_;
};

}  // namespace tessarine
