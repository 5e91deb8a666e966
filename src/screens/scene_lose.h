// LoseScene: the game-over screen.
#pragma once

#include <memory>
#include <string>

#include "screens/result_screen.h"

namespace tessarine {

// Shows the stage's lose picture with a return button to the title; its music plays once.
class LoseScene : public ResultScene {
 public:
  using ResultScene::ResultScene;
};

// The game-over screen of stage `code`, or an error screen.
std::unique_ptr<Scene> NewLoseScene(Services& services, const std::string& code);

}  // namespace tessarine
