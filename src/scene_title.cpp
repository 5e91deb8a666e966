#include "scene_title.h"

#include "scene_error.h"

namespace tessarine {

// Placeholder until the screen is built.
std::unique_ptr<Scene> NewTitleScene() { return NewErrorScene("TitleScene is not built yet"); }

}  // namespace tessarine
