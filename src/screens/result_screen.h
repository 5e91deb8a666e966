// What the win and lose screens share: the stage's full-screen picture and the return button.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "screens/menu_focus.h"
#include "platform/image.h"
#include "screens/scene.h"
#include "screens/sprite.h"

namespace tessarine {

// A result screen: one picture, a return button to a new title screen, music played once (never looped).
class ResultScene : public Scene {
 public:
  using Scene::Scene;
  // One tick: window keys, then the return button.
  std::unique_ptr<Scene> Update() override;
  // One frame: the picture, the return button, then the button's hover frame for the next frame.
  void Draw(platform::Image& screen) override;

  platform::Image bgImage;   // the stage's win or lose picture
  Sprite returnButtonImage;  // "assets/return_menu_button.png", 2 frames at (20, 976)
  MenuFocus focus;           // keyboard and pad focus: the return button, its only target

 protected:
  void ReleasePictures() override;
};

// Loads `scene`'s return button; returns the error screen's message when it fails.
std::optional<std::string> LoadReturnButton(ResultScene& scene);

// Loads `scene`'s picture from `picturePath` and its return button, then starts `musicPath` once (a music
// failure is printed). Returns the error screen's message when a picture fails, its prefix being
// `picturePrefix` for the picture.
std::optional<std::string> LoadResultScene(ResultScene& scene, const std::string& picturePath,
                                           const std::string& picturePrefix, const std::string& musicPath);

}  // namespace tessarine
