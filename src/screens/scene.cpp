#include "screens/scene.h"

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"

namespace tessarine {

std::unique_ptr<Scene> Scene::LeaveFor(const std::function<std::unique_ptr<Scene>()>& next) {
  ReleasePictures();
  platform::ReleaseLastFrame();
  return next();
}

void HandleQuit(Services& services) {
  const auto& in = platform::CurrentInput();
  if (!in.IsJustPressed(platform::Key::W)) return;
  if (in.ControlHeld() || in.MetaHeld()) services.quitRequested = true;
}

void toggleFullscreen() {
  auto& window = platform::CurrentWindow();
  window.SetFullscreen(!window.IsFullscreen());
}

bool isExpanded() {
  const auto& window = platform::CurrentWindow();
  if (window.IsMaximized()) return true;
  return window.IsFullscreen();
}

void restoreWindow() {
  auto& window = platform::CurrentWindow();
  if (window.IsFullscreen()) {
    window.SetFullscreen(false);
  } else {
    window.Restore();
  }
}

void HandleWindowRestore() {
  const auto& in = platform::CurrentInput();
  if (in.IsJustPressed(platform::Key::F11)) toggleFullscreen();
  if (isExpanded() && in.IsJustPressed(platform::Key::Escape)) restoreWindow();
}

}  // namespace tessarine
