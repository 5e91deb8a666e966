// The rules' input for one tick, read from what the player did.
#pragma once

#include "platform/input.h"
#include "stage/stage.h"

namespace tessarine {

// Cursor x (truncated, bounded), the launch keys, the arrow keys, the D-pad and the stick.
TickInput MakeTickInput(const platform::InputState& in);

}  // namespace tessarine
