// The rules' input for one tick, read from what the player did.
#pragma once

#include <cstdint>

#include "platform/input.h"
#include "stage/stage.h"

namespace tessarine {

// Cursor x (truncated, bounded), the launch keys, a click or a tap, the arrow keys, the D-pad and the stick.
TickInput MakeTickInput(const platform::InputState& in);

// What touch steering carries from tick to tick: the cursor x the stage was last given.
struct TouchSteering {
  std::int32_t lastX = 0;
  bool known = false;
};

// The same for a stage in play, where a finger steers by dragging: while the cursor is a finger's, the
// paddle follows the finger's x only as it drags and stays where it is for a tap (which launches) or a
// finger at rest. With the mouse this is MakeTickInput(in).
TickInput MakeTickInput(const platform::InputState& in, TouchSteering& touch);

}  // namespace tessarine
