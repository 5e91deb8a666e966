// Prints what "Your pictures" costs: the format of the kept stage copy (size, encode and decode time of
// JPEG at three qualities beside PNG), adding a 12-megapixel photo until its stage prompt shows (with
// the copy kept, beside the same without keeping it), and opening the screen with 200 kept pictures:
// time to its first presented frame and peak memory beside the title's.
//
// Run from an optimised build: build/bench/bench/pictures_bench (SDL's dummy video driver unless
// DISPLAY). Uses a temporary LOCALAPPDATA; the player's own folder is never touched.
#include <png.h>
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
#include <vector>

#include "bench_screen.h"
#include "bench_photo.h"
#include "bench_timing.h"
#include "game/appdata.h"
#include "game/audio.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "platform/graphics.h"
#include "platform/photo.h"
#include "platform/picture.h"
#include "screens/scene_game.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_your_pictures.h"
#include "screens/scene_title.h"

namespace {

using namespace tessarine;
using bench::medianMs;
using bench::msSince;
namespace fs = std::filesystem;

constexpr int kRuns = 7;

std::vector<std::uint8_t> encodePng(const platform::Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(p.rgba.size() / 4 * 3);
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) rgb.insert(rgb.end(), {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]});
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// Peak resident memory of the process, in MB (Linux).
double peakMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// Run as "pictures_bench --open title|pictures": a fresh process that opens the window, shows that
// screen's first frame and prints its own peak memory, so that nothing else weighs on the figure.
int openOnly(const std::string& which) {
  SetAppDirName("Halvenor");
  auto graphics = bench::OpenBenchScreen();
  if (!graphics) return 1;
  Services& services = *graphics.services;
  auto scene = which == "title" ? NewTitleScene(services) : NewYourPicturesScene(services);
  graphics->BeginFrame();
  scene->Draw(graphics->Screen());
  graphics->Present();
  std::printf("%.1f\n", peakMb());
  services.audio.StopBGM();
  return 0;
}

// The peak memory that "--open which" reports, in MB.
double peakOf(const std::string& which) {
  const std::string command = "\"" + fs::read_symlink("/proc/self/exe").string() + "\" --open " + which;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  char line[64] = {};
  double mb = 0;
  while (std::fgets(line, sizeof line, pipe)) mb = std::atof(line);
  pclose(pipe);
  return mb;
}

