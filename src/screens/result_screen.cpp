#include "screens/result_screen.h"

#include "screens/flow.h"
#include "screens/widgets.h"

#include <utility>

#include "base/log.h"
#include "game/assets.h"
#include "game/bgm.h"
#include "game/progress.h"
#include "platform/input.h"

namespace tessarine {

std::optional<std::string> LoadReturnButton(ResultScene& scene) { return LoadReturnButton(scene.returnButtonImage); }

std::optional<std::string> LoadResultScene(ResultScene& scene, const std::string& picturePath,
                                           const std::string& picturePrefix, const std::string& musicPath) {
  auto bg = LoadDrawableImage(picturePath);
  if (!bg) return picturePrefix + bg.error().Text();
  scene.bgImage = std::move(bg).value();
  if (auto message = LoadReturnButton(scene)) return message;
  if (auto err = PlayBGM(musicPath, 1.0)) PrintLine(err->Text());
  return std::nullopt;
}

std::unique_ptr<Scene> ResultScene::Update() {
  HandleWindowRestore();
  const auto& in = platform::CurrentInput();
  if (in.leftJustPressed && returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt())) {
    StopBGM();
    PlaySelectSound();
    return LeaveFor(flow::Title);
  }
  const MenuCommand command = focus.Update(in, {MenuFocus::CentreOf(returnButtonImage)});
  if (command.back || (command.press && focus.Is(0))) {
    StopBGM();
    PlaySelectSound();
    return LeaveFor(flow::Title);
  }
  return nullptr;
}

void ResultScene::ReleasePictures() {
  bgImage = platform::Image();
  returnButtonImage = Sprite();
}

void ResultScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  returnButtonImage.Draw(screen);
  // Set after drawing: the hover look shows from the next frame on.
  const auto& in = platform::CurrentInput();
  returnButtonImage.SetFrame(returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt()) || focus.Is(0) ? 1 : 0);
}

}  // namespace tessarine
