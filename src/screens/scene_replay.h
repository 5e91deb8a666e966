// Watching a replay: the stage it was played on, driven by its recorded inputs.
#pragma once

#include <memory>
#include <string>

#include "screens/scene.h"

namespace tessarine {

// The stage of the replay file at `path` (UTF-8), playing it back at real speed with its music and
// sounds; a click or Escape ends it, P pauses. A replay of a player's own picture needs that picture's
// file, `picturePath`. A file that cannot be played gives a message screen whose click returns to the title.
std::unique_ptr<Scene> NewReplayScene(const std::string& path, const std::string& picturePath = {});

}  // namespace tessarine
