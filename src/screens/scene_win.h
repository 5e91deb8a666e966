// WinScene: the stage-cleared screen.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "screens/result_screen.h"

namespace tessarine {

// Shows the stage's win picture with a return button to the title; its music plays once.
class WinScene : public ResultScene {
 public:
  using ResultScene::ResultScene;
  // Marks stage `code` ("01".."06") cleared in the save file, printing the new record first.
  MaybeError updateAppData(const std::string& code);
};

// Records the clear of stage `code` and builds the win screen, or an error screen.
std::unique_ptr<Scene> NewWinScene(Services& services, const std::string& code);

}  // namespace tessarine
