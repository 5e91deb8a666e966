#include "screens/scene_loading.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "base/screen.h"
#include "platform/input.h"
#include "platform/text.h"
#include "screens/menu_focus.h"

namespace tessarine {

std::string DownloadFailedLine(bool touch) {
  return std::string("The game's files could not be downloaded. Check the connection and ") + (touch ? "tap" : "click") +
         " to try again.";
}

std::string LoadingLine(double progress) { return "Loading " + std::to_string(static_cast<int>(progress * 100)) + " %"; }

void DrawDownloadBand(platform::Image& screen, const std::string& line, DownloadBand& band) {
  constexpr int kScale = 3;
  if (band.line != line || band.layer.Width() == 0) {
    band.line = line;
    band.layer = platform::Image::Blank(kScreenWidth / kScale, 24);
    band.layer.Fill(platform::Color{0, 0, 0, 200});
    platform::DebugPrintAt(band.layer, line, (kScreenWidth / kScale - static_cast<int>(line.size()) * platform::kDebugCharWidth) / 2, 4);
  }
  platform::DrawOptions op;
  op.geoM.Scale(kScale, kScale);
  op.geoM.Translate(0, 480);
  op.filter = platform::Filter::Nearest;
  screen.DrawImage(band.layer, op);
}

bool Warmup::Run(Services& services) {
  // A step is one picture's decoding or its drawable, or one effect; a slow phone takes one a tick.
  constexpr auto kShare = std::chrono::milliseconds(4);
  // Ticks that run back to back (the page catching up after a slow frame or a rest) share one turn.
  constexpr auto kSameTurn = std::chrono::milliseconds(2);
  const auto start = std::chrono::steady_clock::now();
  if (lastRunEnd && start - *lastRunEnd < kSameTurn) return next == pictures.size() + effects.size();
  while (next < pictures.size() + effects.size()) {
    if (next < pictures.size()) {
      if (!services.assets.PrepareStep(pictures[next].first, pictures[next].second)) ++next;
    } else {
      services.audio.PrepareSoundEffect(effects[next - pictures.size()]);
      ++next;
    }
    if (std::chrono::steady_clock::now() - start >= kShare) break;
  }
  lastRunEnd = std::chrono::steady_clock::now();
  return next == pictures.size() + effects.size();
}

bool Warmup::Done(const Services& services) const {
  for (std::size_t i = next; i < pictures.size(); ++i) {
    if (!services.assets.IsPrepared(pictures[i].first, pictures[i].second)) return false;
  }
  for (std::size_t i = std::max(next, pictures.size()) - pictures.size(); i < effects.size(); ++i) {
    if (!services.audio.HasSoundEffect(effects[i])) return false;
  }
  return true;
}

Warmup WarmupFor(const std::vector<std::string>& files) {
  const auto endsWith = [](const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  Warmup warmup;
  for (const std::string& file : files) {
    if (endsWith(file, "_se.mp3")) warmup.effects.push_back(file);
    if (!endsWith(file, ".png") && !endsWith(file, ".jpg")) continue;
    const bool picture = endsWith(file, "/game_front_image.png") || file == "assets/lettering.png";
    warmup.pictures.emplace_back(file, picture ? AssetFS::Use::Picture : AssetFS::Use::Drawable);
  }
  return warmup;
}

std::unique_ptr<Scene> WhenFilesHere(Services& services, std::vector<std::string> files,
                                     std::function<std::unique_ptr<Scene>()> next) {
  const bool here = platform::DownloadState(files) == platform::Downloads::Complete;
  // Only the page makes pictures ahead: elsewhere the screen decodes its own as it always has.
  Warmup warmup = platform::InPage() ? WarmupFor(files) : Warmup{};
  if (here && warmup.Done(services)) return next();
  if (!here) platform::RequestDownloads(files);
  auto scene = std::make_unique<LoadingScene>(services, std::move(files), std::move(next));
  scene->warmup = std::move(warmup);
  return scene;
}

std::unique_ptr<Scene> LoadingScene::Update() {
  HandleWindowRestore(services);
  switch (state(files)) {
    case platform::Downloads::Complete:
      // The next screen is built once a frame has been drawn after the last picture was made: no tick
      // does both, and the page draws in between, before the screen's own long tick.
      // (The game's first screen is not drawn until it is built: there two ticks do.)
      if (warmup.Done(services)) {
        if (!warming || drawnSettled || (firstScreen && settledTicks >= 2)) return next();
        ++settledTicks;
        settled = true;
        return nullptr;
      }
      warming = true;
      warmup.Run(services);
      return nullptr;
    case platform::Downloads::Failed:
      failed = true;
      break;
    case platform::Downloads::Pending:
      failed = false;
      break;
  }
  const auto& in = services.input;
  if (failed && (in.Pressed() || ReadMenuCommand(in).press)) {
    failed = false;
    request(files);
  }
  return nullptr;
}

void LoadingScene::Draw(platform::Image& screen) {
  screen.Fill(platform::Color{0, 0, 0, 255});
  drawnSettled = settled;
  if (warming) return;  // a moment: the files are here
  DrawDownloadBand(screen, failed ? DownloadFailedLine(services.input.touchMode) : LoadingLine(progress(files)), band);
}

}  // namespace tessarine
