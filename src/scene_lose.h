// LoseScene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene.h"

namespace tessarine {

// The game-over screen of stage `code`, or an error screen.
std::unique_ptr<Scene> NewLoseScene(const std::string& code);

}  // namespace tessarine
