#include "screens/scene_picture_stage.h"

#include "screens/flow.h"
#include "screens/widgets.h"

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/screen.h"
#include "game/assets.h"
#include "game/audio.h"
#include "game/progress.h"
#include "screens/lettering.h"
#include "screens/menu_focus.h"
#include "game/mosaic.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/photo.h"
#include "platform/web.h"
#include "stage/replay.h"

namespace tessarine {

namespace {

constexpr int kBannerTop = 40;
constexpr int kDotSize = 12;  // the waiting dots' side
constexpr platform::Color kDotColor{255, 212, 90, 255};

}  // namespace

// ---- preparing

namespace {

// The preparing screen for `path`, its pictures made (before any worker starts, so that the two never
// fill memory together).
std::unique_ptr<PreparePictureScene> preparingScreen(Services& services, const std::string& path) {
  auto scene = std::make_unique<PreparePictureScene>(services);
  scene->path = path;
  scene->page = ComposeMessage(services.assets, {{Face::Headline, "Preparing your picture", 470}, {Face::Body, path, 560, 2}});
  scene->dotImage = platform::Image::Blank(kDotSize, kDotSize);
  scene->dotImage.Fill(kDotColor);
  return scene;
}

}  // namespace

std::unique_ptr<Scene> NewPreparePictureScene(Services& services, const std::string& path, const std::string& storedHash) {
  auto scene = preparingScreen(services, path);
  scene->storedHash = storedHash;
  if (services.imports.Threaded()) {
    scene->work = std::async(std::launch::async, PreparePictureStage, std::ref(services.imports), path, storedHash);
  } else {
    // No threads (the page): one step a tick, with a frame drawn after each, so that the page keeps
    // drawing and taking input meanwhile.
    scene->steps.emplace(services.imports, path, storedHash);
  }
  return scene;
}

std::unique_ptr<Scene> NewPreparePictureScene(Services& services, const std::string& path, std::future<Result<PictureStage>> work) {
  auto scene = preparingScreen(services, path);
  scene->work = std::move(work);
  return scene;
}

PreparePictureScene::~PreparePictureScene() {
  // Leaving (Control+W) while the worker runs: wait for it, so that nothing outlives the screen.
  if (work.valid()) work.wait();
}

std::unique_ptr<Scene> PreparePictureScene::Update() {
  HandleWindowRestore(services);
  std::optional<Result<PictureStage>> done;
  if (steps) {
    if (frames == 0) return nullptr;
    done = steps->Step();
    if (!done) return nullptr;
    steps.reset();
  } else {
    if (!work.valid() || work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    done = work.get();
  }
  Result<PictureStage> stage = std::move(*done);
  // This screen's pictures and the window's last frame go before the next screen's are made in their place.
  page = {};
  dotImage = {};
  if (services.graphics != nullptr) services.graphics->ReleaseLastFrame();
  if (!stage) return flow::PictureError(services, path, stage.error().Text());
  return flow::PictureGame(services, std::move(stage.value().background), std::move(stage.value().foreground),
                           stage.value().fileHash, stage.value().hash);
}

void PreparePictureScene::Draw(platform::Image& screen) {
  screen.DrawImage(page);
  // Three dots that come and go while the worker runs.
  const int dots = static_cast<int>(frames / 20 % 4);
  for (int i = 0; i < dots; ++i) {
    platform::DrawOptions op;
    op.geoM.Translate(912 + i * 36, 680);
    screen.DrawImage(dotImage, op);
  }
  ++frames;
}

// ---- the message for a file that cannot be played

namespace {

// The message screen headed `heading` for the file `path` that cannot be played because of `reason`.
std::unique_ptr<Scene> messageScreen(Services& services, const std::string& heading, const std::string& path, const std::string& reason) {
  auto scene = std::make_unique<PictureErrorScene>(services);
  scene->path = path;
  scene->reason = reason;
  std::string because = reason;
  if (!because.empty()) because[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(because[0])));
  scene->page = ComposeMessage(services.assets, {{Face::Headline, heading, 400},
                                {Face::Body, because + ".", 484, 2},
                                {Face::Body, path, 600, 2},
                                {Face::Body, services.input.touchMode ? "Tap to return to the title."
                                                                      : "Click (or press Enter) to return to the title.",
                                 770}});
  return scene;
}

}  // namespace

std::unique_ptr<Scene> NewPictureErrorScene(Services& services, const std::string& path, const std::string& reason) {
  return messageScreen(services, "This picture cannot be played", path, reason);
}

std::unique_ptr<Scene> NewReplayErrorScene(Services& services, const std::string& path, const std::string& reason) {
  return messageScreen(services, "This replay cannot be played", path, reason);
}

std::unique_ptr<Scene> PictureErrorScene::Update() {
  HandleWindowRestore(services);
  const platform::InputState& in = services.input;
  const MenuCommand keys = ReadMenuCommand(in);
  if (!in.Pressed() && !keys.press && !keys.back) return nullptr;
  PlaySelectSound(services.audio);
  return LeaveFor([&services = services] { return flow::Title(services); });
}

void PictureErrorScene::ReleasePictures() { page = platform::Image(); }

void PictureWinScene::ReleasePictures() {
  ResultScene::ReleasePictures();
  bannerImage = platform::Image();
}

void PictureErrorScene::Draw(platform::Image& screen) { screen.DrawImage(page); }

// ---- the clear

std::unique_ptr<Scene> NewPictureWinScene(Services& services, const platform::Image& picture) {
  auto scene = std::make_unique<PictureWinScene>(services);
  scene->bgImage = picture;
  auto banner = services.assets.LoadDrawableImage("assets/picture_clear_banner.png");
  if (!banner) return flow::Error(services, "Failed to load stage clear banner image: " + banner.error().Text());
  scene->bannerImage = std::move(banner).value();
  if (auto message = LoadReturnButton(*scene)) return flow::Error(services, *message);
  if (auto err = services.audio.PlayBGM("assets/" + std::string(kPictureStageCode) + "/game_win_bgm.mp3", 1.0)) PrintLine(err->Text());
  return scene;
}

void PictureWinScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  platform::DrawOptions op;
  op.geoM.Translate((kScreenWidth - bannerImage.Width()) / 2.0, kBannerTop);
  screen.DrawImage(bannerImage, op);
  returnButtonImage.Draw(screen);
  // Set after drawing, as on the other result screens: the hover look shows from the next frame on.
  const auto& in = services.input;
  returnButtonImage.SetFrame(returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt()) ? 1 : 0);
}

}  // namespace tessarine
