// Menus without a mouse: a focus that the arrow keys (or a gamepad) move over a screen's buttons, and
// the keys that press the focused button or go back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input.h"
#include "screens/sprite.h"

namespace tessarine {

// What the keys and the pad asked of a menu in one tick.
struct MenuCommand {
  int dx = 0;          // -1 left, 1 right
  int dy = 0;          // -1 up, 1 down
  bool press = false;  // Enter or the pad's A
  bool back = false;   // Backspace or the pad's B
};

// The menu command of `in`.
MenuCommand ReadMenuCommand(const platform::InputState& in);

// The focused button of a screen, by its index in the screen's list of targets; none at the start and
// whenever the mouse moves, so that a mouse player never sees it.
class MenuFocus {
 public:
  // A button the focus can rest on: its centre, or none when it cannot take the focus (a locked one).
  using Target = std::optional<std::pair<std::int64_t, std::int64_t>>;
  // The centre of `sprite` as a target.
  static Target CentreOf(const Sprite& sprite);

  // One tick: a moving mouse drops the focus; an arrow moves it to the nearest target in that
  // direction (the first target when none has it yet). Returns the tick's command.
  MenuCommand Update(const platform::InputState& in, const std::vector<Target>& targets);
  // True when target `index` has the focus.
  bool Is(std::size_t index) const { return focused_ && *focused_ == index; }
  // The focused target, if any.
  std::optional<std::size_t> Focused() const { return focused_; }
  // Drops the focus.
  void Clear() { focused_.reset(); }

 private:
  std::optional<std::size_t> focused_;
};

}  // namespace tessarine
