/*
 * Builds a stage screen from a stage code, a player's picture or a replay file, then runs it tick
 * by tick. In a live tick, Update makes a TickInput, the stage steps on it, ApplyEvents carries
 * the result into pictures and sounds, and SceneAfter chooses the next screen. In a replay,
 * updatePlayback feeds the recorded inputs to the same stage and ends at the title. Both paths ask
 * updatePause first, so a paused tick neither steps the stage nor uses up or records an input. The
 * stage holds the rules' state; the scene's pictures only mirror it and must be kept in step.
 */
#include "screens/scene_game.h"

#include "screens/flow.h"

#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "base/probe.h"
#include "base/screen.h"
#include "game/assets.h"
#include "game/audio.h"
#include "game/block_map.h"
#include "game/picture_import.h"
#include "game/picture_stage.h"
#include "game/picture_store.h"
#include "game/replay_store.h"
#include "game/tick_input.h"
#include "platform/input.h"
#include "stage/config.h"

namespace tessarine {

namespace {

// Spare-ball icons: from the top-right corner leftwards, 4 pixels from the edges and apart.
constexpr std::int64_t kLifeRight = 1916;
constexpr std::int64_t kLifeTop = 4;
constexpr std::int64_t kLifeGap = 4;

// Ball and paddle sheets: two balls side by side, two paddles one above the other, at the rules' sizes.
constexpr int kBall = static_cast<int>(kBallSize);
constexpr int kPanelW = static_cast<int>(kPanelWidth);
constexpr int kPanelH = static_cast<int>(kPanelHeight);
const platform::Rect kBallRect{0, 0, kBall, kBall};
// A Rect holds left, top, right and bottom, not a width and height, so the second ball's cell runs
// from kBall to 2 * kBall.
const platform::Rect kSuperBallRect{kBall, 0, 2 * kBall, kBall};
const platform::Rect kPanelRect{0, 0, kPanelW, kPanelH};
const platform::Rect kPanelHitRect{0, kPanelH, kPanelW, 2 * kPanelH};

constexpr const char* kPanelSE = "assets/game_panel_se.mp3";
constexpr const char* kPausedBanner = "assets/paused.png";
constexpr const char* kPausedTouchBanner = "assets/paused_touch.png";
constexpr const char* kPauseButton = "assets/pause_button.png";
constexpr const char* kStartTouchPrompt = "assets/start_touch.png";
constexpr const char* kBlockSE = "assets/game_block_se.mp3";

void drawAt(platform::Image& screen, const platform::Image& image, double x, double y) {
  platform::DrawOptions op;
  op.geoM.Translate(x, y);
  screen.DrawImage(image, op);
}

}  // namespace

namespace {

// A stage screen with `code`'s rules over the block map of `foreground`, which also becomes fgImage.
std::unique_ptr<GameScene> newStageScene(Services& services, const std::string& code, const platform::Picture& foreground, bool withInset) {
  auto scene = std::make_unique<GameScene>(services);
  // The rules work on the block map while the player sees fgImage, so both must come from the same
  // picture; otherwise eraseBlockCell would clear squares that do not match the blocks broken.
  scene->stage = NewStage(code, BuildBlockMap(foreground), withInset);
  scene->fgImage = platform::Image::FromPicture(foreground);
  return scene;
}

// Ball, paddle, start prompt and life marker; on failure the error screen's message.
std::optional<std::string> loadStagePieces(GameScene& scene) {
  const AssetFS& assets = scene.services.assets;
  auto ballSheet = assets.LoadDrawableImage("assets/boll_image.png");
  if (!ballSheet) return "Failed to load ball image: " + ballSheet.error().Text();
  scene.ballImage = ballSheet.value().SubImage(kBallRect);
  scene.superBallImage = ballSheet.value().SubImage(kSuperBallRect);

  auto panelSheet = assets.LoadDrawableImage("assets/panel_image.png");
  if (!panelSheet) return "反射板画像の読み込みに失敗: " + panelSheet.error().Text();
  scene.panelImage = panelSheet.value().SubImage(kPanelRect);
  scene.panelHitImage = panelSheet.value().SubImage(kPanelHitRect);

  auto start = assets.LoadDrawableImage("assets/start_button.png");
  if (!start) return "Failed to load start button image: " + start.error().Text();
  scene.startButtonImage = std::move(start).value();

  auto life = assets.LoadDrawableImage("assets/life_image.png");
  if (!life) return "Failed to load lives image: " + life.error().Text();
  scene.lifeImage = std::move(life).value();
  // Here nullopt means success and a value is the failure message, so callers test for a message
  // and drop the half-filled scene when they get one.
  return std::nullopt;
}

// The paused banner, and the touch screen's pictures once the game has seen a touch. They are extras:
// without them a pause still holds the stage, just without the sign, a touch screen shows the mouse's
// prompt and banner, and it pauses by leaving the page.
void loadPauseSigns(GameScene& scene) {
  if (auto banner = scene.services.assets.LoadDrawableImage(kPausedBanner)) scene.pausedImage = std::move(banner).value();
  // Does nothing until a touch has been seen. Update calls it again each tick, so a player who
  // first touches the screen in the middle of a stage still gets the pictures.
  scene.loadTouchPictures();
}

// Missing music does not stop the stage: the error is printed, flushed so that it shows at once,
// and play goes on.
void playStageMusic(Audio& audio, const std::string& code) {
  if (MaybeError err = audio.PlayBGM("assets/" + code + "/game_bgm.mp3", 1.0)) {
    std::printf("%s\n", err->Text().c_str());
    std::fflush(stdout);
  }
}

}  // namespace

std::unique_ptr<Scene> NewGameScene(Services& services, const std::string& code) {
  const StageConfig config = GetStageConfig(code);

  const std::string folder = "assets/" + code + "/";
  auto bg = services.assets.LoadDrawableImage(folder + "game_back_image.jpg");
  if (!bg) return flow::Error(services, "Failed to load background image: " + bg.error().Text());

  // Declared outside the block so that the decoded foreground is freed at the closing brace, once
  // the block map and fgImage are made and before the remaining pictures are loaded.
  std::unique_ptr<GameScene> scene;
  {
    auto fg = services.assets.LoadImage(folder + "game_front_image.png");
    if (!fg) return flow::Error(services, "Failed to load foreground image: " + fg.error().Text());
    scene = newStageScene(services, code, fg.value(), true);
  }
  scene->bgImage = std::move(bg).value();

  if (auto message = loadStagePieces(*scene)) return flow::Error(services, *message);
  playStageMusic(services.audio, code);

  // A sheet count of 0 or less means the stage has no inset; animeSprite then stays empty, which
  // ApplyEvents and Draw both test for.
  if (config.AnimeSheet > 0) {
    auto sheet = services.assets.LoadDrawableImage(folder + "game_anime_image.jpg");
    if (!sheet) return flow::Error(services, "Failed to load anime image: " + sheet.error().Text());
    scene->animeSprite = NewSprite(sheet.value(), config.AnimeSheet);
    scene->animeSprite->x = config.AnimeX;
    scene->animeSprite->y = config.AnimeY;
  }

  loadPauseSigns(*scene);
  // Turns "01" to "06" into 1 to 6 and anything else into 0, which leaves the play unrecorded. For
  // example, "03" gives '3' - '0' = 3, while "3" and "07" give 0.
  const int number = code.size() == 2 && code[0] == '0' && code[1] >= '1' && code[1] <= '6' ? code[1] - '0' : 0;
  if (number != 0) scene->recording.emplace(StageRecording::ForStage(number));
  return scene;
}

// The audio output belongs to the services, not to this scene, so a scene destroyed while paused
// must let go of it, or the next screen would start with its sound held. The services must
// therefore outlive the scene.
GameScene::~GameScene() {
  if (paused) setPaused(false);
  // Left during play (the game closed): the play so far is kept too.
  if (recording && recording->Ticks() > 0) recording->Save(stage, false);
}

void GameScene::StartPlayback(Replay replay) {
  // Without a recording, neither the destructor nor a finished stage can save the replay as a new
  // play. Setting playback is what sends Update to updatePlayback. Call this before the first
  // tick, as the recorded inputs fit only the stage's starting state.
  recording.reset();
  playback.emplace(std::move(replay));
}

std::unique_ptr<Scene> GameScene::updatePlayback() {
  const auto& in = services.input;
  auto finish = [this](const char* how) -> std::unique_ptr<Scene> {
    std::printf("%s\n", playback->Verdict(stage, how).c_str());
    std::fflush(stdout);
    return LeaveFor([&services = services] { return flow::Title(services); });
  };
  // Tested before the pause, so a click during a paused replay ends it instead of resuming it; P
  // or Start resumes.
  if (in.Pressed() || in.IsJustPressed(platform::Key::Escape)) return finish("ended");
  if (updatePause()) return nullptr;
  services.audio.EnsureBGMLooping();
  // Taken only after the pause check, because an input drawn in a paused tick would be lost and
  // every later one would reach the stage a tick early.
  const std::optional<TickInput> next = playback->Next();
  if (!next) return finish("over");
  const StepResult result = stage.Step(*next);
  ApplyEvents(result);
  // The win and lose screens would write the save file: a replay goes back to the title instead.
  if (result.outcome != StageOutcome::None) return finish("over");
  return nullptr;
}

std::unique_ptr<Scene> NewPictureGameScene(Services& services, platform::Picture background, platform::Picture foreground,
                                           std::uint64_t pictureHash, const std::string& keptPictureHash) {
  // Each picture goes as soon as its drawable copy is made: the two never all fill memory at once.
  auto scene = newStageScene(services, kPictureStageCode, foreground, false);
  foreground = {};
  scene->isPictureStage = true;
  scene->keptPictureHash = keptPictureHash;
  scene->bgImage = platform::Image::FromPicture(background);
  background = {};
  if (auto message = loadStagePieces(*scene)) return flow::Error(services, *message);
  playStageMusic(services.audio, kPictureStageCode);
  loadPauseSigns(*scene);
  scene->recording.emplace(StageRecording::ForStage(kReplayPictureStage));
  // The file hash lets NewReplayScene refuse a different picture, and the block map lets it refuse
  // the same picture when it now gives other blocks. The map is taken before the first tick, the
  // same point at which it is compared later.
  scene->recording->SetPicture(pictureHash, scene->stage.blockMap);
  return scene;
}

void GameScene::ApplyEvents(const StepResult& result) {
  // Only the first clearedCount entries of cleared hold cells of this tick, each as column then
  // row; soundCount limits sounds in the same way.
  for (int i = 0; i < result.clearedCount; ++i) {
    const auto [c, r] = result.cleared[static_cast<std::size_t>(i)];
    eraseBlockCell(c, r);
  }
  for (int i = 0; i < result.soundCount; ++i) {
    (void)services.audio.PlaySoundEffect(result.sounds[static_cast<std::size_t>(i)] == StageSound::BlockBreak ? kBlockSE : kPanelSE,
                          1.0);
  }
  // The inset shows the frame the clock has reached; a finished run keeps its last frame, undrawn.
  if (animeSprite && stage.animePlaying) animeSprite->SetFrame(stage.animeFrame);
}

std::unique_ptr<Scene> GameScene::SceneAfter(StageOutcome outcome) {
  switch (outcome) {
    case StageOutcome::None:
      return nullptr;
    case StageOutcome::Lose:
      // The lambda keeps its own copy of the stage code, so making the next screen does not depend
      // on this scene's members.
      return LeaveFor([&services = services, code = stage.gameCode] { return flow::Lose(services, code); });
    case StageOutcome::Win:
      break;
  }
  if (isPictureStage && !keptPictureHash.empty()) {
    services.imports.WaitIdle();  // the picture may still be on its way into the folder
    auto store = PictureStore::InSaveFolder();
    // A store that cannot be opened and a mark that cannot be written both end up in err, so
    // either is only printed and the win screen still follows.
    if (auto err = store ? store.value().SetCleared(keptPictureHash) : MaybeError(store.error())) {
      PrintLine("Your pictures: cannot mark the picture cleared: " + err->Text());
    }
  }
  // The player's picture goes on to the clear screen; everything else of the stage is let go first.
  if (isPictureStage) return LeaveFor([&services = services, picture = bgImage] { return flow::PictureWin(services, picture); });
  return LeaveFor([&services = services, code = stage.gameCode] { return flow::Win(services, code); });
}

// Lets go of pictures only. The stage and the recording stay, because the destructor may still
// save from them.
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
  pausedTouchImage = platform::Image();
  pauseButtonImage = platform::Image();
  startTouchImage = platform::Image();
}

