#include "scene_album.h"

#include "scene_error.h"

namespace tessarine {

// Placeholder until the screen is built.
std::unique_ptr<Scene> NewAlbumScene() { return NewErrorScene("AlbumScene is not built yet"); }

}  // namespace tessarine
