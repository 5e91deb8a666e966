// The block map of a stage's foreground picture: which 64 x 64 cells the ball breaks.
#pragma once

#include "platform/picture.h"
#include "stage/stage.h"

namespace tessarine {

// Cuts `picture` into ceil(W/64) x ceil(H/64) cells (short at the right and bottom edges) and rates each
// by the share of its pixels whose alpha is not zero: above one tenth 1, some 2, none 0.
BlockMap BuildBlockMap(const platform::Picture& picture);

}  // namespace tessarine
