// WinScene: the stage-cleared screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "result.h"
#include "scene.h"
#include "sprite.h"

namespace tessarine {

// Shows the stage's win picture with a return button to the title; its music plays once.
class WinScene : public Scene {
 public:
  // One tick: window keys, then the return button.
  std::unique_ptr<Scene> Update() override;
  // One frame: the picture, the return button, then the button's hover frame for the next frame.
  void Draw(platform::Image& screen) override;
  // Marks stage `code` ("01".."06") cleared in the save file, printing the new record first.
  MaybeError updateAppData(const std::string& code);

  platform::Image bgImage;   // "assets/<code>/win_back_image.jpg"
  Sprite returnButtonImage;  // "assets/return_menu_button.png", 2 frames at (20, 976)
};

// Records the clear of stage `code` and builds the win screen, or an error screen.
std::unique_ptr<Scene> NewWinScene(const std::string& code);

}  // namespace tessarine
