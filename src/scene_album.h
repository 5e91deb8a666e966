// AlbumScene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene.h"

namespace tessarine {

// The album, or an error screen.
std::unique_ptr<Scene> NewAlbumScene();

}  // namespace tessarine
