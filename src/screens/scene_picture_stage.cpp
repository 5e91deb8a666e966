#include "screens/scene_picture_stage.h"

#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/screen.h"
#include "game/assets.h"
#include "game/bgm.h"
#include "screens/lettering.h"
#include "screens/menu_focus.h"
#include "game/mosaic.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/photo.h"
#include "platform/web.h"
#include "screens/scene_error.h"
#include "screens/scene_game.h"
#include "screens/scene_title.h"
#include "stage/replay.h"

namespace tessarine {

namespace {

constexpr platform::Color kDim{0, 0, 0, 150};
constexpr platform::Color kPanel{18, 14, 28, 225};
constexpr platform::Rect kPanelRect{120, 280, 1800, 840};
constexpr int kTextWidth = kPanelRect.right - kPanelRect.left - 2 * 60;  // the panel less its margins
constexpr int kBodyLineHeight = 46;

constexpr int kBannerTop = 40;
constexpr int kDotSize = 12;  // the waiting dots' side
constexpr platform::Color kDotColor{255, 212, 90, 255};

// A line of the message: its face, its text and where its (first) baseline lies; up to `maxLines`
// lines, one below the other.
struct MessageLine {
  Face face;
  std::string text;
  int baseline;
  std::size_t maxLines = 1;
};

// Lays `color` over the part `area` of `picture` (opaque), blending by the colour's alpha.
void shade(platform::Picture& picture, const platform::Rect& area, platform::Color color) {
  const unsigned a = color.a;
  const unsigned keep = 255 - a;
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + area.left) * 4;
    for (int x = area.left; x < area.right; ++x, p += 4) {
      p[0] = static_cast<std::uint8_t>((p[0] * keep + color.r * a + 127) / 255);
      p[1] = static_cast<std::uint8_t>((p[1] * keep + color.g * a + 127) / 255);
      p[2] = static_cast<std::uint8_t>((p[2] * keep + color.b * a + 127) / 255);
    }
  }
}

// The whole message screen as one picture, made once: the title's background (black when it cannot be
// had) dimmed, a dark panel and the lines lettered on it. Drawn each frame unscaled, it costs nothing
// while it stays (stretched shades drawn straight onto the screen would be redrawn whole around any
// change, such as the waiting dots). Everything is laid on in memory: one screen-sized picture is made.
platform::Image composeMessage(const std::vector<MessageLine>& lines) {
  platform::Picture backdrop;
  if (auto bg = LoadImage("assets/title_back_image.jpg");
      bg && bg.value().width == kScreenWidth && bg.value().height == kScreenHeight) {
    backdrop = std::move(bg).value();
  } else {
    backdrop.width = kScreenWidth;
    backdrop.height = kScreenHeight;
    backdrop.rgba.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 4, 0);
    for (std::size_t i = 3; i < backdrop.rgba.size(); i += 4) backdrop.rgba[i] = 255;
  }
  shade(backdrop, platform::Rect{0, 0, kScreenWidth, kScreenHeight}, kDim);
  shade(backdrop, kPanelRect, kPanel);
  {
    // The atlas goes before the drawable picture is made: the two never fill memory together.
    auto atlas = LoadImage("assets/lettering.png");
    if (!atlas) PrintLine("Failed to load the lettering: " + atlas.error().Text());
    for (const MessageLine& line : atlas ? lines : std::vector<MessageLine>{}) {
      int baseline = line.baseline;
      for (const std::u32string& piece : FitLines(line.face, DecodeUtf8(line.text), kTextWidth, line.maxLines)) {
        DrawLine(backdrop, atlas.value(), line.face, piece, kScreenWidth / 2, baseline);
        baseline += kBodyLineHeight;
      }
    }
  }
  return platform::Image::FromPicture(backdrop);
}

}  // namespace

