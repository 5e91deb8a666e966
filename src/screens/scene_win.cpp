#include "screens/scene_win.h"

#include <charconv>
#include <utility>

#include "base/log.h"
#include "game/appdata.h"
#include "game/assets.h"
#include "screens/scene_error.h"
#include "screens/scene_title.h"

namespace tessarine {

namespace {

constexpr std::size_t kRecordLength = 6;

// Parses `text` as a decimal integer with an optional sign. Fails with `not a decimal number: "x"` or
// `number out of range: "x"`.
Result<std::int64_t> parseDecimal(const std::string& text) {
  const auto fail = [&text](const char* why) { return Error(std::string(why) + ": \"" + text + "\""); };
  std::size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  if (start == text.size()) return fail("not a decimal number");
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fail("not a decimal number");
  }
  // from_chars takes a '-' but not a '+'.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return fail("number out of range");
  if (ec != std::errc() || ptr != text.data() + text.size()) return fail("not a decimal number");
  return value;
}

}  // namespace

MaybeError WinScene::updateAppData(const std::string& code) {
  auto loaded = LoadGameData(kSaveFileName);
  if (!loaded) return loaded.error();
  std::string record = std::move(loaded).value();
  while (record.size() < kRecordLength) record += '0';

  auto number = parseDecimal(code);
  if (!number) return number.error();
  // Compared before the subtraction, which would overflow for the smallest number.
  if (number.value() < 1 || number.value() > static_cast<std::int64_t>(kRecordLength)) {
    return Error("invalid game code: " + code);
  }
  record[static_cast<std::size_t>(number.value() - 1)] = '1';

  PrintLine("updateAppData:  " + record);
  return SaveGameData(kSaveFileName, record);
}

std::unique_ptr<Scene> NewWinScene(const std::string& code) {
  auto scene = std::make_unique<WinScene>();

  // The clear is stored before any picture loads, so a broken picture cannot lose it.
  if (auto err = scene->updateAppData(code)) return NewErrorScene("Failed to update game data: " + err->Text());

  if (auto message = LoadResultScene(*scene, "assets/" + code + "/win_back_image.jpg",
                                     "Failed to load win background image: ", "assets/" + code + "/game_win_bgm.mp3")) {
    return NewErrorScene(*message);
  }
  return scene;
}

}  // namespace tessarine
