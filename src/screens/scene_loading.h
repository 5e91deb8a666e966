// Waiting for files the page is still downloading (only the browser build ever waits): the screen
// that needs them follows as soon as they are here.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "platform/image.h"
#include "platform/web.h"
#include "screens/scene.h"

namespace tessarine {

// The band across the screen that tells of downloads: `line` in the debug font on a dark strip, made
// again only when the line changes.
struct DownloadBand {
  std::string line;
  platform::Image layer;
};
void DrawDownloadBand(platform::Image& screen, const std::string& line, DownloadBand& band);

// Pictures made ahead of the screen that reads them (AssetFS::PrepareStep), and sound effects ahead of
// their first play, a few milliseconds of steps a tick, so that no tick of the page's one thread holds
// it for long.
struct Warmup {
  std::vector<std::pair<std::string, AssetFS::Use>> pictures;
  std::vector<std::string> effects;
  std::size_t next = 0;  // the first one not yet made, pictures first
  std::optional<std::chrono::steady_clock::time_point> lastRunEnd;
  // Steps for this tick: at least one, then more while the tick's share of time lasts. True once every
  // one is made.
  bool Run(Services& services);
  // Whether there is nothing to make (everything already made).
  bool Done(const Services& services) const;
};
// The pictures among `files`, as the screens read them (drawables, but for the stage's foreground, whose
// blocks come from its pixels, and the message letters, an atlas that is cut up), and the sound effects.
Warmup WarmupFor(const std::vector<std::string>& files);

// A dark screen with the download band ("Loading N %"); a failed download says so and the next click
// or key tries again. Once the files are here, the next screen's pictures are made (`warmup`), on a
// dark screen without the band, and the next screen follows.
class LoadingScene : public Scene {
 public:
  LoadingScene(Services& services, std::vector<std::string> files, std::function<std::unique_ptr<Scene>()> next)
      : Scene(services), files(std::move(files)), next(std::move(next)) {}
  void Draw(platform::Image& screen) override;
  std::unique_ptr<Scene> Update() override;

  std::vector<std::string> files;                // what the next screen reads
  std::function<std::unique_ptr<Scene>()> next;  // builds it
  Warmup warmup;
  bool failed = false;
  bool warming = false;       // the files are here and the pictures are being made
  bool settled = false;       // ... and made
  bool drawnSettled = false;  // ... and a frame has been drawn since
  int settledTicks = 0;       // ticks since
  bool firstScreen = false;   // the game's first: nothing is drawn while it waits
  DownloadBand band;
  // The page's downloads (platform/web.h); a test gives its own.
  std::function<platform::Downloads(const std::vector<std::string>&)> state = [](const auto& f) { return platform::DownloadState(f); };
  std::function<double(const std::vector<std::string>&)> progress = [](const auto& f) { return platform::DownloadProgress(f); };
  std::function<void(const std::vector<std::string>&)> request = [](const auto& f) { platform::RequestDownloads(f); };
};

// The screen `next` builds, at once when `files` are all here and (in the page) their pictures are made,
// else after a LoadingScene that has asked the page for them first and then makes the pictures. Outside
// the page the files are all here and the screen comes at once.
std::unique_ptr<Scene> WhenFilesHere(Services& services, std::vector<std::string> files,
                                     std::function<std::unique_ptr<Scene>()> next);

// Its two texts: the progress (0 ... 1) of what is awaited, and a failure (saying tap in touch mode).
std::string LoadingLine(double progress);
std::string DownloadFailedLine(bool touch);

}  // namespace tessarine
