/*
 * Holds one process-wide window pointer that is not owned here; SetCurrentWindow must install a
 * window before CurrentWindow dereferences it.
 */
#include "platform/window.h"

#include <cassert>

namespace tessarine::platform {

namespace {
Window* gCurrentWindow = nullptr;
}  // namespace

Window& CurrentWindow() {
  assert(gCurrentWindow != nullptr && "CurrentWindow() before the loop (or a test) installed one");
  return *gCurrentWindow;
}

void SetCurrentWindow(Window* window) { gCurrentWindow = window; }

}  // namespace tessarine::platform
