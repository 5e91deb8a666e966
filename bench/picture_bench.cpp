// Prints what playing the player's own picture costs: from the drop of a 12-megapixel JPEG to the
// playable stage, and its parts (reading and decoding at a reduced scale, scaling to cover the screen,
// the stained glass, the stage screen itself), beside the decode floor: TurboJPEG alone, at full size and
// at the reduced scale the game uses.
//
// Run from an optimised build: build/bench/bench/picture_bench (SDL's dummy video driver unless DISPLAY).
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_screen.h"
#include "bench_photo.h"
#include "bench_timing.h"
#include "game/audio.h"
#include "game/mosaic.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/photo.h"
#include "platform/window.h"
#include "screens/scene_game.h"
#include "screens/scene_picture_stage.h"

namespace {

using namespace tessarine;
using bench::msSince;

constexpr int kRuns = 9;

// Median wall time and median CPU time (all threads) of `runs` calls of `f`, in ms. On a loaded machine
// the CPU time says what the work costs; the wall time, what the player waits.
struct Cost {
  double wall = 0;
  double cpu = 0;
};
Cost costOf(int runs, const std::function<void()>& f) {
  std::vector<double> walls;
  std::vector<double> cpus;
  for (int i = 0; i < runs; ++i) {
    const double cpu0 = bench::cpuMs();
    const auto start = std::chrono::steady_clock::now();
    f();
    walls.push_back(msSince(start));
    cpus.push_back(bench::cpuMs() - cpu0);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

// TurboJPEG alone into RGBA at `num`/`denom` of the size: the floor under any decoder of ours.
void tjFloor(const std::vector<std::uint8_t>& jpeg, int w, int h, int num, int denom) {
  tjhandle tj = tjInitDecompress();
  const int sw = (w * num + denom - 1) / denom;
  const int sh = (h * num + denom - 1) / denom;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(sw) * sh * 4);
  tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), out.data(), sw, sw * 4, sh, TJPF_RGBA, 0);
  tjDestroy(tj);
}

// From the drop to the playable stage: the preparing screen ticks (as the loop would, without the
// frame waits) until it hands over the stage.
double dropToStage(Services& services, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  auto scene = NewPreparePictureScene(services, path);
  std::unique_ptr<Scene> stage;
  // The loop ticks the screen 60 times a second; polling each millisecond keeps the wait honest.
  while (!(stage = scene->Update())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double ms = msSince(start);
  if (dynamic_cast<GameScene*>(stage.get()) == nullptr) std::fprintf(stderr, "the photo did not become a stage\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  platform::RestartWithHugePages(argc, argv);  // as the game starts
  auto graphics = bench::OpenBenchScreen();
  if (!graphics) return 1;

  constexpr int kW = 4000;
  constexpr int kH = 3000;
  const std::vector<std::uint8_t> jpeg = bench::PhotoJpeg(kW, kH);
  const std::string path = (std::filesystem::temp_directory_path() / "tessarine-picture-bench.jpg").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  std::printf("12-megapixel photo: %d x %d JPEG q90 4:2:0, %.1f MB; medians of %d runs\n\n", kW, kH, jpeg.size() / 1e6,
              kRuns);

  platform::Picture decoded;
  platform::Picture cover;
  // Interleaved rounds, so that a busy machine weighs on every line alike.
  std::vector<std::vector<Cost>> rounds(7);
  platform::Picture glass;
  for (int i = 0; i < kRuns; ++i) {
    rounds[0].push_back(costOf(1, [&] { tjFloor(jpeg, kW, kH, 1, 1); }));
    rounds[1].push_back(costOf(1, [&] { tjFloor(jpeg, kW, kH, 1, 2); }));
    rounds[2].push_back(costOf(1, [&] {
      auto bytes = platform::ReadPhotoFile(path);
      decoded = platform::DecodePhoto(bytes.value(), kScreenWidth, kScreenHeight).value();
    }));
    rounds[3].push_back(costOf(1, [&] { cover = platform::CoverScale(decoded, kScreenWidth, kScreenHeight); }));
    rounds[4].push_back(costOf(1, [&] { glass = MakeMosaic(cover); }));
    platform::Picture background = cover;  // the stage takes its pictures over; copied outside the timing
    platform::Picture foreground = glass;
    rounds[5].push_back(
        costOf(1, [&] { (void)NewPictureGameScene(*graphics.services, std::move(background), std::move(foreground)); }));
    rounds[6].push_back(costOf(1, [&] { dropToStage(*graphics.services, path); }));
  }
  std::vector<Cost> med;
  for (auto& r : rounds) {
    std::vector<double> walls;
    std::vector<double> cpus;
    for (const Cost& c : r) walls.push_back(c.wall), cpus.push_back(c.cpu);
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    med.push_back({walls[walls.size() / 2], cpus[cpus.size() / 2]});
  }
  const char* names[] = {
      "decode floor: TurboJPEG alone, full size 4000x3000", "decode floor: TurboJPEG alone, 1/2 scale 2000x1500",
      "read + decode as the game does (1/2 scale, EXIF)",   "scale to cover 1920x1080 (area filter)",
      "stained glass 1920x1080                  (<= 100)",  "stage screen (textures, block map, pieces)",
      "drop to playable stage, all of it        (<= 300)",
  };
  std::printf("%-52s %9s %9s %13s\n", "", "wall ms", "CPU ms", "CPU/floor1/1");
  for (std::size_t i = 0; i < med.size(); ++i) {
    std::printf("%-52s %9.1f %9.1f %13.2f\n", names[i], med[i].wall, med[i].cpu, med[i].cpu / med[0].cpu);
  }
  std::filesystem::remove(path);
  graphics.services->audio.StopBGM();
  return 0;
}
