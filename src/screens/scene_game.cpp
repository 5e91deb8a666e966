#include "screens/scene_game.h"

#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "base/screen.h"
#include "game/assets.h"
#include "game/bgm.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "stage/config.h"
#include "platform/input.h"
#include "screens/scene_error.h"
#include "screens/scene_lose.h"
#include "screens/scene_picture.h"
#include "screens/scene_win.h"

namespace tessarine {

namespace {


// A cell is a block when strictly more than this share of its pixels is opaque.
constexpr double kBlockOpaqueShare = 0.1;

constexpr std::int64_t kStartLives = 4;
constexpr std::int64_t kStartPanelX = 960;
constexpr std::int64_t kBallSpeedAdditional = 3;

// The paddle: 240 wide, its left edge 120 left of the cursor, kept within -120 .. 1800.
constexpr std::int64_t kPanelWidth = 240;
constexpr std::int64_t kPanelHalfWidth = 120;
constexpr std::int64_t kPanelMinX = -120;
constexpr std::int64_t kPanelMaxX = 1800;
constexpr std::int64_t kPanelTop = 1038;
constexpr std::int64_t kPanelBandHeight = 16;
// The resting ball's bottom edge: 10 pixels above the paddle.
constexpr std::int64_t kBallRestBottom = 1028;
constexpr std::int64_t kPanelHitTicks = 10;
// Where the ball's centre lands, measured from the paddle's left edge (inclusive bounds).
constexpr std::int64_t kCentreZoneFrom = 110;
constexpr std::int64_t kCentreZoneTo = 130;
constexpr std::int64_t kNormalZoneFrom = 35;
constexpr std::int64_t kNormalZoneTo = 205;

// Spare-ball icons: from the top-right corner leftwards, 4 pixels from the edges and apart.
constexpr std::int64_t kLifeRight = 1916;
constexpr std::int64_t kLifeTop = 4;
constexpr std::int64_t kLifeGap = 4;

// Cursor positions beyond this are as good as any other far outside the screen.
constexpr double kCursorLimit = 1e6;

const platform::Rect kBallRect{0, 0, 44, 44};
const platform::Rect kSuperBallRect{44, 0, 88, 44};
const platform::Rect kPanelRect{0, 0, 240, 32};
const platform::Rect kPanelHitRect{0, 32, 240, 64};

// The paddle under the arrow keys: 8 pixels a tick at first, a pixel faster every 4 ticks held, up to
// 20; the pad's stick moves it up to 24 pixels a tick in proportion to its push.
constexpr std::int64_t kKeyStartSpeed = 8;
constexpr std::int64_t kKeyAccelTicks = 4;
constexpr std::int64_t kKeyMaxSpeed = 20;
constexpr double kStickMaxSpeed = 24;

constexpr const char* kPanelSE = "assets/game_panel_se.mp3";
constexpr const char* kPausedBanner = "assets/paused.png";
constexpr const char* kBlockSE = "assets/game_block_se.mp3";

void drawAt(platform::Image& screen, const platform::Image& image, double x, double y) {
  platform::DrawOptions op;
  op.geoM.Translate(x, y);
  screen.DrawImage(image, op);
}

}  // namespace

BlockMap BuildBlockMap(const platform::Picture& picture) {
  const std::int64_t w = picture.width;
  const std::int64_t h = picture.height;
  const std::int64_t cols = (w + kBlockSize - 1) / kBlockSize;
  const std::int64_t rows = (h + kBlockSize - 1) / kBlockSize;
  BlockMap map(static_cast<std::size_t>(rows), std::vector<std::int64_t>(static_cast<std::size_t>(cols), kCellEmpty));
  // One pass over the pixels, row by row: each pixel row adds its opaque count to the cells it crosses.
  std::vector<std::int64_t> opaque(static_cast<std::size_t>(cols));
  for (std::int64_t r = 0; r < rows; ++r) {
    std::fill(opaque.begin(), opaque.end(), 0);
    const std::int64_t y0 = r * kBlockSize;
    const std::int64_t y1 = std::min(y0 + kBlockSize, h);
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t c = 0; c < cols; ++c) {
        const std::int64_t x1 = std::min((c + 1) * kBlockSize, w);
        std::int64_t n = 0;
        for (std::int64_t x = c * kBlockSize; x < x1; ++x) {
          n += picture.AlphaAt(static_cast<int>(x), static_cast<int>(y)) != 0 ? 1 : 0;
        }
        opaque[static_cast<std::size_t>(c)] += n;
      }
    }
    for (std::int64_t c = 0; c < cols; ++c) {
      const std::int64_t total = (std::min((c + 1) * kBlockSize, w) - c * kBlockSize) * (y1 - y0);
      const std::int64_t n = opaque[static_cast<std::size_t>(c)];
      std::int64_t value = kCellEmpty;
      if (static_cast<double>(n) / static_cast<double>(total) > kBlockOpaqueShare) {
        value = kCellBlock;
      } else if (n >= 1) {
        value = kCellImageParts;
      }
      map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = value;
    }
  }
  return map;
}

