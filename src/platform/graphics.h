// The video side of the platform: SDL video, the window and its renderer, and the logical screen.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/image.h"
#include "platform/window.h"
#include "result.h"

namespace tessarine::platform {

// Logical screen size in pixels.
inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;

// True when SDL's video driver `driver` cannot show a window on any screen and was not `requested` by
// the user (through SDL_VIDEODRIVER; empty when not set): the game would then run unseen.
bool IsUnseenVideoDriver(std::string_view driver, std::string_view requested);

// Owns SDL's video subsystem, the game window and its renderer. Exactly one exists at a time; images
// (image.h) are made on it and must not outlive it.
class Graphics {
 public:
  // How to open the window.
  struct Options {
    int windowWidth = 960;  // device-independent pixels
    int windowHeight = 540;
    std::string title = "Tessarine";
    bool resizable = true;
    bool alwaysOnTop = false;
    bool visible = true;      // tests open a hidden window
    bool fullscreen = false;  // opens (desktop) fullscreen; leaving it gives the window size above
  };

  // Opens the window and renderer; fails with SDL's text.
  static Result<std::unique_ptr<Graphics>> Create(const Options& options);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // The window's state operations.
  Window& window();
  // The logical screen image (kScreenWidth x kScreenHeight) that scenes draw on.
  Image& Screen();
  // Clears the screen to transparent black and the window to black; call before each draw.
  void BeginFrame();
  // Shows the screen, scaled uniformly into the window and centred with black margins.
  void Present();
  // Maps a window position (in window coordinates) to logical screen pixels, fractional.
  void WindowToLogical(int windowX, int windowY, double& logicalX, double& logicalY) const;

  // The live Graphics, or nullptr. Image creation uses it.
  static Graphics* Current();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Graphics(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  Image screen_;
};

}  // namespace tessarine::platform
