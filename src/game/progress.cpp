#include "game/progress.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "game/appdata.h"

namespace tessarine {

namespace {

constexpr const char* kSelectSound = "assets/button_select_se.mp3";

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

Result<std::string> RecordWithClear(std::string record, const std::string& code) {
  while (record.size() < kStageCount) record += '0';
  auto number = parseDecimal(code);
  if (!number) return number.error();
  // Compared before the subtraction, which would overflow for the smallest number.
  if (number.value() < 1 || number.value() > static_cast<std::int64_t>(kStageCount)) {
    return Error("invalid game code: " + code);
  }
  record[static_cast<std::size_t>(number.value() - 1)] = '1';
  return record;
}

std::string StageCode(std::int64_t number) {
  char code[24];
  std::snprintf(code, sizeof code, "%02lld", static_cast<long long>(number));
  return code;
}

void PlaySelectSound(Audio& audio) { (void)audio.PlaySoundEffect(kSelectSound, 1.0); }

}  // namespace tessarine
