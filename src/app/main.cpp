#include "app/main.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "game/appdata.h"
#include "game/assets.h"
#include "game/bgm.h"
#include "game/picture_import.h"
#include "base/screen.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "screens/scene_picture.h"
#include "screens/scene_title.h"
#include "game/sound_controls.h"

namespace tessarine {

bool Game::Update() {
  HandleQuit();
  if (ShouldQuit) return true;
  HandleSoundKeys();
  if (auto next = scene->Update()) scene = std::move(next);
  updateCursor();
  return false;
}

void Game::updateCursor() {
  const bool hide = scene->HidesCursor();
  if (hide == cursorHidden_) return;
  cursorHidden_ = hide;
  platform::CurrentWindow().SetCursorVisible(!hide);
}

void Game::Draw(platform::Image& screen) {
  scene->Draw(screen);
  DrawSoundIndicator(screen);
}

std::pair<int, int> Game::Layout(int /*outsideWidth*/, int /*outsideHeight*/) {
  return {kScreenWidth, kScreenHeight};
}

std::unique_ptr<Game> NewGame(const std::string& picturePath) {
  auto game = std::make_unique<Game>();
  game->scene = picturePath.empty() ? NewTitleScene() : NewPreparePictureScene(picturePath);
  return game;
}

namespace {

// Writes the fatal log line (local date and time, then the error) to standard error.
void LogFatal(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
  std::fflush(stderr);
}

}  // namespace

int RunGame(const StartOptions& start) {
  SetAppDirName("Halvenor");

  // The audio context is created here, before the first screen starts its music. Without it the game
  // still runs, silent: every music start then prints its failure.
  if (auto context = platform::AudioContext::Open()) {
    audioContext = std::move(context).value();
  } else {
    std::printf("%s\n", context.error().Text().c_str());
    std::fflush(stdout);
  }
  // The player's volume from the last run, before any sound starts.
  LoadSoundLevel();

  platform::Graphics::Options options;  // 960 x 540, "Tessarine", resizable, not always on top
  options.fullscreen = start.fullscreen.value_or(false);
  auto graphics = platform::Graphics::Create(options);
  if (!graphics) {
    LogFatal(graphics.error().Text());
    return 1;
  }

  auto game = NewGame(start.picture.value_or(""));
  if (auto err = platform::RunLoop(*game, *graphics.value())) {
    LogFatal(err->Text());
    std::_Exit(1);
  }

  StopBackgroundImports();
  StopAllSE();
  StopBGM();
  audioContext.reset();
  return 0;
}

}  // namespace tessarine
