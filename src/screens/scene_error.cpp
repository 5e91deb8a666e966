#include "screens/scene_error.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace tessarine {

namespace {
constexpr platform::Color kErrorBackground{128, 0, 0, 255};
// The printed text is magnified 3x and set 10 px in from the left and 20 px down from the top.
constexpr double kTextScale = 3;
constexpr double kTextLeft = 10;
constexpr double kTextTop = 20;
}  // namespace

std::unique_ptr<Scene> NewErrorScene(Services& services, const std::string& message) { return std::make_unique<ErrorScene>(services, message); }

std::unique_ptr<Scene> ErrorScene::Update() {
  HandleWindowRestore(services);
  return nullptr;
}

void ErrorScene::Draw(platform::Image& screen) {
  screen.Fill(kErrorBackground);
  const std::int64_t w = screen.Width();
  const std::int64_t h = screen.Height();
  if (!cachedText || cachedW != w || cachedH != h) {
    // Only what lands on the screen once magnified: a screen-sized text drawn 3x would take a scratch
    // picture of nine screens (75 MB) to draw.
    const auto visible = [](std::int64_t screenSize, double offset) {
      return static_cast<int>(std::max(0.0, std::ceil((static_cast<double>(screenSize) - offset) / kTextScale)));
    };
    cachedText = platform::Image::Blank(visible(w, kTextLeft), visible(h, kTextTop));
    cachedW = w;
    cachedH = h;
    platform::DebugPrintAt(*cachedText, "\n Error: " + message, 0, 0);
  }
  platform::DrawOptions op;
  op.geoM.Scale(kTextScale, kTextScale);
  op.geoM.Translate(kTextLeft, kTextTop);
  op.filter = platform::Filter::Nearest;
  screen.DrawImage(*cachedText, op);
}

}  // namespace tessarine
