/*
 * Records a game as its inputs, stores it as bytes, and plays it again to see whether the same
 * states come out. The recorder merges equal inputs into runs and takes state hashes at intervals;
 * WriteReplay and ParseReplay are mirror images of one layout and must change together. The parser
 * checks each count against the bytes left before it allocates, and the checksum last. CheckReplay
 * steps a stage through all the runs at once, while ReplayPlayback hands them out tick by tick
 * through a cursor and gives a verdict at the end.
 */
#include "stage/replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace tessarine {

// Layout, all integers little-endian:
//   "TSRP", u16 format version, u8 length + game version, u8 stage, u64 picture hash,
//   for a picture: u8 columns, u8 rows, one byte per cell (0, 1 or 2), row by row,
//   u32 tick count, u64 final state hash, u32 checkpoint interval, u32 run count,
//   the runs: varint ticks, zigzag varint cursor x, u8 flags, i8 stick step,
//   the checkpoints: u64 each, tick count / interval of them,
//   u64 hash of every byte before it.
// Flags: bit 0 launch, bit 1 cursor moved, bit 2 steer, bits 3-4 key direction + 1; the rest are 0.

namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'S', 'R', 'P'};
constexpr std::size_t kMaxVersionText = 32;
// One byte each for the tick varint, cursor varint, flags and stick step; it limits how many runs
// the remaining bytes can hold.
constexpr std::size_t kMinRunBytes = 4;

