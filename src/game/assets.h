// The embedded asset tree and its loaders.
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

// The read-only tree of files rooted at "assets/", compiled into the executable.
class AssetFS {
 public:
  // Reads the whole file at `path` (exact, case-sensitive) into a fresh buffer.
  // Missing: "open <path>: file does not exist"; a folder: "read <path>: is a directory".
  Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) const;

  // Reads and decodes a PNG or JPEG asset. Errors pass through unchanged.
  Result<platform::Picture> LoadImage(const std::string& path) const;
  // LoadImage, then a drawable image of the same size and pixels.
  Result<platform::Image> LoadDrawableImage(const std::string& path) const;
  // Reads an ".mp3" or ".wav" asset (extension compared lower-cased) and opens its decoder.
  // Other extensions: "未対応の音声形式です: <ext>".
  Result<platform::AudioStream> LoadAudioStream(const std::string& path) const;

  // Test hook: makes `path` read as `bytes`, or as missing when `bytes` is nullopt.
  void OverrideForTest(const std::string& path, std::optional<std::vector<std::uint8_t>> bytes);
  // Test hook: drops every override.
  void ClearOverridesForTest();

 private:
  std::map<std::string, std::optional<std::vector<std::uint8_t>>> overrides_;
};

}  // namespace tessarine
