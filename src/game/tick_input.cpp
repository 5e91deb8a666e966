#include "game/tick_input.h"

#include <algorithm>
#include <cstdint>

namespace tessarine {

TickInput MakeTickInput(const platform::InputState& in) {
  using platform::Key;
  TickInput t;
  // Bounding the raw cursor first keeps the conversion defined for any value the platform reports.
  double cursorX = in.cursorX;
  if (!(cursorX >= -kCursorLimit)) cursorX = -kCursorLimit;  // also NaN
  if (cursorX > kCursorLimit) cursorX = kCursorLimit;
  t.cursorX = static_cast<std::int32_t>(cursorX);
  t.cursorMoved = in.cursorMoved;
  t.launch =
      in.leftJustPressed || in.IsJustPressed(Key::Space) || in.IsJustPressed(Key::Enter) || in.IsJustPressed(Key::PadA);
  const bool right = in.IsHeld(Key::Right) || in.IsHeld(Key::PadRight);
  const bool left = in.IsHeld(Key::Left) || in.IsHeld(Key::PadLeft);
  t.steer = left || right || in.stickX != 0;
  t.keyDirection = static_cast<std::int8_t>((right ? 1 : 0) - (left ? 1 : 0));
  const double stick = in.stickX == in.stickX ? std::clamp(in.stickX, -1.0, 1.0) : 0.0;
  t.stickStep = static_cast<std::int8_t>(static_cast<std::int64_t>(stick * kStickMaxStep));
  return t;
}

}  // namespace tessarine
