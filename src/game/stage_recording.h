// The recording of a stage as the player plays it, kept in the replays folder when the stage ends (or
// the game is left during it).
#pragma once

#include <cstdint>
#include <utility>

#include "stage/replay.h"
#include "stage/stage.h"

namespace tessarine {

// State hashes kept in a player's recording: one a second of play.
inline constexpr std::uint32_t kRecordedCheckpointInterval = 60;

class StageRecording {
 public:
  explicit StageRecording(ReplayRecorder recorder) : recorder_(std::move(recorder)) {}
  // The recording of stage `number` (1 .. 6, or kReplayPictureStage) by this version of the game.
  static StageRecording ForStage(int number);

  // Adds one tick's input; `stage` is the stage after that tick.
  void Add(const TickInput& input, const Stage& stage) { recorder_.Add(input, stage); }
  // For a player's picture: the picture file's hash and the block map it gave.
  void SetPicture(std::uint64_t hash, BlockMap map) { recorder_.SetPicture(hash, std::move(map)); }
  // Writes the recording to the replays folder, once (a recording grown past its limit is dropped);
  // `stage` is the stage after the last tick. A failure is printed.
  void Save(const Stage& stage, bool cleared);
  std::uint32_t Ticks() const { return recorder_.Ticks(); }

 private:
  ReplayRecorder recorder_;
  bool saved_ = false;
};

}  // namespace tessarine
