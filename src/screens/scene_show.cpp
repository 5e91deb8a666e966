#include "screens/scene_show.h"

#include "screens/flow.h"

#include <utility>

#include "game/assets.h"
#include "game/audio.h"
#include "game/progress.h"
#include "screens/menu_focus.h"
#include "platform/input.h"

namespace tessarine {

namespace {

// The last of a stage's three pictures; a click on it returns to the album.
constexpr std::int64_t kLastPicture = 2;

// The file name of reward picture `number`; empty for a number outside 0..2.
std::string pictureName(std::int64_t number) {
  switch (number) {
    case 0:
      return "game_image1.jpg";
    case 1:
      return "game_image2.jpg";
    case 2:
      return "game_image3.jpg";
    default:
      return "";
  }
}

}  // namespace

std::unique_ptr<Scene> NewShowScene(Services& services, const std::string& code, std::int64_t number) {
  auto scene = std::make_unique<ShowScene>(services);
  scene->gameCode = code;
  scene->number = number;

  auto bg = services.assets.LoadDrawableImage("assets/" + code + "/" + pictureName(number));
  if (!bg) return flow::Error(services, "Failed to load win background image: " + bg.error().Text());
  scene->bgImage = std::move(bg).value();
  return scene;
}

std::unique_ptr<Scene> ShowScene::Update() {
  HandleWindowRestore(services);
  services.audio.EnsureBGMLooping();
  // Enter or the pad's A moves on as a click does.
  const auto& in = services.input;
  if (!in.Pressed() && !ReadMenuCommand(in).press) return nullptr;
  PlaySelectSound(services.audio);
  if (number == kLastPicture) return LeaveFor([&services = services] { return flow::Album(services); });
  return LeaveFor([&services = services, code = gameCode, next = number + 1] { return flow::Show(services, code, next); });
}

void ShowScene::ReleasePictures() { bgImage = platform::Image(); }

void ShowScene::Draw(platform::Image& screen) { screen.DrawImage(bgImage); }

}  // namespace tessarine
