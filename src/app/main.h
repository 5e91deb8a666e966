// The program's frame: Game, the object the platform loop drives, and the start-up and shutdown.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/cli.h"
#include "platform/loop.h"
#include "screens/scene.h"

namespace tessarine {

// Holds the current screen and answers the loop's three operations.
class Game : public platform::LoopGame {
 public:
  // One tick: the quit keys, then the current screen's Update. Returns true to end the loop.
  bool Update() override;
  // One frame: the current screen's Draw.
  void Draw(platform::Image& screen) override;
  // Always the 1920 x 1080 logical screen.
  std::pair<int, int> Layout(int outsideWidth, int outsideHeight) override;

  std::unique_ptr<Scene> scene;  // the current screen; never null

 private:
  // Shows or hides the system cursor as the current screen wants it, telling the window only of changes.
  void updateCursor();
  bool cursorHidden_ = false;
};

// Builds the first screen and a Game that shows it: the title, or, given the path of a picture file
// (UTF-8), the screen that prepares that picture as a stage, or, given a replay file, that replay
// (with the picture it may need).
std::unique_ptr<Game> NewGame(const std::string& picturePath = {}, const std::string& replayPath = {});

// The whole program: start-up, the loop, shutdown. Returns the exit status.
int RunGame(const StartOptions& start = {});

}  // namespace tessarine
