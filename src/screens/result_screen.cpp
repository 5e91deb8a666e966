/*
 * Loads and runs the part that result screens share. LoadResultScene fills in the pictures and
 * starts the music; Update then watches the return button by mouse, touch, keys or pad, and leaves
 * for a new title. Draw sets the button's frame that the following Draw shows, using the cursor
 * and the focus that Update keeps.
 */
#include "screens/result_screen.h"

#include "screens/flow.h"
#include "screens/widgets.h"

#include <utility>

#include "base/log.h"
#include "game/assets.h"
#include "game/audio.h"
#include "game/progress.h"
#include "platform/input.h"

namespace tessarine {

std::optional<std::string> LoadReturnButton(ResultScene& scene) { return LoadReturnButton(scene.services.assets, scene.returnButtonImage); }

std::optional<std::string> LoadResultScene(ResultScene& scene, const std::string& picturePath,
                                           const std::string& picturePrefix, const std::string& musicPath) {
  auto bg = scene.services.assets.LoadDrawableImage(picturePath);
  if (!bg) return picturePrefix + bg.error().Text();
  scene.bgImage = std::move(bg).value();
  if (auto message = LoadReturnButton(scene)) return message;
  // Music comes last, so a picture that fails returns its message before this screen has started
  // any.
  if (auto err = scene.services.audio.PlayBGM(musicPath, 1.0)) PrintLine(err->Text());
  return std::nullopt;
}

std::unique_ptr<Scene> ResultScene::Update() {
  HandleWindowRestore(services);
  const auto& in = services.input;
  if (in.Pressed() && HitsTarget(returnButtonImage, in.CursorXInt(), in.CursorYInt(), in.touchMode)) {
    services.audio.StopBGM();
    PlaySelectSound(services.audio);
    return LeaveFor([&services = services] { return flow::Title(services); });
  }
  // The button is the sole target, so its index is 0; the back command leaves even when nothing
  // has the focus.
  const MenuCommand command = focus.Update(in, {MenuFocus::CentreOf(returnButtonImage)});
  if (command.back || (command.press && focus.Is(0))) {
    services.audio.StopBGM();
    PlaySelectSound(services.audio);
    return LeaveFor([&services = services] { return flow::Title(services); });
  }
  return nullptr;
}

void ResultScene::ReleasePictures() {
  // Assigning empty objects drops this screen's hold on its pictures before the title is built.
  bgImage = platform::Image();
  returnButtonImage = Sprite();
}

void ResultScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  returnButtonImage.Draw(screen);
  // Set after drawing: the hover look shows from the next frame on.
  const auto& in = services.input;
  returnButtonImage.SetFrame(returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt()) || focus.Is(0) ? 1 : 0);
}

}  // namespace tessarine
