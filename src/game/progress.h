// The player's progress: the six clear flags kept in the save file, and the stage codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "game/audio.h"

namespace tessarine {

// Number of stages, and so of stage buttons, album thumbnails and clear flags.
inline constexpr std::size_t kStageCount = 6;

// A fresh record: no stage cleared.
inline constexpr const char* kEmptyRecord = "000000";
// The record with every stage cleared, written by the debug chord.
inline constexpr const char* kFullRecord = "111111";

// The clear-flags record from the save file. A missing file is created holding "000000"; a file that
// exists but cannot be read is left alone and its read failure returned. Errors carry no prefix.
Result<std::string> LoadOrCreateRecord();
// The clear flags of `record`: entry i is true exactly when character i is '1'; characters after the
// sixth are ignored and missing ones count as not cleared.
std::array<bool, kStageCount> ClearFlagsOf(const std::string& record);
// `record` with stage `code` ("03", or any decimal number 1..6 with an optional sign) marked cleared: a
// short record is first padded with '0', other characters are kept. Fails with `not a decimal number:
// "x"`, `number out of range: "x"` or `invalid game code: x`.
Result<std::string> RecordWithClear(std::string record, const std::string& code);
// The two-digit stage code of stage number `number` ("01" for 1).
std::string StageCode(std::int64_t number);
// Plays the button select sound; a failure is ignored.
void PlaySelectSound(Audio& audio);

}  // namespace tessarine
