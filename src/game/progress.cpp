#include "game/progress.h"

#include <cstdio>
#include <utility>

#include "game/appdata.h"
#include "game/assets.h"
#include "game/bgm.h"

namespace tessarine {

namespace {

constexpr const char* kSelectSound = "assets/button_select_se.mp3";

}  // namespace

Result<std::string> LoadOrCreateRecord() {
  auto loaded = LoadGameData(kSaveFileName);
  if (loaded) return std::move(loaded).value();
  // Only a missing file is created; one that exists but cannot be read keeps the player's progress.
  if (SaveDataExists(kSaveFileName)) return loaded.error();
  if (auto err = SaveGameData(kSaveFileName, kEmptyRecord)) return *err;
  return std::string(kEmptyRecord);
}

std::array<bool, kStageCount> ClearFlagsOf(const std::string& record) {
  std::array<bool, kStageCount> flags{};
  for (std::size_t i = 0; i < kStageCount && i < record.size(); ++i) flags[i] = record[i] == '1';
  return flags;
}

std::string StageCode(std::int64_t number) {
  char code[24];
  std::snprintf(code, sizeof code, "%02lld", static_cast<long long>(number));
  return code;
}

void PlaySelectSound() { (void)PlaySoundEffect(kSelectSound, 1.0); }

}  // namespace tessarine
