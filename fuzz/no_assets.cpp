// The fuzz targets open no game asset: an empty embedded tree keeps the game's 34 MB of pictures and
// sounds out of each of their executables.
#include "platform/embedded.h"

namespace tessarine::platform {

std::span<const EmbeddedFile> EmbeddedFiles() { return {}; }

}  // namespace tessarine::platform
