// Gamepads through SDL's game controller layout: plugged in and out while the game runs, their buttons
// and left stick fed to the per-tick input like keys.
#pragma once

#include <cstdint>
#include <map>

#include "platform/internal/loop_logic.h"

// SDL's types, named without its headers (which the tests do not see).
union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace tessarine::platform {

// Opens SDL's game controller support for as long as it lives; pads already plugged in arrive as
// plug-in events.
class Gamepads {
 public:
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Opens or closes a pad on its plug events, and feeds pad buttons and the stick to `input`. Returns
  // false for events that are not a pad's.
  bool Handle(const SDL_Event& event, InputAccumulator& input);

 private:
  bool ready_ = false;
  // Open pads by joystick instance id (SDL_JoystickID).
  std::map<std::int32_t, _SDL_GameController*> pads_;
};

// A pad made in software that SDL treats like a plugged-in one, for tests and tools; unplugged when it
// goes.
class VirtualPad {
 public:
  VirtualPad() = default;
  ~VirtualPad() { Detach(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Plugs it in; false (with nothing plugged) when SDL cannot make one.
  bool Attach();
  // Presses (down = true) or releases a pad button (Key::PadA ... Key::PadRightShoulder).
  void SetButton(Key button, bool down);
  // Moves the left stick to raw (x, y), each -32768 .. 32767.
  void SetStick(int x, int y);
  // Unplugs it.
  void Detach();

 private:
  _SDL_Joystick* joystick_ = nullptr;
  int index_ = -1;
};

}  // namespace tessarine::platform
