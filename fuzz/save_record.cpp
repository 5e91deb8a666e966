// The save record as the game reads it (its clear flags) and updates it after a clear, on a save file
// that anyone may have edited. The input is one byte giving the length of the stage code, the code,
// then the record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "game/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarine;
  if (size == 0) return 0;
  const std::size_t codeLength = std::min<std::size_t>(data[0] % 32, size - 1);
  const std::string code(reinterpret_cast<const char*>(data + 1), codeLength);
  const std::string record(reinterpret_cast<const char*>(data + 1 + codeLength), size - 1 - codeLength);

  const auto before = ClearFlagsOf(record);
  auto updated = RecordWithClear(record, code);
  if (!updated) {
    FUZZ_CHECK(!updated.error().Text().empty());
    return 0;
  }
  // A clear only ever adds the one stage's flag, keeps the record's length (padded to the six flags)
  // and every character it does not mark.
  const std::string& after = updated.value();
  FUZZ_CHECK(after.size() == std::max(record.size(), kStageCount));
  const auto flags = ClearFlagsOf(after);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < kStageCount; ++i) {
    FUZZ_CHECK(flags[i] || !before[i]);
    if (flags[i] != before[i]) ++changed;
  }
  FUZZ_CHECK(changed <= 1);
  for (std::size_t i = kStageCount; i < record.size(); ++i) FUZZ_CHECK(after[i] == record[i]);
  return 0;
}
