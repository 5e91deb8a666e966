// The program's frame: Game, the object the platform loop drives, and the start-up and shutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli.h"
#include "game/services.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "screens/scene.h"
#include "screens/scene_loading.h"

namespace tessarine {

// Holds the current screen and answers the loop's three operations.
class Game : public platform::LoopGame {
 public:
  // `services` outlives the game.
  explicit Game(Services& services) : services(services) {}

  // One tick: the quit keys, then the current screen's Update, with `input` as the services' input.
  // Returns true to end the loop.
  bool Update(const platform::InputState& input) override;
  // One frame: the current screen's Draw.
  void Draw(platform::Image& screen) override;
  // Always the 1920 x 1080 logical screen.
  std::pair<int, int> Layout(int outsideWidth, int outsideHeight) override;
  // False until the first screen shows something of its own (not the dark screen of files on their way).
  bool ReadyToShow() override;

  Services& services;
  std::unique_ptr<Scene> scene;  // the current screen; never null

  // In the page the stage pictures and music arrive after the title shows. A press on the title that
  // leads to them while they are still on their way is held (the title stays with "Loading" over it)
  // and acts once they are all there; a failed download says so until the next press tries again.
  struct PageState {
    std::optional<platform::InputState> heldPress;
    std::vector<std::string> heldFiles;  // what the held press waits for
    Warmup heldWarmup;                   // the pictures made before it acts
    bool heldWarmed = false;             // all made
    std::uint64_t framesAtWarmed = 0;    // frames drawn by then
    std::uint64_t framesDrawn = 0;       // frames drawn so far
    int heldTicks = 0;                   // how long it has waited
    DownloadBand band;                   // the band that says so
    std::optional<bool> backgroundHeld;  // the page's background downloads, as last told (held in stages)
    bool downloadFailed = false;
    std::optional<bool> pictureButtonShown;  // the page's picture button, as last told (it belongs to the title)
  };
  PageState page;

 private:
  // Shows or hides the system cursor as the current screen wants it, telling the window only of changes.
  void updateCursor();
  bool cursorHidden_ = false;
  bool firstScreenShown_ = false;
};

// Builds the first screen and a Game that shows it: the title, or, given the path of a picture file
// (UTF-8), the screen that prepares that picture as a stage, or, given a replay file, that replay
// (with the picture it may need).
std::unique_ptr<Game> NewGame(Services& services, const std::string& picturePath = {},
                              const std::string& replayPath = {});

// The whole program: start-up, the loop, shutdown. Returns the exit status.
int RunGame(const StartOptions& start = {});

}  // namespace tessarine
