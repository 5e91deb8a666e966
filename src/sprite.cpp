#include "sprite.h"

namespace tessarine {

// Placeholder until sprites are built.

}  // namespace tessarine
