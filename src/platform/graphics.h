// The video side of the platform: SDL video, the window and its renderer, and the logical screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"
#include "platform/memory.h"  // RestartWithHugePages and ReturnFreedMemory, long declared here
#include "platform/window.h"
#include "base/result.h"
#include "base/screen.h"

namespace tessarine::platform {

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
  // Starts a frame: the screen is cleared to transparent black, and what is drawn onto it until
  // Present is kept as a list of drawing operations instead of being drawn at once.
  void BeginFrame();
  // Shows the frame, scaled uniformly into the window and centred with black margins. Only the parts
  // where this frame's drawing differs from the last one's are drawn, scaled and shown; a frame that
  // draws exactly what the last one drew costs nothing. Without a BeginFrame since the last Present,
  // shows the last frame again (in full after Invalidate).
  void Present();
  // The next Present draws and shows the whole window (after an exposure, a resize, lost render
  // targets: whenever the window may no longer hold the last frame).
  void Invalidate();
  // Lets go of the pictures that the last frame drew, which are otherwise kept until the next frame
  // replaces it (to redraw the window without one). The next frame composes the whole screen. For a
  // screen about to make way for another: once it has dropped its own pictures, nothing holds them,
  // and the next screen's pictures are made in their place instead of beside them.
  void ReleaseLastFrame();

  // What the last Present did, for tests and benchmarks.
  struct PresentReport {
    bool presented = false;      // something was shown
    bool wholeWindow = false;    // the whole window was drawn and shown
    long long composedArea = 0;  // screen pixels drawn anew
    long long shownArea = 0;     // window pixels scaled and shown
    std::vector<Rect> composedBoxes;  // the parts of the screen drawn anew (all of it when drawn at once)
  };
  const PresentReport& LastPresent() const;
  // The window's pixels as RGBA rows; its size in pixels goes to width and height. For tests and tools.
  std::vector<std::uint8_t> ReadWindowPixels(int& width, int& height) const;
  // Sets the window's size in device-independent pixels. For tests and tools.
  void ResizeWindow(int width, int height);
  // Maps a window position (in window coordinates) to logical screen pixels, fractional.
  void WindowToLogical(int windowX, int windowY, double& logicalX, double& logicalY) const;

 private:
  // The SDL side (sdl/sdl_util.h), which only the SDL port reaches, through GraphicsAccess.
  struct Impl;
  friend struct GraphicsAccess;
  explicit Graphics(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  Image screen_;
};

}  // namespace tessarine::platform