namespace {

// A stage screen with `code`'s settings, full lives and the ball at rest; no pictures yet.
std::unique_ptr<GameScene> newStageBase(const std::string& code, const StageConfig& config) {
  auto scene = std::make_unique<GameScene>();
  scene->ballVX = config.BallSpeed;
  scene->ballVY = config.BallSpeed;
  scene->gameState = 0;
  scene->lives = kStartLives;
  scene->gameCode = code;
  scene->ballSpeed = config.BallSpeed;
  scene->ballSpeedAdditional = kBallSpeedAdditional;
  return scene;
}

// The decoded foreground feeds both the drawable image and the block map.
void setForeground(GameScene& scene, const platform::Picture& picture) {
  scene.fgImage = platform::Image::FromPicture(picture);
  scene.blockMap = BuildBlockMap(picture);
  scene.blockCols = (picture.width + kBlockSize - 1) / kBlockSize;
  scene.blockRows = (picture.height + kBlockSize - 1) / kBlockSize;
  scene.countBlockMap();
}

// Ball, paddle, start prompt and life marker; on failure the error screen's message.
std::optional<std::string> loadStagePieces(GameScene& scene) {
  auto ballSheet = LoadDrawableImage("assets/boll_image.png");
  if (!ballSheet) return "Failed to load ball image: " + ballSheet.error().Text();
  scene.ballImage = ballSheet.value().SubImage(kBallRect);
  scene.superBallImage = ballSheet.value().SubImage(kSuperBallRect);

  auto panelSheet = LoadDrawableImage("assets/panel_image.png");
  if (!panelSheet) return "反射板画像の読み込みに失敗: " + panelSheet.error().Text();
  scene.panelImage = panelSheet.value().SubImage(kPanelRect);
  scene.panelHitImage = panelSheet.value().SubImage(kPanelHitRect);
  scene.panelX = kStartPanelX;

  auto start = LoadDrawableImage("assets/start_button.png");
  if (!start) return "Failed to load start button image: " + start.error().Text();
  scene.startButtonImage = std::move(start).value();

  auto life = LoadDrawableImage("assets/life_image.png");
  if (!life) return "Failed to load lives image: " + life.error().Text();
  scene.lifeImage = std::move(life).value();
  return std::nullopt;
}

void playStageMusic(const std::string& code) {
  if (MaybeError err = PlayBGM("assets/" + code + "/game_bgm.mp3", 1.0)) {
    std::printf("%s\n", err->Text().c_str());
    std::fflush(stdout);
  }
}

}  // namespace

std::unique_ptr<Scene> NewGameScene(const std::string& code) {
  const StageConfig config = GetStageConfig(code);
  auto scene = newStageBase(code, config);

  const std::string folder = "assets/" + code + "/";
  auto bg = LoadDrawableImage(folder + "game_back_image.jpg");
  if (!bg) return NewErrorScene("Failed to load background image: " + bg.error().Text());
  scene->bgImage = std::move(bg).value();

  {
    auto fg = LoadImage(folder + "game_front_image.png");
    if (!fg) return NewErrorScene("Failed to load foreground image: " + fg.error().Text());
    setForeground(*scene, fg.value());
  }

  if (auto message = loadStagePieces(*scene)) return NewErrorScene(*message);
  playStageMusic(code);

  if (config.AnimeSheet > 0) {
    auto sheet = LoadDrawableImage(folder + "game_anime_image.jpg");
    if (!sheet) return NewErrorScene("Failed to load anime image: " + sheet.error().Text());
    scene->animeSprite = NewSprite(sheet.value(), config.AnimeSheet);
    scene->animeSprite->x = config.AnimeX;
    scene->animeSprite->y = config.AnimeY;
    scene->animeSheet = config.AnimeSheet;
    scene->animeInterval = config.AnimeInterval;
    scene->animeSpeed = config.AnimeSpeed;
  }

  // The banner is an extra: without it a pause still holds the stage, just without the sign.
  if (auto banner = LoadDrawableImage(kPausedBanner)) scene->pausedImage = std::move(banner).value();
  return scene;
}

