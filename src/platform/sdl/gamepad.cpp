/*
 * Translates SDL controller events into key and stick changes on an InputAccumulator, and can also
 * plug in a software pad that produces such events. A plug-in event opens the pad and stores it by
 * instance id; button and axis events then go through one shared button table, and unplugging
 * closes the pad and lets its input go. Pads are not told apart in the input: they press the same
 * keys and move the same stick. Both classes start SDL's controller subsystem and quit it once for
 * each successful start, after closing what they opened.
 */
#include "platform/sdl/gamepad.h"

#include <SDL.h>

#include <map>
#include <optional>

namespace tessarine::platform {

namespace {

// The game's key for a pad button it looks at.
std::optional<Key> keyOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return Key::PadA;
    case SDL_CONTROLLER_BUTTON_B:
      return Key::PadB;
    case SDL_CONTROLLER_BUTTON_START:
      return Key::PadStart;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return Key::PadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return Key::PadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return Key::PadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return Key::PadRight;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return Key::PadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return Key::PadRightShoulder;
    default:
      // Buttons without a key, such as X and Y, give an empty result that callers skip.
      return std::nullopt;
  }
}

// Releases every pad button and centres the stick (a pad was unplugged with something held).
void releasePad(InputAccumulator& input) {
  for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    if (auto key = keyOf(b)) input.KeyUp(*key);
  }
  input.StickMoved(0, 0);
}

// The stick of the pad with instance id `which`.
void readStick(SDL_JoystickID which, InputAccumulator& input) {
  // An axis event reports one axis, but StickMoved takes a pair, so both are read from the pad; an
  // id that is not open changes nothing.
  SDL_GameController* pad = SDL_GameControllerFromInstanceID(which);
  if (pad == nullptr) return;
  input.StickMoved(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                   SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
}

}  // namespace

Gamepads::Gamepads() { ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

Gamepads::~Gamepads() {
  // Pads must be closed while the subsystem that owns them is still running.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  pads_.clear();
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::Handle(const SDL_Event& event, InputAccumulator& input) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, while the other events carry an instance id, so the map
      // key is asked of the opened pad.
      if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // Opening a pad again only adds a reference in SDL; closing gives it back and the first
        // entry stays valid.
        if (!pads_.emplace(id, pad).second) SDL_GameControllerClose(pad);  // already open
      }
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Input is released only for a pad held in the map.
      if (auto it = pads_.find(event.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        releasePad(input);
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (auto key = keyOf(event.cbutton.button)) {
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
          input.KeyDown(*key);
        } else {
          input.KeyUp(*key);
        }
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        readStick(event.caxis.which, input);
      }
      return true;
    default:
      return false;
  }
}

bool VirtualPad::Attach() {
  // A second call must not start the subsystem again, since Detach quits it once.
  if (joystick_ != nullptr) return true;
  // Tests run a hidden window that never has the focus, and SDL drops pad events without it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Tessarine virtual pad";
  index_ = SDL_JoystickAttachVirtualEx(&desc);
  // A negative index is never opened; on failure joystick_ stays null, which turns the other
  // methods into no-ops.
  if (index_ < 0 || (joystick_ = SDL_JoystickOpen(index_)) == nullptr) {
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return false;
  }
  return true;
}

void VirtualPad::SetButton(Key button, bool down) {
  if (joystick_ == nullptr) return;
  for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    // An empty result never equals a key, so a key that is not a pad button sets nothing.
    if (keyOf(b) == button) SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
  }
}

void VirtualPad::SetStick(int x, int y) {
  if (joystick_ == nullptr) return;
  // Values outside 16 bits wrap: 40000 would become -25536.
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
}

void VirtualPad::Detach() {
  if (joystick_ == nullptr) return;
  SDL_JoystickClose(joystick_);
  SDL_JoystickDetachVirtual(index_);
  joystick_ = nullptr;
  index_ = -1;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

}  // namespace tessarine::platform
