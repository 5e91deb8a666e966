// Shared fixture of the menu screen tests: every picture of the title, album, viewer, win and lose screens
// replaced by a sheet whose frames are flat, distinct colours, so one screen pixel tells which sprite and
// which frame was drawn there.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/appdata.h"
#include "game/assets.h"
#include "platform/image.h"
#include "platform/input.h"
#include "screens/scene.h"
#include "screens/scene_error.h"
#include "support/test_support.h"

namespace tessarine::test {

// Which picture a colour stands for; the frame is coded in the green channel.
enum Piece : std::uint8_t {
  kTitleBack = 1,
  kTitlePicture,
  kAlbumIcon,
  kWindowSize,
  kAlbumBack,
  kAlbumTitle,
  kReturnButton,
  kMenu01 = 10,    // kMenu01 + i: the title button of stage i + 1
  kThumb01 = 20,   // kThumb01 + i: the album thumbnail of stage i + 1
  kWin01 = 30,     // kWin01 + i: the win picture of stage i + 1
  kLose01 = 40,    // kLose01 + i: the lose picture of stage i + 1
  kReward01 = 50,  // kReward01 + 3 * i + n: reward picture n of stage i + 1
};

// The colour of frame `frame` of picture `piece`.
inline Rgba Look(int piece, int frame = 0) {
  return Rgba{static_cast<std::uint8_t>(piece), static_cast<std::uint8_t>(40 * frame + 20), 123, 255};
}

// A PNG of `width` x `height` RGBA pixels, stored without compression.
inline std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  static const auto crcTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
  };
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (auto b : body) crc = crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc ^ 0xFFFFFFFFu);
  };

  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  chunk("IHDR", header);

  std::vector<std::uint8_t> raw;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y * stride),
               rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (auto byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.insert(z.end(), {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n & 0xFF), static_cast<std::uint8_t>((~n >> 8) & 0xFF)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    if (last) break;
  }
  put32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

// A sheet of `frames` columns, each `frameWidth` x `height` and flat in the colour Look(piece, column).
inline const std::vector<std::uint8_t>& SheetPng(int piece, int frames, int frameWidth, int height) {
  static std::map<std::array<int, 4>, std::vector<std::uint8_t>> cache;
  auto& png = cache[{piece, frames, frameWidth, height}];
  if (png.empty()) {
    const int width = frames * frameWidth;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgba c = Look(piece, x / frameWidth);
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        rgba[i] = c.r;
        rgba[i + 1] = c.g;
        rgba[i + 2] = c.b;
        rgba[i + 3] = c.a;
      }
    }
    png = EncodePng(width, height, rgba);
  }
  return png;
}

// The stage code of entry i (0..5).
inline std::string CodeOf(int i) { return "0" + std::to_string(i + 1); }

// Installs the flat-colour pictures at the catalogue's paths and sizes (full-screen pictures are small:
// they are drawn at (0, 0) unscaled, and only their top-left corner is looked at). Music is missing, so
// every screen runs silent and prints its music failure. Starts each test with the save folder named.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirName("Halvenor");
    auto& fs = test::TestServices().assets;
    fs.OverrideForTest("assets/title_back_image.jpg", SheetPng(kTitleBack, 1, 64, 64));
    fs.OverrideForTest("assets/title_image.png", SheetPng(kTitlePicture, 2, 1200, 320));
    fs.OverrideForTest("assets/title_album_icon.png", SheetPng(kAlbumIcon, 2, 220, 160));
    fs.OverrideForTest("assets/winsow_size_button.png", SheetPng(kWindowSize, 4, 160, 64));
    fs.OverrideForTest("assets/album_back_image.jpg", SheetPng(kAlbumBack, 1, 64, 64));
    fs.OverrideForTest("assets/album_title_image.png", SheetPng(kAlbumTitle, 1, 800, 207));
    fs.OverrideForTest("assets/return_menu_button.png", SheetPng(kReturnButton, 2, 400, 84));
    for (const char* music : {"assets/title_bgm.mp3", "assets/album_bgm.mp3"}) fs.OverrideForTest(music, std::nullopt);
    for (int i = 0; i < 6; ++i) {
      const std::string dir = "assets/" + CodeOf(i) + "/";
      fs.OverrideForTest(dir + "menu.jpg", SheetPng(kMenu01 + i, 4, 340, 340));
      fs.OverrideForTest(dir + "album.jpg", SheetPng(kThumb01 + i, 4, 340, 340));
      fs.OverrideForTest(dir + "win_back_image.jpg", SheetPng(kWin01 + i, 1, 64, 64));
      fs.OverrideForTest(dir + "lose_back_image.jpg", SheetPng(kLose01 + i, 1, 64, 64));
      for (int n = 0; n < 3; ++n) {
        fs.OverrideForTest(dir + "game_image" + std::to_string(n + 1) + ".jpg",
                           SheetPng(kReward01 + 3 * i + n, 1, 64, 64));
      }
      for (const char* music : {"game_bgm.mp3", "game_win_bgm.mp3", "game_lose_bgm.mp3"}) {
        fs.OverrideForTest(dir + music, std::nullopt);
      }
      // A stage started from a menu fails at once on its background, naming its folder in the message.
      fs.OverrideForTest(dir + "game_back_image.jpg", std::nullopt);
    }
    screen = platform::Image::Blank(1920, 1080);
  }

  void TearDown() override { test::TestServices().assets.ClearOverridesForTest(); }

  // Runs one tick of `scene` with `input`.
  static std::unique_ptr<Scene> Tick(Scene& scene, const platform::InputState& input) {
    test::SetInput(input);
    return scene.Update();
  }

  // Clears the screen as the loop does, draws one frame of `scene` with the cursor at `input`, and
  // returns the screen's pixels.
  std::vector<std::uint8_t> Frame(Scene& scene, const platform::InputState& input = Idle()) {
    test::SetInput(input);
    screen.Clear();
    scene.Draw(screen);
    return screen.ReadPixels();
  }

  // The colour at (x, y) of pixels read from the screen.
  static Rgba At(const std::vector<std::uint8_t>& pixels, int x, int y) { return PixelAt(pixels, 1920, x, y); }

  platform::Image screen;
};

// The message of `scene` when it is an error screen, else "(not an error screen)".
inline std::string ErrorText(const std::unique_ptr<Scene>& scene) {
  if (auto* e = dynamic_cast<ErrorScene*>(scene.get())) return e->message;
  return "(not an error screen)";
}

// The stage that `scene` started: with the fixture, a stage screen fails on its background, whose path
// names the stage's folder. "" when `scene` is not such a failure.
inline std::string StartedStage(const std::unique_ptr<Scene>& scene) {
  const std::string text = ErrorText(scene);
  const std::string tail = "/game_back_image.jpg";
  const auto at = text.find(tail);
  if (at == std::string::npos || at < 2) return "";
  return text.substr(at - 2, 2);
}

}  // namespace tessarine::test
