#include "screens/scene_picture.h"

#include <cctype>
#include <chrono>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/screen.h"
#include "game/assets.h"
#include "game/bgm.h"
#include "screens/menu_focus.h"
#include "game/mosaic.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "platform/input.h"
#include "platform/photo.h"
#include "platform/text.h"
#include "screens/scene_error.h"
#include "screens/scene_game.h"
#include "screens/scene_title.h"

namespace tessarine {

namespace {

// Text is printed on a layer a third of the screen's size and drawn magnified 3 x, as the error screen does.
constexpr int kTextScale = 3;
constexpr int kLayerW = kScreenWidth / kTextScale;
constexpr int kLayerH = kScreenHeight / kTextScale;
constexpr std::size_t kLineChars = 100;  // code points on one line of the layer (640 / 6, with a margin)

constexpr platform::Color kDim{0, 0, 0, 150};
constexpr platform::Color kPanel{18, 14, 28, 225};
constexpr platform::Rect kPanelRect{120, 280, 1800, 840};

constexpr int kBannerTop = 40;

// Decodes UTF-8 leniently: a malformed byte stands for itself as one code point.
std::vector<std::uint32_t> codePoints(const std::string& text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
    std::uint32_t cp = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0fu : extra == 1 ? b & 0x1fu : b;
    if (b >= 0x80 && b < 0xc0) extra = 0;
    bool ok = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = (c & 0xc0) == 0x80;
      cp = cp << 6 | (c & 0x3fu);
    }
    if (!ok || (b >= 0x80 && b < 0xc0)) {
      out.push_back(b);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

std::size_t countCodePoints(const std::string& line) { return codePoints(line).size(); }

// A layer of centred lines of text, each (top, text); text already fitted.
platform::Image printLines(const std::vector<std::pair<int, std::string>>& lines) {
  platform::Image layer = platform::Image::Blank(kLayerW, kLayerH);
  for (const auto& [top, text] : lines) {
    int y = top;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string line = text.substr(start, end - start);
      const int width = static_cast<int>(countCodePoints(line)) * platform::kDebugCharWidth;
      platform::DebugPrintAt(layer, line, (kLayerW - width) / 2, y);
      y += platform::kDebugCharHeight;
      start = end + 1;
    }
  }
  return layer;
}

// The title background dimmed, a dark panel and the magnified text layer.
void drawMessage(platform::Image& screen, const platform::Image& background, const platform::Image& text) {
  screen.DrawImage(background);
  platform::Image shade = platform::Image::Blank(1, 1);
  shade.Fill(kDim);
  platform::DrawOptions stretch;
  stretch.geoM.Scale(kScreenWidth, kScreenHeight);
  screen.DrawImage(shade, stretch);
  shade.Fill(kPanel);
  platform::DrawOptions panel;
  panel.geoM.Scale(kPanelRect.Width(), kPanelRect.Height());
  panel.geoM.Translate(kPanelRect.left, kPanelRect.top);
  screen.DrawImage(shade, panel);
  platform::DrawOptions magnify;
  magnify.geoM.Scale(kTextScale, kTextScale);
  magnify.filter = platform::Filter::Nearest;
  screen.DrawImage(text, magnify);
}

// The title's background for the message screens; an empty image (black) if it cannot be had.
platform::Image titleBackground() {
  auto bg = LoadDrawableImage("assets/title_back_image.jpg");
  return bg ? std::move(bg).value() : platform::Image{};
}

}  // namespace

std::string FitForScreen(const std::string& text, std::size_t width, std::size_t maxLines) {
  std::vector<std::uint32_t> cps = codePoints(text);
  for (auto& cp : cps) {
    if (cp > 0xff || cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) cp = '?';
  }
  const std::size_t room = width * maxLines;
  if (cps.size() > room) {
    cps.erase(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(cps.size() - room + 3));
    cps.insert(cps.begin(), {'.', '.', '.'});
  }
  std::string out;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (i > 0 && i % width == 0) out += '\n';
    appendUtf8(out, cps[i]);
  }
  return out;
}

Result<PictureStage> PreparePictureStage(const std::string& path, const std::string& storedHash) {
  auto cover = LoadStageCopy(path);
  if (!cover) return cover.error();
  PictureStage stage;
  stage.background = std::move(cover).value();
  stage.hash = storedHash;
  if (storedHash.empty()) {
    // Kept for next time, written while the player looks at the stage; a picture that cannot be kept
    // still plays.
    stage.hash = PictureHash(stage.background);
    BackgroundImports().Keep(stage.background, path);
  }
  stage.foreground = MakeMosaic(stage.background);
  return stage;
}

// ---- preparing

std::unique_ptr<Scene> NewPreparePictureScene(const std::string& path, const std::string& storedHash) {
  auto scene = std::make_unique<PreparePictureScene>();
  scene->path = path;
  scene->storedHash = storedHash;
  scene->work = std::async(std::launch::async, PreparePictureStage, path, storedHash);
  scene->bgImage = titleBackground();
  return scene;
}

PreparePictureScene::~PreparePictureScene() {
  // Leaving (Control+W) while the worker runs: wait for it, so that nothing outlives the screen.
  if (work.valid()) work.wait();
}

std::unique_ptr<Scene> PreparePictureScene::Update() {
  HandleWindowRestore();
  if (work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
  Result<PictureStage> stage = work.get();
  if (!stage) return NewPictureErrorScene(path, stage.error().Text());
  return NewPictureGameScene(stage.value().background, stage.value().foreground, stage.value().hash);
}

void PreparePictureScene::Draw(platform::Image& screen) {
  if (!text) {
    text = printLines({{150, "Preparing your picture"}, {176, FitForScreen(path, kLineChars, 3)}});
  }
  drawMessage(screen, bgImage, *text);
  // Three dots that come and go while the worker runs.
  const int dots = static_cast<int>(frames / 20 % 4);
  platform::Image dot = platform::Image::Blank(1, 1);
  dot.Fill(platform::Color{255, 255, 255, 255});
  for (int i = 0; i < dots; ++i) {
    platform::DrawOptions op;
    op.geoM.Scale(12, 12);
    op.geoM.Translate(912 + i * 36, 680);
    screen.DrawImage(dot, op);
  }
  ++frames;
}

// ---- the message for a file that cannot be played

std::unique_ptr<Scene> NewPictureErrorScene(const std::string& path, const std::string& reason) {
  auto scene = std::make_unique<PictureErrorScene>();
  scene->path = path;
  scene->reason = reason;
  scene->bgImage = titleBackground();
  return scene;
}

std::unique_ptr<Scene> PictureErrorScene::Update() {
  HandleWindowRestore();
  const platform::InputState& in = platform::CurrentInput();
  const MenuCommand keys = ReadMenuCommand(in);
  if (!in.leftJustPressed && !keys.press && !keys.back) return nullptr;
  PlaySelectSound();
  return NewTitleScene();
}

void PictureErrorScene::Draw(platform::Image& screen) {
  if (!text) {
    std::string because = reason;
    if (!because.empty()) because[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(because[0])));
    text = printLines({{110, "This picture cannot be played"},
                       {140, FitForScreen(because + ".", kLineChars, 2)},
                       {180, FitForScreen(path, kLineChars, 3)},
                       {250, "Click (or press Enter) to return to the title."}});
  }
  drawMessage(screen, bgImage, *text);
}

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