namespace {

// Names `stage`'s picture among the kept pictures: `storedHash` when it is one of them, else a new file's,
// which is kept for next time, written while the player looks at the stage (in the page, which has no
// threads, written now). One that cannot be kept still plays.
void keep(PictureStage& stage, const std::string& path, const std::string& storedHash) {
  stage.hash = storedHash;
  if (!storedHash.empty()) return;
  stage.hash = PictureHash(stage.background);
  BackgroundImports().Keep(stage.background, path);
}

}  // namespace

Result<PictureStage> PreparePictureStage(const std::string& path, const std::string& storedHash) {
  auto bytes = platform::ReadPhotoFile(path);
  if (!bytes) return bytes.error();
  auto decoded = platform::DecodePhoto(bytes.value(), kScreenWidth, kScreenHeight);
  if (!decoded) return decoded.error();
  PictureStage stage;
  stage.fileHash = HashBytes(bytes.value().data(), bytes.value().size());
  bytes.value() = {};  // the file's bytes are no longer needed
  stage.background = platform::CoverScale(decoded.value(), kScreenWidth, kScreenHeight);
  decoded.value() = {};
  keep(stage, path, storedHash);
  stage.foreground = MakeMosaic(stage.background);
  return stage;
}

// ---- preparing

#ifdef __EMSCRIPTEN__
namespace {

// The page has no threads: the picture is prepared one step per tick, with a frame drawn after each,
// so the page keeps drawing and taking input meanwhile. The steps are those of PreparePictureStage.
struct PreparingSteps {
  int step = 0;
  std::vector<std::uint8_t> bytes;
  platform::Picture decoded;
  PictureStage stage;
};
std::unique_ptr<PreparingSteps> preparing;  // of the one preparing screen there is

// Runs the next step; the outcome once there is one.
std::optional<Result<PictureStage>> prepareStep(PreparingSteps& p, const std::string& path,
                                                const std::string& storedHash) {
  switch (p.step++) {
    case 0: {
      auto bytes = platform::ReadPhotoFile(path);
      platform::ForgetPageFile(path);  // the page's copy of a dropped file is read once
      if (!bytes) return Result<PictureStage>(bytes.error());
      p.bytes = std::move(bytes).value();
      return std::nullopt;
    }
    case 1: {
      auto decoded = platform::DecodePhoto(p.bytes, kScreenWidth, kScreenHeight);
      if (!decoded) return Result<PictureStage>(decoded.error());
      p.stage.fileHash = HashBytes(p.bytes.data(), p.bytes.size());
      p.bytes = {};
      p.decoded = std::move(decoded).value();
      return std::nullopt;
    }
    case 2:
      p.stage.background = platform::CoverScale(p.decoded, kScreenWidth, kScreenHeight);
      p.decoded = {};
      return std::nullopt;
    case 3:
      keep(p.stage, path, storedHash);
      return std::nullopt;
    default:
      p.stage.foreground = MakeMosaic(p.stage.background);
      return Result<PictureStage>(std::move(p.stage));
  }
}

}  // namespace
#endif

namespace {

// The preparing screen for `path`, its pictures made (before any worker starts, so that the two never
// fill memory together).
std::unique_ptr<PreparePictureScene> preparingScreen(const std::string& path) {
  auto scene = std::make_unique<PreparePictureScene>();
  scene->path = path;
  scene->page = composeMessage({{Face::Headline, "Preparing your picture", 470}, {Face::Body, path, 560, 2}});
  scene->dotImage = platform::Image::Blank(kDotSize, kDotSize);
  scene->dotImage.Fill(kDotColor);
  return scene;
}

}  // namespace

std::unique_ptr<Scene> NewPreparePictureScene(const std::string& path, const std::string& storedHash) {
  auto scene = preparingScreen(path);
  scene->storedHash = storedHash;
#ifdef __EMSCRIPTEN__
  preparing = std::make_unique<PreparingSteps>();
#else
  scene->work = std::async(std::launch::async, PreparePictureStage, path, storedHash);
#endif
  return scene;
}

