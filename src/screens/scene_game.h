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

namespace tessarine {

// Side of a block-map cell in pixels.
inline constexpr std::int64_t kBlockSize = 64;

// Values of a block-map cell.
inline constexpr std::int64_t kCellEmpty = 0;       // nothing to hit
inline constexpr std::int64_t kCellBlock = 1;       // more than a tenth opaque: bounces, counts, sounds
inline constexpr std::int64_t kCellImageParts = 2;  // faintly opaque: cleared silently in passing

// The block map: rows of cells, indexed by row, then by column.
using BlockMap = std::vector<std::vector<std::int64_t>>;

// Cuts `picture` into ceil(W/64) x ceil(H/64) cells (short at the right and bottom edges) and rates each
// by the share of its pixels whose alpha is not zero: above one tenth 1, some 2, none 0.
BlockMap BuildBlockMap(const platform::Picture& picture);

// The stage-play screen. Fields are public so tests can stage situations and read the outcome.
class GameScene : public Scene {
 public:
  ~GameScene() override;
  void Draw(platform::Image& screen) override;
  std::unique_ptr<Scene> Update() override;
  // The cursor hides over a stage in play or waiting for its launch, and shows while paused.
  bool HidesCursor() const override { return !paused; }

  // Adds the number of block cells (value 1) to remainingBlocks.
  void countBlockMap();
  // The cell (column, row) holding pixel (x, y); division truncates toward zero.
  std::pair<std::int64_t, std::int64_t> GetBlockIndex(std::int64_t x, std::int64_t y) const;
  // True when pixel (x, y) lies in a block cell (value 1) of the map.
  bool IsBlockAt(std::int64_t x, std::int64_t y) const;
  // True when pixel (x, y) lies in an image-parts cell (value 2) of the map.
  bool IsBlockImagePartsAt(std::int64_t x, std::int64_t y) const;
  // Breaks a non-empty cell: empties it, counts it down, plays the block sound, clears it from fgImage.
  void destroyBlock(std::int64_t column, std::int64_t row);
  // Empties a cell and clears it from fgImage, silently and without counting.
  void destroyBlockImageParts(std::int64_t column, std::int64_t row);
  // Clears the cell's 64 x 64 square of fgImage (as far as it lies inside) to full transparency.
  void eraseBlockCell(std::int64_t column, std::int64_t row);

  // Pauses on P, the pad's Start or the window going to the background; while paused, resumes on P,
  // Start or a click. True when the tick is spent paused (or resuming): nothing else moves.
  bool updatePause();
  // Holds or lets go on the stage and its sound.
  void setPaused(bool on);
  // Paddle follows the cursor's x, clamped to -120 .. 1800; after an arrow key, the pad's D-pad or its
  // stick, those steer it instead until the mouse moves.
  void updatePanelPosition();
  // One tick of the paddle under the keys or the pad.
  void updatePanelByKeys();
  // While waiting: keeps the ball on the paddle and launches on a click. True when the tick is spent so.
  bool updateStartState();
  // One playing tick: ball, blocks, paddle, walls, then the end tests.
  std::unique_ptr<Scene> updatePlayingState();
  // Replaces a zero velocity component by ballSpeed.
  void updateBallVelocityFallback();
  // Counts the hit paddle's display down.
  void updatePanelHitCounter();
  // Moves the ball one axis at a time, breaking and bouncing off the cell under its centre.
  void updateBallMovementAndBlockCollision(std::int64_t w, std::int64_t h);
  // Bounces a falling ball off the paddle, whose top edge is at `panelTop`.
  void updatePaddleCollision(std::int64_t w, std::int64_t h, std::int64_t panelTop);
  // Mirrors the ball off the left, top and right walls.
  void updateWallCollision(std::int64_t w, std::int64_t h);
  // A ball below the screen costs a life; no lives left or no blocks left ends the stage.
  std::unique_ptr<Scene> updateLoseOrWinTransition();
  // One tick of the inset animation.
  void updateAnime();
  // The paddle and wall sound.
  void playPanelHitSE();
  // The block sound.
  void playBlockBreakSE();

  platform::Image bgImage;
  platform::Image fgImage;
  platform::Image ballImage;
  platform::Image superBallImage;
  bool isSuperBall = false;
  std::int64_t ballX = 0;
  std::int64_t ballY = 0;
  std::int64_t ballVX = 0;
  std::int64_t ballVY = 0;
  platform::Image panelImage;
  platform::Image panelHitImage;
  std::int64_t panelX = 0;
  std::int64_t panelHit = 0;
  BlockMap blockMap;
  std::int64_t blockCols = 0;
  std::int64_t blockRows = 0;
  std::int64_t remainingBlocks = 0;
  std::int64_t gameState = 0;
  platform::Image startButtonImage;
  std::int64_t lives = 0;
  platform::Image lifeImage;
  std::string gameCode;
  std::int64_t ballSpeed = 0;
  std::int64_t ballSpeedAdditional = 0;
  std::optional<Sprite> animeSprite;
  std::int64_t animeSheet = 0;
  std::int64_t animeInterval = 0;
  std::int64_t animeSpeed = 0;
  std::int64_t animeCounter = 0;
  bool animePlaying = false;
  std::int64_t animeFrame = 0;
  platform::Image pausedImage;  // the "Paused" banner; empty when it could not be loaded
  bool paused = false;
  bool keyPanel = false;          // the keys or the pad steer the paddle (until the mouse moves)
  std::int64_t keyHeldTicks = 0;  // ticks an arrow key (or D-pad) has been held, for the acceleration
  // A stage made from the player's own picture: its clear shows that picture and records nothing.
  bool isPictureStage = false;
  std::string pictureHash;  // the kept picture this stage is made from ("" when none): marked cleared on a win
};

// The stage-play screen of stage `code` ("01" .. "06"), or an error screen naming the picture that failed.
std::unique_ptr<Scene> NewGameScene(const std::string& code);

// The stage code whose speed, music and lose screen a picture stage borrows.
inline constexpr const char* kPictureStageCode = "01";

// A stage made from the player's own picture: `background` shows where the glass breaks, `foreground`
// (the stained glass made from it) gives the blocks; both 1920 x 1080. Plays at stage 01's speed with its
// music and without its inset. Or an error screen naming the game's own picture that failed.
std::unique_ptr<Scene> NewPictureGameScene(const platform::Picture& background, const platform::Picture& foreground,
                                           const std::string& pictureHash = {});

}  // namespace tessarine