void GameScene::eraseBlockCell(std::int64_t column, std::int64_t row) {
  const int left = static_cast<int>(column * kBlockSize);
  const int top = static_cast<int>(row * kBlockSize);
  const int size = static_cast<int>(kBlockSize);
  // With 64 pixel blocks, column 2 and row 3 give the square from (128, 192) to (192, 256). The
  // clearing goes through SubImage into fgImage itself, so the cell stays open in later frames.
  const platform::Rect cell{left, top, left + size, top + size};
  fgImage.SubImage(cell).Clear();
}

void GameScene::Draw(platform::Image& screen) {
  // Background, inset, foreground. The window redraws only where the drawing changed, so the two
  // full-screen pictures cost nothing in a frame that leaves them alone; only the inset's square is
  // layered anew while it runs.
  drawAt(screen, bgImage, 0, 0);
  drawAt(screen, fgImage, 0, 0);
  if (animeSprite && stage.animePlaying) {
    // The corners are clamped so that one rect fits the screen and both full-screen pictures: an
    // inset at x 1800 and 300 wide runs from 1800 to 1920, not 2100.
    const platform::Rect inset{
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->x, 0, kScreenWidth)),
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->y, 0, kScreenHeight)),
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->x + animeSprite->imageWidth, 0, kScreenWidth)),
        static_cast<int>(std::clamp<std::int64_t>(animeSprite->y + animeSprite->imageHeight, 0, kScreenHeight))};
    // The square already holds background and foreground from above. It is emptied and layered
    // again so that the moving frame lies between them; drawn straight on top, it would cover the
    // blocks.
    screen.SubImage(inset).Clear();
    const platform::Image bgPart = bgImage.SubImage(inset);
    const platform::Image fgPart = fgImage.SubImage(inset);
    drawAt(screen, bgPart, inset.left, inset.top);
    animeSprite->Draw(screen);
    drawAt(screen, fgPart, inset.left, inset.top);
  }

  const std::int64_t lifeW = lifeImage.Width();
  // The ball in play is not counted, so one life draws no icon. With icons 60 pixels wide, four
  // lives put them at 1856, 1792 and 1728.
  for (std::int64_t j = 0; j < stage.lives - 1; ++j) {
    drawAt(screen, lifeImage, static_cast<double>(kLifeRight - (j + 1) * lifeW - kLifeGap * j),
           static_cast<double>(kLifeTop));
  }

  const bool touch = services.input.touchMode;
  if (touch && !playback && pauseButtonImage.Width() > 0) {
    drawAt(screen, pauseButtonImage, static_cast<double>(kPauseButtonX), static_cast<double>(kPauseButtonY));
  }

  drawAt(screen, stage.panelHit > 0 ? panelHitImage : panelImage, static_cast<double>(stage.panelX),
         static_cast<double>(kPanelTop));
  drawAt(screen, stage.isSuperBall ? superBallImage : ballImage, static_cast<double>(stage.ballX),
         static_cast<double>(stage.ballY));

  // While paused, the banner stands in for the start prompt rather than over it.
  const platform::Image& banner = touch && pausedTouchImage.Width() > 0 ? pausedTouchImage : pausedImage;
  // A banner that failed to load has width 0 and does not count as shown, so a stage paused before
  // launch keeps its start prompt.
  const bool showBanner = paused && banner.Width() > 0;
  if (stage.gameState == 0 && !showBanner) {
    const platform::Image& prompt = touch && startTouchImage.Width() > 0 ? startTouchImage : startButtonImage;
    drawAt(screen, prompt, static_cast<double>(kScreenWidth - prompt.Width()) * 0.5,
           static_cast<double>(kScreenHeight - prompt.Height()) * 0.5);
  }
  if (showBanner) {
    drawAt(screen, banner, static_cast<double>(kScreenWidth - banner.Width()) * 0.5,
           static_cast<double>(kScreenHeight - banner.Height()) * 0.5);
  }
}

