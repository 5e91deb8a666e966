// A replay file, as `--replay FILE` and the replay store read it: anyone may hand the game one. A file
// that reads is written back and must read back the same, and its ticks are stepped through the stage
// (on a small block map of its own, or the picture's stored one) as a check would. Each input is read
// twice: as it is, and with its last eight bytes replaced by the checksum of the rest, so that mutations
// reach past the checksum to everything it guards.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "stage/replay.h"

namespace {

// Stepping is ~10 ns a tick without sanitizers; more than this many per input would slow the fuzzer
// for no new code.
constexpr std::uint32_t kMaxSteppedTicks = 20000;

bool SameReplay(const tessarine::Replay& a, const tessarine::Replay& b) {
  if (a.gameVersion != b.gameVersion || a.stage != b.stage || a.pictureHash != b.pictureHash ||
      a.pictureMap != b.pictureMap || a.tickCount != b.tickCount || a.finalHash != b.finalHash ||
      a.checkpointInterval != b.checkpointInterval || a.checkpoints != b.checkpoints ||
      a.runs.size() != b.runs.size())
    return false;
  for (std::size_t i = 0; i < a.runs.size(); ++i)
    if (a.runs[i].count != b.runs[i].count || !(a.runs[i].input == b.runs[i].input)) return false;
  return true;
}

void Exercise(const std::uint8_t* data, std::size_t size) {
  using namespace tessarine;
  const ReplayParse parsed = ParseReplay(data, size);
  if (!parsed.replay) {
    FUZZ_CHECK(!parsed.error.empty());
    return;
  }
  const Replay& replay = *parsed.replay;
  FUZZ_CHECK(replay.tickCount <= kMaxReplayTicks);

  const std::vector<std::uint8_t> bytes = WriteReplay(replay);
  const ReplayParse again = ParseReplay(bytes.data(), bytes.size());
  FUZZ_CHECK(again.replay.has_value());
  FUZZ_CHECK(SameReplay(replay, *again.replay));

  if (replay.tickCount <= kMaxSteppedTicks) {
    // The six stages' maps come from their pictures, which this target does not carry: a small map of
    // blocks stands in (the stepping code is the same).
    BlockMap map = replay.pictureMap;
    if (replay.stage != kReplayPictureStage) {
      map.assign(17, std::vector<std::int64_t>(30, kCellEmpty));
      for (std::size_t r = 0; r < map.size(); ++r)
        for (std::size_t c = 0; c < map[r].size(); ++c) map[r][c] = static_cast<std::int64_t>((r * 7 + c * 3) % 3);
    }
    const ReplayCheck check = CheckReplay(replay, NewStage(replay.StageCode(), std::move(map),
                                                           replay.stage != kReplayPictureStage));
    FUZZ_CHECK(check.ticks <= replay.tickCount);
    FUZZ_CHECK(!DescribeCheck(replay, check).empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exercise(data, size);
  if (size < 8) return 0;
  std::vector<std::uint8_t> sealed(data, data + size);
  const std::uint64_t sum = tessarine::HashBytes(sealed.data(), size - 8);
  for (int i = 0; i < 8; ++i) sealed[size - 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
  Exercise(sealed.data(), sealed.size());
  return 0;
}
