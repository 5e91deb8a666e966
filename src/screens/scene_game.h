// GameScene: one stage in play. The foreground picture is cut into 64 x 64 cells; the ball breaks the
// solid ones away so the background shows through.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image.h"
#include "platform/picture.h"
#include "screens/scene.h"
#include "screens/sprite.h"
#include "game/stage_recording.h"
#include "game/tick_input.h"
#include "stage/replay.h"
#include "stage/stage.h"

namespace tessarine {

// The stage-play screen: the rules of its `Stage` with pictures, sounds and the pause around them. Each
// tick turns the player's input into a TickInput, steps the stage, clears the broken cells from fgImage
// and plays the sounds. Fields are public so tests can stage situations and read the outcome.
class GameScene : public Scene {
 public:
  using Scene::Scene;
  ~GameScene() override;
  void Draw(platform::Image& screen) override;
  std::unique_ptr<Scene> Update() override;
  // The cursor hides over a stage in play or waiting for its launch, and shows while paused.
  bool HidesCursor() const override { return !paused; }

  // Clears the cells and plays the sounds of `result` (what the stage did in a tick, or in one of its
  // steps called alone), then keeps the inset's picture in step.
  void ApplyEvents(const StepResult& result);
  // The screen that follows `outcome`: none, the win screen or the lose screen.
  std::unique_ptr<Scene> SceneAfter(StageOutcome outcome);
  // Clears the cell's 64 x 64 square of fgImage (as far as it lies inside) to full transparency.
  void eraseBlockCell(std::int64_t column, std::int64_t row);

  // Pauses on P, the pad's Start, a tap on the pause button or the window going to the background;
  // while paused, resumes on P, Start, a click or a tap. True when the tick is spent paused (or resuming): nothing else moves.
  bool updatePause();
  // Holds or lets go on the stage and its sound.
  void setPaused(bool on);
  // Loads the touch screen's pictures that are not there yet, once the game has seen a touch (a mouse
  // player's stage never loads them).
  void loadTouchPictures();

  Stage stage;  // the rules' state
  platform::Image bgImage;
  platform::Image fgImage;
  platform::Image ballImage;
  platform::Image superBallImage;
  platform::Image panelImage;
  platform::Image panelHitImage;
  platform::Image startButtonImage;
  platform::Image lifeImage;
  std::optional<Sprite> animeSprite;
  platform::Image pausedImage;  // the "Paused" banner; empty when it could not be loaded
  platform::Image pausedTouchImage;  // the banner as a touch screen shows it ("tap to play on")
  platform::Image pauseButtonImage;  // the pause button, shown once the game has seen a touch
  platform::Image startTouchImage;   // the start prompt as a touch screen shows it ("Tap to Start")
  bool touchPicturesTried = false;   // loadTouchPictures has run
  TouchSteering touchSteering;       // where a finger last put the paddle
  bool paused = false;
  // A stage made from the player's own picture: its clear shows that picture and records nothing.
  bool isPictureStage = false;
  std::string keptPictureHash;  // the kept picture this stage is made from ("" when none): marked cleared on a win

  // The recording of this play, written to the replays folder when the stage ends (or the game is
  // left during it); none while a replay plays back.
  std::optional<StageRecording> recording;
  // A replay played back: its inputs stand in for the player's, and a click or Escape ends it.
  std::optional<ReplayPlayback> playback;

  // Plays `replay` back on this screen instead of taking the player's input; records nothing.
  void StartPlayback(Replay replay);

 protected:
  void ReleasePictures() override;
  // One tick of a replay played back: the title once it is over or ended by the player.
  std::unique_ptr<Scene> updatePlayback();
};

// The touch screen's pause button: drawn at (kPauseButtonX, kPauseButtonY), left of the spare balls (three
// at most, 1728 ... 1916), over the top row where the ball rarely goes; a tap within kPauseButtonHit
// (128 x 128 logical pixels, 49 CSS pixels on a 915 x 412 phone) presses it.
inline constexpr std::int64_t kPauseButtonX = 1616;
inline constexpr std::int64_t kPauseButtonY = 8;
inline constexpr platform::Rect kPauseButtonHit{1600, 0, 1728, 128};
// Whether the logical point (x, y) lies on the pause button.
bool PauseButtonHit(std::int64_t x, std::int64_t y);
// The pictures a stage adds in touch mode (the pause button, its banner and the start prompt).
std::vector<std::string> TouchPictures();

// The stage-play screen of stage `code` ("01" .. "06"), or an error screen naming the picture that failed.
std::unique_ptr<Scene> NewGameScene(Services& services, const std::string& code);

// A stage made from the player's own picture: `background` shows where the glass breaks, `foreground`
// (the stained glass made from it) gives the blocks; both 1920 x 1080. Plays at stage 01's speed with its
// music and without its inset; its recording names the picture by `pictureHash`, the hash of its file, and
// a win marks the kept picture `keptPictureHash` (when given) cleared. Or an error screen naming the game's
// own picture that failed. The pictures are taken over (move them in) and freed as the stage is built.
std::unique_ptr<Scene> NewPictureGameScene(Services& services, platform::Picture background, platform::Picture foreground,
                                           std::uint64_t pictureHash = 0, const std::string& keptPictureHash = {});

// The stage of the replay file at `path` (UTF-8), playing it back at real speed with its music and
// sounds; a click or Escape ends it, P pauses. A replay of a player's own picture needs that picture's
// file, `picturePath`. A file that cannot be played gives a message screen whose click returns to the title.
std::unique_ptr<Scene> NewReplayScene(Services& services, const std::string& path, const std::string& picturePath = {});

}  // namespace tessarine
