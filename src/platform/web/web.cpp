#include "platform/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "platform/web/web_page.h"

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

namespace {

// The answer of the page's file chooser, handed over by tessarine_files_chosen.
std::optional<std::vector<std::string>> chosenFiles;

}  // namespace

void ShowPagePictureButton(bool shown) {
  EM_ASM({ if (Module['tessarinePictureButton']) Module['tessarinePictureButton'](!!$0); }, shown ? 1 : 0);
}

bool OpenPageFileChooser() {
  chosenFiles.reset();
  return EM_ASM_INT({ return Module['tessarine'] && Module['tessarine'].chooser.open() ? 1 : 0; }) != 0;
}

std::optional<std::vector<std::string>> TakePageChosenFiles() { return std::exchange(chosenFiles, std::nullopt); }

void ForgetPageFileChooser() {
  chosenFiles.reset();
  EM_ASM({
    if (Module['tessarine']) Module['tessarine'].chooser.forget();
  });
}

void ForgetPageFile(const std::string& path) {
  // Only the page's own copies: they live in these two folders of the in-memory file system.
  if (path.rfind("/dropped/", 0) != 0 && path.rfind("/chosen/", 0) != 0) return;
  std::remove(path.c_str());
}

void SetPageChosenFiles(const char* joined) {
  std::vector<std::string> paths;
  std::string_view rest(joined);
  while (!rest.empty()) {
    const auto end = std::min(rest.find('\n'), rest.size());
    if (end > 0) paths.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  chosenFiles = std::move(paths);
}

std::optional<std::vector<std::uint8_t>> ReadPageDownload(const std::string& path) {
  // Only the title's files are compiled in; the page downloads the others into the virtual file system
  // under the same path, after the title shows.
  std::ifstream in("/" + path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HasWorkerThreads() { return false; }  // the page runs the game on one thread
bool InPage() { return true; }

void WebFirstFrameShown() {
  EM_ASM({
    if (Module['tessarine']) Module['tessarine'].firstFrame();
  });
}

void WebRestFor(int ms) {
  EM_ASM({
    if (Module['tessarine']) Module['tessarine'].rest($0);
  }, ms);
}

}  // namespace tessarine::platform

// Called by the page when its file chooser has closed and the chosen files (none when cancelled) are in
// the virtual file system: their paths, one a line.
extern "C" EMSCRIPTEN_KEEPALIVE void tessarine_files_chosen(const char* joined) {
  tessarine::platform::SetPageChosenFiles(joined);
}
