#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/utf8.h"

namespace tessarine::platform {

namespace {

// One byte per glyph row, leftmost pixel in bit 7; code points 0-255.
constexpr std::uint8_t kFont6x16[256][kDebugCharHeight] = {
#include "platform/internal/font6x16.inc"
};

constexpr std::uint8_t kShadowAlpha = 128;
// The cell's left edge lies this far right of the pen.
constexpr int kCellOffsetX = 1;

// Pen positions (relative to the start) of each drawn glyph.
struct PlacedGlyph {
  int x;
  int y;
  std::uint8_t code;
};

}  // namespace

void DebugPrintAt(Image& dst, std::string_view text, int x, int y) {
  if (dst.IsEmpty()) return;
  std::vector<PlacedGlyph> glyphs;
  int penX = 0;
  int penY = 0;
  int right = 0;
  int bottom = 0;
  for (char32_t cp : DecodeUtf8(text)) {
    if (cp == U'\n') {
      penX = 0;
      penY += kDebugCharHeight;
      continue;
    }
    if (cp <= 0xFF) {
      glyphs.push_back({penX + kCellOffsetX, penY, static_cast<std::uint8_t>(cp)});
      right = std::max(right, penX + kCellOffsetX + kDebugCharWidth + 1);  // +1: the shadow
      bottom = std::max(bottom, penY + kDebugCharHeight + 1);
    }
    penX += kDebugCharWidth;
  }
  if (glyphs.empty()) return;

  // Only the part of the text box that lies on dst is composed: [left, right) x [top, bottom) relative
  // to the pen's start.
  const int left = std::max(0, -x);
  const int top = std::max(0, -y);
  right = std::min(right, dst.Width() - x);
  bottom = std::min(bottom, dst.Height() - y);
  if (right <= left || bottom <= top) return;
  const int boxW = right - left;
  const int boxH = bottom - top;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(boxW) * static_cast<std::size_t>(boxH) * 4, 0);
  auto put = [&](int px, int py, std::uint8_t value, std::uint8_t alpha) {
    px -= left;
    py -= top;
    if (px < 0 || py < 0 || px >= boxW || py >= boxH) return;
    std::uint8_t* p =
        &rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(boxW) + static_cast<std::size_t>(px)) * 4];
    p[0] = p[1] = p[2] = value;
    p[3] = alpha;
  };
  // Shadows first, so that a stroke always covers a neighbour's shadow.
  for (int pass = 0; pass < 2; ++pass) {
    const int shift = pass == 0 ? 1 : 0;
    const std::uint8_t value = pass == 0 ? 0 : 255;
    const std::uint8_t alpha = pass == 0 ? kShadowAlpha : 255;
    for (const PlacedGlyph& g : glyphs) {
      if (g.x + kDebugCharWidth + 1 <= left || g.x >= right || g.y + kDebugCharHeight + 1 <= top || g.y >= bottom) {
        continue;
      }
      for (int row = 0; row < kDebugCharHeight; ++row) {
        const std::uint8_t bits = kFont6x16[g.code][row];
        if (bits == 0) continue;
        for (int col = 0; col < kDebugCharWidth; ++col) {
          if ((bits & (0x80 >> col)) != 0) put(g.x + col + shift, g.y + row + shift, value, alpha);
        }
      }
    }
  }

  Image box = Image::Blank(boxW, boxH);
  box.WritePixels(rgba);
  DrawOptions op;
  op.geoM.Translate(x + left, y + top);
  dst.DrawImage(box, op);
}

}  // namespace tessarine::platform
