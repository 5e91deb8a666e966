#include "platform/graphics.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "platform/internal/damage.h"
#include "platform/memory.h"
#include "platform/internal/screen_placement.h"
#include "platform/sdl/sdl_util.h"
#include "platform/web/web_page.h"

namespace tessarine::platform {

namespace {

Graphics* gCurrent = nullptr;

#ifdef _WIN32
// Whether this Windows build runs under Wine, whose ntdll names its version.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// The render driver to ask SDL for: TESSARINE_RENDERER if set ("software", "opengl", "direct3d11",
// "default", ...), else software off Windows. Without a GPU, OpenGL runs on llvmpipe and costs about
// twice the CPU of SDL's software renderer for our full-screen layers.
std::string chooseRenderDriver() {
  if (const char* env = std::getenv("TESSARINE_RENDERER"); env != nullptr && *env != '\0') {
    return std::strcmp(env, "default") == 0 ? std::string() : std::string(env);
  }
#ifdef _WIN32
  // Under Wine the game sits on a Linux desktop, where Direct3D 11 is itself drawn through OpenGL, and
  // without a GPU on llvmpipe: 1.6 cores on the title against 1 % for the software renderer (which
  // shows only what changed; bench/wine_cpu.sh), three times the memory, and a footprint that creeps
  // over an evening as the host's malloc fragments under the textures. There the game draws as its
  // Linux build does.
  if (underWine()) return "software";
  // Direct3D 9 (SDL's first choice) drops the contents of render targets when the device resets, on
  // a fullscreen switch for example; Direct3D 11 keeps them.
  return "direct3d11";
#else
  return "software";
#endif
}

constexpr Rect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// More damaged boxes than this are drawn as the one box around them all.
constexpr std::size_t kMaxBoxes = 8;

// Where the screen lands in an output of outputW x outputH pixels, rounded as SDL rounds it.
SDL_Rect placeScreen(int outputW, int outputH) {
  const ScreenPlacement place = PlaceScreen(outputW, outputH, kScreenWidth, kScreenHeight);
  auto toInt = [](double v) { return static_cast<int>(static_cast<float>(v)); };
  return SDL_Rect{toInt(place.x), toInt(place.y), toInt(kScreenWidth * place.scale),
                  toInt(kScreenHeight * place.scale)};
}

// For the part [from, to) of a screen axis of `size` pixels that lands on `span` window pixels from `at`:
// a part around it whose scaled pixels equal those of the whole axis scaled, and where they land.
// SDL's linear scaler steps through the source in 1/65536 pixels; when that step is exact and the
// window is not larger than the screen, a part that starts and ends on the scale's period samples
// exactly where the whole does and reads no pixel outside itself. Otherwise there is no such part.
bool alignAxis(int size, int at, int span, int from, int to, int& srcFrom, int& srcTo, int& dstFrom, int& dstTo) {
  if (span == size) {
    srcFrom = from;
    srcTo = to;
    dstFrom = at + from;
    dstTo = at + to;
    return true;
  }
  if (span <= 0 || span > size || ((std::int64_t{size} << 16) % span) != 0) return false;
  const int g = std::gcd(size, span);
  const int period = size / g;
  const int periodSpan = span / g;
  srcFrom = from / period * period;
  srcTo = (to + period - 1) / period * period;
  dstFrom = at + srcFrom / period * periodSpan;
  dstTo = at + srcTo / period * periodSpan;
  return true;
}

// Whether parts of the screen can be scaled into `dst` on their own (see alignAxis).
bool scalesInParts(const SDL_Rect& dst) {
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
  return alignAxis(kScreenWidth, dst.x, dst.w, 0, 0, a, b, c, d) &&
         alignAxis(kScreenHeight, dst.y, dst.h, 0, 0, a, b, c, d);
}

long long area(const Rect& r) { return static_cast<long long>(r.Width()) * r.Height(); }

}  // namespace

bool IsUnseenVideoDriver(std::string_view driver, std::string_view requested) {
  if (!requested.empty()) return false;
  // SDL's drivers that draw into memory only: "offscreen", "dummy" and its "evdev" variant.
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// The screen's frames: the one being recorded and the last one shown, and what the window holds.
class ScreenFrames final : public ScreenRecorder {
 public:
  explicit ScreenFrames(bool partialPresent) : partialPresent(partialPresent) {}

  void Begin(detail::Surface& store) {
    if (screen != nullptr) End();
    screen = &store;
    next.clear();
    begun = true;
    screen->recording = true;
    SetActiveRecorder(this);
  }

  // Stops recording (the list stays for Present).
  void End() {
    if (screen == nullptr) return;
    screen->recording = false;
    if (ActiveRecorder() == this) SetActiveRecorder(nullptr);
    for (DrawCommand& c : next) {
      if (c.source) c.source->recordedSource = false;
    }
    screen = nullptr;
  }

  void RecordFill(const Rect& target, Color color) override {
    DrawCommand c;
    c.fill = true;
    c.target = target;
    c.color = color;
    ComputeBounds(c);
    next.push_back(std::move(c));
  }

  void RecordDraw(const Rect& target, const std::shared_ptr<detail::Surface>& source, const Rect& sourceRect,
                  const DrawOptions& op) override {
    DrawCommand c;
    c.target = target;
    c.source = source;
    c.sourceId = source->id;
    c.sourceStamp = source->stamp;
    c.sourceRect = sourceRect;
    c.op = op;
    ComputeBounds(c);
    source->recordedSource = true;
    next.push_back(std::move(c));
  }

  void StopRecording() override {
    detail::Surface* store = screen;
    if (store == nullptr) return;
    End();
    Replay(*store, next, {kWholeScreen});
    store->NoteWrite(kWholeScreen);
    drawnAlready = true;
  }

  // Draws `commands` onto the screen within each box.
  static void Replay(detail::Surface& store, const std::vector<DrawCommand>& commands, const std::vector<Rect>& boxes) {
    for (const Rect& box : boxes) {
      for (const DrawCommand& c : commands) {
        if (!Intersects(c.bounds, box)) continue;
        const Rect clip = Intersect(box, c.target);
        if (c.fill) {
          detail::FillRect(store, c.target, clip, c.color);
        } else {
          detail::DrawRect(store, c.target, clip, *c.source, c.sourceRect, c.op);
        }
      }
    }
  }

  const bool partialPresent;          // the window can show parts of itself (SDL's software renderer)
  detail::Surface* screen = nullptr;  // the screen while recording
  std::vector<DrawCommand> previous;  // the last frame shown; the screen holds its drawing
  std::vector<DrawCommand> next;      // the frame being drawn
  bool begun = false;                 // a frame was begun since the last Present
  bool drawnAlready = false;          // this frame went straight onto the screen
  bool previousValid = false;         // the screen holds exactly `previous`
  bool released = false;              // `previous` was let go; the screen still holds its drawing
  bool invalid = true;                // the window must be redrawn whole
  std::uint64_t screenStamp = 0;      // the screen's stamp after the last Present
  int outputW = -1;                   // the window's size in pixels at the last Present
  int outputH = -1;
  Graphics::PresentReport report;
};

Graphics::Impl::Impl() = default;
Graphics::Impl::~Impl() = default;

#ifdef __EMSCRIPTEN__
// In the page, fullscreen is the page's own (the Fullscreen API, page/shell.html): the canvas keeps its
// size and the page scales it.
bool SdlGameWindow::IsFullscreen() const { return WebIsFullscreen(); }

void SdlGameWindow::SetFullscreen(bool on) { WebSetFullscreen(on); }
#else
bool SdlGameWindow::IsFullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlGameWindow::SetFullscreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }
#endif

bool SdlGameWindow::IsMaximized() const {
  return resizable_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void SdlGameWindow::Restore() { SDL_RestoreWindow(window_); }

SDL_Renderer* CurrentRenderer() { return gCurrent != nullptr ? GraphicsAccess::Of(*gCurrent).renderer.get() : nullptr; }

Graphics* CurrentGraphics() { return gCurrent; }

Graphics::Graphics(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Graphics::~Graphics() {
  if (impl_->frames) impl_->frames->End();
  impl_->frames.reset();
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

#ifdef __EMSCRIPTEN__
  // The page's canvas holds the logical screen pixel for pixel and the page scales it (CSS), so no
  // frame is ever scaled in software; the page also decides fullscreen.
  Options web = options;
  web.windowWidth = kScreenWidth;
  web.windowHeight = kScreenHeight;
  web.resizable = false;
  web.fullscreen = false;
  const Options& opened = web;
#else
  const Options& opened = options;
#endif
  auto impl = std::make_unique<Impl>();
#ifdef __EMSCRIPTEN__
  Uint32 flags = 0;  // one canvas pixel per screen pixel whatever the device's pixel ratio
#else
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  if (opened.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (opened.alwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (opened.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= opened.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // Centred horizontally on the first monitor, with a third of the free height above the window.
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  SDL_Rect monitor{};
  if (SDL_GetDisplayBounds(0, &monitor) == 0 && monitor.w > 0 && monitor.h > 0) {
    x = monitor.x + (monitor.w - opened.windowWidth) / 2;
    y = monitor.y + std::max(0, (monitor.h - opened.windowHeight) / 3);
  }
  impl->window.reset(SDL_CreateWindow(opened.title.c_str(), x, y, opened.windowWidth, opened.windowHeight, flags));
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
  impl->gameWindow = std::make_unique<SdlGameWindow>(impl->window.get(), opened.resizable);
  // Parts of the window can be shown on their own where the renderer draws into the window's own
  // surface: SDL's software renderer. Others present the whole back buffer or nothing.
  SDL_RendererInfo info{};
  const bool software = SDL_GetRendererInfo(impl->renderer.get(), &info) == 0 && info.name != nullptr &&
                        std::strcmp(info.name, "software") == 0;
  impl->frames = std::make_unique<ScreenFrames>(software);
#ifdef __EMSCRIPTEN__
  if (software) {
    // The page's window keeps its bytes as R, G, B, x: textures in the same order are copied to it as
    // they are, where ARGB ones would have every pixel's bytes swapped on the way, every frame.
    const SDL_Surface* surface = SDL_GetWindowSurface(impl->window.get());
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (surface != nullptr && surface->format->BytesPerPixel == 4 &&
        SDL_PixelFormatEnumToMasks(SDL_PIXELFORMAT_RGBA32, &bpp, &r, &g, &b, &a) == SDL_TRUE &&
        surface->format->Rmask == r && surface->format->Gmask == g && surface->format->Bmask == b) {
      impl->handle->textureFormat = SDL_PIXELFORMAT_RGBA32;
    }
  }
#endif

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

void Graphics::BeginFrame() {
  impl_->frames->Begin(*ImageAccess::Store(screen_));
  screen_.Clear();
}

void Graphics::Invalidate() { impl_->frames->invalid = true; }

void Graphics::ReleaseLastFrame() {
  ScreenFrames& f = *impl_->frames;
  f.previous.clear();
  f.previousValid = false;
  f.released = true;
}

const Graphics::PresentReport& Graphics::LastPresent() const { return impl_->frames->report; }

void Graphics::Present() {
  ScreenFrames& f = *impl_->frames;
  detail::Surface& store = *ImageAccess::Store(screen_);
  const bool begun = f.begun;
  f.End();
  f.begun = false;
  f.report = PresentReport{};
  const std::vector<DrawCommand>& drawn = begun ? f.next : f.previous;

  SDL_Renderer* r = impl_->renderer.get();
  // The output size is the render target's: the window's only while no image is the target.
  SDL_SetRenderTarget(r, nullptr);
  int outputW = 0;
  int outputH = 0;
  SDL_GetRendererOutputSize(r, &outputW, &outputH);
  const SDL_Rect dst = placeScreen(outputW, outputH);
  const bool wholeWindow =
      f.invalid || f.drawnAlready || !f.partialPresent || outputW != f.outputW || outputH != f.outputH;

  // What to draw anew on the screen.
  std::vector<Rect> boxes;
  if (f.drawnAlready) {
    f.report.composedArea = area(kWholeScreen);
    f.report.composedBoxes.push_back(kWholeScreen);
  } else if (!begun && f.released) {
    // Nothing to draw the last frame again with; the screen still shows it.
  } else if (f.invalid || !f.previousValid || store.stamp != f.screenStamp) {
    boxes.push_back(kWholeScreen);
  } else if (begun) {
    boxes = DamagedBoxes(f.previous, f.next, [](const DrawCommand& c, std::vector<Rect>& rects) {
      return c.source && c.source->WrittenSince(c.sourceStamp, rects);
    });
    for (Rect& box : boxes) box = Intersect(box, kWholeScreen);
    MergeBoxes(boxes, kMaxBoxes);
    CoverUnsafeCommands(boxes, f.next);
    MergeBoxes(boxes, kMaxBoxes);
  }

  if (!boxes.empty() || wholeWindow) {
    ScreenFrames::Replay(store, drawn, boxes);
    for (const Rect& box : boxes) f.report.composedArea += area(box);
    f.report.composedBoxes.insert(f.report.composedBoxes.end(), boxes.begin(), boxes.end());
    if (!boxes.empty()) store.opaque = false;  // unknown after drawing only parts

    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderSetClipRect(r, nullptr);
    SDL_Texture* screen = store.texture;
    SDL_SetTextureScaleMode(screen, SDL_ScaleModeLinear);
    // The window has no alpha: copying the screen equals blending it onto the black window, since the
    // screen starts each frame as transparent black and blended pixels keep black under their alpha.
    SDL_SetTextureBlendMode(screen, SDL_BLENDMODE_NONE);
    f.report.presented = true;
    if (wholeWindow) {
#ifdef __EMSCRIPTEN__
      // The page's canvas is the screen's size: nothing to clear around it.
      const bool covered = dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= outputW && dst.y + dst.h >= outputH;
#else
      const bool covered = false;
#endif
      if (!covered) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
      }
      SDL_RenderCopy(r, screen, nullptr, &dst);
#ifdef __EMSCRIPTEN__
      // As for parts: SDL's page backend would copy the whole canvas once more by script.
      SDL_RenderFlush(r);
      WebShowRects(impl_->window.get(), {SDL_Rect{0, 0, outputW, outputH}});
#else
      SDL_RenderPresent(r);
#endif
      f.report.wholeWindow = true;
      f.report.shownArea = static_cast<long long>(outputW) * outputH;
    } else {
      std::vector<SDL_Rect> shown;
      if (scalesInParts(dst)) {
        for (const Rect& box : boxes) {
          SDL_Rect from{};
          SDL_Rect to{};
          int x0 = 0;
          int x1 = 0;
          int y0 = 0;
          int y1 = 0;
          alignAxis(kScreenWidth, dst.x, dst.w, box.left, box.right, from.x, x1, x0, to.w);
          alignAxis(kScreenHeight, dst.y, dst.h, box.top, box.bottom, from.y, y1, y0, to.h);
          from.w = x1 - from.x;
          from.h = y1 - from.y;
          to.x = x0;
          to.y = y0;
          to.w -= x0;
          to.h -= y0;
          SDL_RenderCopy(r, screen, &from, &to);
          shown.push_back(to);
        }
      } else {
        // This scale blends differently in parts: scale the whole screen, the margins stay.
        SDL_RenderCopy(r, screen, nullptr, &dst);
        shown.push_back(dst);
      }
      SDL_RenderFlush(r);
#ifdef __EMSCRIPTEN__
      // SDL's page backend copies the whole canvas for any rectangle: copy only the changed ones.
      WebShowRects(impl_->window.get(), shown);
#else
      SDL_UpdateWindowSurfaceRects(impl_->window.get(), shown.data(), static_cast<int>(shown.size()));
#endif
      for (const SDL_Rect& rect : shown) f.report.shownArea += static_cast<long long>(rect.w) * rect.h;
    }
  }

  if (begun) {
    f.previous.swap(f.next);
    f.next.clear();
    f.released = false;
  }
  f.previousValid = !f.drawnAlready && !f.released;
  f.drawnAlready = false;
  f.invalid = false;
  f.screenStamp = store.stamp;
  f.outputW = outputW;
  f.outputH = outputH;
}

std::vector<std::uint8_t> Graphics::ReadWindowPixels(int& width, int& height) const {
  SDL_Renderer* r = impl_->renderer.get();
  width = 0;
  height = 0;
  SDL_GetRendererOutputSize(r, &width, &height);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (rgba.empty()) return rgba;
  SDL_SetRenderTarget(r, nullptr);
  SDL_RenderSetClipRect(r, nullptr);
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
  return rgba;
}

void Graphics::ResizeWindow(int width, int height) { SDL_SetWindowSize(impl_->window.get(), width, height); }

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
