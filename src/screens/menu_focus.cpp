/*
 * Turns key and pad presses into a menu command and moves a focus among a screen's targets. Update
 * drops a focus that the mouse or a changed target list has made stale before it looks at the
 * arrows. The focus is kept as an index, so a caller must list its targets in the same order every
 * tick.
 */
#include "screens/menu_focus.h"

#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace tessarine {

namespace {

// Sideways distance counts this many times the distance along the move, so a move prefers targets in
// line with the focus.
constexpr std::int64_t kSidewaysWeight = 3;

bool any(const platform::InputState& in, std::initializer_list<platform::Key> keys) {
  for (auto k : keys) {
    if (in.IsJustPressed(k)) return true;
  }
  return false;
}

}  // namespace

MenuCommand ReadMenuCommand(const platform::InputState& in) {
  using platform::Key;
  MenuCommand c;
  // Left and right pressed in the same tick cancel out to 0, as do up and down.
  if (any(in, {Key::Left, Key::PadLeft, Key::PadStickLeft})) --c.dx;
  if (any(in, {Key::Right, Key::PadRight, Key::PadStickRight})) ++c.dx;
  if (any(in, {Key::Up, Key::PadUp, Key::PadStickUp})) --c.dy;
  if (any(in, {Key::Down, Key::PadDown, Key::PadStickDown})) ++c.dy;
  c.press = any(in, {Key::Enter, Key::PadA});
  c.back = any(in, {Key::Backspace, Key::PadB});
  return c;
}

MenuFocus::Target MenuFocus::CentreOf(const Sprite& sprite) {
  return std::pair{sprite.x + sprite.imageWidth / 2, sprite.y + sprite.imageHeight / 2};
}

MenuCommand MenuFocus::Update(const platform::InputState& in, const std::vector<Target>& targets) {
  const MenuCommand c = ReadMenuCommand(in);
  if (in.cursorMoved) focused_.reset();
  if (focused_ && (*focused_ >= targets.size() || !targets[*focused_])) focused_.reset();
  if (c.dx == 0 && c.dy == 0) return c;

  if (!focused_) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (targets[i]) {
        focused_ = i;
        break;
      }
    }
    return c;
  }

  const std::size_t from = *focused_;
  const auto [fx, fy] = *targets[from];
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (i == from || !targets[i]) continue;
    const auto [x, y] = *targets[i];
    // A diagonal press counts as a sideways move, because dx is tested first.
    const std::int64_t along = c.dx != 0 ? (x - fx) * c.dx : (y - fy) * c.dy;
    const std::int64_t sideways = std::abs(c.dx != 0 ? y - fy : x - fx);
    if (along <= 0) continue;
    // Moving right, a target 380 ahead and level scores 380, while one 100 ahead and 100 aside
    // scores 400 and loses. On equal scores the lower index stays.
    const std::int64_t score = along + kSidewaysWeight * sideways;
    if (score < best) {
      best = score;
      focused_ = i;
    }
  }
  return c;
}

}  // namespace tessarine
