// Prints what a stage costs: building its screen against decoding its pictures alone, one tick of play,
// and one draw of the screen (with the whole frame's CPU time, clear and present included).
//
// Run from an optimised build, with the real assets compiled in:
//   build/stage-rel/bench/stage_bench            (SDL's dummy video driver: the software renderer)
//   DISPLAY=:N build/stage-rel/bench/stage_bench (under X11: whatever renderer the game would pick)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/assets.h"
#include "bench_screen.h"
#include "game/audio.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screens/scene_game.h"

namespace {

using namespace tessarine;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median wall time of `runs` calls, in ms.
double medianMs(int runs, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(msSince(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// CPU time of this process (all threads), in ms.
double cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Waits until the renderer has carried out every queued draw (reading a pixel back flushes it).
void flush(platform::Image& screen) { (void)screen.SubImage({0, 0, 1, 1}).ReadPixels(); }

// Decodes every picture the stage screen loads, and nothing else.
void decodePictures(const AssetFS& assets, const std::string& code) {
  const std::string folder = "assets/" + code + "/";
  std::vector<std::string> paths = {folder + "game_back_image.jpg", folder + "game_front_image.png",
                                    "assets/boll_image.png",        "assets/panel_image.png",
                                    "assets/start_button.png",      "assets/life_image.png"};
  if (code == "01") paths.push_back(folder + "game_anime_image.jpg");
  for (const auto& p : paths) {
    if (!assets.LoadImage(p)) std::abort();
  }
}

std::unique_ptr<GameScene> buildStage(Services& services, const std::string& code) {
  auto scene = NewGameScene(services, code);
  auto* g = dynamic_cast<GameScene*>(scene.get());
  if (g == nullptr) {
    std::fprintf(stderr, "stage %s did not build\n", code.c_str());
    std::exit(1);
  }
  scene.release();
  return std::unique_ptr<GameScene>(g);
}

// Plays up to `ticks` ticks with the paddle under the ball, stopping before the stage ends; returns the
// per-tick times in microseconds, and in `breaking` those of the ticks that broke a block.
std::vector<double> playTicks(GameScene& g, int ticks, int& blocksBroken, std::vector<double>& breaking) {
  std::vector<double> us;
  const std::int64_t start = g.stage.remainingBlocks;
  platform::InputState in;
  for (int t = 0; t < ticks && g.stage.remainingBlocks > 1; ++t) {
    in.cursorX = static_cast<double>(g.stage.ballX + 22 + 40);  // off-centre: no super ball, blocks bounce
    in.leftJustPressed = g.stage.gameState == 0;
    g.services.input = in;
    const std::int64_t before = g.stage.remainingBlocks;
    const auto t0 = Clock::now();
    auto next = g.Update();
    us.push_back(msSince(t0) * 1e3);
    if (g.stage.remainingBlocks != before) breaking.push_back(us.back());
    if (next) break;
  }
  blocksBroken = static_cast<int>(start - g.stage.remainingBlocks);
  return us;
}

}  // namespace

int main() {
  auto graphics = bench::OpenBenchScreen();
  if (!graphics) return 1;
  platform::Graphics& gfx = *graphics;
  Services& services = *graphics.services;
  platform::Image& screen = gfx.Screen();

  std::printf("video driver: %s; software renderer unless TESSARINE_RENDERER says otherwise; medians\n\n",
              std::getenv("DISPLAY") ? "X11" : "dummy");
  std::printf(
      "stage | decode ms  build ms  ratio | tick us: all  breaking  max (blocks) | draw ms  1 layer  2 layers | "
      "frame ms  CPU ms\n");
  for (const std::string code : {"01", "02", "03", "04", "05", "06"}) {
    constexpr int kRuns = 9;
    buildStage(services, code);  // warm the caches once
    // The screen alone: dropping it is not counted.
    // Interleaved, so that a busy machine weighs on both alike.
    std::vector<double> decodes;
    std::vector<double> builds;
    for (int i = 0; i < kRuns; ++i) {
      decodes.push_back(medianMs(1, [&] { decodePictures(services.assets, code); }));
      std::unique_ptr<GameScene> built;
      builds.push_back(medianMs(1, [&] { built = buildStage(services, code); }));
    }
    const double decode = median(decodes);
    const double build = median(builds);

    auto g = buildStage(services, code);
    int broken = 0;
    std::vector<double> breaking;
    auto ticks = playTicks(*g, 3000, broken, breaking);
    const double tickMax = *std::max_element(ticks.begin(), ticks.end());

    // A broken-up screen with the inset running, as mid-play.
    g->stage.animePlaying = g->animeSprite.has_value();
    const double draw = medianMs(60, [&] {
      g->Draw(screen);
      flush(screen);
    });
    // For scale: one full-screen layer copied, the least any frame of this screen can cost.
    platform::Image layer = platform::Image::Blank(1920, 1080);
    layer.DrawImage(g->bgImage);
    platform::DrawOptions copy;
    copy.blend = platform::Blend::Copy;
    const double oneLayer = medianMs(60, [&] {
      screen.DrawImage(layer, copy);
      flush(screen);
    });
    // For comparison: the two pictures blended one over the other, as a plain layered draw would.
    const double twoLayers = medianMs(60, [&] {
      screen.DrawImage(g->bgImage);
      screen.DrawImage(g->fgImage);
      flush(screen);
    });
    // Whole frames as the loop runs them: clear, draw, present.
    constexpr int kFrames = 120;
    const double cpu0 = cpuMs();
    const auto wall0 = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
      gfx.BeginFrame();
      g->Draw(screen);
      gfx.Present();
    }
    flush(screen);
    const double frameWall = msSince(wall0) / kFrames;
    const double frameCpu = (cpuMs() - cpu0) / kFrames;

    std::printf("%-5s | %9.1f  %8.1f  %5.2f | %12.2f  %8.2f  %6.0f (%3d) | %7.2f  %7.2f  %8.2f | %8.2f  %6.2f\n",
                code.c_str(), decode, build, build / decode, median(ticks), median(breaking), tickMax, broken, draw,
                oneLayer, twoLayers, frameWall, frameCpu);
    std::fflush(stdout);
  }
  return 0;
}
