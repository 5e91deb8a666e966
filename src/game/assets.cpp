/*
 * Finds asset bytes by path and turns them into pictures, drawables and audio streams. ReadFile
 * looks in the test overrides first, then in the embedded files, then in the page's downloads, and
 * the loaders get their bytes through it unless a prepared or browser-decoded picture is at hand.
 * PrepareStep fills two caches, one of decoded pictures and one of drawables. The matching load
 * moves the entry out, so a second load of the same path starts over unless it was prepared again.
 */
#include "game/assets.h"

#include <algorithm>
#include <cctype>

#include "platform/embedded.h"
#include "platform/web.h"

namespace tessarine {

namespace {

// True when `path` names a folder of the embedded tree ("." for its root, "assets", "assets/01", ...).
bool isEmbeddedFolder(std::string_view path) {
  if (path == ".") return true;
  for (const auto& f : platform::EmbeddedFiles()) {
    // The size test keeps the index in range, and the '/' test stops a partial name from matching:
    // given only assets/01/a.png, assets/01 is a folder but assets/0 is not.
    if (f.path.size() > path.size() && f.path.starts_with(path) && f.path[path.size()] == '/') return true;
  }
  return false;
}

// The extension of `path`: from its last '.' to the end, unless a '/' or '\' comes first (then none).
std::string audioExtension(const std::string& path) {
  for (std::size_t i = path.size(); i-- > 0;) {
    const char c = path[i];
    if (c == '/' || c == '\\') return "";
    if (c == '.') return path.substr(i);
  }
  return "";
}

}  // namespace

Result<std::vector<std::uint8_t>> AssetFS::ReadFile(const std::string& path) const {
  if (auto it = overrides_.find(path); it != overrides_.end()) {
    if (it->second) return *it->second;
    return Error("open " + path + ": file does not exist");
  }
  const auto files = platform::EmbeddedFiles();
  // The binary search needs the embedded files sorted by path in plain string order; an entry out
  // of order could be missed.
  const auto it = std::lower_bound(files.begin(), files.end(), path,
                                   [](const platform::EmbeddedFile& f, const std::string& p) { return f.path < p; });
  if (it != files.end() && it->path == path) {
    std::vector<std::uint8_t> bytes(it->bytes.begin(), it->bytes.end());
    platform::ForgetEmbeddedPages(it->bytes);  // read once into the copy; the executable's pages can go
    return bytes;
  }
  if (isEmbeddedFolder(path)) return Error("read " + path + ": is a directory");
  // In the page only the title's files are compiled in; the others arrive after the title shows.
  if (auto downloaded = platform::ReadPageDownload(path)) return std::move(*downloaded);
  return Error("open " + path + ": file does not exist");
}

void AssetFS::OverrideForTest(const std::string& path, std::optional<std::vector<std::uint8_t>> bytes) {
  overrides_[path] = std::move(bytes);
}

void AssetFS::ClearOverridesForTest() { overrides_.clear(); }

Result<platform::Picture> AssetFS::LoadImage(const std::string& path) const {
  if (auto it = preparedPictures_.find(path); it != preparedPictures_.end()) {
    platform::Picture picture = std::move(it->second);
    preparedPictures_.erase(it);
    return picture;
  }
  return decode(path);
}

Result<platform::Picture> AssetFS::decode(const std::string& path) const {
  // In the page, a downloaded picture may already have been decoded by the browser.
  if (!overrides_.contains(path)) {
    // An overridden path skips this, so that a test's own bytes are the ones decoded.
    if (auto decoded = platform::TakePageDecodedPicture(path)) return std::move(*decoded);
  }
  auto bytes = ReadFile(path);
  if (!bytes) return bytes.error();
  return platform::DecodePicture(bytes.value());
}

Result<platform::Image> AssetFS::LoadDrawableImage(const std::string& path) const {
  if (auto it = preparedImages_.find(path); it != preparedImages_.end()) {
    platform::Image image = std::move(it->second);
    preparedImages_.erase(it);
    return image;
  }
  // A picture that PrepareStep decoded but did not yet make drawable is still used here, since
  // LoadImage takes it from its cache.
  auto picture = LoadImage(path);
  if (!picture) return picture.error();
  return platform::Image::FromPicture(picture.value());
}

bool AssetFS::PrepareStep(const std::string& path, Use use) const {
  if (IsPrepared(path, use)) return false;
  auto picture = preparedPictures_.find(path);
  if (picture == preparedPictures_.end()) {
    auto decoded = decode(path);
    // False here means that no step is left, not success: nothing is cached, so the later load
    // tries again and returns the error.
    if (!decoded) return false;
    picture = preparedPictures_.emplace(path, std::move(decoded).value()).first;
    if (use == Use::Drawable) return true;  // the drawable is the next step
  }
  if (use == Use::Drawable) {
    // The picture is erased only after the drawable is built from it; from then on the path is
    // prepared for Drawable and no longer for Picture.
    preparedImages_.insert_or_assign(path, platform::Image::FromPicture(picture->second));
    preparedPictures_.erase(picture);
  }
  return false;
}

bool AssetFS::IsPrepared(const std::string& path, Use use) const {
  return use == Use::Drawable ? preparedImages_.contains(path) : preparedPictures_.contains(path);
}

void AssetFS::DropPrepared() const {
  preparedPictures_.clear();
  preparedImages_.clear();
}

Result<platform::AudioStream> AssetFS::LoadAudioStream(const std::string& path) const {
  auto bytes = ReadFile(path);
  if (!bytes) return bytes.error();
  std::string ext = audioExtension(path);
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mp3") return platform::OpenMp3Stream(std::move(bytes).value());
  if (ext == ".wav") return platform::OpenWavStream(std::move(bytes).value());
  return Error("未対応の音声形式です: " + ext);
}

}  // namespace tessarine
