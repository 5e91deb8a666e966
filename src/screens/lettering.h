// Lettering: lines of text set in the game's own type (the banners' faces, gold or pale with a dark
// outline) from the glyph atlas "assets/lettering.png", drawn into pictures in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace tessarine {

// The two faces: the headline's serif (Latin letters only) and the body's sans (Latin, Greek, Cyrillic).
enum class Face { Headline, Body };

// One glyph of the atlas: where it lies there and how it sits on the line, in pixels.
struct Glyph {
  int face;       // 0 headline, 1 body
  char32_t code;  // its code point
  int x, y;       // top-left corner in the atlas
  int width, height;
  int left, top;  // its top-left corner relative to the pen on the baseline
  int advance;    // how far the pen moves on
};

// The glyph for `code` in `face`; the face's replacement mark for a code point it lacks.
const Glyph& FindGlyph(Face face, char32_t code);

// The code points of UTF-8 `text`; each byte of a broken sequence becomes the replacement mark U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The width in pixels of `line` set in `face`.
int LineWidth(Face face, std::u32string_view line);

// `text` set in lines no wider than `width` pixels, broken between words where it can and anywhere
// where it must; beyond `maxLines` lines the start is dropped behind an ellipsis ("…"), so that the end
// (a file's own name) stays.
std::vector<std::u32string> FitLines(Face face, std::u32string_view text, int width, std::size_t maxLines);

// Draws `line` in `face` onto `picture`, centred on x = centreX, its baseline at `baseline`; `atlas` is
// the picture of "assets/lettering.png". Where `picture` is transparent the letters keep their own
// coverage as alpha.
void DrawLine(platform::Picture& picture, const platform::Picture& atlas, Face face, std::u32string_view line,
              int centreX, int baseline);

// `line` in `face` alone on a transparent picture just large enough for it, outline included; empty
// for an empty line.
platform::Picture LetterLine(const platform::Picture& atlas, Face face, std::u32string_view line);

}  // namespace tessarine
