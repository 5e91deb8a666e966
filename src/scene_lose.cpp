#include "scene_lose.h"

#include "scene_error.h"

namespace tessarine {

// Placeholder until the screen is built.
std::unique_ptr<Scene> NewLoseScene(const std::string& /*code*/) { return NewErrorScene("LoseScene is not built yet"); }

}  // namespace tessarine
