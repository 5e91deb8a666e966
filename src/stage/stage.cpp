/*
 * Advances one stage a tick at a time with integer arithmetic, so the same start and the same
 * inputs give the same states, which is what lets a replay be checked by hash. NewStage builds the
 * waiting stage; Step then runs the inset clock, the paddle, and either the launch wait or one
 * tick of play. The helpers share the Stage's fields and rely on that order, since each reads
 * positions the one before has just set. Sounds and cleared cells gather in `events`, which Step
 * empties first and returns as a copy.
 */
#include "stage/stage.h"

#include <algorithm>

namespace tessarine {

namespace {

constexpr std::int64_t kScreenW = 1920;  // the right wall
constexpr std::int64_t kScreenH = 1080;  // a ball whose top edge is below it is lost
constexpr std::int64_t kPanelBandHeight = 16;
// The resting ball's bottom edge: 10 pixels above the paddle.
constexpr std::int64_t kBallRestBottom = 1028;
// Set on contact and lowered at the start of later playing ticks, so it reaches 0 ten playing
// ticks after the last hit; it stands still while the ball waits for launch.
constexpr std::int64_t kPanelHitTicks = 10;
// Where the ball's centre lands, measured from the paddle's left edge (inclusive bounds).
constexpr std::int64_t kCentreZoneFrom = 110;
constexpr std::int64_t kCentreZoneTo = 130;
constexpr std::int64_t kNormalZoneFrom = 35;
constexpr std::int64_t kNormalZoneTo = 205;

// The paddle under the arrow keys: 8 pixels a tick at first, a pixel faster every 4 ticks held, up to 20.
constexpr std::int64_t kKeyStartSpeed = 8;
constexpr std::int64_t kKeyAccelTicks = 4;
constexpr std::int64_t kKeyMaxSpeed = 20;

// FNV-1a, 64 bits, fed whole integers as eight little-endian bytes.
class Fnv {
 public:
  // The cast to unsigned makes negative values shift predictably, and taking bytes by shifting
  // gives the same hash whatever the machine's byte order.
  void Add(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
      h_ ^= (u >> (8 * i)) & 0xffU;
      h_ *= 0x100000001b3ULL;
    }
  }
  // A block-map cell is 0, 1 or 2: one byte each keeps the hash of a whole map cheap.
  void AddByte(std::uint8_t b) {
    h_ ^= b;
    h_ *= 0x100000001b3ULL;
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace

// Entries past the array's end are dropped, but the map has already been changed by then, so only
// the report to the screen is bounded.
void StepResult::AddCleared(std::int64_t column, std::int64_t row) {
  if (clearedCount < static_cast<int>(cleared.size()))
    cleared[static_cast<std::size_t>(clearedCount++)] = {column, row};
}

void StepResult::AddSound(StageSound sound) {
  if (soundCount < static_cast<int>(sounds.size())) sounds[static_cast<std::size_t>(soundCount++)] = sound;
}

Stage NewStage(const std::string& code, BlockMap map, bool withInset) {
  const StageConfig config = GetStageConfig(code);
  Stage s;
  s.ballVX = config.BallSpeed;
  s.ballVY = config.BallSpeed;
  s.panelX = kStartPanelX;
  s.blockRows = static_cast<std::int64_t>(map.size());
  // Row 0 stands for every row: the bounds tests use this width throughout, so the map must be
  // rectangular. Both sizes are read before the map is moved from.
  s.blockCols = map.empty() ? 0 : static_cast<std::int64_t>(map[0].size());
  s.blockMap = std::move(map);
  // This adds to remainingBlocks rather than setting it, so it is right only once, on a fresh
  // stage that already holds its map.
  s.countBlockMap();
  s.gameState = 0;
  s.lives = kStartLives;
  s.gameCode = code;
  s.ballSpeed = config.BallSpeed;
  s.ballSpeedAdditional = kBallSpeedAdditional;
  if (withInset && config.AnimeSheet > 0) {
    s.animeSheet = config.AnimeSheet;
    s.animeInterval = config.AnimeInterval;
    s.animeSpeed = config.AnimeSpeed;
  }
  return s;
}

StepResult Stage::Step(const TickInput& in) {
  events = StepResult{};
  updateAnime();
  updatePanelPosition(in);
  // The tick that launches is still spent waiting: it sets the velocity, and the ball first moves
  // on the next tick.
  if (!updateStartState(in)) events.outcome = updatePlayingState();
  return events;
}

void Stage::countBlockMap() {
  for (const auto& row : blockMap) remainingBlocks += std::count(row.begin(), row.end(), kCellBlock);
}

std::pair<std::int64_t, std::int64_t> Stage::GetBlockIndex(std::int64_t x, std::int64_t y) const {
  return {x / kBlockSize, y / kBlockSize};
}

bool Stage::IsBlockAt(std::int64_t x, std::int64_t y) const {
  const auto [c, r] = GetBlockIndex(x, y);
  // Truncation puts pixels -63 .. -1 in cell 0, so the tests below zero only catch pixels from -64
  // outward.
  if (c < 0 || c >= blockCols || r < 0 || r >= blockRows) return false;
  return blockMap[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == kCellBlock;
}

bool Stage::IsBlockImagePartsAt(std::int64_t x, std::int64_t y) const {
  const auto [c, r] = GetBlockIndex(x, y);
  if (c < 0 || c >= blockCols || r < 0 || r >= blockRows) return false;
  return blockMap[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == kCellImageParts;
}

void Stage::destroyBlock(std::int64_t column, std::int64_t row) {
  if (column < 0 || column >= blockCols || row < 0 || row >= blockRows) return;
  std::int64_t& cell = blockMap[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  // Leaving early on an empty cell keeps remainingBlocks from being counted down twice for one
  // block.
  if (cell == kCellEmpty) return;
  cell = kCellEmpty;
  --remainingBlocks;
  playBlockBreakSE();
  events.AddCleared(column, row);
}

void Stage::destroyBlockImageParts(std::int64_t column, std::int64_t row) {
  if (column < 0 || column >= blockCols || row < 0 || row >= blockRows) return;
  blockMap[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = kCellEmpty;
  events.AddCleared(column, row);
}

void Stage::updatePanelPosition(const TickInput& in) {
  if (in.cursorMoved) keyPanel = false;
  // Tested after the mouse, so steering wins when both happen in the same tick.
  if (in.steer) keyPanel = true;
  if (keyPanel) {
    updatePanelByKeys(in);
    return;
  }
  const std::int64_t cursorX = std::clamp<std::int64_t>(in.cursorX, -kCursorLimit, kCursorLimit);
  // Cursor 0 gives -120 and cursor 1920 gives 1800, so the paddle's middle can reach both walls.
  panelX = std::clamp(cursorX - kPanelHalfWidth, kPanelMinX, kPanelMaxX);
}

void Stage::updatePanelByKeys(const TickInput& in) {
  const std::int64_t direction = std::clamp<std::int64_t>(in.keyDirection, -1, 1);
  if (direction != 0) {
    // The count is read before it is raised: held ticks 0 .. 3 give 8, 4 .. 7 give 9, and from 48
    // on the speed stays at 20. The stick counts only when no key direction is given.
    const std::int64_t speed = std::min(kKeyMaxSpeed, kKeyStartSpeed + keyHeldTicks / kKeyAccelTicks);
    ++keyHeldTicks;
    panelX += direction * speed;
  } else {
    keyHeldTicks = 0;
    panelX += std::clamp<std::int64_t>(in.stickStep, -kStickMaxStep, kStickMaxStep);
  }
  panelX = std::clamp(panelX, kPanelMinX, kPanelMaxX);
}

bool Stage::updateStartState(const TickInput& in) {
  if (gameState != 0) return false;
  // Puts the ball's centre over the paddle's middle: with panelX 960, ballX is 960 - 22 + 120 =
  // 1058.
  ballX = panelX - kBallSize / 2 + kPanelHalfWidth;
  ballY = kBallRestBottom - kBallSize;
  if (in.launch) {
    gameState = 1;
    ballVX = ballSpeed;
    ballVY = -ballSpeed;
  }
  return true;
}

StageOutcome Stage::updatePlayingState() {
  const std::int64_t w = kBallSize;
  const std::int64_t h = kBallSize;
  updateBallVelocityFallback();
  updatePanelHitCounter();
  updateBallMovementAndBlockCollision(w, h);
  updatePaddleCollision(w, h, kPanelTop);
  updateWallCollision(w, h);
  return updateLoseOrWinTransition();
}

void Stage::updateBallVelocityFallback() {
  if (ballVX == 0) ballVX = ballSpeed;
  if (ballVY == 0) ballVY = ballSpeed;
}

void Stage::updatePanelHitCounter() {
  if (panelHit > 0) --panelHit;
}

// Each axis is moved and tested separately, so a hit undoes and reverses only that axis. From
// ballX 103 at speed 5 the centre reaches 108 + 22 = 130, column 2; if a block is there, a normal
// ball returns to 103 with speed -5. The vertical move then starts from that corrected x. A super
// ball breaks the block and keeps going.
void Stage::updateBallMovementAndBlockCollision(std::int64_t w, std::int64_t h) {
  const std::int64_t x0 = ballX;
  const std::int64_t y0 = ballY;

  ballX += ballVX;
  const std::int64_t px = ballX + w / 2;
  const std::int64_t py = y0 + h / 2;
  if (IsBlockAt(px, py)) {
    const auto [c, r] = GetBlockIndex(px, py);
    destroyBlock(c, r);
    if (!isSuperBall) {
      ballVX = -ballVX;
      ballX = x0;
    }
  }

  ballY += ballVY;
  const std::int64_t qx = ballX + w / 2;
  const std::int64_t qy = ballY + h / 2;
  if (IsBlockImagePartsAt(qx, qy)) {
    const auto [c, r] = GetBlockIndex(qx, qy);
    destroyBlockImageParts(c, r);
  }
  if (IsBlockAt(qx, qy)) {
    const auto [c, r] = GetBlockIndex(qx, qy);
    destroyBlock(c, r);
    if (!isSuperBall) {
      ballVY = -ballVY;
      ballY = y0;
    }
  }
}

void Stage::updatePaddleCollision(std::int64_t w, std::int64_t h, std::int64_t panelTop) {
  // Only a falling ball counts, so one just sent upward is not caught again while it still
  // overlaps the band. With the top at 1038, ballY must be 994 .. 1053.
  const bool contact = ballVY >= 1 && ballY + h >= panelTop && ballY < panelTop + kPanelBandHeight &&
                       ballX + w >= panelX && ballX <= panelX + kPanelWidth;
  if (!contact) return;
  ballY = panelTop - h;
  panelHit = kPanelHitTicks;
  playPanelHitSE();

  const std::int64_t rel = w / 2 + ballX - panelX;
  const std::int64_t s = ballVX > 0 ? 1 : -1;
  // The centre zone lies inside the normal one, so it has to be tested first.
  if (rel >= kCentreZoneFrom && rel <= kCentreZoneTo) {
    isSuperBall = true;
    ballVX = s * ballSpeed;
    ballVY = -ballSpeed;
  } else if (rel >= kNormalZoneFrom && rel <= kNormalZoneTo) {
    isSuperBall = false;
    ballVX = s * ballSpeed;
    ballVY = -ballSpeed;
  } else {
    isSuperBall = false;
    // An edge hit flattens the path: at ballSpeed 10 and an addition of 3 the ball leaves at 13
    // across and 7 up. Speeds are rebuilt from ballSpeed on every contact, so they never pile up.
    ballVX = s * (ballSpeed + ballSpeedAdditional);
    ballVY = ballSpeedAdditional - ballSpeed;
  }
}

void Stage::updateWallCollision(std::int64_t w, std::int64_t /*h*/) {
  if (ballX < 0) {
    ballX = -ballX;
    ballVX = -ballVX;
    playPanelHitSE();
  }
  if (ballY < 0) {
    ballY = -ballY;
    ballVY = -ballVY;
    playPanelHitSE();
  }
  if (ballX > kScreenW - w) {
    // Reflects the overshoot: the limit is 1920 - 44 = 1876, so ballX 1880 becomes 1872. There is
    // no floor test, which is how a ball gets lost.
    ballX = 2 * (kScreenW - w) - ballX;
    ballVX = -ballVX;
    playPanelHitSE();
  }
}

StageOutcome Stage::updateLoseOrWinTransition() {
  if (ballY > kScreenH) {
    --lives;
    isSuperBall = false;
    gameState = 0;
    // Returning before the block test makes losing the last life win over clearing the last block
    // in the same tick. With lives left, an emptied map is still a win.
    if (lives <= 0) return StageOutcome::Lose;
  }
  if (remainingBlocks > 0) return StageOutcome::None;
  return StageOutcome::Win;
}

// One counter serves both phases and restarts at each change. With interval 100, 4 frames and
// speed 5, play starts on tick 100 and ends on tick 120. A speed below 1 holds the first frame for
// good.
void Stage::updateAnime() {
  if (animeSheet <= 0) return;
  ++animeCounter;
  if (animePlaying) {
    if (animeSpeed < 1 || animeCounter < animeSpeed) return;
    animeCounter = 0;
    ++animeFrame;
    if (animeFrame >= animeSheet) {
      animePlaying = false;
      animeFrame = 0;
    }
    return;
  }
  if (animeCounter < animeInterval) return;
  animeCounter = 0;
  animePlaying = true;
  animeFrame = 0;
}

void Stage::playPanelHitSE() { events.AddSound(StageSound::PanelHit); }

void Stage::playBlockBreakSE() { events.AddSound(StageSound::BlockBreak); }

std::uint64_t Stage::StateHash() const {
  Fnv f;
  // The order and the set of values are part of the hash: changing either makes recorded
  // checkpoints and final hashes disagree. `events` is left out, being only the last tick's
  // report.
  for (const std::int64_t v : {std::int64_t{isSuperBall},
                               ballX,
                               ballY,
                               ballVX,
                               ballVY,
                               panelX,
                               panelHit,
                               blockCols,
                               blockRows,
                               remainingBlocks,
                               gameState,
                               lives,
                               ballSpeed,
                               ballSpeedAdditional,
                               animeSheet,
                               animeInterval,
                               animeSpeed,
                               animeCounter,
                               std::int64_t{animePlaying},
                               animeFrame,
                               std::int64_t{keyPanel},
                               keyHeldTicks}) {
    f.Add(v);
  }
  for (const auto& row : blockMap) {
    for (const std::int64_t cell : row) f.AddByte(static_cast<std::uint8_t>(cell));
  }
  for (const char ch : gameCode) f.Add(ch);
  return f.Value();
}

}  // namespace tessarine
