#include "scene_win.h"

#include "scene_error.h"

namespace tessarine {

// Placeholder until the screen is built.
std::unique_ptr<Scene> NewWinScene(const std::string& /*code*/) { return NewErrorScene("WinScene is not built yet"); }

}  // namespace tessarine
