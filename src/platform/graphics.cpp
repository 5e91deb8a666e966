#include "platform/graphics.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/loop_logic.h"
#include "platform/sdl_util.h"

namespace tessarine::platform {

namespace {

Graphics* gCurrent = nullptr;

// The render driver to ask SDL for: TESSARINE_RENDERER if set ("software", "opengl", "default", ...),
// else software off Windows. Without a GPU, OpenGL runs on llvmpipe and costs about twice the CPU of
// SDL's software renderer for our full-screen layers.
std::string chooseRenderDriver() {
  if (const char* env = std::getenv("TESSARINE_RENDERER"); env != nullptr && *env != '\0') {
    return std::strcmp(env, "default") == 0 ? std::string() : std::string(env);
  }
#ifdef _WIN32
  // Direct3D 9 (SDL's first choice) drops the contents of render targets when the device resets, on
  // a fullscreen switch for example; Direct3D 11 keeps them.
  return "direct3d11";
#else
  return "software";
#endif
}

}  // namespace

bool IsUnseenVideoDriver(std::string_view driver, std::string_view requested) {
  if (!requested.empty()) return false;
  // SDL's drivers that draw into memory only: "offscreen", "dummy" and its "evdev" variant.
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool SdlGameWindow::IsFullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlGameWindow::SetFullscreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

bool SdlGameWindow::IsMaximized() const {
  return resizable_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void SdlGameWindow::Restore() { SDL_RestoreWindow(window_); }

void TuneAllocatorForLargePictures() {
#if defined(__GLIBC__)
  // Blocks up to 64 MB come from the heap instead of fresh mappings, and the heap keeps up to 512 MB
  // of freed space: a 1920 x 1080 picture's buffers are then recycled from one screen to the next.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

SDL_Renderer* CurrentRenderer() { return gCurrent != nullptr ? gCurrent->impl().renderer.get() : nullptr; }

Graphics* Graphics::Current() { return gCurrent; }

Graphics::Graphics(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Graphics::~Graphics() {
  screen_ = Image();
  impl_->gameWindow.reset();
  impl_->handle->renderer = nullptr;
  impl_->handle.reset();
  impl_->renderer.reset();
  impl_->window.reset();
  if (gCurrent == this) gCurrent = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Result<std::unique_ptr<Graphics>> Graphics::Create(const Options& options) {
  if (gCurrent != nullptr) return Error("graphics: a window is already open");
#ifdef _WIN32
  // Window sizes in device-independent pixels, the monitor's content scale on top, drawn sharp.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return SdlError("SDL_Init");
  // Without a display SDL falls back to a driver that draws into memory: the window would never show
  // and the game would run unseen for ever. SDL_GetHint also reads the SDL_VIDEODRIVER variable.
  const char* driverName = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driverName != nullptr && IsUnseenVideoDriver(driverName, requested != nullptr ? requested : "")) {
    Error err("graphics: no display to show the window on (SDL fell back to its \"" + std::string(driverName) +
              "\" video driver; set DISPLAY or WAYLAND_DISPLAY, or choose a driver with SDL_VIDEODRIVER)");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return err;
  }
  TuneAllocatorForLargePictures();

  // A borderless fullscreen window stays when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

  auto impl = std::make_unique<Impl>();
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.alwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // Centred horizontally on the first monitor, with a third of the free height above the window.
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  SDL_Rect monitor{};
  if (SDL_GetDisplayBounds(0, &monitor) == 0 && monitor.w > 0 && monitor.h > 0) {
    x = monitor.x + (monitor.w - options.windowWidth) / 2;
    y = monitor.y + std::max(0, (monitor.h - options.windowHeight) / 3);
  }
  impl->window.reset(SDL_CreateWindow(options.title.c_str(), x, y, options.windowWidth, options.windowHeight, flags));
  if (!impl->window) {
    Error err = SdlError("SDL_CreateWindow");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return err;
  }

  const std::string driver = chooseRenderDriver();
  if (driver.empty()) {
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  } else {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
  }
  if (driver == "software") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  impl->renderer.reset(
      SDL_CreateRenderer(impl->window.get(), -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC));
  if (!impl->renderer) {
    impl->renderer.reset(SDL_CreateRenderer(impl->window.get(), -1, SDL_RENDERER_TARGETTEXTURE));
  }
  if (!impl->renderer && !driver.empty()) {
    // The preferred driver is missing here: take whatever SDL offers.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    impl->renderer.reset(SDL_CreateRenderer(impl->window.get(), -1, SDL_RENDERER_TARGETTEXTURE));
  }
  if (!impl->renderer) {
    Error err = SdlError("SDL_CreateRenderer");
    impl->window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return err;
  }
  impl->handle = std::make_shared<RendererHandle>();
  impl->handle->renderer = impl->renderer.get();
  impl->gameWindow = std::make_unique<SdlGameWindow>(impl->window.get(), options.resizable);

  std::unique_ptr<Graphics> graphics(new Graphics(std::move(impl)));
  gCurrent = graphics.get();
  graphics->screen_ = Image::Blank(kScreenWidth, kScreenHeight);
  if (graphics->screen_.IsEmpty()) {
    Error err = SdlError("SDL_CreateTexture");
    return err;  // the destructor closes the window
  }
  return graphics;
}

Window& Graphics::window() { return *impl_->gameWindow; }

Image& Graphics::Screen() { return screen_; }

void Graphics::BeginFrame() { screen_.Clear(); }

void Graphics::Present() {
  SDL_Renderer* r = impl_->renderer.get();
  SDL_SetRenderTarget(r, nullptr);
  SDL_RenderSetClipRect(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  int outputW = 0;
  int outputH = 0;
  SDL_GetRendererOutputSize(r, &outputW, &outputH);
  const ScreenPlacement place = PlaceScreen(outputW, outputH, kScreenWidth, kScreenHeight);
  const SDL_FRect dst{static_cast<float>(place.x), static_cast<float>(place.y),
                      static_cast<float>(kScreenWidth * place.scale), static_cast<float>(kScreenHeight * place.scale)};
  SDL_Texture* screen = ImageAccess::Texture(screen_);
  SDL_SetTextureScaleMode(screen, SDL_ScaleModeLinear);
  // The window has no alpha: copying the screen equals blending it onto the black window, since the
  // screen starts each frame as transparent black and blended pixels keep black under their alpha.
  SDL_SetTextureBlendMode(screen, SDL_BLENDMODE_NONE);
  SDL_RenderCopyF(r, screen, nullptr, &dst);
  SDL_RenderPresent(r);
}

void Graphics::WindowToLogical(int windowX, int windowY, double& logicalX, double& logicalY) const {
  int windowW = 0;
  int windowH = 0;
  SDL_GetWindowSize(impl_->window.get(), &windowW, &windowH);
  int outputW = 0;
  int outputH = 0;
  SDL_GetRendererOutputSize(impl_->renderer.get(), &outputW, &outputH);
  WindowToLogicalPoint(windowX, windowY, windowW, windowH, outputW, outputH, kScreenWidth, kScreenHeight, logicalX,
                       logicalY);
}

}  // namespace tessarine::platform
