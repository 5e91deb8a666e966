// ShowScene: the reward-picture viewer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "screens/scene.h"

namespace tessarine {

// Shows one of a stage's three reward pictures full screen; a click anywhere moves on.
class ShowScene : public Scene {
 public:
  using Scene::Scene;
  // One tick: window keys, music loop; a click shows the next picture, or a new album after the third.
  std::unique_ptr<Scene> Update() override;
  // One frame: the picture at (0, 0).
  void Draw(platform::Image& screen) override;

  platform::Image bgImage;  // "assets/<gameCode>/game_image<number + 1>.jpg"
  std::string gameCode;     // the stage whose pictures are shown
  std::int64_t number = 0;  // the picture on view: 0, 1 or 2

 protected:
  void ReleasePictures() override;
};

// The viewer on reward picture `number` (0..2) of stage `code`, or an error screen.
std::unique_ptr<Scene> NewShowScene(Services& services, const std::string& code, std::int64_t number);

}  // namespace tessarine
