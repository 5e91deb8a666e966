// The window and sound that the screen benchmarks run with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "game/services.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/window.h"

namespace tessarine::bench {

// The window, the audio output and the game's services on them.
struct BenchScreen {
  std::unique_ptr<platform::Graphics> graphics;
  std::unique_ptr<platform::AudioContext> audio;  // closed after the services
  std::unique_ptr<Services> services;

  explicit operator bool() const { return graphics != nullptr; }
  platform::Graphics& operator*() const { return *graphics; }
  platform::Graphics* operator->() const { return graphics.get(); }
};

// Opens a 1920 x 1080 window (SDL's dummy video driver when there is no display) and the audio output
// (dummy unless SDL_AUDIODRIVER says otherwise), makes the window the current one and the services on
// them. Without a window (the reason printed) it holds nothing.
inline BenchScreen OpenBenchScreen() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::Graphics::Options options;
  options.windowWidth = 1920;
  options.windowHeight = 1080;
  auto graphics = platform::Graphics::Create(options);
  if (!graphics) {
    std::fprintf(stderr, "graphics: %s\n", graphics.error().Text().c_str());
    return {};
  }
  BenchScreen screen;
  if (auto context = platform::AudioContext::Open()) screen.audio = std::move(context).value();
  screen.graphics = std::move(graphics).value();
  screen.services = std::make_unique<Services>(screen.audio.get());
  screen.services->graphics = screen.graphics.get();
  screen.services->window = &screen.graphics->window();
  return screen;
}

}  // namespace tessarine::bench
