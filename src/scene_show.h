// ShowScene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene.h"

namespace tessarine {

// The viewer on reward picture `number` (0..2) of stage `code`, or an error screen.
std::unique_ptr<Scene> NewShowScene(const std::string& code, std::int64_t number);

}  // namespace tessarine
