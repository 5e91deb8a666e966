/*
 * Keeps one program-wide input snapshot, replaced whole.
 */
#include "platform/input.h"

namespace tessarine::platform {

namespace {
InputState gCurrentInput;
}  // namespace

// Later SetCurrentInput calls show through a reference already held.
const InputState& CurrentInput() { return gCurrentInput; }
void SetCurrentInput(const InputState& input) { gCurrentInput = input; }

}  // namespace tessarine::platform
