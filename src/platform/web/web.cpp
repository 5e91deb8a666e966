#include "platform/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/web/web_page.h"

// EM_ASM names its arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace tessarine::platform {

namespace {

// The paths one a line, as the page's download queue takes them (page/pre.js).
std::string joinedPaths(const std::vector<std::string>& paths) {
  std::string joined;
  for (const std::string& p : paths) joined += p + '\n';
  return joined;
}

}  // namespace

// The page keeps the download state in Module.tessarine (page/pre.js).
Downloads DownloadState(const std::vector<std::string>& paths) {
  const int state = EM_ASM_INT({
    const t = Module['tessarine'];
    return t && t.readyState ? t.readyState(UTF8ToString($0)) : 0;
  }, joinedPaths(paths).c_str());
  return state == 2 ? Downloads::Failed : state == 1 ? Downloads::Pending : Downloads::Complete;
}

double DownloadProgress(const std::vector<std::string>& paths) {
  return EM_ASM_DOUBLE({
    const t = Module['tessarine'];
    return t && t.fileProgress ? t.fileProgress(UTF8ToString($0)) : 1;
  }, joinedPaths(paths).c_str());
}

double DownloadProgress() {
  return EM_ASM_DOUBLE({
    const t = Module['tessarine'];
    if (!t || !t.downloads || t.downloads.totalBytes == 0) return 1;
    return t.downloads.bytes / t.downloads.totalBytes;
  });
}

void RequestDownloads(const std::vector<std::string>& paths) {
  EM_ASM({
    if (Module['tessarine'] && Module['tessarine'].want) Module['tessarine'].want(UTF8ToString($0));
  }, joinedPaths(paths).c_str());
}

void HoldBackgroundDownloads(bool hold) {
  EM_ASM({
    if (Module['tessarine'] && Module['tessarine'].holdBackground) Module['tessarine'].holdBackground(!!$0);
  }, hold ? 1 : 0);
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
  if (surface == nullptr || surface->pitch != surface->w * 4) return;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  for (const SDL_Rect& r : rects) {
    const int x0 = std::max(0, r.x);
    const int y0 = std::max(0, r.y);
    const int x1 = std::min(surface->w, r.x + r.w);
    const int y1 = std::min(surface->h, r.y + r.h);
    if (x1 <= x0 || y1 <= y0) continue;
    // The surface's bytes are R, G, B, A (SDL's page backend makes it so), alpha undefined: set it opaque.
    for (int y = y0; y < y1; ++y) {
      std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * surface->w;
      for (int x = x0; x < x1; ++x) row[x] |= 0xff000000U;
    }
    // The canvas reads the rectangle straight out of the game's memory, through one image that views
    // the whole surface (made again only when the memory or the surface moves): nothing is allocated or
    // copied by script in a frame.
    EM_ASM(
        {
          const sdl = Module['SDL2'];
          if (!sdl) return;
          if (!sdl.ctx || sdl.ctxCanvas !== Module['canvas']) {
            // Made as SDL's page backend makes it, which it does only at its own first whole update.
            sdl.ctx = Module['createContext'](Module['canvas'], false, true);
            sdl.ctxCanvas = Module['canvas'];
          }
          let view = Module['tessarineSurfaceView'];
          if (!view || view.data.buffer !== HEAPU8.buffer || view.data.byteOffset !== $0 || view.width !== $1 ||
              view.height !== $2) {
            view = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4), $1, $2);
            Module['tessarineSurfaceView'] = view;
          }
          sdl.ctx.putImageData(view, 0, 0, $3, $4, $5, $6);
        },
        surface->pixels, surface->w, surface->h, x0, y0, x1 - x0, y1 - y0);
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
  // In one read of its known size, not a byte at a time.
  std::ifstream in("/" + path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

std::optional<Picture> TakePageDecodedPicture(const std::string& path) {
  int size[2] = {0, 0};
  EM_ASM({
    const t = Module['tessarine'];
    if (t && t.decodedSize) t.decodedSize(UTF8ToString($0), $1);
  }, path.c_str(), size);
  if (size[0] <= 0 || size[1] <= 0) return std::nullopt;
  Picture picture;
  picture.width = size[0];
  picture.height = size[1];
  picture.rgba.resize(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]) * 4);
  EM_ASM({ Module['tessarine'].takeDecoded(UTF8ToString($0), $1); }, path.c_str(), picture.rgba.data());
  return picture;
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
