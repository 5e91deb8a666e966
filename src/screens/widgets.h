// Pieces several screens draw alike: the return button, and a message framed on a dimmed title page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "platform/image.h"
#include "screens/lettering.h"
#include "screens/sprite.h"

namespace tessarine {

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
