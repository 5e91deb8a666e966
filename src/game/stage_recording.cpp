#include "game/stage_recording.h"

#include <cstdio>

#include "game/replay_store.h"

namespace tessarine {

StageRecording StageRecording::ForStage(int number) {
  return StageRecording(ReplayRecorder(TESSARINE_VERSION, number, kRecordedCheckpointInterval));
}

void StageRecording::Save(const Stage& stage, bool cleared) {
  if (saved_) return;
  saved_ = true;
  if (!recorder_.Ok()) return;
  // A replay is a few kilobytes: written in the tick that ends the stage, like the save file.
  auto saved = SaveReplay(recorder_.Finish(stage), cleared);
  if (!saved) {
    std::printf("replay not saved: %s\n", saved.error().Text().c_str());
    std::fflush(stdout);
  }
}

}  // namespace tessarine
