// LoseScene: the game-over screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "scene.h"
#include "sprite.h"

namespace tessarine {

// Shows the stage's lose picture with a return button to the title; its music plays once.
class LoseScene : public Scene {
 public:
  // One tick: window keys, then the return button.
  std::unique_ptr<Scene> Update() override;
  // One frame: the picture, the return button, then the button's hover frame for the next frame.
  void Draw(platform::Image& screen) override;

  platform::Image bgImage;   // "assets/<code>/lose_back_image.jpg"
  Sprite returnButtonImage;  // "assets/return_menu_button.png", 2 frames at (20, 976)
};

// The game-over screen of stage `code`, or an error screen.
std::unique_ptr<Scene> NewLoseScene(const std::string& code);

}  // namespace tessarine