GameScene::~GameScene() {
  if (paused) setPaused(false);
}

std::unique_ptr<Scene> NewPictureGameScene(const platform::Picture& background, const platform::Picture& foreground,
                                           const std::string& pictureHash) {
  auto scene = newStageBase(kPictureStageCode, GetStageConfig(kPictureStageCode));
  scene->isPictureStage = true;
  scene->pictureHash = pictureHash;
  scene->bgImage = platform::Image::FromPicture(background);
  setForeground(*scene, foreground);
  if (auto message = loadStagePieces(*scene)) return NewErrorScene(*message);
  playStageMusic(kPictureStageCode);
  if (auto banner = LoadDrawableImage(kPausedBanner)) scene->pausedImage = std::move(banner).value();
  return scene;
}

void GameScene::countBlockMap() {
  for (const auto& row : blockMap) {
    remainingBlocks += std::count(row.begin(), row.end(), kCellBlock);
  }
}

std::pair<std::int64_t, std::int64_t> GameScene::GetBlockIndex(std::int64_t x, std::int64_t y) const {
  return {x / kBlockSize, y / kBlockSize};
}

bool GameScene::IsBlockAt(std::int64_t x, std::int64_t y) const {
  const auto [c, r] = GetBlockIndex(x, y);
  if (c < 0 || c >= blockCols || r < 0 || r >= blockRows) return false;
  return blockMap[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == kCellBlock;
}

bool GameScene::IsBlockImagePartsAt(std::int64_t x, std::int64_t y) const {
  const auto [c, r] = GetBlockIndex(x, y);
  if (c < 0 || c >= blockCols || r < 0 || r >= blockRows) return false;
  return blockMap[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == kCellImageParts;
}

void GameScene::destroyBlock(std::int64_t column, std::int64_t row) {
  if (column < 0 || column >= blockCols || row < 0 || row >= blockRows) return;
  std::int64_t& cell = blockMap[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (cell == kCellEmpty) return;
  cell = kCellEmpty;
  --remainingBlocks;
  playBlockBreakSE();
  eraseBlockCell(column, row);
}

void GameScene::destroyBlockImageParts(std::int64_t column, std::int64_t row) {
  if (column < 0 || column >= blockCols || row < 0 || row >= blockRows) return;
  blockMap[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = kCellEmpty;
  eraseBlockCell(column, row);
}

void GameScene::eraseBlockCell(std::int64_t column, std::int64_t row) {
  const int left = static_cast<int>(column * kBlockSize);
  const int top = static_cast<int>(row * kBlockSize);
  const int size = static_cast<int>(kBlockSize);
  const platform::Rect cell{left, top, left + size, top + size};
  fgImage.SubImage(cell).Clear();
}

void GameScene::Draw(platform::Image& screen) {
  // Background, inset, foreground. The window redraws only where the drawing changed, so the two
  // full-screen pictures cost nothing in a frame that leaves them alone; only the inset's square is
  // layered anew while it runs.
  drawAt(screen, bgImage, 0, 0);
  drawAt(screen, fgImage, 0, 0);
  if (animeSprite && animePlaying) {
    const platform::Rect inset{
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->x, 0, kScreenWidth)),
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->y, 0, kScreenHeight)),
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->x + animeSprite->imageWidth, 0, kScreenWidth)),
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->y + animeSprite->imageHeight, 0, kScreenHeight))};
    screen.SubImage(inset).Clear();
    const platform::Image bgPart = bgImage.SubImage(inset);
    const platform::Image fgPart = fgImage.SubImage(inset);
    drawAt(screen, bgPart, inset.left, inset.top);
    animeSprite->Draw(screen);
    drawAt(screen, fgPart, inset.left, inset.top);
  }

  const std::int64_t lifeW = lifeImage.Width();
  for (std::int64_t j = 0; j < lives - 1; ++j) {
    drawAt(screen, lifeImage, static_cast<double>(kLifeRight - (j + 1) * lifeW - kLifeGap * j),
           static_cast<double>(kLifeTop));
  }

  drawAt(screen, panelHit > 0 ? panelHitImage : panelImage, static_cast<double>(panelX),
         static_cast<double>(kPanelTop));
  drawAt(screen, isSuperBall ? superBallImage : ballImage, static_cast<double>(ballX), static_cast<double>(ballY));

  // While paused, the banner stands in for the start prompt rather than over it.
  const bool showBanner = paused && pausedImage.Width() > 0;
  if (gameState == 0 && !showBanner) {
    drawAt(screen, startButtonImage, static_cast<double>(kScreenWidth - startButtonImage.Width()) * 0.5,
           static_cast<double>(kScreenHeight - startButtonImage.Height()) * 0.5);
  }
  if (showBanner) {
    drawAt(screen, pausedImage, static_cast<double>(kScreenWidth - pausedImage.Width()) * 0.5,
           static_cast<double>(kScreenHeight - pausedImage.Height()) * 0.5);
  }
}