std::unique_ptr<Scene> GameScene::Update() {
  probe::NoteStage(stage.ballX, stage.ballY, stage.ballVX, stage.ballVY, stage.panelX, stage.gameState, paused);
  HandleWindowRestore(services);
  loadTouchPictures();
  if (playback) return updatePlayback();
  if (updatePause()) return nullptr;
  services.audio.EnsureBGMLooping();
  const TickInput input = MakeTickInput(services.input, touchSteering);
  const StepResult result = stage.Step(input);
  // Add comes after Step, so the recording sees each input together with the state it led to.
  if (recording) recording->Add(input, stage);
  ApplyEvents(result);
  if (recording && result.outcome != StageOutcome::None) recording->Save(stage, result.outcome == StageOutcome::Win);
  return SceneAfter(result.outcome);
}

bool GameScene::updatePause() {
  const auto& in = services.input;
  const bool toggle = in.IsJustPressed(platform::Key::P) || in.IsJustPressed(platform::Key::PadStart);
  if (paused) {
    // The resuming click or tap only resumes: it neither launches the ball nor moves anything in this tick.
    if (toggle || in.Pressed()) setPaused(false);
    return true;
  }
  const bool button = in.touchMode && in.tapped && PauseButtonHit(in.CursorXInt(), in.CursorYInt());
  // The window going to the background can only pause: this line is not reached while paused, so
  // coming back to the window leaves the stage held until the player resumes it.
  if (!toggle && !button && !in.windowDeactivated) return false;
  setPaused(true);
  return true;
}

