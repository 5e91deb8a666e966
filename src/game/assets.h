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

  // Pictures made ahead of the screen that reads them, so that a screen's pictures can be made a step a
  // tick before it is built (the page runs the game on one thread; a whole screen's decoding in one
  // tick holds the page). The next LoadImage or LoadDrawableImage of `path` takes what was made, once;
  // a picture made as a drawable serves only LoadDrawableImage.
  enum class Use { Picture, Drawable };
  // One step of making `path` for `use`: the decoding, then (for a drawable) the drawable. True while a
  // step is left; a file that cannot be read leaves nothing made (the screen's own load reports it).
  bool PrepareStep(const std::string& path, Use use) const;
  // Whether `path` is made for `use` (nothing left to do).
  bool IsPrepared(const std::string& path, Use use) const;
  // Lets go of whatever was made and not taken.
  void DropPrepared() const;

  // Test hook: makes `path` read as `bytes`, or as missing when `bytes` is nullopt.
  void OverrideForTest(const std::string& path, std::optional<std::vector<std::uint8_t>> bytes);
  // Test hook: drops every override.
  void ClearOverridesForTest();

 private:
  Result<platform::Picture> decode(const std::string& path) const;

  std::map<std::string, std::optional<std::vector<std::uint8_t>>> overrides_;
  // What PrepareStep made, until taken or dropped: a cache, so the loaders stay const.
  mutable std::map<std::string, platform::Picture> preparedPictures_;
  mutable std::map<std::string, platform::Image> preparedImages_;
};

}  // namespace tessarine
