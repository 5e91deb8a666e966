#include "platform/loop.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <memory>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdl/gamepad.h"
#include "platform/input.h"
#include "platform/internal/loop_logic.h"
#include "platform/sdl/sdl_util.h"
#include "platform/web/web_page.h"
#include "platform/window.h"

namespace tessarine::platform {

namespace {

// Ticks one frame may run after a stall; the rest of the backlog is dropped so a long pause does not
// fast-forward the game.
constexpr int kMaxTicksPerFrame = 4;

// The game's key for an SDL scancode, if it is one the game looks at.
std::optional<Key> keyOf(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_W:
      return Key::W;
    case SDL_SCANCODE_A:
      return Key::A;
    case SDL_SCANCODE_D:
      return Key::D;
    case SDL_SCANCODE_F11:
      return Key::F11;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightControl;
    case SDL_SCANCODE_LALT:
      return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
      return Key::RightAlt;
    case SDL_SCANCODE_LGUI:
      return Key::LeftMeta;
    case SDL_SCANCODE_RGUI:
      return Key::RightMeta;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_DELETE:
      return Key::Delete;
    case SDL_SCANCODE_P:
      return Key::P;
    case SDL_SCANCODE_M:
      return Key::M;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS:
      return Key::Minus;
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_KP_PLUS:
      return Key::Equals;
    default:
      return std::nullopt;
  }
}

SDL_Scancode scancodeOf(Key key) {
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    if (keyOf(static_cast<SDL_Scancode>(code)) == key) return static_cast<SDL_Scancode>(code);
  }
  return SDL_SCANCODE_UNKNOWN;
}

std::uint64_t nowNs() {
  static const std::uint64_t frequency = SDL_GetPerformanceFrequency();
  const std::uint64_t counter = SDL_GetPerformanceCounter();
  return counter / frequency * 1'000'000'000ULL + counter % frequency * 1'000'000'000ULL / frequency;
}

// What an event means for the loop.
enum class EventOutcome { Continue, End, DeviceLost };

// Window events after which the window may no longer show the last frame, or shows it scaled anew.
bool needsRepaint(Uint8 windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      return true;
    default:
      return false;
  }
}

// A finger on the window's touch screen, in logical pixels. The fingers SDL makes from the mouse
// (SDL_HINT_MOUSE_TOUCH_EVENTS) are the mouse's and left out.
void handleFinger(const SDL_TouchFingerEvent& finger, InputAccumulator& input, Graphics& graphics) {
  if (finger.touchId == SDL_MOUSE_TOUCHID) return;
  int windowW = 0;
  int windowH = 0;
  SDL_GetWindowSize(GraphicsAccess::Of(graphics).window.get(), &windowW, &windowH);
  // SDL gives the position as a share of the window, 0 ... 1.
  double x = 0;
  double y = 0;
  graphics.WindowToLogical(static_cast<int>(std::lround(finger.x * windowW)),
                           static_cast<int>(std::lround(finger.y * windowH)), x, y);
  const auto id = static_cast<std::int64_t>(finger.fingerId);
  if (finger.type == SDL_FINGERDOWN) input.FingerDown(id, x, y, finger.timestamp);
  if (finger.type == SDL_FINGERMOTION) input.FingerMoved(id, x, y, finger.timestamp);
  if (finger.type == SDL_FINGERUP) input.FingerUp(id, x, y, finger.timestamp);
}

// Feeds one event to the input and the window and says whether the loop goes on.
EventOutcome handleEvent(const SDL_Event& event, InputAccumulator& input, Graphics& graphics, Gamepads& pads) {
  if (pads.Handle(event, input)) return EventOutcome::Continue;
  switch (event.type) {
    case SDL_QUIT:
      return EventOutcome::End;
    case SDL_KEYDOWN:
      if (event.key.repeat == 0) {
        if (auto key = keyOf(event.key.keysym.scancode)) input.KeyDown(*key);
      }
      break;
    case SDL_KEYUP:
      if (auto key = keyOf(event.key.keysym.scancode)) input.KeyUp(*key);
      break;
    // The mouse events SDL makes from a touch are left out: the fingers themselves tell more.
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) input.LeftDown();
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) input.LeftUp();
      break;
    case SDL_MOUSEMOTION:
      if ((event.motion.xrel != 0 || event.motion.yrel != 0) && event.motion.which != SDL_TOUCH_MOUSEID)
        input.CursorMoved();
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      handleFinger(event.tfinger, input, graphics);
      break;
    case SDL_DROPFILE:
      // SDL hands over the path's memory.
      if (event.drop.file != nullptr) {
        input.FileDropped(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    case SDL_DROPTEXT:
      SDL_free(event.drop.file);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return EventOutcome::End;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.FocusGained();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.FocusLost();
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) input.Minimised();
#ifdef __EMSCRIPTEN__
      // The page went to a background tab (or the browser was minimised): as a minimised window.
      if (event.window.event == SDL_WINDOWEVENT_HIDDEN) input.Minimised();
#endif
      if (needsRepaint(event.window.event)) graphics.Invalidate();
      break;
    case SDL_RENDER_TARGETS_RESET:
      // The screen's retained pixels are gone; the next frame draws everything.
      graphics.Invalidate();
      break;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture, and with it every picture of the current screen, is gone.
      return EventOutcome::DeviceLost;
    default:
      break;
  }
  return EventOutcome::Continue;
}