void GameScene::loadTouchPictures() {
  if (!services.input.touchMode || touchPicturesTried) return;
  // Set before loading, so a picture that fails is not tried again every tick; Draw then falls
  // back to the mouse's prompt and banner or leaves the button out.
  touchPicturesTried = true;
  const AssetFS& assets = services.assets;
  const auto load = [&assets](platform::Image& image, const char* path) {
    if (image.Width() > 0) return;
    if (auto loaded = assets.LoadDrawableImage(path)) image = std::move(loaded).value();
  };
  load(pausedTouchImage, kPausedTouchBanner);
  load(pauseButtonImage, kPauseButton);
  load(startTouchImage, kStartTouchPrompt);
}

std::vector<std::string> TouchPictures() { return {kPausedTouchBanner, kPauseButton, kStartTouchPrompt}; }

bool PauseButtonHit(std::int64_t x, std::int64_t y) {
  // Left and top belong to the button, right and bottom do not: x from 1600 to 1727 hits and 1728
  // misses.
  return x >= kPauseButtonHit.left && x < kPauseButtonHit.right && y >= kPauseButtonHit.top &&
         y < kPauseButtonHit.bottom;
}

void GameScene::setPaused(bool on) {
  paused = on;
  // There may be no audio output; the flag alone still holds the stage.
  if (services.audio.Output() != nullptr) services.audio.Output()->SetPaused(on);
}

