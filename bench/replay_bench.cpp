// Prints how fast a stage replays headless and what recording costs a tick: for each golden replay
// under tests/replays (a whole stage cleared), ticks per second and the ratio to real time (60 ticks a
// second) of a check as `--replay FILE --check` runs it (a state hash after every tick, as the golden
// files hold), of the stepping alone, and the time per tick of stepping with and without the recorder
// that runs in play (a state hash once a second).
//
// Run from an optimised build: cmake --preset bench && cmake --build --preset bench --target replay_bench
//   build/bench/bench/replay_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/block_map.h"
#include "game/stage_recording.h"
#include "game/replay_store.h"
#include "screens/scene_game.h"
#include "stage/replay.h"

namespace {

using namespace tessarine;
using Clock = std::chrono::steady_clock;

// Median wall time of `runs` calls, in seconds.
double medianSeconds(int runs, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

volatile std::uint64_t sink = 0;

}  // namespace

int main() {
  constexpr int kRuns = 7;
  constexpr double kTicksPerSecond = 60;
  std::printf("%-6s %7s | %-29s | %-29s | %-33s\n", "stage", "ticks", "check (hash every tick)", "stepping alone",
              "per tick: step / +recorder / diff");
  double allTicks = 0;
  double allCheck = 0;
  const AssetFS assets;
  for (int number = 1; number <= 6; ++number) {
    const std::string code = "0" + std::to_string(number);
    auto replay = ReadReplayFile(std::string(TESSARINE_SOURCE_DIR) + "/tests/replays/stage" + code + ".tsrp");
    auto foreground = assets.LoadImage("assets/" + code + "/game_front_image.png");
    if (!replay || !foreground) {
      std::fprintf(stderr, "stage %s: no golden replay or picture\n", code.c_str());
      return 1;
    }
    const Replay& r = replay.value();
    const Stage start = NewStage(code, BuildBlockMap(foreground.value()));
    const double ticks = r.tickCount;

    const double check = medianSeconds(kRuns, [&] {
      const ReplayCheck c = CheckReplay(r, start);
      sink = sink + c.finalHash;
      if (!c.matches) std::fprintf(stderr, "stage %s does not match\n", code.c_str());
    });
    Replay bare = r;
    bare.checkpointInterval = 0;
    bare.checkpoints.clear();
    const double step = medianSeconds(kRuns, [&] { sink = sink + CheckReplay(bare, start).finalHash; });

    // Recording as in play: the same inputs stepped, each tick added to a recorder.
    std::vector<TickInput> inputs;
    for (const ReplayRun& run : r.runs) inputs.insert(inputs.end(), run.count, run.input);
    const double plain = medianSeconds(kRuns, [&] {
      Stage s = start;
      for (const TickInput& in : inputs) sink = sink + static_cast<std::uint64_t>(s.Step(in).soundCount);
    });
    const double recorded = medianSeconds(kRuns, [&] {
      Stage s = start;
      ReplayRecorder rec(TESSARINE_VERSION, number, kRecordedCheckpointInterval);
      for (const TickInput& in : inputs) {
        sink = sink + static_cast<std::uint64_t>(s.Step(in).soundCount);
        rec.Add(in, s);
      }
      sink = sink + rec.Finish(s).runs.size();
    });
    allTicks += ticks;
    allCheck += check;
    std::printf("%-6s %7.0f | %9.0f t/s %7.0fx real | %9.0f t/s %7.0fx real | %7.0f ns / %7.0f ns / %+6.0f ns\n",
                code.c_str(), ticks, ticks / check, ticks / check / kTicksPerSecond, ticks / step,
                ticks / step / kTicksPerSecond, plain / ticks * 1e9, recorded / ticks * 1e9,
                (recorded - plain) / ticks * 1e9);
  }
  std::printf("all six: %.0f ticks (%.1f min of play) checked in %.3f s: %.0fx real time\n", allTicks,
              allTicks / kTicksPerSecond / 60, allCheck, allTicks / allCheck / kTicksPerSecond);
  std::printf("a frame lasts %.0f ns; recording's share of it is the last column over that\n", 1e9 / kTicksPerSecond);
  return 0;
}
