#include "game/assets.h"

#include <algorithm>
#include <cctype>

#include "game/bgm.h"
#include "platform/embedded.h"
#include "platform/web.h"

namespace tessarine {

AssetFS assetsFS;

namespace {

// True when `path` names a folder of the embedded tree ("." for its root, "assets", "assets/01", ...).
bool isEmbeddedFolder(std::string_view path) {
  if (path == ".") return true;
  for (const auto& f : platform::EmbeddedFiles()) {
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

Result<platform::Picture> LoadImage(const std::string& path) {
  auto bytes = assetsFS.ReadFile(path);
  if (!bytes) return bytes.error();
  return platform::DecodePicture(bytes.value());
}

Result<platform::Image> LoadDrawableImage(const std::string& path) {
  auto picture = LoadImage(path);
  if (!picture) return picture.error();
  return platform::Image::FromPicture(picture.value());
}

Result<platform::AudioStream> LoadAudioStream(const std::string& path) {
  auto bytes = assetsFS.ReadFile(path);
  if (!bytes) return bytes.error();
  std::string ext = audioExtension(path);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mp3") return platform::OpenMp3Stream(std::move(bytes).value());
  if (ext == ".wav") return platform::OpenWavStream(std::move(bytes).value());
  return Error("未対応の音声形式です: " + ext);
}

// ---- Sound-effect cache ----

namespace {

// One open player per effect path that has played successfully at least once; emptied by StopAllSE.
std::map<std::string, std::unique_ptr<platform::Player>> sePlayers;

// The cached player of `filePath`, made and cached on first use. Failures are returned, never cached.
Result<platform::Player*> getOrCreateSEPlayer(const std::string& filePath) {
  if (auto it = sePlayers.find(filePath); it != sePlayers.end()) return it->second.get();
  auto stream = LoadAudioStream(filePath);
  if (!stream) return stream.error();
  if (!audioContext) return Error("audio output is not open");
  auto player = audioContext->NewEffectPlayer(stream.value());
  if (!player) return player.error();
  platform::Player* raw = player.value().get();
  sePlayers.emplace(filePath, std::move(player).value());
  return raw;
}

}  // namespace

MaybeError PlaySoundEffect(const std::string& filePath, double volume) {
  if (audioContext) audioContext->KeepOutputAlive();
  auto player = getOrCreateSEPlayer(filePath);
  if (!player) return player.error();
  player.value()->SetVolume(volume);
  player.value()->Rewind();
  player.value()->Play();
  return std::nullopt;
}

void StopAllSE() {
  for (auto it = sePlayers.begin(); it != sePlayers.end();) {
    it->second->Close();
    it = sePlayers.erase(it);
  }
}

}  // namespace tessarine
