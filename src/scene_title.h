// TitleScene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene.h"

namespace tessarine {

// The title screen, or an error screen.
std::unique_ptr<Scene> NewTitleScene();

}  // namespace tessarine
