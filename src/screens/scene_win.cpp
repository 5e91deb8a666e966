/*
 * Stores a stage's clear in the save file, then builds the win screen for it. The record is
 * loaded, marked and written back, and the first step to fail ends the chain with its error. A
 * failure there or in LoadResultScene becomes an error screen.
 */
#include "screens/scene_win.h"

#include "screens/flow.h"

#include <utility>

#include "base/log.h"
#include "game/appdata.h"
#include "game/assets.h"
#include "game/progress.h"

namespace tessarine {

MaybeError WinScene::updateAppData(const std::string& code) {
  auto loaded = LoadGameData(kSaveFileName);
  if (!loaded) return loaded.error();
  // A code that is refused here returns before the save, so the file keeps its old record.
  auto updated = RecordWithClear(std::move(loaded).value(), code);
  if (!updated) return updated.error();
  const std::string& record = updated.value();

  PrintLine("updateAppData:  " + record);
  return SaveGameData(kSaveFileName, record);
}

std::unique_ptr<Scene> NewWinScene(Services& services, const std::string& code) {
  auto scene = std::make_unique<WinScene>(services);

  // The clear is stored before any picture loads, so a broken picture cannot lose it.
  if (auto err = scene->updateAppData(code)) return flow::Error(services, "Failed to update game data: " + err->Text());

  if (auto message = LoadResultScene(*scene, "assets/" + code + "/win_back_image.jpg",
                                     "Failed to load win background image: ", "assets/" + code + "/game_win_bgm.mp3")) {
    return flow::Error(services, *message);
  }
  return scene;
}

}  // namespace tessarine
