// WinScene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene.h"

namespace tessarine {

// Records the clear of stage `code` and builds the win screen, or an error screen.
std::unique_ptr<Scene> NewWinScene(const std::string& code);

}  // namespace tessarine