std::unique_ptr<Scene> GameScene::Update() {
  HandleWindowRestore();
  if (updatePause()) return nullptr;
  EnsureBGMLooping();
  updateAnime();
  updatePanelPosition();
  if (updateStartState()) return nullptr;
  return updatePlayingState();
}

bool GameScene::updatePause() {
  const auto& in = platform::CurrentInput();
  const bool toggle = in.IsJustPressed(platform::Key::P) || in.IsJustPressed(platform::Key::PadStart);
  if (paused) {
    // The resuming click only resumes: it neither launches the ball nor moves anything in this tick.
    if (toggle || in.leftJustPressed) setPaused(false);
    return true;
  }
  if (!toggle && !in.windowDeactivated) return false;
  setPaused(true);
  return true;
}

void GameScene::setPaused(bool on) {
  paused = on;
  if (audioContext) audioContext->SetPaused(on);
}

void GameScene::updatePanelPosition() {
  using platform::Key;
  const auto& in = platform::CurrentInput();
  if (in.cursorMoved) keyPanel = false;
  if (in.IsHeld(Key::Left) || in.IsHeld(Key::Right) || in.IsHeld(Key::PadLeft) || in.IsHeld(Key::PadRight) ||
      in.stickX != 0) {
    keyPanel = true;
  }
  if (keyPanel) {
    updatePanelByKeys();
    return;
  }

  // Bounding the raw cursor first keeps the conversion defined for any value the platform reports.
  double cursorX = platform::CurrentInput().cursorX;
  if (!(cursorX >= -kCursorLimit)) cursorX = -kCursorLimit;  // also NaN
  if (cursorX > kCursorLimit) cursorX = kCursorLimit;
  panelX = static_cast<std::int64_t>(cursorX) - kPanelHalfWidth;
  if (panelX < kPanelMinX) panelX = kPanelMinX;
  if (panelX > kPanelMaxX) panelX = kPanelMaxX;
}

void GameScene::updatePanelByKeys() {
  using platform::Key;
  const auto& in = platform::CurrentInput();
  const int direction = (in.IsHeld(Key::Right) || in.IsHeld(Key::PadRight) ? 1 : 0) -
                        (in.IsHeld(Key::Left) || in.IsHeld(Key::PadLeft) ? 1 : 0);
  if (direction != 0) {
    const std::int64_t speed = std::min(kKeyMaxSpeed, kKeyStartSpeed + keyHeldTicks / kKeyAccelTicks);
    ++keyHeldTicks;
    panelX += direction * speed;
  } else {
    keyHeldTicks = 0;
    const double stick = std::clamp(in.stickX, -1.0, 1.0);
    panelX += static_cast<std::int64_t>(stick * kStickMaxSpeed);
  }
  panelX = std::clamp(panelX, kPanelMinX, kPanelMaxX);
}