std::unique_ptr<Scene> NewReplayScene(Services& services, const std::string& path, const std::string& picturePath) {
  auto replay = ReadReplayFile(path);
  if (!replay) return flow::ReplayError(services, path, replay.error().Text());

  std::unique_ptr<Scene> scene;
  if (replay.value().stage == kReplayPictureStage) {
    if (picturePath.empty()) {
      return flow::ReplayError(services, 
          path, "it was played on a picture of the player's own: give that picture with --picture FILE");
    }
    auto picture = PreparePictureStage(services.imports, picturePath);
    if (!picture)
      return flow::ReplayError(services, path, "the picture " + picturePath + " cannot be used: " + picture.error().Text());
    // Checked before the stage is built, since recorded inputs only make sense against the blocks
    // they were played on.
    if (picture.value().fileHash != replay.value().pictureHash) {
      return flow::ReplayError(services, path, "it was played on another picture than " + picturePath);
    }
    scene = flow::PictureGame(services, std::move(picture.value().background), std::move(picture.value().foreground),
                                picture.value().fileHash);
  } else {
    scene = flow::Game(services, replay.value().StageCode());
  }
  // The builders return either a GameScene or an error screen through the same pointer type, so
  // the cast tells which one came back.
  auto* stage = dynamic_cast<GameScene*>(scene.get());
  if (stage == nullptr) return scene;  // the stage's own error screen
  if (stage->stage.blockMap != replay.value().pictureMap && replay.value().stage == kReplayPictureStage) {
    return flow::ReplayError(services, path, "this version of the game makes other blocks from that picture");
  }
  // Comes last because it moves the replay away, and the checks above still read its stage, hash
  // and map. It also drops the recording that the builder started.
  stage->StartPlayback(std::move(replay).value());
  return scene;
}

}  // namespace tessarine
