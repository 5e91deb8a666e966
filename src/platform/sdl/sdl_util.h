// Private to the platform layer: RAII holders for SDL objects and the parts of Graphics and Image that
// the platform's own files share.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/image.h"
#include "base/result.h"

namespace tessarine::platform {

// Deleters and owning pointers for the SDL window and renderer.
struct SdlWindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;

// An Error carrying SDL's last error text after `what` (e.g. "SDL_CreateWindow: ...").
inline Error SdlError(const std::string& what) { return Error(what + ": " + SDL_GetError()); }

class ScreenRecorder;

// The renderer that images are made on, and what the images made on it count. Textures remember it
// weakly: once the renderer is gone (it destroys its textures itself), a late texture release does
// nothing.
struct RendererHandle {
  SDL_Renderer* renderer = nullptr;
  // The source of stamps and store ids; 0 is never handed out.
  std::uint64_t lastStamp = 0;
  // Stores made and writes to them, for ImageWrites.
  std::uint64_t writes = 0;
  // Pixel bytes held by the stores alive now.
  std::size_t liveBytes = 0;
  // The recorder of the frame being drawn, or nullptr.
  ScreenRecorder* recorder = nullptr;
  // Pixels on their way to a texture, kept between uploads.
  std::vector<Uint32> uploadChunk;
  // The textures' format: the window's own colour order where the software renderer draws into the
  // window (copies to it then need no byte swapping), ARGB8888 elsewhere.
  Uint32 textureFormat = SDL_PIXELFORMAT_ARGB8888;
};

// The SDL window as the game's Window.
class SdlGameWindow : public Window {
 public:
  SdlGameWindow(SDL_Window* window, bool resizable) : window_(window), resizable_(resizable) {}
  bool IsFullscreen() const override;
  void SetFullscreen(bool on) override;
  bool IsMaximized() const override;
  void Restore() override;
  void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

 private:
  SDL_Window* window_;
  bool resizable_;
};

class ScreenFrames;  // the screen's recorded frames (graphics.cpp)

// What a Graphics owns; released in reverse order (frames, window keys, textures' handle, renderer,
// window).
struct Graphics::Impl {
  Impl();
  ~Impl();
  SdlWindowPtr window;
  SdlRendererPtr renderer;
  std::shared_ptr<RendererHandle> handle;
  std::unique_ptr<SdlGameWindow> gameWindow;
  std::unique_ptr<ScreenFrames> frames;
};

// The SDL side of a Graphics, for the SDL port's own files (and the benchmarks that measure it).
struct GraphicsAccess {
  static Graphics::Impl& Of(Graphics& graphics) { return *graphics.impl_; }
};

namespace detail {

// The texture behind one or more images. Every texture is a render target in the renderer's one
// texture format (RendererHandle::textureFormat), so any image can be drawn into and read back.
struct Surface {
  Surface(std::weak_ptr<RendererHandle> owner, SDL_Texture* texture, int width, int height);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  std::weak_ptr<RendererHandle> owner;
  SDL_Texture* texture;
  int width;
  int height;
  // Every pixel has alpha 255, so blending equals copying (a much cheaper blit). Kept conservatively:
  // false whenever an operation might have left a pixel less than opaque.
  bool opaque = false;

  // Unique among the stores of this run.
  std::uint64_t id;
  // Changes with every write; no two stores or contents ever share a value.
  std::uint64_t stamp;
  // The latest writes as (stamp, rectangle); every write with a stamp above `loggedAfter` is here.
  std::vector<std::pair<std::uint64_t, Rect>> recentWrites;
  std::uint64_t loggedAfter;
  // True for the screen while a frame's drawing onto it is recorded instead of done.
  bool recording = false;
  // True while the frame being recorded draws from this store.
  bool recordedSource = false;

  // Notes that `r` (store coordinates) was written: a new stamp and a log entry.
  void NoteWrite(const Rect& r);
  // The rectangles written after `since`, or false when the log no longer reaches back that far.
  bool WrittenSince(std::uint64_t since, std::vector<Rect>& rects) const;
};

// Draws `color` over the part `target` of the store, only within `clip` (no blending).
void FillRect(Surface& dst, const Rect& target, const Rect& clip, Color color);
// Draws the part `srcRect` of `src` onto the part `target` of `dst` through op.geoM (relative to the
// target's corner), only within `clip`.
void DrawRect(Surface& dst, const Rect& target, const Rect& clip, Surface& src, const Rect& srcRect,
              const DrawOptions& op);

}  // namespace detail

// Takes the screen's drawing while a frame is recorded (graphics.cpp implements it).
class ScreenRecorder {
 public:
  virtual ~ScreenRecorder() = default;
  // A fill of the screen part `target`.
  virtual void RecordFill(const Rect& target, Color color) = 0;
  // A draw onto the screen part `target`.
  virtual void RecordDraw(const Rect& target, const std::shared_ptr<detail::Surface>& source, const Rect& sourceRect,
                          const DrawOptions& op) = 0;
  // Draws what was recorded onto the screen now; the rest of the frame draws straight onto it. For
  // uses that need the screen's real pixels mid-frame (reading it, drawing from it, a source changing).
  virtual void StopRecording() = 0;
};

// The recorder of the frame being drawn, or nullptr.
ScreenRecorder* ActiveRecorder();
void SetActiveRecorder(ScreenRecorder* recorder);

// The live Graphics and its renderer, or nullptr: images carry no graphics of their own and are made
// and drawn on this one.
Graphics* CurrentGraphics();
SDL_Renderer* CurrentRenderer();

// Access to an image's texture and rectangle for the platform's own files.
struct ImageAccess {
  static SDL_Texture* Texture(const Image& image);
  static Rect Bounds(const Image& image);
  static Image Make(std::shared_ptr<detail::Surface> surface, Rect rect);
  static detail::Surface* Store(const Image& image);
};

}  // namespace tessarine::platform
