// AlbumScene: the album of reward pictures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/progress.h"
#include "screens/menu_focus.h"
#include "platform/image.h"
#include "screens/scene.h"
#include "screens/sprite.h"

namespace tessarine {

// Six stage thumbnails (only cleared ones open the viewer) and a return button to the title.
class AlbumScene : public Scene {
 public:
  using Scene::Scene;
  // One tick: window keys, music loop, clicks, thumbnail updates.
  std::unique_ptr<Scene> Update() override;
  // One frame: background, entered thumbnails and title, the return button; counts the frame.
  void Draw(platform::Image& screen) override;

  platform::Image bgImage;                // "assets/album_back_image.jpg", drawn at (0, 0)
  Sprite titleImage;                      // 1 frame at (60, 20), shown from the 44th frame
  std::array<Sprite, kStageCount> menu;   // entry i: the thumbnail of stage i + 1, 4 frames
  std::array<bool, kStageCount> isWin{};  // entry i: stage i + 1 cleared, read at construction
  std::int64_t frameIndex = 0;            // frames drawn so far; drives the entry
  Sprite returnButtonImage;               // 2 frames at (20, 976); hover shows one frame late
  // Keyboard and pad focus: the six thumbnails (only cleared ones take it), then the return button.
  MenuFocus focus;

 private:
  // Moves the focus, presses the focused button as a click would, and goes back on Backspace or B.
  std::unique_ptr<Scene> updateMenuFocus();
  void ReleasePictures() override;
};

// The album, or an error screen.
std::unique_ptr<Scene> NewAlbumScene(Services& services);

}  // namespace tessarine
