#include "game/picture_import.h"

#include <memory>
#include <utility>

#include "base/log.h"
#include "base/screen.h"
#include "game/picture_store.h"
#include "platform/photo.h"

namespace tessarine {

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool threaded = false;
#else
constexpr bool threaded = true;
#endif

}  // namespace

namespace {

std::unique_ptr<PictureImports> imports;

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
    for (const auto& path : paths) queue_.push_back({path, std::nullopt});
    if (!threaded) {
      // The page has no threads: the files are added now, one after another.
    } else if (!worker_.joinable()) {
      worker_ = std::thread([this] { run(); });
    }
  }
  if (!threaded) run(true);
  wake_.notify_all();
}

void PictureImports::Keep(platform::Picture cover, const std::string& originalName) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({originalName, std::move(cover)});
    if (!threaded) {
      // The page has no threads: the files are added now, one after another.
    } else if (!worker_.joinable()) {
      worker_ = std::thread([this] { run(); });
    }
  }
  if (!threaded) run(true);
  wake_.notify_all();
}

std::size_t PictureImports::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + (busy_ ? 1 : 0);
}

std::uint64_t PictureImports::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

std::string PictureImports::TakeMessage() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(message_, std::string());
}

void PictureImports::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return (queue_.empty() && !busy_) || stopping_; });
}

void PictureImports::run(bool untilEmpty) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (untilEmpty && queue_.empty()) return;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    const std::string path = job.path;
    busy_ = true;
    lock.unlock();

    std::string message;
    auto cover = job.cover ? Result<platform::Picture>(std::move(*job.cover)) : LoadStageCopy(path);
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

    lock.lock();
    busy_ = false;
    ++finished_;
    message_ = message;
    if (queue_.empty()) idle_.notify_all();
  }
}

PictureImports& BackgroundImports() {
  if (!imports) imports = std::make_unique<PictureImports>();
  return *imports;
}

void StopBackgroundImports() { imports.reset(); }

}  // namespace tessarine