// The cursor in window coordinates. Outside the window SDL's last in-window position would freeze the
// cursor at the edge; the global position keeps it moving (a paddle follows it to the wall).
void cursorInWindow(SDL_Window* window, int& x, int& y) {
#ifdef __EMSCRIPTEN__
  // A page knows nothing of the mouse outside it: the last position over the canvas stands.
  (void)window;
  SDL_GetMouseState(&x, &y);
  return;
#endif
  if (SDL_GetMouseFocus() == window) {
    SDL_GetMouseState(&x, &y);
    return;
  }
  int globalX = 0;
  int globalY = 0;
  int windowX = 0;
  int windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(window, &windowX, &windowY);
  x = globalX - windowX;
  y = globalY - windowY;
}

// Video drivers whose event wait sleeps until input arrives; the others poll, which costs more than
// waking every tick.
bool waitsForEvents(const char* driver) {
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return name == "x11" || name == "wayland" || name == "windows" || name == "cocoa";
}

// The loop's window system: SDL's events, clock and window.
class SdlLoopPlatform final : public LoopPlatform {
 public:
  SdlLoopPlatform(LoopGame& game, Graphics& graphics)
      : game_(game),
        graphics_(graphics),
        window_(GraphicsAccess::Of(graphics).window.get()),
        waitable_(waitsForEvents(SDL_GetCurrentVideoDriver())) {}

  std::uint64_t NowNs() override { return nowNs(); }

