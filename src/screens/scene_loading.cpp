#include "screens/scene_loading.h"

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

std::unique_ptr<Scene> WhenFilesHere(Services& services, std::vector<std::string> files,
                                     std::function<std::unique_ptr<Scene>()> next) {
  if (platform::DownloadState(files) == platform::Downloads::Complete) return next();
  platform::RequestDownloads(files);
  return std::make_unique<LoadingScene>(services, std::move(files), std::move(next));
}

std::unique_ptr<Scene> LoadingScene::Update() {
  HandleWindowRestore(services);
  switch (state(files)) {
    case platform::Downloads::Complete:
      return next();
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
  DrawDownloadBand(screen, failed ? DownloadFailedLine(services.input.touchMode) : LoadingLine(progress(files)), band);
}

}  // namespace tessarine