bool GameScene::updateStartState() {
  if (gameState != 0) return false;
  const std::int64_t w = ballImage.Width();
  const std::int64_t h = ballImage.Height();
  ballX = panelX - w / 2 + kPanelHalfWidth;
  ballY = kBallRestBottom - h;
  const auto& in = platform::CurrentInput();
  if (in.leftJustPressed || in.IsJustPressed(platform::Key::Space) || in.IsJustPressed(platform::Key::Enter) ||
      in.IsJustPressed(platform::Key::PadA)) {
    gameState = 1;
    ballVX = ballSpeed;
    ballVY = -ballSpeed;
  }
  return true;
}

std::unique_ptr<Scene> GameScene::updatePlayingState() {
  const std::int64_t w = ballImage.Width();
  const std::int64_t h = ballImage.Height();
  updateBallVelocityFallback();
  updatePanelHitCounter();
  updateBallMovementAndBlockCollision(w, h);
  updatePaddleCollision(w, h, kPanelTop);
  updateWallCollision(w, h);
  return updateLoseOrWinTransition();
}

void GameScene::updateBallVelocityFallback() {
  if (ballVX == 0) ballVX = ballSpeed;
  if (ballVY == 0) ballVY = ballSpeed;
}

void GameScene::updatePanelHitCounter() {
  if (panelHit > 0) --panelHit;
}

void GameScene::updateBallMovementAndBlockCollision(std::int64_t w, std::int64_t h) {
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

void GameScene::updatePaddleCollision(std::int64_t w, std::int64_t h, std::int64_t panelTop) {
  const bool contact = ballVY >= 1 && ballY + h >= panelTop && ballY < panelTop + kPanelBandHeight &&
                       ballX + w >= panelX && ballX <= panelX + kPanelWidth;
  if (!contact) return;
  ballY = panelTop - h;
  panelHit = kPanelHitTicks;
  playPanelHitSE();

  const std::int64_t rel = w / 2 + ballX - panelX;
  const std::int64_t s = ballVX > 0 ? 1 : -1;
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
    ballVX = s * (ballSpeed + ballSpeedAdditional);
    ballVY = ballSpeedAdditional - ballSpeed;
  }
}

void GameScene::updateWallCollision(std::int64_t w, std::int64_t /*h*/) {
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
  if (ballX > kScreenWidth - w) {
    ballX = 2 * (kScreenWidth - w) - ballX;
    ballVX = -ballVX;
    playPanelHitSE();
  }
}

std::unique_ptr<Scene> GameScene::updateLoseOrWinTransition() {
  if (ballY > kScreenHeight) {
    --lives;
    isSuperBall = false;
    gameState = 0;
    if (lives <= 0) return NewLoseScene(gameCode);
  }
  if (remainingBlocks > 0) return nullptr;
  if (isPictureStage) {
    if (!pictureHash.empty()) {
      BackgroundImports().WaitIdle();  // the picture may still be on its way into the folder
      auto store = PictureStore::InSaveFolder();
      if (auto err = store ? store.value().SetCleared(pictureHash) : MaybeError(store.error())) {
        PrintLine("Your pictures: cannot mark the picture cleared: " + err->Text());
      }
    }
    return NewPictureWinScene(bgImage);
  }
  return NewWinScene(gameCode);
}

void GameScene::updateAnime() {
  if (!animeSprite) return;
  ++animeCounter;
  if (animePlaying) {
    if (animeSpeed < 1 || animeCounter < animeSpeed) return;
    animeCounter = 0;
    ++animeFrame;
    if (animeFrame >= animeSheet) {
      animePlaying = false;
      animeFrame = 0;
    } else {
      animeSprite->SetFrame(animeFrame);
    }
    return;
  }
  if (animeCounter < animeInterval) return;
  animeCounter = 0;
  animePlaying = true;
  animeFrame = 0;
  animeSprite->SetFrame(0);
}

void GameScene::playPanelHitSE() { (void)PlaySoundEffect(kPanelSE, 1.0); }

void GameScene::playBlockBreakSE() { (void)PlaySoundEffect(kBlockSE, 1.0); }

}  // namespace tessarine
