// Pieces several screens draw alike: the return button, and a message framed on a dimmed title page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "platform/image.h"
#include "screens/lettering.h"
#include "screens/sprite.h"

namespace tessarine {

// The smallest button a finger hits surely, in logical pixels: 44 CSS pixels on a 915 x 412 phone, which
// shows 0.38 CSS pixels per logical pixel.
inline constexpr int kTouchTarget = 116;

// Whether (x, y) presses a button whose hit area is `area`: in touch mode (`touch`) the area grows about
// its centre to at least kTouchTarget each way; what the screen shows stays as it is.
bool HitsTarget(const platform::Rect& area, std::int64_t x, std::int64_t y, bool touch);
bool HitsTarget(const Sprite& button, std::int64_t x, std::int64_t y, bool touch);

// Loads the return button ("assets/return_menu_button.png", 2 frames) into `button` at (20, 976); the
// error screen's message when it cannot.
std::optional<std::string> LoadReturnButton(const AssetFS& assets, Sprite& button);

// A line of the message: its face, its text and where its (first) baseline lies; up to `maxLines`
// lines, one below the other.
struct MessageLine {
  Face face;
  std::string text;
  int baseline;
  std::size_t maxLines = 1;
};

// The whole message screen as one picture, made once: the title's background (black when it cannot be
// had) dimmed, a dark panel and `lines` lettered on it.
platform::Image ComposeMessage(const AssetFS& assets, const std::vector<MessageLine>& lines);

}  // namespace tessarine