// From the new file to the stage's start prompt: the preparing screen ticks until it hands over the stage.
double fileToStage(Services& services, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  auto scene = NewPreparePictureScene(services, path);
  std::unique_ptr<Scene> stage;
  while (!(stage = scene->Update())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double ms = msSince(start);
  if (dynamic_cast<GameScene*>(stage.get()) == nullptr) std::fprintf(stderr, "the photo did not become a stage\n");
  return ms;
}

// A screen built and its first frame drawn and presented, as the loop shows it.
double firstFrame(platform::Graphics& gfx, const std::function<std::unique_ptr<Scene>()>& make) {
  const auto start = std::chrono::steady_clock::now();
  auto scene = make();
  gfx.BeginFrame();
  scene->Draw(gfx.Screen());
  gfx.Present();
  const double ms = msSince(start);
  gfx.ReleaseLastFrame();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  platform::RestartWithHugePages(argc, argv);  // as the game starts
  if (argc == 3 && std::string(argv[1]) == "--open") return openOnly(argv[2]);
  const fs::path root = fs::temp_directory_path() / "tessarine-pictures-bench";
  fs::remove_all(root);
  fs::create_directories(root);
  setenv("LOCALAPPDATA", root.c_str(), 1);
  SetAppDirName("Halvenor");
  auto graphics = bench::OpenBenchScreen();
  if (!graphics) return 1;
  Services& services = *graphics.services;

  constexpr int kW = 4000;
  constexpr int kH = 3000;
  const std::vector<std::uint8_t> jpeg = bench::PhotoJpeg(kW, kH);
  const std::string photo = (root / "photo.jpg").string();
  std::ofstream(photo, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  const platform::Picture cover = platform::CoverScale(
      platform::DecodePhoto(jpeg, kScreenWidth, kScreenHeight).value(), kScreenWidth, kScreenHeight);

  // ---- the kept copy's format
  std::printf("The kept 1920 x 1080 stage copy of a 12-megapixel photo, medians of %d runs:\n", kRuns);
  std::printf("%-22s %10s %10s %10s\n", "format", "KB", "encode ms", "decode ms");
  for (const int quality : {85, kCoverQuality, 95}) {
    std::vector<std::uint8_t> bytes;
    const double enc = medianMs(kRuns, [&] { bytes = platform::CompressJpeg(cover, quality).value(); });
    const double dec = medianMs(kRuns, [&] { (void)platform::DecodePicture(bytes); });
    std::printf("JPEG q%-16d %10.0f %10.1f %10.1f\n", quality, bytes.size() / 1024.0, enc, dec);
  }
  {
    std::vector<std::uint8_t> bytes;
    const double enc = medianMs(3, [&] { bytes = encodePng(cover); });
    const double dec = medianMs(kRuns, [&] { (void)platform::DecodePicture(bytes); });
    std::printf("%-22s %10.0f %10.1f %10.1f\n", "PNG (libpng default)", bytes.size() / 1024.0, enc, dec);
  }
  const auto thumb = platform::CompressJpeg(platform::CoverScale(cover, kThumbWidth, kThumbHeight), kThumbQuality).value();
  std::printf("thumbnail %d x %d JPEG q%d: %.0f KB\n\n", kThumbWidth, kThumbHeight, kThumbQuality, thumb.size() / 1024.0);

  // ---- adding a photo: from the file to the stage prompt, with the copy kept and without
  std::vector<double> kept;
  std::vector<double> notKept;
  for (int i = 0; i < kRuns; ++i) {
    fs::remove_all(root / "Halvenor");
    kept.push_back(fileToStage(services, photo));
    services.imports.WaitIdle();  // the copy is written while the stage waits for its first click
    SetAppDirName("");               // no save folder: nothing can be kept, the stage still plays
    notKept.push_back(fileToStage(services, photo));
    services.imports.WaitIdle();
    SetAppDirName("Halvenor");
  }
  std::sort(kept.begin(), kept.end());
  std::sort(notKept.begin(), notKept.end());
  const double keptMs = kept[kept.size() / 2];
  const double plainMs = notKept[notKept.size() / 2];
  std::printf("\n12-megapixel photo (%d x %d, %.1f MB) to its stage prompt, median of %d:\n", kW, kH, jpeg.size() / 1e6,
              kRuns);
  std::printf("  kept among your pictures   %7.1f ms  (goal <= 300)\n", keptMs);
  std::printf("  not kept                   %7.1f ms  (kept / not kept = %.2f)\n\n", plainMs, keptMs / plainMs);

  // ---- opening "Your pictures" with 200 kept pictures
  fs::remove_all(root / "Halvenor");
  {
    PictureStore store = PictureStore::InSaveFolder().value();
    platform::Picture variant = cover;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
      variant.rgba[static_cast<std::size_t>(i) * 4] ^= 0x55;  // a different picture each time
      (void)store.Add(variant, "photo " + std::to_string(i) + ".jpg", IndexTimeNow());
    }
    std::printf("200 pictures kept in %.1f s, %zu listed\n", msSince(start) / 1000, store.List().size());
  }
  std::vector<double> titleMs;
  std::vector<double> picturesMs;
  std::vector<double> titlePeak;
  std::vector<double> picturesPeak;
  for (int i = 0; i < kRuns; ++i) {
    titleMs.push_back(firstFrame(*graphics, [&] { return NewTitleScene(services); }));
    services.audio.StopBGM();
    picturesMs.push_back(firstFrame(*graphics, [&] { return NewYourPicturesScene(services); }));
    services.audio.StopBGM();
  }
  for (int i = 0; i < 3; ++i) {
    titlePeak.push_back(peakOf("title"));
    picturesPeak.push_back(peakOf("pictures"));
  }
  for (auto* v : {&titleMs, &picturesMs, &titlePeak, &picturesPeak}) std::sort(v->begin(), v->end());
  const auto mid = [](const std::vector<double>& v) { return v[v.size() / 2]; };
  std::printf("\nFirst presented frame (median of %d) and peak resident memory of a process that opens only\n"
              "that screen (median of 3):\n", kRuns);
  std::printf("  %-32s %9s %9s\n", "", "ms", "peak MB");
  std::printf("  %-32s %9.1f %9.1f\n", "title", mid(titleMs), mid(titlePeak));
  std::printf("  %-32s %9.1f %9.1f\n", "Your pictures, 200 kept", mid(picturesMs), mid(picturesPeak));
  std::printf("  Your pictures / title: %.2f x the time, %+.1f MB (goals: <= 100 ms, <= title + 20 MB)\n",
              mid(picturesMs) / mid(titleMs), mid(picturesPeak) - mid(titlePeak));

  graphics.services.reset();  // the importer finishes first
  fs::remove_all(root);
  return 0;
}
