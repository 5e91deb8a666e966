// The embedded asset tree, its loaders, and the sound-effect cache.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/image.h"
#include "platform/picture.h"
#include "base/result.h"

namespace tessarine {

namespace platform {
class Player;
}

// The read-only tree of files rooted at "assets/", compiled into the executable.
class AssetFS {
 public:
  // Reads the whole file at `path` (exact, case-sensitive) into a fresh buffer.
  // Missing: "open <path>: file does not exist"; a folder: "read <path>: is a directory".
  Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) const;

  // Test hook: makes `path` read as `bytes`, or as missing when `bytes` is nullopt.
  void OverrideForTest(const std::string& path, std::optional<std::vector<std::uint8_t>> bytes);
  // Test hook: drops every override.
  void ClearOverridesForTest();

 private:
  std::map<std::string, std::optional<std::vector<std::uint8_t>>> overrides_;
};

// The game's asset tree.
extern AssetFS assetsFS;

// Reads and decodes a PNG or JPEG asset. Errors pass through unchanged.
Result<platform::Picture> LoadImage(const std::string& path);
// LoadImage, then a drawable image of the same size and pixels.
Result<platform::Image> LoadDrawableImage(const std::string& path);
// Reads an ".mp3" or ".wav" asset (extension compared lower-cased) and opens its decoder.
// Other extensions: "未対応の音声形式です: <ext>".
Result<platform::AudioStream> LoadAudioStream(const std::string& path);

// Plays the effect at `filePath` from its start at `volume` (1.0 = recorded level). Each path has one
// cached player, so replaying restarts it. Errors (load, player) are returned unchanged.
MaybeError PlaySoundEffect(const std::string& filePath, double volume);
// Closes every cached effect player and empties the cache.
void StopAllSE();

}  // namespace tessarine
