// GameScene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene.h"

namespace tessarine {

// The stage-play screen of stage `code` ("01" .. "06"), or an error screen.
std::unique_ptr<Scene> NewGameScene(const std::string& code);

}  // namespace tessarine
