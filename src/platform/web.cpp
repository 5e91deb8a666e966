#include "platform/web.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>

#include <string>

#include "platform/internal/web_page.h"
#include "platform/loop.h"

// EM_ASM names its arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace tessarine::platform {

// The page keeps the download state in Module.tessarine (page/shell.html, page/pre.js).
Downloads DownloadState() {
  const int state = EM_ASM_INT({
    const t = Module['tessarine'];
    if (!t || !t.downloads) return 0;
    return t.downloads.failed ? 2 : (t.downloads.done < t.downloads.total ? 1 : 0);
  });
  return state == 2 ? Downloads::Failed : state == 1 ? Downloads::Pending : Downloads::Complete;
}

double DownloadProgress() {
  return EM_ASM_DOUBLE({
    const t = Module['tessarine'];
    if (!t || !t.downloads || t.downloads.totalBytes == 0) return 1;
    return t.downloads.bytes / t.downloads.totalBytes;
  });
}

void RetryDownloads() {
  EM_ASM({
    if (Module['tessarine']) Module['tessarine'].retryDownloads();
  });
}

void PersistSaves() {
  EM_ASM({
    if (Module['tessarine']) Module['tessarine'].persist();
  });
}

bool WebIsFullscreen() {
  return EM_ASM_INT({ return Module['tessarine'] && Module['tessarine'].fullscreen ? 1 : 0; }) != 0;
}

void WebSetFullscreen(bool on) {
  EM_ASM({ if (Module['tessarine']) Module['tessarine'].setFullscreen(!!$0); }, on ? 1 : 0);
}

void WebShowRects(SDL_Window* window, const std::vector<SDL_Rect>& rects) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  for (const SDL_Rect& r : rects) {
    const SDL_Rect clipped{std::max(0, r.x), std::max(0, r.y), std::min(r.w, surface->w - std::max(0, r.x)),
                           std::min(r.h, surface->h - std::max(0, r.y))};
    if (clipped.w <= 0 || clipped.h <= 0) continue;
    // The surface's bytes are R, G, B, A (SDL's page backend makes it so), alpha undefined: set it opaque.
    EM_ASM(
        {
          const sdl = Module['SDL2'];
          if (!sdl || !sdl.ctx) return;
          const pixels = $0;
          const pitch = $1;
          const x = $2;
          const y = $3;
          const w = $4;
          const h = $5;
          const image = sdl.ctx.createImageData(w, h);
          const out = new Uint32Array(image.data.buffer);
          for (let row = 0; row < h; ++row) {
            const from = (pixels + (y + row) * pitch + x * 4) >> 2;
            out.set(HEAPU32.subarray(from, from + w), row * w);
          }
          for (let i = 0; i < out.length; ++i) out[i] |= 0xff000000;
          sdl.ctx.putImageData(image, x, y);
        },
        surface->pixels, surface->pitch, clipped.x, clipped.y, clipped.w, clipped.h);
  }
}

void WebFirstFrameShown() {
  EM_ASM({
    if (Module['tessarine']) Module['tessarine'].firstFrame();
  });
}

}  // namespace tessarine::platform

// Called by the page when a file was dropped on it or picked with its button, once the file is in
// the virtual file system at `path`: the game sees it as a drop onto the window.
extern "C" EMSCRIPTEN_KEEPALIVE void tessarine_file_dropped(const char* path) {
  tessarine::platform::PostFileDropEvent(path);
}

#else

namespace tessarine::platform {

Downloads DownloadState() { return Downloads::Complete; }
double DownloadProgress() { return 1; }
void RetryDownloads() {}
void PersistSaves() {}

}  // namespace tessarine::platform

#endif
