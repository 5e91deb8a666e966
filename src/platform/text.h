// The debug text printer: a fixed-pitch 6 x 16 bitmap font, white glyphs with a one-pixel shadow.
#pragma once

#include <string_view>

#include "platform/image.h"

namespace tessarine::platform {

// Width and height of one character cell in pixels.
inline constexpr int kDebugCharWidth = 6;
inline constexpr int kDebugCharHeight = 16;

// Prints UTF-8 `text` onto `dst` with the pen starting at (x, y). Each code point moves the pen 6 pixels
// right (its cell's left edge 1 pixel right of the pen); code points above 255 draw nothing; a line feed
// returns to column x and moves 16 pixels down. No wrapping; only dst's edges cut.
void DebugPrintAt(Image& dst, std::string_view text, int x, int y);

}  // namespace tessarine::platform
