/*
 * Builds and runs the game-over screen of a stage. NewLoseScene loads the background and the
 * button before it starts the music, and a picture that fails to load turns the result into an
 * error scene. After that, Update leaves for the title when a left press lands on the button, and
 * Draw picks the button's frame from the cursor position.
 */
#include "scene_lose.h"

#include <utility>

#include "assets.h"
#include "bgm.h"
#include "platform/input.h"
#include "scene_error.h"
#include "scene_title.h"

namespace tessarine {

namespace {
constexpr std::int64_t kReturnButtonX = 20;
constexpr std::int64_t kReturnButtonY = 976;
}  // namespace

std::unique_ptr<Scene> NewLoseScene(const std::string& code) {
  auto scene = std::make_unique<LoseScene>();

  auto bg = LoadDrawableImage("assets/" + code + "/lose_back_image.jpg");
  if (!bg) return NewErrorScene("Failed to load lose background image: " + bg.error().Text());
  scene->bgImage = std::move(bg).value();

  auto button = LoadDrawableImage("assets/return_menu_button.png");
  if (!button) return NewErrorScene("Failed to load return button image: " + button.error().Text());
  scene->returnButtonImage = NewSprite(button.value(), 2);
  scene->returnButtonImage.x = kReturnButtonX;
  scene->returnButtonImage.y = kReturnButtonY;

  // Comes after both pictures, so an error scene never starts this music. A music failure is only
  // printed and the screen still opens.
  if (auto err = PlayBGM("assets/" + code + "/game_lose_bgm.mp3", 1.0)) PrintLine(err->Text());
  return scene;
}

std::unique_ptr<Scene> LoseScene::Update() {
  HandleWindowRestore();
  const auto& in = platform::CurrentInput();
  if (in.leftJustPressed && returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt())) {
    StopBGM();
    PlaySelectSound();
    return NewTitleScene();
  }
  return nullptr;
}

void LoseScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  returnButtonImage.Draw(screen);
  // Set after drawing: the hover look shows from the next frame on.
  const auto& in = platform::CurrentInput();
  returnButtonImage.SetFrame(returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt()) ? 1 : 0);
}

}  // namespace tessarine
