#include "screens/widgets.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/log.h"
#include "base/screen.h"
#include "game/assets.h"
#include "platform/picture.h"

namespace tessarine {

namespace {

constexpr std::int64_t kReturnButtonX = 20;
constexpr std::int64_t kReturnButtonY = 976;

constexpr platform::Color kDim{0, 0, 0, 150};
constexpr platform::Color kPanel{18, 14, 28, 225};
constexpr platform::Rect kPanelRect{120, 280, 1800, 840};
constexpr int kTextWidth = kPanelRect.right - kPanelRect.left - 2 * 60;  // the panel less its margins
constexpr int kBodyLineHeight = 46;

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

}  // namespace

bool HitsTarget(const platform::Rect& area, std::int64_t x, std::int64_t y, bool touch) {
  std::int64_t left = area.left;
  std::int64_t top = area.top;
  std::int64_t right = area.right;
  std::int64_t bottom = area.bottom;
  if (touch) {
    const std::int64_t growX = std::max<std::int64_t>(0, kTouchTarget - (right - left));
    const std::int64_t growY = std::max<std::int64_t>(0, kTouchTarget - (bottom - top));
    left -= growX / 2;
    right += growX - growX / 2;
    top -= growY / 2;
    bottom += growY - growY / 2;
  }
  return x >= left && x < right && y >= top && y < bottom;
}

bool HitsTarget(const Sprite& button, std::int64_t x, std::int64_t y, bool touch) {
  if (!touch) return button.Contains(x, y);
  const Sprite::Bounds b = button.HitBounds();
  const platform::Rect area{static_cast<int>(b.left), static_cast<int>(b.top), static_cast<int>(b.left + b.width),
                            static_cast<int>(b.top + b.height)};
  return HitsTarget(area, x, y, true);
}

std::optional<std::string> LoadReturnButton(const AssetFS& assets, Sprite& button) {
  auto sheet = assets.LoadDrawableImage("assets/return_menu_button.png");
  if (!sheet) return "Failed to load return button image: " + sheet.error().Text();
  button = NewSprite(sheet.value(), 2);
  button.x = kReturnButtonX;
  button.y = kReturnButtonY;
  return std::nullopt;
}

// The screen is drawn each frame unscaled, so it costs nothing while it stays (stretched shades drawn
// straight onto the screen would be redrawn whole around any change, such as the waiting dots).
// Everything is laid on in memory: one screen-sized picture is made.
platform::Image ComposeMessage(const AssetFS& assets, const std::vector<MessageLine>& lines) {
  platform::Picture backdrop;
  if (auto bg = assets.LoadImage("assets/title_back_image.jpg");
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
    auto atlas = assets.LoadImage("assets/lettering.png");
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

}  // namespace tessarine
