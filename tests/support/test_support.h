// Helpers shared by the tests: a fake window, input builders, temporary folders, pixel access.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "game/services.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/window.h"

namespace tessarine::test {

// A window whose state the test sets and reads; counts the calls it receives.
class FakeWindow : public platform::Window {
 public:
  bool IsFullscreen() const override { return fullscreen; }
  void SetFullscreen(bool on) override {
    fullscreen = on;
    ++fullscreenSwitches;
  }
  bool IsMaximized() const override { return maximized; }
  void Restore() override {
    // The real platform treats restoring a window that is neither maximised nor minimised as fatal.
    if (!maximized && !minimized) ++illegalRestores;
    maximized = false;
    minimized = false;
    ++restores;
  }
  void SetCursorVisible(bool visible) override { cursorVisible = visible; }

  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool cursorVisible = true;
  int fullscreenSwitches = 0;
  int restores = 0;
  int illegalRestores = 0;
};

// The fake window installed for every test (reset to normal before each test).
FakeWindow& TestWindow();
// The test program's graphics: a hidden window on SDL's dummy video driver.
platform::Graphics& TestGraphics();
// Makes `input` the input of the tick the test runs next (the test services' input).
void SetInput(const platform::InputState& input);

// The game's services of the running test: made fresh before each test on the test program's audio
// output (every test starts with the default sound level, no asset overrides, no imports), and gone
// after it.
Services& TestServices();
// Closes the test program's audio output and opens it again on the driver SDL_AUDIODRIVER names now,
// with fresh services on it (the old ones, their music and effects, are gone first). True when it opened.
bool ReopenTestAudio(std::string* printed = nullptr);

// An input snapshot with the cursor at (x, y) and nothing pressed.
platform::InputState Idle(double x = 0, double y = 0);
// `in` with the keys both held and just pressed.
platform::InputState WithPressed(platform::InputState in, std::initializer_list<platform::Key> keys);
// `in` with the keys held only (pressed in an earlier tick).
platform::InputState WithHeld(platform::InputState in, std::initializer_list<platform::Key> keys);
// An input snapshot with a left click at (x, y).
platform::InputState Click(double x, double y);

// The per-process temporary folder that LOCALAPPDATA points at; emptied before each test.
const std::filesystem::path& SaveRoot();
// The save file path the game uses ("<SaveRoot>/Halvenor/block_game_01.txt").
std::filesystem::path SaveFilePath();
// Whole-file helpers for tests.
void WriteFile(const std::filesystem::path& p, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& p);

// What a child process gave back: its text, or that it was killed after its time or ended abnormally.
struct ChildResult {
  std::string out;
  bool hung = false;
  bool crashed = false;
};
// Runs `fn` in a forked child and returns its text; the child is killed once `seconds` have passed.
ChildResult RunInChild(const std::function<std::string()>& fn, int seconds = 300);

// Runs `fn` and returns what it returns. As root, where permission bits stop nothing, it runs in a child
// process as the unprivileged user 65534 (the save root made reachable for it); with `ownSaveFolder` that
// user is also given "<SaveRoot>/Halvenor", so that only the save file's own bits stand in the way.
std::string AsUnprivileged(const std::function<std::string()>& fn, bool ownSaveFolder = false);

// RGBA of pixel (x, y) in pixels read with Image::ReadPixels from an image `width` wide.
struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
Rgba PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y);

}  // namespace tessarine::test
