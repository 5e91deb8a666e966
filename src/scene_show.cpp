#include "scene_show.h"

#include "scene_error.h"

namespace tessarine {

// Placeholder until the screen is built.
std::unique_ptr<Scene> NewShowScene(const std::string& /*code*/, std::int64_t /*number*/) { return NewErrorScene("ShowScene is not built yet"); }

}  // namespace tessarine
