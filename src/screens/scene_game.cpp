#include "screens/scene_game.h"

#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "base/probe.h"
#include "base/screen.h"
#include "game/assets.h"
#include "game/bgm.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "game/replay_store.h"
#include "platform/input.h"
#include "screens/scene_error.h"
#include "screens/scene_lose.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_title.h"
#include "screens/scene_win.h"
#include "stage/config.h"

namespace tessarine {

namespace {

// A cell is a block when strictly more than this share of its pixels is opaque.
constexpr double kBlockOpaqueShare = 0.1;

// Spare-ball icons: from the top-right corner leftwards, 4 pixels from the edges and apart.
constexpr std::int64_t kLifeRight = 1916;
constexpr std::int64_t kLifeTop = 4;
constexpr std::int64_t kLifeGap = 4;

// Ball and paddle sheets: two balls side by side, two paddles one above the other, at the rules' sizes.
constexpr int kBall = static_cast<int>(kBallSize);
constexpr int kPanelW = static_cast<int>(kPanelWidth);
constexpr int kPanelH = static_cast<int>(kPanelHeight);
const platform::Rect kBallRect{0, 0, kBall, kBall};
const platform::Rect kSuperBallRect{kBall, 0, 2 * kBall, kBall};
const platform::Rect kPanelRect{0, 0, kPanelW, kPanelH};
const platform::Rect kPanelHitRect{0, kPanelH, kPanelW, 2 * kPanelH};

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

// A stage screen with `code`'s rules over the block map of `foreground`, which also becomes fgImage.
std::unique_ptr<GameScene> newStageScene(const std::string& code, const platform::Picture& foreground, bool withInset) {
  auto scene = std::make_unique<GameScene>();
  static_cast<Stage&>(*scene) = NewStage(code, BuildBlockMap(foreground), withInset);
  scene->fgImage = platform::Image::FromPicture(foreground);
  return scene;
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

  const std::string folder = "assets/" + code + "/";
  auto bg = LoadDrawableImage(folder + "game_back_image.jpg");
  if (!bg) return NewErrorScene("Failed to load background image: " + bg.error().Text());

  std::unique_ptr<GameScene> scene;
  {
    auto fg = LoadImage(folder + "game_front_image.png");
    if (!fg) return NewErrorScene("Failed to load foreground image: " + fg.error().Text());
    scene = newStageScene(code, fg.value(), true);
  }
  scene->bgImage = std::move(bg).value();

  if (auto message = loadStagePieces(*scene)) return NewErrorScene(*message);
  playStageMusic(code);

  if (config.AnimeSheet > 0) {
    auto sheet = LoadDrawableImage(folder + "game_anime_image.jpg");
    if (!sheet) return NewErrorScene("Failed to load anime image: " + sheet.error().Text());
    scene->animeSprite = NewSprite(sheet.value(), config.AnimeSheet);
    scene->animeSprite->x = config.AnimeX;
    scene->animeSprite->y = config.AnimeY;
  }

  // The banner is an extra: without it a pause still holds the stage, just without the sign.
  if (auto banner = LoadDrawableImage(kPausedBanner)) scene->pausedImage = std::move(banner).value();
  const int number = code.size() == 2 && code[0] == '0' && code[1] >= '1' && code[1] <= '6' ? code[1] - '0' : 0;
  if (number != 0) scene->recorder.emplace(TESSARINE_VERSION, number, kRecordedCheckpointInterval);
  return scene;
}

GameScene::~GameScene() {
  if (paused) setPaused(false);
  // Left during play (the game closed): the play so far is kept too.
  if (recorder && recorder->Ticks() > 0) saveRecording(false);
}

void GameScene::saveRecording(bool cleared) {
  if (!recorder || recordingSaved) return;
  recordingSaved = true;
  if (!recorder->Ok()) return;
  // A replay is a few kilobytes: written in the tick that ends the stage, like the save file.
  auto saved = SaveReplay(recorder->Finish(*this), cleared);
  if (!saved) {
    std::printf("replay not saved: %s\n", saved.error().Text().c_str());
    std::fflush(stdout);
  }
}

void GameScene::StartPlayback(Replay replay) {
  recorder.reset();
  playback = std::make_unique<Replay>(std::move(replay));
  playbackCursor.emplace(*playback);
}

std::unique_ptr<Scene> GameScene::updatePlayback() {
  const auto& in = platform::CurrentInput();
  auto finish = [this](const char* how) -> std::unique_ptr<Scene> {
    const bool same = StateHash() == playback->finalHash;
    std::printf("replay %s: %s\n", how,
                playbackCursor->Next() ? "left before its end"
                                       : (same ? "the final state matches" : "the final state does not match"));
    std::fflush(stdout);
    return LeaveFor(NewTitleScene);
  };
  if (in.leftJustPressed || in.IsJustPressed(platform::Key::Escape)) return finish("ended");
  if (updatePause()) return nullptr;
  EnsureBGMLooping();
  const std::optional<TickInput> next = playbackCursor->Next();
  if (!next) return finish("over");
  const StepResult result = Step(*next);
  applyEvents(result);
  // The win and lose screens would write the save file: a replay goes back to the title instead.
  if (result.outcome != StageOutcome::None) return finish("over");
  return nullptr;
}

std::unique_ptr<Scene> NewPictureGameScene(platform::Picture background, platform::Picture foreground,
                                           std::uint64_t pictureHash, const std::string& keptPictureHash) {
  // Each picture goes as soon as its drawable copy is made: the two never all fill memory at once.
  auto scene = newStageScene(kPictureStageCode, foreground, false);
  foreground = {};
  scene->isPictureStage = true;
  scene->keptPictureHash = keptPictureHash;
  scene->bgImage = platform::Image::FromPicture(background);
  background = {};
  if (auto message = loadStagePieces(*scene)) return NewErrorScene(*message);
  playStageMusic(kPictureStageCode);
  if (auto banner = LoadDrawableImage(kPausedBanner)) scene->pausedImage = std::move(banner).value();
  scene->recorder.emplace(TESSARINE_VERSION, kReplayPictureStage, kRecordedCheckpointInterval);
  scene->recorder->SetPicture(pictureHash, scene->blockMap);
  return scene;
}

void GameScene::destroyBlock(std::int64_t column, std::int64_t row) {
  events = StepResult{};
  Stage::destroyBlock(column, row);
  applyEvents(events);
}

void GameScene::destroyBlockImageParts(std::int64_t column, std::int64_t row) {
  events = StepResult{};
  Stage::destroyBlockImageParts(column, row);
  applyEvents(events);
}

void GameScene::updateBallMovementAndBlockCollision(std::int64_t w, std::int64_t h) {
  events = StepResult{};
  Stage::updateBallMovementAndBlockCollision(w, h);
  applyEvents(events);
}

void GameScene::updatePaddleCollision(std::int64_t w, std::int64_t h, std::int64_t panelTop) {
  events = StepResult{};
  Stage::updatePaddleCollision(w, h, panelTop);
  applyEvents(events);
}

void GameScene::updateWallCollision(std::int64_t w, std::int64_t h) {
  events = StepResult{};
  Stage::updateWallCollision(w, h);
  applyEvents(events);
}

std::unique_ptr<Scene> GameScene::updateLoseOrWinTransition() { return sceneAfter(Stage::updateLoseOrWinTransition()); }

void GameScene::applyEvents(const StepResult& result) {
  for (int i = 0; i < result.clearedCount; ++i) {
    const auto [c, r] = result.cleared[static_cast<std::size_t>(i)];
    eraseBlockCell(c, r);
  }
  for (int i = 0; i < result.soundCount; ++i) {
    (void)PlaySoundEffect(result.sounds[static_cast<std::size_t>(i)] == StageSound::BlockBreak ? kBlockSE : kPanelSE,
                          1.0);
  }
  // The inset shows the frame the clock has reached; a finished run keeps its last frame, undrawn.
  if (animeSprite && animePlaying) animeSprite->SetFrame(animeFrame);
}

std::unique_ptr<Scene> GameScene::sceneAfter(StageOutcome outcome) {
  switch (outcome) {
    case StageOutcome::None:
      return nullptr;
    case StageOutcome::Lose:
      return LeaveFor([code = gameCode] { return NewLoseScene(code); });
    case StageOutcome::Win:
      break;
  }
  if (isPictureStage && !keptPictureHash.empty()) {
    BackgroundImports().WaitIdle();  // the picture may still be on its way into the folder
    auto store = PictureStore::InSaveFolder();
    if (auto err = store ? store.value().SetCleared(keptPictureHash) : MaybeError(store.error())) {
      PrintLine("Your pictures: cannot mark the picture cleared: " + err->Text());
    }
  }
  // The player's picture goes on to the clear screen; everything else of the stage is let go first.
  if (isPictureStage) return LeaveFor([picture = bgImage] { return NewPictureWinScene(picture); });
  return LeaveFor([code = gameCode] { return NewWinScene(code); });
}

void GameScene::ReleasePictures() {
  bgImage = platform::Image();
  fgImage = platform::Image();
  ballImage = platform::Image();
  superBallImage = platform::Image();
  panelImage = platform::Image();
  panelHitImage = platform::Image();
  startButtonImage = platform::Image();
  lifeImage = platform::Image();
  animeSprite.reset();
  pausedImage = platform::Image();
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
  probe::NoteStage(ballX, ballY, ballVX, ballVY, panelX, gameState, paused);
  HandleWindowRestore();
  if (playback) return updatePlayback();
  if (updatePause()) return nullptr;
  EnsureBGMLooping();
  const TickInput input = MakeTickInput(platform::CurrentInput());
  const StepResult result = Step(input);
  if (recorder) recorder->Add(input, *this);
  applyEvents(result);
  if (result.outcome != StageOutcome::None) saveRecording(result.outcome == StageOutcome::Win);
  return sceneAfter(result.outcome);
}

TickInput MakeTickInput(const platform::InputState& in) {
  using platform::Key;
  TickInput t;
  // Bounding the raw cursor first keeps the conversion defined for any value the platform reports.
  double cursorX = in.cursorX;
  if (!(cursorX >= -kCursorLimit)) cursorX = -kCursorLimit;  // also NaN
  if (cursorX > kCursorLimit) cursorX = kCursorLimit;
  t.cursorX = static_cast<std::int32_t>(cursorX);
  t.cursorMoved = in.cursorMoved;
  t.launch =
      in.leftJustPressed || in.IsJustPressed(Key::Space) || in.IsJustPressed(Key::Enter) || in.IsJustPressed(Key::PadA);
  const bool right = in.IsHeld(Key::Right) || in.IsHeld(Key::PadRight);
  const bool left = in.IsHeld(Key::Left) || in.IsHeld(Key::PadLeft);
  t.steer = left || right || in.stickX != 0;
  t.keyDirection = static_cast<std::int8_t>((right ? 1 : 0) - (left ? 1 : 0));
  const double stick = in.stickX == in.stickX ? std::clamp(in.stickX, -1.0, 1.0) : 0.0;
  t.stickStep = static_cast<std::int8_t>(static_cast<std::int64_t>(stick * kStickMaxStep));
  return t;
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

}  // namespace tessarine
