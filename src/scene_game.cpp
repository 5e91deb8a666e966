#include "scene_game.h"

#include "scene_error.h"

namespace tessarine {

// Placeholder until the screen is built.
std::unique_ptr<Scene> NewGameScene(const std::string& /*code*/) { return NewErrorScene("GameScene is not built yet"); }

}  // namespace tessarine
