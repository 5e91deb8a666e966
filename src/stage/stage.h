// Stage: the rules of one stage, stepped one tick at a time from a plain input record. No pictures, no
// sound, no window: what a tick did comes back as a StepResult for the screen to show and sound.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "stage/config.h"

namespace tessarine {

// Side of a block-map cell in pixels.
inline constexpr std::int64_t kBlockSize = 64;

// Values of a block-map cell.
inline constexpr std::int64_t kCellEmpty = 0;       // nothing to hit
inline constexpr std::int64_t kCellBlock = 1;       // more than a tenth opaque: bounces, counts, sounds
inline constexpr std::int64_t kCellImageParts = 2;  // faintly opaque: cleared silently in passing

// The block map: rows of cells, indexed by row, then by column.
using BlockMap = std::vector<std::vector<std::int64_t>>;

// Sizes and places the rules use. The ball's and the paddle's pictures are drawn at these sizes.
inline constexpr std::int64_t kBallSize = 44;         // the ball (normal or super) is 44 x 44
inline constexpr std::int64_t kPanelWidth = 240;      // the paddle, also in the contact test
inline constexpr std::int64_t kPanelHeight = 32;      // the paddle as drawn
inline constexpr std::int64_t kPanelHalfWidth = 120;  // the paddle's left edge is this far left of the cursor
inline constexpr std::int64_t kPanelMinX = -120;
inline constexpr std::int64_t kPanelMaxX = 1800;
inline constexpr std::int64_t kPanelTop = 1038;  // where it is drawn and where its contact band begins
inline constexpr std::int64_t kStartPanelX = 960;
inline constexpr std::int64_t kStartLives = 4;
inline constexpr std::int64_t kBallSpeedAdditional = 3;

// The stage code whose speed, music and lose screen a stage made from a player's picture borrows.
inline constexpr const char* kPictureStageCode = "01";

// A cursor x beyond this is as good as any other far outside the screen (keeps recorded values small).
inline constexpr std::int32_t kCursorLimit = 1000000;
// The paddle under the pad's stick moves at most this many pixels a tick.
inline constexpr std::int32_t kStickMaxStep = 24;

// Everything the rules read in one tick.
struct TickInput {
  std::int32_t cursorX = 0;      // cursor x in logical pixels, truncated toward zero, within +-kCursorLimit
  bool cursorMoved = false;      // the mouse moved: it takes the paddle back from the keys
  bool launch = false;           // a click, Space, Enter or the pad's A went down in this tick
  bool steer = false;            // an arrow key or the D-pad is held, or the stick is pushed
  std::int8_t keyDirection = 0;  // -1 left, 1 right, 0 neither or both
  std::int8_t stickStep = 0;     // the stick's push in pixels a tick, -kStickMaxStep .. kStickMaxStep

  bool operator==(const TickInput&) const = default;
};

// The two sounds of a stage.
enum class StageSound : std::uint8_t { PanelHit, BlockBreak };

// How a tick left the stage.
enum class StageOutcome : std::uint8_t { None, Win, Lose };

// What one tick did: cells to clear from the foreground and sounds to play, in order, and the outcome.
struct StepResult {
  // A tick clears at most one cell on the horizontal move and two on the vertical one.
  std::array<std::pair<std::int64_t, std::int64_t>, 4> cleared{};  // (column, row)
  int clearedCount = 0;
  // Two blocks, the paddle and three walls at most.
  std::array<StageSound, 8> sounds{};
  int soundCount = 0;
  StageOutcome outcome = StageOutcome::None;

  void AddCleared(std::int64_t column, std::int64_t row);
  void AddSound(StageSound sound);
};

// One stage's state. Fields are public so tests can stage situations and read the outcome.
class Stage {
 public:
  // One tick: inset, paddle, then the launch wait or the play. Returns what happened.
  StepResult Step(const TickInput& in);

  // Adds the number of block cells (value 1) to remainingBlocks.
  void countBlockMap();
  // The cell (column, row) holding pixel (x, y); division truncates toward zero.
  std::pair<std::int64_t, std::int64_t> GetBlockIndex(std::int64_t x, std::int64_t y) const;
  // True when pixel (x, y) lies in a block cell (value 1) of the map.
  bool IsBlockAt(std::int64_t x, std::int64_t y) const;
  // True when pixel (x, y) lies in an image-parts cell (value 2) of the map.
  bool IsBlockImagePartsAt(std::int64_t x, std::int64_t y) const;
  // Breaks a non-empty cell: empties it, counts it down, sounds it and has it cleared from the picture.
  void destroyBlock(std::int64_t column, std::int64_t row);
  // Empties a cell and has it cleared from the picture, silently and without counting.
  void destroyBlockImageParts(std::int64_t column, std::int64_t row);

  // Paddle follows the cursor's x, clamped to -120 .. 1800; after an arrow key, the pad's D-pad or its
  // stick, those steer it instead until the mouse moves.
  void updatePanelPosition(const TickInput& in);
  // One tick of the paddle under the keys or the pad.
  void updatePanelByKeys(const TickInput& in);
  // While waiting: keeps the ball on the paddle and launches on `in.launch`. True when the tick is spent so.
  bool updateStartState(const TickInput& in);
  // One playing tick: ball, blocks, paddle, walls, then the end tests.
  StageOutcome updatePlayingState();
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
  StageOutcome updateLoseOrWinTransition();
  // One tick of the inset animation's clock (only when the stage has an inset: animeSheet > 0).
  void updateAnime();
  // The paddle and wall sound.
  void playPanelHitSE();
  // The block sound.
  void playBlockBreakSE();

  // A 64-bit hash of every field the rules read or write, the block map included.
  std::uint64_t StateHash() const;

  bool isSuperBall = false;
  std::int64_t ballX = 0;
  std::int64_t ballY = 0;
  std::int64_t ballVX = 0;
  std::int64_t ballVY = 0;
  std::int64_t panelX = 0;
  std::int64_t panelHit = 0;
  BlockMap blockMap;
  std::int64_t blockCols = 0;
  std::int64_t blockRows = 0;
  std::int64_t remainingBlocks = 0;
  std::int64_t gameState = 0;
  std::int64_t lives = 0;
  std::string gameCode;
  std::int64_t ballSpeed = 0;
  std::int64_t ballSpeedAdditional = 0;
  std::int64_t animeSheet = 0;
  std::int64_t animeInterval = 0;
  std::int64_t animeSpeed = 0;
  std::int64_t animeCounter = 0;
  bool animePlaying = false;
  std::int64_t animeFrame = 0;
  bool keyPanel = false;          // the keys or the pad steer the paddle (until the mouse moves)
  std::int64_t keyHeldTicks = 0;  // ticks an arrow key (or D-pad) has been held, for the acceleration

  // What the tick being stepped has done so far; Step starts it afresh.
  StepResult events;
};

// A stage of `code`'s settings at its start (waiting, four lives, paddle at 960) over `map`. With
// `withInset` false the inset's clock is left off (a player's picture has no inset).
Stage NewStage(const std::string& code, BlockMap map, bool withInset = true);

}  // namespace tessarine
