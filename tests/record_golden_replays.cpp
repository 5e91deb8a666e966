// Records the golden replays under tests/replays/: the auto-player clears each of the six stages, with a
// state hash after every tick so that a change to the rules is caught at the first tick it shows in.
// Usage: record_golden_replays OUTPUT_FOLDER [SEED]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/assets.h"
#include "game/block_map.h"
#include "screens/scene_game.h"
#include "stage/replay.h"
#include "support/autoplayer.h"

// Plays each stage with the auto-player until an attempt wins, then writes that attempt's replay
// to the output folder. Every attempt gets a new stage, player and recorder, so a lost one leaves
// nothing in the replay that is kept. A picture that fails to load, or a stage not cleared in 20
// attempts, ends the run with exit code 1, and the later stages are not tried.
int main(int argc, char** argv) {
  using namespace tessarine;
  if (argc < 2) {
    std::fprintf(stderr, "usage: record_golden_replays OUTPUT_FOLDER [SEED]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
  const AssetFS assets;
  for (int number = 1; number <= 6; ++number) {
    const std::string code = "0" + std::to_string(number);
    auto foreground = assets.LoadImage("assets/" + code + "/game_front_image.png");
    if (!foreground) {
      std::fprintf(stderr, "stage %s: %s\n", code.c_str(), foreground.error().Text().c_str());
      return 1;
    }
    const BlockMap map = BuildBlockMap(foreground.value());
    bool cleared = false;
    for (std::uint32_t attempt = 0; attempt < 20 && !cleared; ++attempt) {
      Stage stage = NewStage(code, map);
      // With seed 1, stage 3 tries the seeds 4, 1004, 2004 and so on up to 19004.
      test::AutoPlayer player(seed + 1000 * attempt + static_cast<std::uint32_t>(number));
      ReplayRecorder recorder(TESSARINE_VERSION, number, 1);
      StageOutcome outcome = StageOutcome::None;
      // The cap, about 28 minutes at 60 ticks a second, ends an attempt that neither wins nor
      // loses; its outcome stays None and counts as a failure.
      while (outcome == StageOutcome::None && recorder.Ticks() < 100000) {
        const TickInput in = player.Next(stage);
        outcome = stage.Step(in).outcome;
        // Added after the step, so the recorder sees the state that this input led to.
        recorder.Add(in, stage);
      }
      if (outcome != StageOutcome::Win) continue;
      cleared = true;
      const Replay replay = recorder.Finish(stage);
      const auto bytes = WriteReplay(replay);
      const std::string path = folder + "/stage" + code + ".tsrp";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::printf("stage %s: cleared in %u ticks (%.1f s of play), %zu runs, %zu bytes, lives left %lld\n",
                  code.c_str(), replay.tickCount, replay.tickCount / 60.0, replay.runs.size(), bytes.size(),
                  static_cast<long long>(stage.lives));
    }
    if (!cleared) {
      std::fprintf(stderr, "stage %s: the auto-player did not clear it\n", code.c_str());
      return 1;
    }
  }
  return 0;
}
