// Playing the player's own picture: preparing it off the main thread, the message for a file that
// cannot be played, and the clear screen that shows the picture whole.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "game/picture_stage.h"
#include "platform/image.h"
#include "platform/picture.h"
#include "screens/scene.h"
#include "screens/result_screen.h"

namespace tessarine {

// Shown while the picture is prepared on a worker thread; the window keys keep working meanwhile.
// Becomes the picture stage, or the message for a file that cannot be played.
class PreparePictureScene : public Scene {
 public:
  using Scene::Scene;
  ~PreparePictureScene() override;
  std::unique_ptr<Scene> Update() override;
  void Draw(platform::Image& screen) override;

  std::string path;                        // the file being prepared
  std::string storedHash;                  // the kept picture it is, or "" for a new file
  std::future<Result<PictureStage>> work;  // the worker's result, when it runs on a thread
  std::optional<PictureStagePreparation> steps;  // else the steps run a tick at a time
  platform::Image page;                     // the whole screen but the dots
  platform::Image dotImage;                // one waiting dot
  std::int64_t frames = 0;                 // frames drawn, for the waiting dots
};

// Starts preparing the picture at `path` (the kept picture `storedHash`, when given) and returns the
// screen that waits for it.
std::unique_ptr<Scene> NewPreparePictureScene(Services& services, const std::string& path, const std::string& storedHash = {});
// The screen that waits for `work`, the preparing of the picture at `path` (made elsewhere).
std::unique_ptr<Scene> NewPreparePictureScene(Services& services, const std::string& path, std::future<Result<PictureStage>> work);

// The message for a file that cannot be played: what went wrong and which file. A click returns to
// the title.
class PictureErrorScene : public Scene {
 public:
  using Scene::Scene;
  std::unique_ptr<Scene> Update() override;
  void Draw(platform::Image& screen) override;

  std::string path;                      // the file
  std::string reason;                    // what went wrong, in plain words
  platform::Image page;                  // the whole screen

 protected:
  void ReleasePictures() override;
};

// The message screen for `path` and `reason`.
std::unique_ptr<Scene> NewPictureErrorScene(Services& services, const std::string& path, const std::string& reason);
// The same message screen for a replay file that cannot be played.
std::unique_ptr<Scene> NewReplayErrorScene(Services& services, const std::string& path, const std::string& reason);

// The clear of a picture stage: the player's picture whole, a "stage clear" banner and the return
// button; stage 01's win music. Records nothing.
class PictureWinScene : public ResultScene {
 public:
  using ResultScene::ResultScene;
  void Draw(platform::Image& screen) override;

  platform::Image bannerImage;  // "assets/picture_clear_banner.png", centred near the top

 protected:
  void ReleasePictures() override;
};

// The clear screen showing `picture` (shared, not copied), or an error screen.
std::unique_ptr<Scene> NewPictureWinScene(Services& services, const platform::Image& picture);

}  // namespace tessarine
