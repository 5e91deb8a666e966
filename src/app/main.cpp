#include "app/main.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <typeinfo>
#include <optional>
#include <string>

#include "base/probe.h"
#include "base/screen.h"
#include "game/appdata.h"
#include "game/assets.h"
#include "game/audio.h"
#include "game/progress.h"
#include "game/picture_import.h"
#include "game/replay_check.h"
#include "game/replay_store.h"
#include "game/sound_controls.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "screens/scene_game.h"
#include "screens/flow.h"
#include "screens/scene_loading.h"
#include "screens/scene_title.h"
#include "platform/input.h"
#include "platform/text.h"
#include "platform/web.h"
#include "screens/sprite.h"
#include "screens/widgets.h"

namespace tessarine {

// The page's side of a tick: the files of the stages arrive after the title shows (outside the page
// they are all present, so none of this ever holds a press).
namespace {

// The files that the press on the title leads to (a stage's pictures, the album's, "Your pictures'"
// and a dropped picture's), or none. A stage
// waits for its pictures only: its music follows and starts when it arrives. Any other screen that
// needs files waits for them itself (flow's LoadingScene); a press held here keeps the title on show.
struct Need {
  std::vector<std::string> wait;  // what the press waits for
  std::vector<std::string> then;  // what is fetched right after it, unwaited
  std::vector<std::string> also = {};  // pictures of the game's own that the next screen draws too
};
Need filesForPress(const Scene& scene, const platform::InputState& in) {
  const auto* title = dynamic_cast<const TitleScene*>(&scene);
  if (title == nullptr) return {};
  if (!in.droppedFiles.empty()) return {flow::PictureFiles(), {}};
  std::optional<std::size_t> target;
  using platform::Key;
  if (in.IsJustPressed(Key::Enter) || in.IsJustPressed(Key::Space) || in.IsJustPressed(Key::PadA)) {
    target = title->focus.Focused();
  } else if (in.Pressed()) {
    const std::int64_t x = in.CursorXInt();
    const std::int64_t y = in.CursorYInt();
    for (std::size_t i = 0; i < kStageCount; ++i) {
      if (HitsTarget(title->menu[i], x, y, in.touchMode)) target = i;
    }
    if (HitsTarget(title->albumIconImage, x, y, in.touchMode)) target = kStageCount;
    if (HitsTarget(title->picturesButton, x, y, in.touchMode)) target = kStageCount + 2;
  }
  if (!target) return {};
  if (*target < kStageCount) {
    const std::string code = StageCode(static_cast<std::int64_t>(*target) + 1);
    return {flow::GameFiles(code), flow::GameLaterFiles(code),
            in.touchMode ? TouchPictures() : std::vector<std::string>{}};
  }
  if (*target == kStageCount) return {flow::AlbumFiles(), {}};
  if (*target == kStageCount + 2) return {flow::YourPicturesFiles(), {}};
  return {};  // the window size button
}

// True while the tick must not reach the screen.
bool holdForDownloads(Game::PageState& page, Services& services, const Scene& scene) {
  if (page.heldPress) {
    const platform::Downloads state = platform::DownloadState(page.heldFiles);
    if (state == platform::Downloads::Pending) {
      ++page.heldTicks;
      return true;
    }
    if (state == platform::Downloads::Failed) {
      page.heldPress.reset();
      page.downloadFailed = true;
      return true;
    }
    // Everything is here: the next screen's pictures are made, a few a tick, with the title on show;
    // the press acts once a frame has been drawn after the last of them, so that the next screen's
    // long tick is alone and the page draws in between.
    if (!page.heldWarmed) {
      page.heldWarmed = page.heldWarmup.Run(services);
      page.framesAtWarmed = page.framesDrawn;
      ++page.heldTicks;
      return true;
    }
    if (page.framesDrawn == page.framesAtWarmed) {
      ++page.heldTicks;
      return true;
    }
    services.input = *page.heldPress;  // the press acts now
    page.heldPress.reset();
    return false;
  }
  const platform::InputState& in = services.input;
  Need need = filesForPress(scene, in);
  if (need.wait.empty()) return false;
  page.downloadFailed = false;
  std::vector<std::string> pictures = need.wait;
  pictures.insert(pictures.end(), need.also.begin(), need.also.end());
  Warmup warmup = WarmupFor(pictures);
  if (platform::DownloadState(need.wait) == platform::Downloads::Complete) {
    if (warmup.Done(services)) return false;
  } else {
    std::vector<std::string> asked = need.wait;
    asked.insert(asked.end(), need.then.begin(), need.then.end());
    platform::RequestDownloads(asked);  // first in line, in this order; failed ones are tried again
  }
  page.heldPress = in;
  page.heldWarmup = std::move(warmup);
  page.heldWarmed = false;
  page.heldFiles = std::move(need.wait);
  page.heldTicks = 0;
  return true;
}

// The page's picture button belongs to the title.
void showPictureButtonOnTitle(Game::PageState& page, const Scene& scene) {
  const bool title = dynamic_cast<const TitleScene*>(&scene) != nullptr;
  if (page.pictureButtonShown == title) return;
  page.pictureButtonShown = title;
  platform::ShowPagePictureButton(title);
}

// The background downloads wait while a stage is on screen, so that its frames come first (the files
// the stage asked for still come).
void holdDownloadsInStages(Game::PageState& page, const Scene& scene) {
  const bool stage = dynamic_cast<const GameScene*>(&scene) != nullptr;
  if (page.backgroundHeld == stage) return;
  page.backgroundHeld = stage;
  platform::HoldBackgroundDownloads(stage);
}

void drawDownloadState(Game::PageState& page, bool touch, platform::Image& screen) {
  // A wait shorter than this (files already fetched, a stage's pictures being decoded) shows no band.
  constexpr int kBandAfterTicks = 15;
  if (page.heldPress) {
    if (page.heldTicks >= kBandAfterTicks) {
      DrawDownloadBand(screen, LoadingLine(platform::DownloadProgress(page.heldFiles)), page.band);
    }
  } else if (page.downloadFailed) {
    DrawDownloadBand(screen, DownloadFailedLine(touch), page.band);
  }
}

}  // namespace

bool Game::Update(const platform::InputState& input) {
  services.input = input;
  if (platform::InPage()) {
    // Control+W belongs to the browser; the page never closes itself.
    if (holdForDownloads(page, services, *scene)) return false;
    // Files being added to the player's pictures move on a part a tick, but never during a stage.
    if (dynamic_cast<const GameScene*>(scene.get()) == nullptr) services.imports.Step();
  } else {
    HandleQuit(services);
    if (services.quitRequested) return true;
  }
  services.sound.HandleSoundKeys(services.input);
  if (auto next = scene->Update()) {
    scene = std::move(next);
    services.assets.DropPrepared();  // made for the screen just built; what it did not take goes
    const Scene& shown = *scene;
    probe::NoteScreen(typeid(shown).name());
    platform::ReturnFreedMemory();
  }
  updateCursor();
  showPictureButtonOnTitle(page, *scene);
  holdDownloadsInStages(page, *scene);
  return false;
}

bool Game::ReadyToShow() {
  // The page keeps its own loading picture up while the first screen's files come and its pictures are
  // made; a failed download is shown.
  if (!firstScreenShown_) {
    const auto* loading = dynamic_cast<const LoadingScene*>(scene.get());
    firstScreenShown_ = loading == nullptr || loading->failed;
  }
  return firstScreenShown_;
}

void Game::updateCursor() {
  const bool hide = scene->HidesCursor();
  if (hide == cursorHidden_) return;
  cursorHidden_ = hide;
  services.window->SetCursorVisible(!hide);
}

void Game::Draw(platform::Image& screen) {
  ++page.framesDrawn;
  scene->Draw(screen);
  services.sound.DrawSoundIndicator(screen);
  drawDownloadState(page, services.input.touchMode, screen);
}

std::pair<int, int> Game::Layout(int /*outsideWidth*/, int /*outsideHeight*/) { return {kScreenWidth, kScreenHeight}; }

std::unique_ptr<Game> NewGame(Services& services, const std::string& picturePath, const std::string& replayPath) {
  auto game = std::make_unique<Game>(services);
  if (!replayPath.empty()) {
    game->scene = flow::Replay(services, replayPath, picturePath);
  } else {
    game->scene = picturePath.empty() ? flow::Title(services) : flow::PreparePicture(services, picturePath);
  }
  if (auto* loading = dynamic_cast<LoadingScene*>(game->scene.get())) loading->firstScreen = true;
  const Scene& first = *game->scene;
  probe::NoteScreen(typeid(first).name());
  return game;
}

namespace {

// Writes the fatal log line (local date and time, then the error) to standard error.
void LogFatal(const std::string& text) {
  const std::tm local = platform::LocalTime(std::time(nullptr));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
  std::fflush(stderr);
}

}  // namespace

int RunGame(const StartOptions& start) {
  SetAppDirName("Halvenor");
  if (start.check && start.replay) return CheckReplayFile(AssetFS{}, *start.replay);

  // The audio output is opened here, before the first screen starts its music, and closed after the
  // services (every player made on it) are gone. Without it the game still runs, silent: every music
  // start then prints its failure.
  std::unique_ptr<platform::AudioContext> audioOutput;
  if (auto context = platform::AudioContext::Open()) {
    audioOutput = std::move(context).value();
  } else {
    std::printf("%s\n", context.error().Text().c_str());
    std::fflush(stdout);
  }
  auto services = std::make_unique<Services>(audioOutput.get());
  // The player's volume from the last run, before any sound starts.
  services->sound.LoadSoundLevel();

  platform::Graphics::Options options;  // 960 x 540, "Tessarine", resizable, not always on top
  options.fullscreen = start.fullscreen.value_or(false);
  auto graphics = platform::Graphics::Create(options);
  if (!graphics) {
    LogFatal(graphics.error().Text());
    return 1;
  }
  services->graphics = graphics.value().get();
  services->window = &graphics.value()->window();

  auto game = NewGame(*services, start.picture.value_or(""), start.replay.value_or(""));
  // Several files opened with the game: the first plays, the others are kept, as a drop of several does.
  if (!start.morePictures.empty()) services->imports.Add(start.morePictures);
  if (auto err = platform::RunLoop(*game, *graphics.value())) {
    LogFatal(err->Text());
    std::_Exit(1);
  }

  // The screens first, then what they held for the whole run (the importer finishes the file it is
  // adding, the sounds stop), then the audio output.
  game.reset();
  services.reset();
  audioOutput.reset();
  return 0;
}

}  // namespace tessarine
