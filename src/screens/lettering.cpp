#include "screens/lettering.h"

#include "base/utf8.h"  // DecodeUtf8

#include <algorithm>
#include <array>
#include <iterator>

namespace tessarine {

namespace {

constexpr Glyph kGlyphs[] = {
#include "screens/lettering_glyphs.inc"
};

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEllipsis = 0x2026;

// Colours, as the banners are lettered: a gold face fading down (headline) or a pale one (body), and a
// dark outline.
struct Rgb {
  int r, g, b;
};
constexpr Rgb kOutline{0x1a, 0x10, 0x08};
constexpr Rgb kGoldTop{0xff, 0xf4, 0xc2};
constexpr Rgb kGoldBottom{0xe0, 0x9a, 0x1e};
constexpr Rgb kPale{0xf4, 0xea, 0xd0};
// The headline's gold runs from this far above the baseline to this far below it.
constexpr int kGoldAbove = 50;
constexpr int kGoldBelow = 12;

int faceNumber(Face face) { return face == Face::Headline ? 0 : 1; }

// Lays `c` over pixel `p` with `coverage` (0..255); a pixel that is not opaque gains what it covers.
void blend(std::uint8_t* p, Rgb c, int coverage) {
  const int keep = 255 - coverage;
  if (p[3] == 255) {
    p[0] = static_cast<std::uint8_t>((p[0] * keep + c.r * coverage + 127) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * keep + c.g * coverage + 127) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * keep + c.b * coverage + 127) / 255);
    return;
  }
  // Straight alpha: the colour already there counts by its own alpha.
  const int under = p[3] * keep;             // 0..255 * 255
  const int alpha = coverage * 255 + under;  // the new alpha, times 255
  if (alpha == 0) return;
  const auto mix = [&](int was, int add) {
    return static_cast<std::uint8_t>((add * coverage * 255 + was * under + alpha / 2) / alpha);
  };
  p[0] = mix(p[0], c.r);
  p[1] = mix(p[1], c.g);
  p[2] = mix(p[2], c.b);
  p[3] = static_cast<std::uint8_t>((alpha + 127) / 255);
}

bool isSpace(char32_t c) { return c == U' ' || c == 0xA0 || c == U'\n'; }

}  // namespace

const Glyph& FindGlyph(Face face, char32_t code) {
  const int f = faceNumber(face);
  const auto less = [](const Glyph& g, std::pair<int, char32_t> key) {
    return g.face < key.first || (g.face == key.first && g.code < key.second);
  };
  // The table is sorted by face, then code point.
  const auto* it = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), std::pair{f, code}, less);
  if (it != std::end(kGlyphs) && it->face == f && it->code == code && code >= 0x20) return *it;
  if (code == kReplacement) return kGlyphs[0];  // unreachable with the generated table
  return FindGlyph(face, kReplacement);
}

int LineWidth(Face face, std::u32string_view line) {
  int width = 0;
  for (char32_t c : line) width += FindGlyph(face, c).advance;
  return width;
}

std::vector<std::u32string> FitLines(Face face, std::u32string_view text, int width, std::size_t maxLines) {
  // Lines from the end backwards, so that what is dropped is the start.
  std::vector<std::u32string> lines;
  std::u32string rest(text);
  while (!rest.empty() && lines.size() < maxLines) {
    // The longest tail of `rest` that fits.
    std::size_t start = rest.size();
    int used = 0;
    while (start > 0 && used + FindGlyph(face, rest[start - 1]).advance <= width) {
      used += FindGlyph(face, rest[start - 1]).advance;
      --start;
    }
    if (start > 0 && lines.size() + 1 < maxLines) {
      // Not the last line to make: break after a space inside the tail when there is one.
      for (std::size_t k = start; k < rest.size(); ++k) {
        if (isSpace(rest[k]) && k > start) {
          start = k + 1;
          break;
        }
        if (isSpace(rest[k])) break;
      }
    } else if (start > 0) {
      // The last line: the ellipsis takes the place of what does not fit.
      const int ellipsis = FindGlyph(face, kEllipsis).advance;
      while (start < rest.size() && used + ellipsis > width) used -= FindGlyph(face, rest[start++]).advance;
      lines.push_back(kEllipsis + rest.substr(start));
      rest.clear();
      break;
    }
    std::size_t from = start;
    while (from < rest.size() && isSpace(rest[from])) ++from;
    lines.push_back(rest.substr(from));
    rest.resize(start);
    while (!rest.empty() && isSpace(rest.back())) rest.pop_back();
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

void DrawLine(platform::Picture& picture, const platform::Picture& atlas, Face face, std::u32string_view line,
              int centreX, int baseline) {
  int pen = centreX - LineWidth(face, line) / 2;
  // Outlines first, then the letters over them, so that no outline covers a neighbour's letter.
  for (int pass = 0; pass < 2; ++pass) {
    int x = pen;
    for (char32_t c : line) {
      const Glyph& g = FindGlyph(face, c);
      // A glyph the atlas does not hold (a picture of another size in its place) is left out, not read
      // beyond the atlas.
      const bool inAtlas = g.x >= 0 && g.y >= 0 && g.x + g.width <= atlas.width && g.y + g.height <= atlas.height &&
                           atlas.rgba.size() >= static_cast<std::size_t>(atlas.width) * atlas.height * 4;
      for (int row = 0; inAtlas && row < g.height; ++row) {
        const int py = baseline + g.top + row;
        if (py < 0 || py >= picture.height) continue;
        Rgb fill = kPale;
        if (face == Face::Headline) {
          const int t = std::clamp(py - (baseline - kGoldAbove), 0, kGoldAbove + kGoldBelow);
          const int span = kGoldAbove + kGoldBelow;
          fill = Rgb{kGoldTop.r + (kGoldBottom.r - kGoldTop.r) * t / span,
                     kGoldTop.g + (kGoldBottom.g - kGoldTop.g) * t / span,
                     kGoldTop.b + (kGoldBottom.b - kGoldTop.b) * t / span};
        }
        const std::uint8_t* from =
            atlas.rgba.data() + (static_cast<std::size_t>(g.y + row) * atlas.width + static_cast<std::size_t>(g.x)) * 4;
        for (int col = 0; col < g.width; ++col, from += 4) {
          const int px = x + g.left + col;
          if (px < 0 || px >= picture.width) continue;
          std::uint8_t* to = picture.rgba.data() + (static_cast<std::size_t>(py) * picture.width + px) * 4;
          if (pass == 0 && from[1] != 0) blend(to, kOutline, from[1]);
          if (pass == 1 && from[0] != 0) blend(to, fill, from[0]);
        }
      }
      x += g.advance;
    }
  }
}

platform::Picture LetterLine(const platform::Picture& atlas, Face face, std::u32string_view line) {
  // The box every glyph of the line covers, outline included, relative to the pen's start on the baseline.
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int pen = 0;
  for (char32_t c : line) {
    const Glyph& g = FindGlyph(face, c);
    left = std::min(left, pen + g.left);
    right = std::max(right, pen + g.left + g.width);
    top = std::min(top, g.top);
    bottom = std::max(bottom, g.top + g.height);
    pen += g.advance;
  }
  platform::Picture picture;
  if (right <= left || bottom <= top) return picture;
  picture.width = right - left;
  picture.height = bottom - top;
  picture.rgba.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4, 0);
  // DrawLine starts the pen at centreX - width / 2.
  DrawLine(picture, atlas, face, line, -left + LineWidth(face, line) / 2, -top);
  return picture;
}

}  // namespace tessarine
