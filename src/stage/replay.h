// Replays: one stage's per-tick inputs, run-length coded, with what is needed to step it again and to
// tell whether it ended where it did when it was played. Reading and writing work on byte buffers only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stage/stage.h"

namespace tessarine {

// The file format's version; a file of a later version is refused, never guessed at.
inline constexpr std::uint16_t kReplayFormatVersion = 1;
// A replay file larger than this is refused before it is read (a recording stops well below it).
inline constexpr std::size_t kMaxReplayBytes = 16u << 20;
// Ticks a replay may hold: four hours of play. A recording past it is dropped, not written.
inline constexpr std::uint32_t kMaxReplayTicks = 60u * 60u * 60u * 4u;
// The stage number of a player's own picture.
inline constexpr int kReplayPictureStage = 0;
// Largest block map stored for a player's picture (the game's pictures give 30 x 17).
inline constexpr int kMaxReplayMapSide = 64;

// A run of ticks with the same input.
struct ReplayRun {
  std::uint32_t count = 0;
  TickInput input;
};

// A whole replay, as stored.
struct Replay {
  std::string gameVersion;                 // the version of the game that recorded it, up to 32 bytes
  int stage = 1;                           // 1 .. 6, or kReplayPictureStage
  std::uint64_t pictureHash = 0;           // a player's picture: hash of its file's bytes; 0 for the six stages
  BlockMap pictureMap;                     // a player's picture: the block map it gave; empty for the six stages
  std::uint32_t tickCount = 0;             // ticks stepped: the sum of the runs
  std::uint64_t finalHash = 0;             // Stage::StateHash after the last tick
  std::uint32_t checkpointInterval = 0;    // a state hash every this many ticks; 0 for none
  std::vector<std::uint64_t> checkpoints;  // hash after tick k * checkpointInterval, k = 1, 2, ...
  std::vector<ReplayRun> runs;

  // The stage code, "01" .. "06", of a stage replay; kPictureStageCode for a picture.
  std::string StageCode() const;
};

// A replay, or why a byte buffer is not one (one line, no line ending).
struct ReplayParse {
  std::optional<Replay> replay;
  std::string error;
};

// Reads a replay from `size` bytes at `data`. Never reads outside them, and caps every count by what the
// buffer can hold before allocating. Refuses anything damaged, cut short, of a later format, with inputs
// out of range or a tick count the runs do not add up to.
ReplayParse ParseReplay(const std::uint8_t* data, std::size_t size);

// The bytes of `replay`, as ParseReplay reads them.
std::vector<std::uint8_t> WriteReplay(const Replay& replay);

// FNV-1a, 64 bits, of `size` bytes: the hash of a player's picture file and of a replay's bytes.
std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size);

// Records a stage as it is played: one call per stepped tick, cheap enough for every tick.
class ReplayRecorder {
 public:
  // Starts a recording of `stage` (1 .. 6 or kReplayPictureStage) by game version `gameVersion`, with a
  // state hash every `checkpointInterval` ticks (0 for none).
  ReplayRecorder(std::string gameVersion, int stage, std::uint32_t checkpointInterval);
  // For a player's picture: the picture file's hash and the block map it gave.
  void SetPicture(std::uint64_t hash, BlockMap map);
  // Adds one tick's input; `stage` is the stage after that tick was stepped.
  void Add(const TickInput& input, const Stage& stage);
  // False once the recording has grown past kMaxReplayTicks; it is then not worth keeping.
  bool Ok() const { return replay_.tickCount <= kMaxReplayTicks; }
  std::uint32_t Ticks() const { return replay_.tickCount; }
  // The finished replay, `stage` being the stage after its last tick.
  Replay Finish(const Stage& stage) const;

 private:
  Replay replay_;
};

// How stepping a replay again went.
struct ReplayCheck {
  bool matches = false;
  std::uint32_t ticks = 0;                      // ticks stepped
  std::uint64_t finalHash = 0;                  // the state hash after the last tick
  std::optional<std::uint32_t> firstDifferent;  // first tick whose checkpoint differs, when one does
  std::optional<std::uint32_t> lastSame;        // the last checkpoint's tick that still agreed
  StageOutcome outcome = StageOutcome::None;    // how the stage ended, if it did
};

// Steps `stage` through every tick of `replay` and compares the checkpoints and the final hash.
ReplayCheck CheckReplay(const Replay& replay, Stage stage);

// One line saying how `check` went, for the player or a log.
std::string DescribeCheck(const Replay& replay, const ReplayCheck& check);

// Plays a replay's ticks back one at a time.
class ReplayCursor {
 public:
  explicit ReplayCursor(const Replay& replay) : runs_(&replay.runs) {}
  // The next tick's input, or nothing when the replay is over.
  std::optional<TickInput> Next();

 private:
  const std::vector<ReplayRun>* runs_;
  std::size_t run_ = 0;
  std::uint32_t used_ = 0;
};

// A replay watched on a stage: its inputs tick by tick in place of the player's, then how its end
// compares with the recorded one.
class ReplayPlayback {
 public:
  explicit ReplayPlayback(Replay replay);
  // The next tick's input, or nothing when the replay is over.
  std::optional<TickInput> Next() { return cursor_.Next(); }
  // One line on the end of the watching, `how` being "ended" (by the player) or "over": whether it was
  // left before the replay's end, else whether `stage` ended in the recorded state.
  std::string Verdict(const Stage& stage, const char* how);

 private:
  std::unique_ptr<Replay> replay_;  // where the cursor reads: never moves
  ReplayCursor cursor_;
};

}  // namespace tessarine
