// The window and sound that the screen benchmarks run with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "game/bgm.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/window.h"

namespace tessarine::bench {

// Opens a 1920 x 1080 window (SDL's dummy video driver when there is no display) and the audio context
// (dummy output unless SDL_AUDIODRIVER says otherwise), and makes the window the current one. Null, with
// the reason printed, when the window cannot be had.
inline std::unique_ptr<platform::Graphics> OpenBenchScreen() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::Graphics::Options options;
  options.windowWidth = 1920;
  options.windowHeight = 1080;
  auto graphics = platform::Graphics::Create(options);
  if (!graphics) {
    std::fprintf(stderr, "graphics: %s\n", graphics.error().Text().c_str());
    return nullptr;
  }
  if (auto context = platform::AudioContext::Open()) audioContext = std::move(context).value();
  platform::SetCurrentWindow(&graphics.value()->window());
  return std::move(graphics).value();
}

}  // namespace tessarine::bench
