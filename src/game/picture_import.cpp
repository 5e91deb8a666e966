/*
 * Turns picture files into screen-sized copies and hands them to the picture store one job at a
 * time. Jobs wait in one queue, drained either by a worker started on the first job or, without
 * threads, by repeated Step calls. Both routes end in keepCover, after which the finished count
 * and message change together under the mutex. That mutex also guards the queue and flags, while
 * reading, scaling and storing run outside it.
 */
#include "game/picture_import.h"

#include <memory>
#include <utility>

#include "base/log.h"
#include "base/screen.h"
#include "game/picture_store.h"
#include "platform/photo.h"
#include "platform/web.h"

namespace tessarine {

namespace {

// Cuts after the last slash of either kind, so "pics\old/cat.jpg" gives "cat.jpg"; a path without
// one is returned whole.
std::string baseName(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

Result<platform::Picture> LoadStageCopy(const std::string& path) {
  auto bytes = platform::ReadPhotoFile(path);
  if (!bytes) return bytes.error();
  auto decoded = platform::DecodePhoto(bytes.value(), kScreenWidth, kScreenHeight);
  if (!decoded) return decoded.error();
  bytes.value() = {};  // the file's bytes are no longer needed
  return platform::CoverScale(decoded.value(), kScreenWidth, kScreenHeight);
}

// The flag is set under the lock so the worker cannot miss it between testing its wait condition
// and going to sleep. The join then lasts as long as the job in hand.
PictureImports::~PictureImports() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void PictureImports::Add(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& path : paths) queue_.push_back({path, std::nullopt, {}});
    // The page has no threads: there the game's loop adds the files with Step.
    if (threaded_ && !worker_.joinable()) worker_ = std::thread([this] { run(); });
  }
  wake_.notify_all();
}

void PictureImports::Keep(platform::Picture cover, const std::string& originalName) {
  if (!threaded_) {
    // The page has no threads: the copy is written now, ahead of any files still waiting.
    std::string message = keepCover(originalName, std::move(cover));
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    message_ = message;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({originalName, std::move(cover), {}});
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  }
  wake_.notify_all();
}

std::size_t PictureImports::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A job leaves the queue in the same locked step that sets busy_, so it is counted once: with
  // three queued and one taken, 2 + 1 is still 3.
  return queue_.size() + (busy_ ? 1 : 0);
}

std::uint64_t PictureImports::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

std::string PictureImports::TakeMessage() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only one message is held, so a job finishing before this is called replaces the earlier text.
  return std::exchange(message_, std::string());
}

void PictureImports::WaitIdle() {
  if (!threaded_) return;  // the page adds files as its loop steps them; a kept copy is written at once
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return (queue_.empty() && !busy_) || stopping_; });
}

// Touches no members, so callers run it without the lock. The failed cover is tested first, as
// cover.value() is read further down the chain.
std::string PictureImports::keepCover(const std::string& path, Result<platform::Picture> cover) {
  std::string message;
  if (!cover) {
    message = "Could not add " + baseName(path) + ": " + cover.error().Text();
  } else if (auto store = PictureStore::InSaveFolder(); !store) {
    message = "Could not add " + baseName(path) + ": " + store.error().Text();
  } else if (auto added = store.value().Add(cover.value(), path, IndexTimeNow()); !added) {
    message = "Could not add " + baseName(path) + ": " + added.error().Text();
  } else {
    message = (added.value().isNew ? "Added " : "Already kept: ") + baseName(path);
  }
  PrintLine("Your pictures: " + message);
  return message;
}

void PictureImports::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Tested before the queue is touched, since the destructor empties it and front() needs an
    // element.
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // Released for the slow part, so the game's loop can still queue files or ask for the count.
    lock.unlock();

    auto cover = job.cover ? Result<platform::Picture>(std::move(*job.cover)) : LoadStageCopy(job.path);
    std::string message = keepCover(job.path, std::move(cover));

    lock.lock();
    busy_ = false;
    ++finished_;
    message_ = message;
    if (queue_.empty()) idle_.notify_all();
  }
}

// A new file takes three calls: the first fills decoded, the second fills cover, the third stores
// it. A failed read or decode is reported and dequeued within the first call.
void PictureImports::Step() {
  if (threaded_) return;
  Job* job = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return;
    // The pointer outlives the lock: appending to a deque leaves references to its elements valid,
    // and without a worker only this method pops.
    job = &queue_.front();
  }
  // Read and decode, then scale, then keep: the three longest parts of adding a file, a tick each.
  std::optional<Result<platform::Picture>> cover;
  if (job->cover) {
    cover = Result<platform::Picture>(std::move(*job->cover));
  } else if (job->decoded.rgba.empty()) {
    auto bytes = platform::ReadPhotoFile(job->path);
    platform::ForgetPageFile(job->path);
    auto decoded = bytes ? platform::DecodePhoto(bytes.value(), kScreenWidth, kScreenHeight)
                         : Result<platform::Picture>(bytes.error());
    if (!decoded) {
      cover = Result<platform::Picture>(decoded.error());
    } else {
      job->decoded = std::move(decoded).value();
    }
  } else {
    job->cover = platform::CoverScale(job->decoded, kScreenWidth, kScreenHeight);
    job->decoded = {};
  }
  if (!cover) return;
  // Copied because pop_front destroys the job.
  const std::string path = job->path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.pop_front();
    busy_ = true;
  }
  std::string message = keepCover(path, std::move(*cover));
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
  ++finished_;
  message_ = message;
}

bool PictureImports::ThreadsAvailable() { return platform::HasWorkerThreads(); }

}  // namespace tessarine
