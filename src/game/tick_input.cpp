#include "game/tick_input.h"

#include <algorithm>
#include <cstdint>

namespace tessarine {

namespace {

// Bounding the raw cursor first keeps the conversion defined for any value the platform reports.
std::int32_t boundedX(double x) {
  if (!(x >= -kCursorLimit)) x = -kCursorLimit;  // also NaN
  if (x > kCursorLimit) x = kCursorLimit;
  return static_cast<std::int32_t>(x);
}

}  // namespace

TickInput MakeTickInput(const platform::InputState& in) {
  using platform::Key;
  TickInput t;
  t.cursorX = boundedX(in.cursorX);
  t.cursorMoved = in.cursorMoved;
  t.launch = in.Pressed() || in.IsJustPressed(Key::Space) || in.IsJustPressed(Key::Enter) ||
             in.IsJustPressed(Key::PadA);
  const bool right = in.IsHeld(Key::Right) || in.IsHeld(Key::PadRight);
  const bool left = in.IsHeld(Key::Left) || in.IsHeld(Key::PadLeft);
  t.steer = left || right || in.stickX != 0;
  t.keyDirection = static_cast<std::int8_t>((right ? 1 : 0) - (left ? 1 : 0));
  const double stick = in.stickX == in.stickX ? std::clamp(in.stickX, -1.0, 1.0) : 0.0;
  t.stickStep = static_cast<std::int8_t>(static_cast<std::int64_t>(stick * kStickMaxStep));
  return t;
}

TickInput MakeTickInput(const platform::InputState& in, TouchSteering& touch) {
  TickInput t = MakeTickInput(in);
  if (in.fingerPoints) {
    if (in.fingerDragging) {
      // A drag takes the paddle back from the keys, as a moving mouse does.
      t.cursorX = boundedX(in.fingerX);
      t.cursorMoved = true;
    } else if (touch.known) {
      t.cursorX = touch.lastX;
    }
  }
  touch.lastX = t.cursorX;
  touch.known = true;
  return t;
}

}  // namespace tessarine
