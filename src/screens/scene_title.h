// TitleScene: the first screen and the hub every other screen returns to.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "screens/menu_focus.h"
#include "platform/image.h"
#include "base/result.h"
#include "game/progress.h"
#include "screens/scene.h"
#include "screens/sprite.h"

namespace tessarine {

// The title: background, title picture, six stage buttons, the album button, the window-size button and
// the button to the player's own pictures.
class TitleScene : public Scene {
 public:
  using Scene::Scene;
  // One tick: window keys, music loop, title animation, clicks, debug chords, stage button updates.
  std::unique_ptr<Scene> Update() override;
  // One frame: background, title picture, the buttons that have entered; counts the frame.
  void Draw(platform::Image& screen) override;
  // True when stages 01 to 05 are all cleared (the sixth flag plays no part).
  bool isClearAll() const;

  platform::Image bgImage;                // "assets/title_back_image.jpg", drawn at (0, 0)
  Sprite titleImage;                      // 2 frames at (360, 20), speed 60, no loop
  std::array<Sprite, kStageCount> menu;   // entry i: the button of stage i + 1, 4 frames
  std::array<bool, kStageCount> isWin{};  // entry i: stage i + 1 cleared, read at construction
  std::int64_t frameIndex = 0;            // frames drawn so far; drives the buttons' entry
  Sprite albumIconImage;                  // 2 frames at (20, 900)
  Sprite windowSizeImage;                 // 4 frames at (1720, 980): windowed 0/1, fullscreen 2/3
  // Keyboard and pad focus: the six stage buttons (a locked sixth cannot take it), then the album, the
  // window-size and the "Your pictures" buttons.
  MenuFocus focus;
  Sprite picturesButton;  // "Your pictures": 2 frames at (1536, 860), beside the stage buttons

 private:
  // Moves the focus and presses the focused button as a click on it would.
  std::unique_ptr<Scene> updateMenuFocus();
  // Leaves for the screen that `next` builds: the music stops, the select sound plays, then LeaveFor.
  std::unique_ptr<Scene> leaveFor(const std::function<std::unique_ptr<Scene>()>& next);
  void ReleasePictures() override;
};

// The title screen, or an error screen naming the step that failed.
std::unique_ptr<Scene> NewTitleScene(Services& services);

}  // namespace tessarine
