// A stage made from the player's own picture: the picture read, decoded, scaled to cover the screen and
// turned into stained glass, in one go or a step at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "base/result.h"
#include "game/picture_import.h"
#include "platform/picture.h"

namespace tessarine {

// The two pictures of a picture stage, both 1920 x 1080 and upright, and where the picture is kept.
struct PictureStage {
  platform::Picture background;  // the player's picture, scaled to cover the screen
  platform::Picture foreground;  // the stained glass made from it
  std::uint64_t fileHash = 0;    // hash of the file's bytes: names the picture in a replay
  std::string hash;              // its name among the kept pictures; "" when it could not be kept
};

// Preparing the picture at `path` (UTF-8) a step at a time: read, decode, scale, keep, make the glass.
// A new file (no `storedHash`) is also added to the kept pictures (written while the player looks at
// the stage); a kept picture's own copy is played as the picture `storedHash`. One that cannot be kept
// still plays. Where there are no threads the game runs one step a tick, so that no tick runs long.
class PictureStagePreparation {
 public:
  // A new file is handed to `imports` to be kept.
  PictureStagePreparation(PictureImports& imports, std::string path, std::string storedHash)
      : imports_(imports), path_(std::move(path)), storedHash_(std::move(storedHash)) {}
  // Runs the next step; the outcome once there is one. The error's text says in plain words what went wrong.
  std::optional<Result<PictureStage>> Step();

 private:
  PictureImports& imports_;
  std::string path_;
  std::string storedHash_;
  int step_ = 0;
  std::vector<std::uint8_t> bytes_;
  platform::Picture decoded_;
  PictureStage stage_;
};

// Every step of the preparation at once. Safe to run on any thread.
Result<PictureStage> PreparePictureStage(PictureImports& imports, const std::string& path, const std::string& storedHash = {});

}  // namespace tessarine