std::unique_ptr<Scene> NewPreparePictureScene(const std::string& path, std::future<Result<PictureStage>> work) {
  auto scene = preparingScreen(path);
  scene->work = std::move(work);
  return scene;
}

PreparePictureScene::~PreparePictureScene() {
  // Leaving (Control+W) while the worker runs: wait for it, so that nothing outlives the screen.
#ifndef __EMSCRIPTEN__
  if (work.valid()) work.wait();
#endif
}

std::unique_ptr<Scene> PreparePictureScene::Update() {
  HandleWindowRestore();
#ifdef __EMSCRIPTEN__
  if (frames == 0 || !preparing) return nullptr;
  std::optional<Result<PictureStage>> done = prepareStep(*preparing, path, storedHash);
  if (!done) return nullptr;
  preparing.reset();
  Result<PictureStage> stage = std::move(*done);
#else
  if (work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
  Result<PictureStage> stage = work.get();
#endif
  // This screen's pictures and the window's last frame go before the next screen's are made in their place.
  page = {};
  dotImage = {};
  platform::ReleaseLastFrame();
  if (!stage) return NewPictureErrorScene(path, stage.error().Text());
  return NewPictureGameScene(std::move(stage.value().background), std::move(stage.value().foreground),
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
std::unique_ptr<Scene> messageScreen(const std::string& heading, const std::string& path, const std::string& reason) {
  auto scene = std::make_unique<PictureErrorScene>();
  scene->path = path;
  scene->reason = reason;
  std::string because = reason;
  if (!because.empty()) because[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(because[0])));
  scene->page = composeMessage({{Face::Headline, heading, 400},
                                {Face::Body, because + ".", 484, 2},
                                {Face::Body, path, 600, 2},
                                {Face::Body, "Click (or press Enter) to return to the title.", 770}});
  return scene;
}

}  // namespace

std::unique_ptr<Scene> NewPictureErrorScene(const std::string& path, const std::string& reason) {
  return messageScreen("This picture cannot be played", path, reason);
}

std::unique_ptr<Scene> NewReplayErrorScene(const std::string& path, const std::string& reason) {
  return messageScreen("This replay cannot be played", path, reason);
}

std::unique_ptr<Scene> PictureErrorScene::Update() {
  HandleWindowRestore();
  const platform::InputState& in = platform::CurrentInput();
  const MenuCommand keys = ReadMenuCommand(in);
  if (!in.leftJustPressed && !keys.press && !keys.back) return nullptr;
  PlaySelectSound();
  return LeaveFor(NewTitleScene);
}

void PictureErrorScene::ReleasePictures() { page = platform::Image(); }

void PictureWinScene::ReleasePictures() {
  ResultScene::ReleasePictures();
  bannerImage = platform::Image();
}

void PictureErrorScene::Draw(platform::Image& screen) { screen.DrawImage(page); }

// ---- the clear

std::unique_ptr<Scene> NewPictureWinScene(const platform::Image& picture) {
  auto scene = std::make_unique<PictureWinScene>();
  scene->bgImage = picture;
  auto banner = LoadDrawableImage("assets/picture_clear_banner.png");
  if (!banner) return NewErrorScene("Failed to load stage clear banner image: " + banner.error().Text());
  scene->bannerImage = std::move(banner).value();
  if (auto message = LoadReturnButton(*scene)) return NewErrorScene(*message);
  if (auto err = PlayBGM("assets/" + std::string(kPictureStageCode) + "/game_win_bgm.mp3", 1.0)) PrintLine(err->Text());
  return scene;
}

void PictureWinScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  platform::DrawOptions op;
  op.geoM.Translate((kScreenWidth - bannerImage.Width()) / 2.0, kBannerTop);
  screen.DrawImage(bannerImage, op);
  returnButtonImage.Draw(screen);
  // Set after drawing, as on the other result screens: the hover look shows from the next frame on.
  const auto& in = platform::CurrentInput();
  returnButtonImage.SetFrame(returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt()) ? 1 : 0);
}

}  // namespace tessarine
