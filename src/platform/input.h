// Per-tick input snapshot: plain data filled by the platform loop, read by the game.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tessarine::platform {

// The keys the game looks at.
enum class Key {
  W,
  A,
  D,
  F11,
  Escape,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  LeftMeta,
  RightMeta,
  LeftShift,
  RightShift,
  // Keyboard play, menu focus, pause and sound.
  Left,
  Right,
  Up,
  Down,
  Space,
  Enter,
  Backspace,
  Delete,
  P,
  M,
  Minus,
  Equals,
  // Gamepad buttons, whatever the pad (SDL's game controller layout).
  PadA,
  PadB,
  PadStart,
  PadUp,
  PadDown,
  PadLeft,
  PadRight,
  PadLeftShoulder,
  PadRightShoulder,
  // The gamepad's left stick pushed more than half way, as four buttons (menus step with it).
  PadStickLeft,
  PadStickRight,
  PadStickUp,
  PadStickDown,
  Count
};

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// What the player did, as seen by one tick.
struct InputState {
  // Key went down since the previous tick.
  std::array<bool, kKeyCount> justPressed{};
  // Key is down now, or went down during this tick even if released again.
  std::array<bool, kKeyCount> held{};
  // Left mouse button went down since the previous tick.
  bool leftJustPressed = false;
  // Cursor on the logical screen in (fractional) logical pixels; outside 0..1920 x 0..1080 over margins.
  // After a touch, where the finger is or was last, until the mouse moves.
  double cursorX = 0;
  double cursorY = 0;
  // The mouse moved since the previous tick.
  bool cursorMoved = false;
  // The window lost the focus it had, or was minimised, since the previous tick.
  bool windowDeactivated = false;
  // The gamepad's left stick across: -1 (full left) .. 1 (full right), 0 inside its dead zone.
  double stickX = 0;
  // Touch. touchMode: the game has seen a finger on the screen at some moment of this run.
  bool touchMode = false;
  // The cursor is a finger's (the latest pointing was a touch, not the mouse).
  bool fingerPoints = false;
  // The first finger of the touch on the screen drags (it has gone on longer or farther than a tap
  // could), now or at some moment since the previous tick; fingerX is where it is or was last.
  bool fingerDragging = false;
  double fingerX = 0;
  // A tap ended since the previous tick: one finger alone, down and up again quickly and nearly in place
  // (IsTap). The cursor stands where it ended.
  bool tapped = false;
  // The files dropped onto the window since the previous tick (their paths, UTF-8), in the order dropped.
  std::vector<std::string> droppedFiles;

  // A click or a tap since the previous tick: what presses a button.
  bool Pressed() const { return leftJustPressed || tapped; }
  bool IsJustPressed(Key k) const { return justPressed[static_cast<std::size_t>(k)]; }
  bool IsHeld(Key k) const { return held[static_cast<std::size_t>(k)]; }
  bool ControlHeld() const { return IsHeld(Key::LeftControl) || IsHeld(Key::RightControl); }
  bool AltHeld() const { return IsHeld(Key::LeftAlt) || IsHeld(Key::RightAlt); }
  bool MetaHeld() const { return IsHeld(Key::LeftMeta) || IsHeld(Key::RightMeta); }
  // Cursor truncated toward zero, as the screens use it (far-off or NaN positions are pinned, never overflow).
  int CursorXInt() const { return truncateCursor(cursorX); }
  int CursorYInt() const { return truncateCursor(cursorY); }

 private:
  static int truncateCursor(double v) {
    constexpr double kLimit = 1e9;
    if (!(v > -kLimit)) return static_cast<int>(-kLimit);
    if (v > kLimit) return static_cast<int>(kLimit);
    return static_cast<int>(v);
  }
};

}  // namespace tessarine::platform
