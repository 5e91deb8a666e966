// Private to the platform layer: RAII holders for SDL objects and the parts of Graphics and Image that
// the platform's own files share.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/graphics.h"
#include "platform/image.h"
#include "result.h"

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

// The renderer that images are made on. Textures remember it weakly: once the renderer is gone (it
// destroys its textures itself), a late texture release does nothing.
struct RendererHandle {
  SDL_Renderer* renderer = nullptr;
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

// What a Graphics owns; released in reverse order (window keys, textures' handle, renderer, window).
struct Graphics::Impl {
  SdlWindowPtr window;
  SdlRendererPtr renderer;
  std::shared_ptr<RendererHandle> handle;
  std::unique_ptr<SdlGameWindow> gameWindow;
};

namespace detail {

// The texture behind one or more images. Every texture is an ARGB8888 render target, so any image can
// be drawn into and read back.
struct Surface {
  Surface(std::weak_ptr<RendererHandle> owner, SDL_Texture* texture, int width, int height)
      : owner(std::move(owner)), texture(texture), width(width), height(height) {}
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
};

}  // namespace detail

// Keeps freed picture-sized blocks in the heap for reuse (glibc only; elsewhere nothing). Each screen
// change decodes and uploads several 8 MB pictures; fresh pages for each cost far more than decoding
// where page faults are slow. Graphics::Create calls it.
void TuneAllocatorForLargePictures();

// The renderer of the live Graphics, or nullptr.
SDL_Renderer* CurrentRenderer();

// Access to an image's texture and rectangle for the platform's own files.
struct ImageAccess {
  static SDL_Texture* Texture(const Image& image);
  static Rect Bounds(const Image& image);
  static Image Make(std::shared_ptr<detail::Surface> surface, Rect rect);
};

}  // namespace tessarine::platform
