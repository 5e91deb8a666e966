// Prints what a full-screen picture costs: decoding (ours against SDL2_image's IMG_Load_RW), decoding
// plus upload into a texture, and the CPU cost of one idle frame (background + foreground + present)
// on each render driver and both ways of composing the logical screen.
//
// The benchmark compares our path with SDL2_image and raw SDL composition, so unlike the game code it
// calls SDL directly.
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <sys/resource.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/picture.h"
#include "platform/sdl/sdl_util.h"

namespace {

using tessarine::platform::DecodePicture;
using tessarine::platform::DrawOptions;
using tessarine::platform::Graphics;
using tessarine::platform::GraphicsAccess;
using tessarine::platform::Image;
using tessarine::platform::Picture;

// Size of both synthetic pictures and of the logical screen in directFrames. At four bytes a pixel
// one picture takes 1920 * 1080 * 4 = 8,294,400 bytes.
constexpr int kW = 1920;
constexpr int kH = 1080;
using Bytes = std::vector<std::uint8_t>;

using tessarine::bench::cpuMs;
using tessarine::bench::medianMs;
using tessarine::bench::msSince;

// A busy photo-like picture: gradients, shapes and per-pixel noise; `alpha` cuts transparent holes.
Picture busyPicture(bool alpha) {
  Picture p;
  p.width = kW;
  p.height = kH;
  p.rgba.resize(static_cast<std::size_t>(kW) * kH * 4);
  // The seed is fixed, so the picture is the same on each run, and the noise is drawn whatever
  // `alpha` says: the opaque and the holed picture have equal colours and differ only in their
  // alpha bytes.
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> noise(-24, 24);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * kW + x) * 4];
      const int n = noise(rng);
      px[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / kW + n, 0, 255));
      px[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / kH + n, 0, 255));
      // Blue is a pattern of 37 x 23 pixel cells. At x = 370, y = 0 the cell is 10 ^ 0 = 10,
      // giving 90 before noise; at x = 370, y = 230 it is 10 ^ 10 = 0. The product can pass 255
      // (63 * 9 = 567), so it wraps to 55 instead of clamping.
      px[2] = static_cast<std::uint8_t>(std::clamp(((x / 37) ^ (y / 23)) * 9 % 256 + n, 0, 255));
      px[3] = 255;
      // The holes are 120-pixel squares in diagonal bands, 48 of the 16 x 9 = 144 squares. The
      // colours under them stay, so the PNG still has their noise to compress.
      if (alpha && ((x / 120 + y / 120) % 3 == 0)) px[3] = 0;
    }
  }
  return p;
}