  Events HandleEvents(InputAccumulator& input) override {
    Events found = Events::None;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      found = Events::Some;
      switch (handleEvent(event, input, graphics_, pads_)) {
        case EventOutcome::End:
          return Events::End;
        case EventOutcome::DeviceLost:
          failure_ = "graphics: the render device was lost";
          return Events::Failed;
        case EventOutcome::Continue:
          break;
      }
    }
    return found;
  }

  std::string Failure() const override { return failure_; }

  void Cursor(double& x, double& y) override {
    // Raw window positions: no logical size is set on the renderer, so nothing maps them twice.
    int mouseX = 0;
    int mouseY = 0;
    cursorInWindow(window_, mouseX, mouseY);
    graphics_.WindowToLogical(mouseX, mouseY, x, y);
  }

  bool DrawFrame() override {
    // A minimised window shows nothing: ticks go on, drawing waits.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) return false;
    int outsideW = 0;
    int outsideH = 0;
    SDL_GetWindowSize(window_, &outsideW, &outsideH);
    game_.Layout(outsideW, outsideH);  // the logical screen keeps its size; only the scale follows the window
    graphics_.BeginFrame();
    game_.Draw(graphics_.Screen());
    graphics_.Present();
    return !graphics_.LastPresent().presented;
  }

  void SleepUntil(std::uint64_t ns) override {
    const std::uint64_t now = nowNs();
    if (ns > now) SDL_Delay(static_cast<Uint32>((ns - now + 999'999) / 1'000'000));
  }

  // Only while the cursor is over the window (outside it, the paddle follows a cursor whose moves
  // bring no event) and no gamepad is attached (SDL polls those, and waiting would poll every
  // millisecond).
  bool CanWaitForEvents() override { return waitable_ && SDL_GetMouseFocus() == window_ && SDL_NumJoysticks() == 0; }

  bool WaitForEvent(std::uint64_t ns) override {
    const std::uint64_t now = nowNs();
    if (ns <= now) return false;
    // SDL counts whole milliseconds and may end a wait up to one early: one more keeps the wake past `ns`.
    const auto ms = static_cast<int>((ns - now + 999'999) / 1'000'000 + 1);
    return SDL_WaitEventTimeout(nullptr, ms) == 1;
  }

 private:
  LoopGame& game_;
  Graphics& graphics_;
  SDL_Window* window_;
  const bool waitable_;
  Gamepads pads_;
  std::string failure_;
};

#ifdef __EMSCRIPTEN__
// In the page the browser owns the loop: it calls one frame per display refresh
// (requestAnimationFrame) and none while the tab is hidden. Each runs the ticks that fell due, 60 a
// second whatever the refresh rate, and draws only after a tick ran.
//
// A still screen rests as the desktop loop sleeps (LoopPacing): after kStillFramesBeforeRest frames in a
// row that changed nothing, the browser loop stops and the page wakes it every kTicksPerRest ticks, or at
// once for any input the player gives; the ticks slept through then run together. Without a gamepad:
// the page tells of a pad's buttons only when asked, so a pad keeps the loop running.
constexpr int kStillFramesBeforeRest = LoopPacing{}.stillFramesBeforeIdle;
constexpr int kTicksPerRest = LoopPacing{}.ticksPerIdleWake;

struct WebLoop {
  WebLoop(LoopGame& game, Graphics& graphics)
      : platform(game, graphics), scheduler(kTicksPerSecond, kMaxTicksPerFrame) {}
  SdlLoopPlatform platform;
  TickScheduler scheduler;
  InputAccumulator input;
  LoopGame* game = nullptr;
  bool shown = false;
  int stillFrames = 0;
  bool resting = false;
  bool rested = false;  // the frame after a rest, which may find several ticks due
  bool ended = false;
  int undrawnFrames = 0;  // frames in a row whose ticks ran long and left them undrawn
};
WebLoop* gWebLoop = nullptr;
constexpr std::uint64_t kLongTicksNs = 10'000'000;
constexpr int kMaxUndrawnFrames = 2;

bool restIfStill(WebLoop& loop) {
  if (loop.stillFrames < kStillFramesBeforeRest || SDL_NumJoysticks() != 0) return false;
  loop.resting = true;
  emscripten_pause_main_loop();
  const auto restNs = loop.scheduler.NextTickNs() + (kTicksPerRest - 1) * loop.scheduler.TickNs();
  const auto now = loop.platform.NowNs();
  WebRestFor(restNs > now ? static_cast<int>((restNs - now + 999'999) / 1'000'000) : 0);
  return true;
}

void webFrame(void* arg) {
  WebLoop& loop = *static_cast<WebLoop*>(arg);
  // A close request (the page unloading) ends nothing: the page goes when the browser says so.
  const LoopPlatform::Events events = loop.platform.HandleEvents(loop.input);
  if (events == LoopPlatform::Events::Failed) {
    std::fprintf(stderr, "%s\n", loop.platform.Failure().c_str());
    emscripten_cancel_main_loop();
    loop.ended = true;
    return;
  }
  if (events == LoopPlatform::Events::Some) loop.stillFrames = 0;
  double x = 0;
  double y = 0;
  loop.platform.Cursor(x, y);
  const int cap = loop.rested ? std::max(kMaxTicksPerFrame, kTicksPerRest + 1) : kMaxTicksPerFrame;
  loop.rested = false;
  const std::uint64_t ticksFrom = loop.platform.NowNs();
  const int ticks = loop.scheduler.TakeDueTicks(ticksFrom, cap);
  for (int i = 0; i < ticks; ++i) {
    loop.game->Update(loop.input.TakeTick(x, y));  // a request to end is not the page's to follow
  }
  if (ticks == 0 && loop.shown && loop.undrawnFrames == 0) return;
  if (!loop.shown && !loop.game->ReadyToShow()) return;
  // Ticks that took long (one that built a whole screen) leave the drawing to the next frame, so that
  // the two never hold the page's thread together; at most kMaxUndrawnFrames frames in a row.
  if (loop.undrawnFrames < kMaxUndrawnFrames && loop.platform.NowNs() - ticksFrom > kLongTicksNs) {
    ++loop.undrawnFrames;
    return;
  }
  loop.undrawnFrames = 0;
  loop.stillFrames = loop.platform.DrawFrame() ? loop.stillFrames + 1 : 0;
  if (!loop.shown) {
    loop.shown = true;
    WebFirstFrameShown();
  }
  restIfStill(loop);
}
#endif

}  // namespace

MaybeError RunLoop(LoopGame& game, Graphics& graphics) {
#ifdef __EMSCRIPTEN__
  // Lives as long as the page; the browser calls webFrame from here on and this never returns.
  auto* loop = new WebLoop(game, graphics);
  loop->game = &game;
  gWebLoop = loop;
  loop->scheduler.Start(loop->platform.NowNs());
  emscripten_set_main_loop_arg(webFrame, loop, 0, 1);
#endif
  SdlLoopPlatform platform(game, graphics);
  if (RunPacedLoop(game, platform, LoopPacing{}, kMaxTicksPerFrame) == LoopEnd::Failed)
    return Error(platform.Failure());
  return std::nullopt;
}

#ifdef __EMSCRIPTEN__
// Called by the page when the player gave input (`timeUp` 0) or a resting loop's time is up (1). Input
// brings back the browser's frame loop at once. When only the time is up, the ticks that fell due run
// here, in the page's timer, and the loop rests on unless they changed the screen: a frame requested
// from the browser costs it far more than the ticks of a still screen.
extern "C" EMSCRIPTEN_KEEPALIVE void tessarine_wake(int timeUp) {
  WebLoop* loop = gWebLoop;
  if (loop == nullptr || !loop->resting) return;
  loop->resting = false;
  loop->rested = true;
  if (timeUp != 0) {
    webFrame(loop);
    if (loop->ended || loop->resting || (loop->undrawnFrames == 0 && restIfStill(*loop))) return;
  }
  emscripten_resume_main_loop();
}

// Called by the page when a file was dropped on it or picked with its button, once the file is in
// the virtual file system at `path`: the game sees it as a drop onto the window.
extern "C" EMSCRIPTEN_KEEPALIVE void tessarine_file_dropped(const char* path) { PostFileDropEvent(path); }

// Called by the page when a picture covers the game (the "turn your phone" one): as a minimised window,
// a stage in play pauses.
extern "C" EMSCRIPTEN_KEEPALIVE void tessarine_page_covered() { PostWindowEvent(WindowChange::Minimised); }
#endif

void PostKeyEvent(Key key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancodeOf(key);
  SDL_PushEvent(&e);
}

void PostLeftButtonEvent(bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void PostWindowEvent(WindowChange change) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  switch (change) {
    case WindowChange::FocusGained:
      e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case WindowChange::FocusLost:
      e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case WindowChange::Minimised:
      e.window.event = SDL_WINDOWEVENT_MINIMIZED;
      break;
  }
  SDL_PushEvent(&e);
}

void PostMouseMotionEvent(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void PostFingerEvent(FingerChange change, std::int64_t finger, double x, double y, std::uint32_t ms) {
  int windowW = 0;
  int windowH = 0;
  if (SDL_Window* window = SDL_GetMouseFocus() != nullptr ? SDL_GetMouseFocus() : SDL_GetKeyboardFocus()) {
    SDL_GetWindowSize(window, &windowW, &windowH);
  }
  SDL_Event e{};
  e.type = change == FingerChange::Down ? SDL_FINGERDOWN : change == FingerChange::Move ? SDL_FINGERMOTION : SDL_FINGERUP;
  e.tfinger.timestamp = ms;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = static_cast<float>(x);
  e.tfinger.y = static_cast<float>(y);
  e.tfinger.pressure = change == FingerChange::Up ? 0.0F : 1.0F;
  SDL_PushEvent(&e);
  // SDL's mouse events for the touch, which the loop leaves out.
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.which = SDL_TOUCH_MOUSEID;
  m.motion.x = static_cast<int>(x * windowW);
  m.motion.y = static_cast<int>(y * windowH);
  m.motion.xrel = 1;
  SDL_PushEvent(&m);
  if (change == FingerChange::Move) return;
  SDL_Event b{};
  b.type = change == FingerChange::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  b.button.which = SDL_TOUCH_MOUSEID;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.state = change == FingerChange::Down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&b);
}

void PostFileDropEvent(const std::string& path) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup(path.c_str());  // freed by the loop, as for a real drop
  SDL_PushEvent(&e);
}

void PostQuitEvent() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void DiscardEvents() {
  SDL_PumpEvents();
  SDL_Event drop;
  while (SDL_PeepEvents(&drop, 1, SDL_GETEVENT, SDL_DROPFILE, SDL_DROPCOMPLETE) == 1) SDL_free(drop.drop.file);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace tessarine::platform
