// The logical screen every screen draws on, whatever the window's size.
#pragma once

namespace tessarine {

// Logical screen size in pixels; a player's picture is scaled to cover it too.
inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;

}  // namespace tessarine