// Expects tightly packed RGBA rows, as the row stride of 0 passed to libpng means width * 4 bytes.
Bytes encodePng(const Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes nothing and only reports the size needed; the second call
  // then fills a buffer of that size.
  png_image_write_to_memory(&image, nullptr, &size, 0, p.rgba.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, p.rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// The JPEG keeps no alpha, so the fourth byte of each pixel is skipped. TurboJPEG allocates the
// buffer itself because `jpeg` starts null, hence the copy into a vector before tjFree.
Bytes encodeJpeg(const Picture& p, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, p.rgba.data(), p.width, p.width * 4, p.height, TJPF_RGBA, &jpeg, &size, TJSAMP_420, quality, 0);
  Bytes out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

// Returns nothing when the file can't be opened, which lets main leave out that picture; an empty
// file gives an empty vector.
std::optional<Bytes> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Sample {
  std::string name;
  Bytes bytes;
};

void benchDecode(const std::vector<Sample>& samples, int runs) {
  std::printf("\n== Decoding from memory (median of %d, ms)\n", runs);
  std::printf("%-44s %9s %12s %8s\n", "picture", "ours", "IMG_Load_RW", "ratio");
  for (const Sample& s : samples) {
    const double ours = medianMs(runs, [&] {
      // The decoded picture dies inside the timed call, so freeing its memory counts, just as
      // SDL_FreeSurface does on the other side.
      auto p = DecodePicture(s.bytes);
      if (!p) std::printf("decode failed: %s\n", p.error().Text().c_str());
    });
    const double sdl = medianMs(runs, [&] {
      // SDL reads straight from the sample's bytes without copying them, so they must outlive
      // `rw`. The 1 passed to IMG_Load_RW makes it close `rw`, even on failure.
      SDL_RWops* rw = SDL_RWFromConstMem(s.bytes.data(), static_cast<int>(s.bytes.size()));
      SDL_Surface* surface = IMG_Load_RW(rw, 1);
      SDL_FreeSurface(surface);
    });
    // A ratio below 1 means ours is faster: 8 ms against 10 ms prints 0.80.
    std::printf("%-44s %9.1f %12.1f %8.2f\n", s.name.c_str(), ours, sdl, ours / sdl);
  }
}

void benchUpload(const std::vector<Sample>& samples, int runs) {
  SDL_Renderer* renderer = tessarine::platform::CurrentRenderer();
  std::printf("\n== Decoding + texture upload (median of %d, ms)\n", runs);
  std::printf("%-44s %9s %12s %24s\n", "picture", "ours", "(decoding)", "IMG_Load_RW+FromSurface");
  for (const Sample& s : samples) {
    // Summed over the runs and divided by `runs` when printed, so the decoding column is a mean
    // beside medians; one slow run moves it more than the others.
    double decodeOnly = 0;
    const double ours = medianMs(runs, [&] {
      const auto start = std::chrono::steady_clock::now();
      auto p = DecodePicture(s.bytes);
      decodeOnly += msSince(start);
      if (p) Image image = Image::FromPicture(p.value());
    });
    // Printed as -1.0 when there is no current renderer to make textures with.
    double sdl = -1;
    if (renderer != nullptr) {
      sdl = medianMs(runs, [&] {
        SDL_RWops* rw = SDL_RWFromConstMem(s.bytes.data(), static_cast<int>(s.bytes.size()));
        SDL_Surface* surface = IMG_Load_RW(rw, 1);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(surface);
      });
    }
    std::printf("%-44s %9.1f %12.1f %24.1f\n", s.name.c_str(), ours, decodeOnly / runs, sdl);
  }
}

// Both in ms. The CPU figure counts all threads of the process, so it can exceed the wall time.
struct FrameCost {
  double cpuPerFrame;
  double wallPerFrame;
};

// Our path: both layers onto the 1920x1080 screen image, then the screen scaled into the window.
FrameCost ourFrames(Graphics& g, const Image& back, const Image& front, int frames) {
  auto frame = [&] {
    g.BeginFrame();
    g.Screen().DrawImage(back);
    g.Screen().DrawImage(front);
    g.Present();
  };
  // Ten untimed frames come first, so that one-time work on the first frames stays out of the
  // average.
  for (int i = 0; i < 10; ++i) frame();
  const double cpu0 = cpuMs();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  return {(cpuMs() - cpu0) / frames, msSince(start) / frames};
}

// The alternative: both layers straight into the window through SDL_RenderSetLogicalSize.
FrameCost directFrames(SDL_Renderer* r, SDL_Texture* back, SDL_Texture* front, int frames) {
  // SDL now scales drawing from 1920 x 1080 to the window, by 0.5 for a 960 x 540 one.
  SDL_RenderSetLogicalSize(r, kW, kH);
  SDL_SetTextureBlendMode(back, SDL_BLENDMODE_BLEND);
  SDL_SetTextureBlendMode(front, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(back, SDL_ScaleModeLinear);
  SDL_SetTextureScaleMode(front, SDL_ScaleModeLinear);
  auto frame = [&] {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, back, nullptr, nullptr);
    SDL_RenderCopy(r, front, nullptr, nullptr);
    SDL_RenderPresent(r);
  };
  for (int i = 0; i < 10; ++i) frame();
  const double cpu0 = cpuMs();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  // Turns logical scaling off again, so the renderer goes back to window coordinates.
  SDL_RenderSetLogicalSize(r, 0, 0);
  return {(cpuMs() - cpu0) / frames, msSince(start) / frames};
}

void benchFrames(const Picture& backPicture, const Picture& frontPicture, int frames) {
  std::printf("\n== One idle frame: background + foreground (1920x1080 each) + present; %d frames\n", frames);
  std::printf("   video driver: %s\n", SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "?");
  std::printf("%-10s %-10s %-44s %10s %10s\n", "driver", "window", "composition", "cpu ms", "wall ms");
  for (const char* driver : {"software", "opengl"}) {
    for (auto [w, h] : {std::pair{960, 540}, std::pair{1920, 1080}}) {
      setenv("TESSARINE_RENDERER", driver, 1);
      Graphics::Options options;
      options.windowWidth = w;
      options.windowHeight = h;
      auto g = Graphics::Create(options);
      if (!g) {
        std::printf("%-10s %4dx%-5d (unavailable: %s)\n", driver, w, h, g.error().Text().c_str());
        continue;
      }
      SDL_Renderer* r = GraphicsAccess::Of(*g.value()).renderer.get();
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(r, &info);
      // SDL may fall back to another driver; skipping the row keeps its figures from standing
      // under the wrong name.
      if (std::string(info.name) != driver) {
        std::printf("%-10s %4dx%-5d (SDL gave %s)\n", driver, w, h, info.name);
        continue;
      }
      {
        // A texture belongs to the renderer that made it, so both pictures are uploaded anew for
        // each window and released before `g` is.
        Image back = Image::FromPicture(backPicture);
        Image front = Image::FromPicture(frontPicture);
        const FrameCost ours = ourFrames(*g.value(), back, front, frames);
        std::printf("%-10s %4dx%-5d %-44s %10.2f %10.2f\n", driver, w, h, "screen texture, scaled at present (ours)",
                    ours.cpuPerFrame, ours.wallPerFrame);
        // Draws the same textures as the row above, so only the composition differs. This path
        // sets blend and scale modes on them, which stay set afterwards.
        const FrameCost direct = directFrames(r, tessarine::platform::ImageAccess::Texture(back),
                                              tessarine::platform::ImageAccess::Texture(front), frames);
        std::printf("%-10s %4dx%-5d %-44s %10.2f %10.2f\n", driver, w, h, "straight into window, RenderSetLogicalSize",
                    direct.cpuPerFrame, direct.wallPerFrame);
      }
    }
  }
  unsetenv("TESSARINE_RENDERER");
}

}  // namespace

int main(int argc, char** argv) {
  // Text that isn't a number reads as 0 and is raised to 1, so the divisions by `runs` and
  // `frames` never meet zero.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
  IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
  // The game tunes the allocator as it starts and when it opens its window; BENCH_UNTUNED=1 shows the
  // figures without.
  const bool untuned = std::getenv("BENCH_UNTUNED") != nullptr;
  if (!untuned) tessarine::platform::RestartWithHugePages(argc, argv);
  if (!untuned) tessarine::platform::TuneAllocatorForLargePictures();
  std::printf("Allocator %s for large pictures.\n", untuned ? "NOT tuned (glibc defaults)" : "tuned");

  std::printf("Generating the pictures...\n");
  const Picture back = busyPicture(false);
  const Picture front = busyPicture(true);
  // The JPEG is made from the opaque picture, the PNG from the one with holes.
  std::vector<Sample> samples{{"synthetic JPEG q90 1920x1080", encodeJpeg(back, 90)},
                              {"synthetic busy RGBA PNG 1920x1080", encodePng(front)}};
  const std::filesystem::path assets = TESSARINE_ASSETS_DIR;
  for (const char* name : {"01/game_back_image.jpg", "01/game_front_image.png", "title_back_image.jpg"}) {
    if (auto bytes = readFile(assets / name)) samples.push_back({std::string("assets/") + name, std::move(*bytes)});
  }
  for (const Sample& s : samples) std::printf("  %-44s %8zu bytes\n", s.name.c_str(), s.bytes.size());

  benchDecode(samples, runs);
  {
    // The upload runs in a hidden window that closes at the end of this block, before benchFrames
    // opens its own. If it can't be created, the upload table is left out.
    setenv("TESSARINE_RENDERER", "software", 1);
    Graphics::Options options;
    options.visible = false;
    auto g = Graphics::Create(options);
    if (g) benchUpload(samples, runs);
    unsetenv("TESSARINE_RENDERER");
  }
  benchFrames(back, front, frames);
  IMG_Quit();
  return 0;
}