// Reads forward with a bounds check on each call. A failed read leaves its output untouched,
// though a failed Varint may already have moved the position.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Left() const { return size_ - pos_; }
  std::size_t Pos() const { return pos_; }
  bool Bytes(std::uint8_t* out, std::size_t n) {
    // Comparing with what is left, not pos_ + n with the size, cannot overflow.
    if (Left() < n) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = data_[pos_ + i];
    pos_ += n;
    return true;
  }
  template <typename T>
  bool Uint(T& out) {
    if (Left() < sizeof(T)) return false;
    std::uint64_t v = 0;
    // Built by shifts, so the machine's byte order does not matter: 0x34, 0x12 gives 0x1234.
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += sizeof(T);
    out = static_cast<T>(v);
    return true;
  }
  // Up to five bytes of seven bits each: any 32-bit value.
  bool Varint(std::uint32_t& out) {
    // Five bytes carry 35 bits, so the value is gathered in 64 and refused if it exceeds 32. For
    // example 0xAC, 0x02 gives 44 + (2 << 7) = 300.
    std::uint64_t v = 0;
    for (int i = 0; i < 5; ++i) {
      std::uint8_t b = 0;
      if (!Uint(b)) return false;
      v |= static_cast<std::uint64_t>(b & 0x7fU) << (7 * i);
      if ((b & 0x80U) == 0) {
        if (v > 0xffffffffULL) return false;
        out = static_cast<std::uint32_t>(v);
        return true;
      }
    }
    return false;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class Writer {
 public:
  template <typename T>
  void Uint(T v) {
    // The argument's type decides how many bytes are written, so the casts at the calls are part
    // of the format.
    for (std::size_t i = 0; i < sizeof(T); ++i)
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  }
  void Varint(std::uint32_t v) {
    while (v >= 0x80U) {
      bytes.push_back(static_cast<std::uint8_t>((v & 0x7fU) | 0x80U));
      v >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  std::vector<std::uint8_t> bytes;
};

// Interleaves the signs so that small values of either sign make short varints: 0, -1, 1, -2
// become 0, 1, 2, 3.
std::uint32_t zigzag(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(-static_cast<std::int32_t>(v < 0));
}
std::int32_t unzigzag(std::uint32_t v) {
  return static_cast<std::int32_t>(v >> 1) ^ -static_cast<std::int32_t>(v & 1U);
}

std::uint8_t packFlags(const TickInput& in) {
  // Only the sign of the direction is kept, as 0, 1 or 2; the parser refuses 3. Launch with
  // direction 1 packs to 1 + (2 << 3) = 17.
  const int dir = in.keyDirection > 0 ? 2 : (in.keyDirection < 0 ? 0 : 1);
  return static_cast<std::uint8_t>((in.launch ? 1 : 0) | (in.cursorMoved ? 2 : 0) | (in.steer ? 4 : 0) | (dir << 3));
}

ReplayParse fail(std::string why) { return {std::nullopt, std::move(why)}; }

const char* kCutShort = "the file is cut short";

}  // namespace

std::string Replay::StageCode() const {
  if (stage == kReplayPictureStage) return kPictureStageCode;
  char code[8];
  std::snprintf(code, sizeof code, "%02d", stage);
  return code;
}

// 64-bit FNV-1a. Changing a constant or the order of the two steps would make existing replay
// files fail their checksum.
std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

ReplayParse ParseReplay(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return fail("the file is empty");
  if (size > kMaxReplayBytes) return fail("the file is too large for a replay");
  Reader r(data, size);
  std::uint8_t magic[4] = {};
  if (!r.Bytes(magic, 4)) return fail(kCutShort);
  for (int i = 0; i < 4; ++i) {
    if (magic[i] != kMagic[i]) return fail("not a replay file");
  }
  std::uint16_t format = 0;
  if (!r.Uint(format)) return fail(kCutShort);
  if (format == 0) return fail("bad header: format version 0");
  // Lower versions pass this test and are read with the same layout below.
  if (format > kReplayFormatVersion) {
    return fail("made by a later version of the game (replay format " + std::to_string(format) + ", this game reads " +
                std::to_string(kReplayFormatVersion) + ")");
  }

  Replay replay;
  std::uint8_t versionLength = 0;
  if (!r.Uint(versionLength)) return fail(kCutShort);
  // This must come before the bytes are read, since versionText holds no more than
  // kMaxVersionText.
  if (versionLength > kMaxVersionText) return fail("bad header: game version too long");
  std::uint8_t versionText[kMaxVersionText] = {};
  if (!r.Bytes(versionText, versionLength)) return fail(kCutShort);
  for (std::size_t i = 0; i < versionLength; ++i) {
    if (versionText[i] < 0x20 || versionText[i] > 0x7e) return fail("bad header: game version is not plain text");
  }
  replay.gameVersion.assign(reinterpret_cast<const char*>(versionText), versionLength);

  std::uint8_t stage = 0;
  if (!r.Uint(stage)) return fail(kCutShort);
  if (stage > 6) return fail("bad header: stage " + std::to_string(stage) + " does not exist");
  replay.stage = stage;
  if (!r.Uint(replay.pictureHash)) return fail(kCutShort);
  if (stage == kReplayPictureStage) {
    std::uint8_t cols = 0;
    std::uint8_t rows = 0;
    if (!r.Uint(cols) || !r.Uint(rows)) return fail(kCutShort);
    if (cols == 0 || rows == 0 || cols > kMaxReplayMapSide || rows > kMaxReplayMapSide) {
      return fail("bad header: block map of " + std::to_string(cols) + " x " + std::to_string(rows) + " cells");
    }
    // With all the cells known to be present, the reads in the loop cannot fail and their results
    // need no check.
    if (r.Left() < static_cast<std::size_t>(cols) * rows) return fail(kCutShort);
    replay.pictureMap.assign(rows, std::vector<std::int64_t>(cols, kCellEmpty));
    for (auto& row : replay.pictureMap) {
      for (auto& cell : row) {
        std::uint8_t v = 0;
        r.Uint(v);
        if (v > kCellImageParts) return fail("bad header: block map cell of value " + std::to_string(v));
        cell = v;
      }
    }
  }

  std::uint32_t runCount = 0;
  // The operands are evaluated left to right, so their order here is the order in the file.
  if (!r.Uint(replay.tickCount) || !r.Uint(replay.finalHash) || !r.Uint(replay.checkpointInterval) ||
      !r.Uint(runCount)) {
    return fail(kCutShort);
  }
  if (replay.tickCount > kMaxReplayTicks) {
    return fail("bad header: " + std::to_string(replay.tickCount) + " ticks, more than a replay holds");
  }
  // A run lasts at least one tick, so there can never be more runs than ticks.
  if (runCount > replay.tickCount) {
    return fail("tick count " + std::to_string(replay.tickCount) + " does not match its " + std::to_string(runCount) +
                " runs of inputs");
  }
  // Keeps a false count from reserving memory the file cannot fill: 10 bytes left allow at most 2
  // runs. Dividing avoids an overflowing product.
  if (r.Left() / kMinRunBytes < runCount) return fail(kCutShort);
  replay.runs.reserve(runCount);
  // 64 bits hold the sum of all the 32-bit run lengths without wrapping, so the comparison after
  // the loop is exact.
  std::uint64_t ticks = 0;
  for (std::uint32_t i = 0; i < runCount; ++i) {
    ReplayRun run;
    std::uint32_t cursor = 0;
    std::uint8_t flags = 0;
    std::uint8_t stick = 0;
    if (!r.Varint(run.count) || !r.Varint(cursor) || !r.Uint(flags) || !r.Uint(stick)) return fail(kCutShort);
    const std::string where = " in input run " + std::to_string(i + 1);
    if (run.count == 0 || run.count > kMaxReplayTicks) return fail("bad run length" + where);
    ticks += run.count;
    const std::int32_t x = unzigzag(cursor);
    if (x < -kCursorLimit || x > kCursorLimit) return fail("cursor x " + std::to_string(x) + " out of range" + where);
    if ((flags & 0xe0U) != 0 || ((flags >> 3) & 3U) == 3U) return fail("unknown input flags" + where);
    // The byte is read as two's complement, so 0xFF means a step of -1.
    const auto step = static_cast<std::int8_t>(stick);
    if (step < -kStickMaxStep || step > kStickMaxStep) return fail("stick step out of range" + where);
    run.input.cursorX = x;
    run.input.launch = (flags & 1U) != 0;
    run.input.cursorMoved = (flags & 2U) != 0;
    run.input.steer = (flags & 4U) != 0;
    run.input.keyDirection = static_cast<std::int8_t>(static_cast<int>((flags >> 3) & 3U) - 1);
    run.input.stickStep = step;
    replay.runs.push_back(run);
  }
  if (ticks != replay.tickCount) {
    return fail("tick count " + std::to_string(replay.tickCount) + " does not match the " + std::to_string(ticks) +
                " ticks of its inputs");
  }

  // The number of checkpoints is derived, not stored: 1000 ticks at an interval of 300 give 3. An
  // interval of 0 means none and must not reach the division.
  const std::uint32_t checkpointCount =
      replay.checkpointInterval == 0 ? 0 : replay.tickCount / replay.checkpointInterval;
  // Checked before the resize, and it also lets the reads below go without checks.
  if (r.Left() / 8 < checkpointCount) return fail(kCutShort);
  replay.checkpoints.resize(checkpointCount);
  for (auto& c : replay.checkpoints) r.Uint(c);

  // Taken before the checksum is read, because the checksum does not cover itself.
  const std::size_t hashedBytes = r.Pos();
  std::uint64_t sum = 0;
  if (!r.Uint(sum)) return fail(kCutShort);
  if (r.Left() != 0) return fail("data after the end of the replay");
  if (sum != HashBytes(data, hashedBytes)) return fail("the file is damaged (its checksum does not match)");
  return {std::move(replay), {}};
}

std::vector<std::uint8_t> WriteReplay(const Replay& replay) {
  Writer w;
  for (const std::uint8_t b : kMagic) w.Uint(b);
  w.Uint(kReplayFormatVersion);
  // Cut to the length the parser accepts; a longer version text would make the file unreadable.
  const std::size_t versionLength = std::min(replay.gameVersion.size(), kMaxVersionText);
  w.Uint(static_cast<std::uint8_t>(versionLength));
  for (std::size_t i = 0; i < versionLength; ++i) w.Uint(static_cast<std::uint8_t>(replay.gameVersion[i]));
  w.Uint(static_cast<std::uint8_t>(replay.stage));
  w.Uint(replay.pictureHash);
  if (replay.stage == kReplayPictureStage) {
    const std::size_t rows = replay.pictureMap.size();
    // The first row gives the width for the whole map, so all rows must have equal length or the
    // parser would misread what follows.
    const std::size_t cols = rows == 0 ? 0 : replay.pictureMap[0].size();
    w.Uint(static_cast<std::uint8_t>(cols));
    w.Uint(static_cast<std::uint8_t>(rows));
    for (const auto& row : replay.pictureMap) {
      for (const std::int64_t cell : row) w.Uint(static_cast<std::uint8_t>(cell));
    }
  }
  w.Uint(replay.tickCount);
  w.Uint(replay.finalHash);
  w.Uint(replay.checkpointInterval);
  w.Uint(static_cast<std::uint32_t>(replay.runs.size()));
  for (const ReplayRun& run : replay.runs) {
    w.Varint(run.count);
    w.Varint(zigzag(run.input.cursorX));
    w.Uint(packFlags(run.input));
    w.Uint(static_cast<std::uint8_t>(run.input.stickStep));
  }
  for (const std::uint64_t c : replay.checkpoints) w.Uint(c);
  // The hash is computed before its own bytes are appended, so this has to stay the last write.
  w.Uint(HashBytes(w.bytes.data(), w.bytes.size()));
  return std::move(w.bytes);
}

ReplayRecorder::ReplayRecorder(std::string gameVersion, int stage, std::uint32_t checkpointInterval) {
  replay_.gameVersion = std::move(gameVersion);
  replay_.stage = stage;
  replay_.checkpointInterval = checkpointInterval;
}

void ReplayRecorder::SetPicture(std::uint64_t hash, BlockMap map) {
  replay_.pictureHash = hash;
  replay_.pictureMap = std::move(map);
}

// Call this after the stage has taken the step for `input`: CheckReplay also hashes after
// stepping, and a hash from before the step would not agree.
void ReplayRecorder::Add(const TickInput& input, const Stage& stage) {
  if (replay_.tickCount > kMaxReplayTicks) return;
  ++replay_.tickCount;
  // Equal inputs in a row share one entry, so three ticks of the same input become one run with a
  // count of 3.
  if (!replay_.runs.empty() && replay_.runs.back().input == input) {
    ++replay_.runs.back().count;
  } else {
    replay_.runs.push_back({1, input});
  }
  if (replay_.checkpointInterval != 0 && replay_.tickCount % replay_.checkpointInterval == 0) {
    replay_.checkpoints.push_back(stage.StateHash());
  }
}

// Works on a copy, so the recorder itself is unchanged and can go on adding ticks.
Replay ReplayRecorder::Finish(const Stage& stage) const {
  Replay done = replay_;
  done.finalHash = stage.StateHash();
  return done;
}

// Steps its own `stage` parameter, which must start in the state the recording started from. It
// plays to the end even after a difference, so that the outcome, tick count and final hash
// describe the whole run.
ReplayCheck CheckReplay(const Replay& replay, Stage stage) {
  ReplayCheck check;
  std::uint32_t tick = 0;
  std::size_t nextCheckpoint = 0;
  bool same = true;
  for (const ReplayRun& run : replay.runs) {
    for (std::uint32_t i = 0; i < run.count; ++i) {
      const StepResult result = stage.Step(run.input);
      ++tick;
      if (result.outcome != StageOutcome::None) check.outcome = result.outcome;
      if (replay.checkpointInterval != 0 && tick % replay.checkpointInterval == 0 &&
          nextCheckpoint < replay.checkpoints.size()) {
        // Once `same` is false it stays false, so firstDifferent keeps the earliest checkpoint
        // that failed and lastSame the one before it.
        if (same && stage.StateHash() != replay.checkpoints[nextCheckpoint]) {
          same = false;
          check.firstDifferent = tick;
        } else if (same) {
          check.lastSame = tick;
        }
        ++nextCheckpoint;
      }
    }
  }
  check.ticks = tick;
  check.finalHash = stage.StateHash();
  check.matches = same && check.finalHash == replay.finalHash;
  // All checkpoints agreed but the end did not, so the last tick is named. With an interval of 100
  // and 250 ticks, a lasting difference from tick 230 gives firstDifferent 250 and lastSame 200.
  if (same && !check.matches) check.firstDifferent = tick;
  return check;
}

std::string DescribeCheck(const Replay& replay, const ReplayCheck& check) {
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016" PRIx64, check.finalHash);
  const std::string what =
      (replay.stage == kReplayPictureStage ? std::string("own picture") : "stage " + replay.StageCode()) + ", " +
      std::to_string(check.ticks) + " ticks";
  if (check.matches) return "replay matches (" + what + ", final state " + hash + ")";
  std::string line = "replay does not match (" + what + "): the state differs first at tick " +
                     std::to_string(check.firstDifferent.value_or(check.ticks));
  // At an interval of 1 the tick named is exact, and at 0 there are no checkpoints to mention.
  if (replay.checkpointInterval > 1) {
    line += " (checked every " + std::to_string(replay.checkpointInterval) + " ticks; the same at tick " +
            std::to_string(check.lastSame.value_or(0)) + ")";
  }
  return line;
}

// used_ counts the ticks already taken from the current run. Runs of 2 and 1 ticks give three
// inputs, then nullopt on every further call; a run of count 0 is skipped.
std::optional<TickInput> ReplayCursor::Next() {
  while (run_ < runs_->size()) {
    const ReplayRun& run = (*runs_)[run_];
    if (used_ < run.count) {
      ++used_;
      return run.input;
    }
    ++run_;
    used_ = 0;
  }
  return std::nullopt;
}

// The replay lives on the heap so that its address stays the same for the cursor when the playback
// is moved. replay_ must be declared before cursor_, which is built from it.
ReplayPlayback::ReplayPlayback(Replay replay)
    : replay_(std::make_unique<Replay>(std::move(replay))), cursor_(*replay_) {}

std::string ReplayPlayback::Verdict(const Stage& stage, const char* how) {
  const bool same = stage.StateHash() == replay_->finalHash;
  // Next() uses up an input if one is left, so ask for the verdict only when playback is over.
  // With inputs left, the hash comparison is not reported.
  const char* end = cursor_.Next() ? "left before its end"
                                   : (same ? "the final state matches" : "the final state does not match");
  return std::string("replay ") + how + ": " + end;
}

}  // namespace tessarine
