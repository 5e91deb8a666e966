// Replays with the game around them: the golden replays of the six stages stepped through the rules,
// the recording a played stage leaves in the replays folder, and how that folder is kept small.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/appdata.h"
#include "game/assets.h"
#include "game/block_map.h"
#include "game/replay_store.h"
#include "screens/scene_game.h"
#include "stage/replay.h"
#include "stage_fixture.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

namespace fs = std::filesystem;

// Each golden replay clears its stage; stepped through this build's rules over this build's pictures, it
// must end in the state it was recorded with, tick for tick (it holds a state hash for every tick).
class GoldenReplayTest : public ::testing::TestWithParam<int> {};

TEST_P(GoldenReplayTest, ClearsItsStageInTheRecordedStates) {
  const std::string code = "0" + std::to_string(GetParam());
  auto replay = ReadReplayFile(std::string(TESSARINE_SOURCE_DIR) + "/tests/replays/stage" + code + ".tsrp");
  ASSERT_TRUE(replay.ok()) << replay.error().Text();
  const Replay& r = replay.value();
  ASSERT_EQ(r.StageCode(), code);
  ASSERT_EQ(r.checkpointInterval, 1u);
  auto foreground = test::TestServices().assets.LoadImage("assets/" + code + "/game_front_image.png");
  ASSERT_TRUE(foreground.ok());
  const ReplayCheck check = CheckReplay(r, NewStage(code, BuildBlockMap(foreground.value())));
  EXPECT_TRUE(check.matches) << DescribeCheck(r, check);
  EXPECT_EQ(check.outcome, StageOutcome::Win);
  EXPECT_EQ(check.ticks, r.tickCount);
}

INSTANTIATE_TEST_SUITE_P(SixStages, GoldenReplayTest, ::testing::Range(1, 7));

std::vector<fs::path> ReplayFiles() {
  std::vector<fs::path> files;
  const fs::path folder = test::SaveRoot() / "Halvenor" / kReplayFolderName;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path());
  return files;
}

// A stage played to its end leaves a replay that steps to the same end; the save file keeps its six bytes.
TEST(RecordingTest, APlayedStageLeavesAReplayThatChecks) {
  SetAppDirName("Halvenor");
  test::WriteFile(test::SaveFilePath(), "000000");
  BlockMap map = test::FilledMap(30, 17);
  map[15][9] = kCellBlock;  // right beside the resting ball: the first flight breaks it
  auto s = test::MakeStage(map);
  s->recording.emplace(ReplayRecorder("test", 1, 60));
  std::unique_ptr<Scene> next;
  test::SetInput(test::Idle(600));
  for (int tick = 0; tick < 5; ++tick) s->Update();
  test::SetInput(test::Click(600, 500));
  s->Update();
  for (int tick = 0; tick < 400 && !next; ++tick) {
    test::SetInput(test::Idle(600 + tick));
    next = s->Update();
  }
  ASSERT_NE(next, nullptr) << "the stage is won";
  EXPECT_EQ(test::ReadFile(test::SaveFilePath()), "100000");
  const auto files = ReplayFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].filename().string().find("-stage01-clear.tsrp"), std::string::npos) << files[0];
  auto replay = ReadReplayFile(files[0].string());
  ASSERT_TRUE(replay.ok()) << replay.error().Text();
  // The fixture's stage has no inset.
  const ReplayCheck check = CheckReplay(replay.value(), NewStage("01", map, false));
  EXPECT_TRUE(check.matches) << DescribeCheck(replay.value(), check);
  EXPECT_EQ(check.outcome, StageOutcome::Win);

  // Leaving a stage during play keeps what was played; a screen never stepped leaves nothing.
  auto left = test::MakeStage(map);
  left->recording.emplace(ReplayRecorder("test", 1, 60));
  auto untouched = test::MakeStage(map);
  untouched->recording.emplace(ReplayRecorder("test", 1, 60));
  test::SetInput(test::Idle(700));
  left->Update();
  left.reset();
  untouched.reset();
  EXPECT_EQ(ReplayFiles().size(), 2u);
}

// A replay played back steps the stage with its own inputs whatever the player does, and goes back
// to the title at its end without writing the save file.
TEST(PlaybackTest, AReplayDrivesTheStageAndEndsOnTheTitle) {
  SetAppDirName("Halvenor");
  test::WriteFile(test::SaveFilePath(), "000000");
  BlockMap map = test::FilledMap(30, 17);
  map[15][9] = kCellBlock;
  Stage model = NewStage("01", map, false);  // as the fixture: no inset
  ReplayRecorder rec("test", 1, 1);
  for (int tick = 0; tick < 300; ++tick) {
    TickInput in;
    in.cursorX = 600;
    in.launch = tick == 5;
    const StageOutcome outcome = model.Step(in).outcome;
    rec.Add(in, model);
    if (outcome != StageOutcome::None) break;
  }
  auto s = test::MakeStage(map);
  s->StartPlayback(rec.Finish(model));
  EXPECT_FALSE(s->recording);
  std::unique_ptr<Scene> next;
  int ticks = 0;
  while (!next && ticks < 400) {
    test::SetInput(test::Idle(1500));  // the player's mouse plays no part
    next = s->Update();
    ++ticks;
    if (!next) {
      EXPECT_EQ(s->stage.panelX, 480) << "tick " << ticks;
    }
  }
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(s->stage.StateHash(), model.StateHash());
  EXPECT_EQ(test::ReadFile(test::SaveFilePath()), "000000");
  EXPECT_TRUE(ReplayFiles().empty());

  // A click ends it at once.
  auto again = test::MakeStage(map);
  again->StartPlayback(rec.Finish(model));
  test::SetInput(test::Click(100, 100));
  EXPECT_NE(again->Update(), nullptr);
}

TEST(ReplayFolderTest, KeepsTheLatestPlaysEveryClearAndTwentyMegabytesAtMost) {
  const fs::path folder = test::SaveRoot() / "trim";
  fs::create_directories(folder);
  // 30 plays a minute apart, every fifth a clear; and a file that is no replay.
  for (int i = 0; i < 30; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "20261215-10%02d00-000-stage02%s.tsrp", i, i % 5 == 0 ? "-clear" : "");
    test::WriteFile(folder / name, "x");
  }
  test::WriteFile(folder / "notes.txt", "mine");
  TrimReplayFolder(folder.string());
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path().filename().string());
  std::sort(kept.begin(), kept.end());
  // The 20 latest (10 .. 29) and the clears before them (0 and 5), and the notes.
  ASSERT_EQ(kept.size(), 23u);
  EXPECT_EQ(kept[0], "20261215-100000-000-stage02-clear.tsrp");
  EXPECT_EQ(kept[1], "20261215-100500-000-stage02-clear.tsrp");
  EXPECT_EQ(kept[2], "20261215-101000-000-stage02-clear.tsrp");
  EXPECT_EQ(kept.back(), "notes.txt");

  // Over 20 MB: the oldest go first, clears too. (Sparse files: their size costs no disk.)
  fs::resize_file(folder / "20261215-100000-000-stage02-clear.tsrp", 9u << 20);
  fs::resize_file(folder / "20261215-102900-000-stage02.tsrp", 9u << 20);
  fs::resize_file(folder / "20261215-102800-000-stage02.tsrp", 3u << 20);
  TrimReplayFolder(folder.string());
  EXPECT_FALSE(fs::exists(folder / "20261215-100000-000-stage02-clear.tsrp"));
  EXPECT_TRUE(fs::exists(folder / "20261215-100500-000-stage02-clear.tsrp"));
  EXPECT_TRUE(fs::exists(folder / "20261215-102900-000-stage02.tsrp"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

// Files that are no replay are refused with a reason before a byte of them is read.
TEST(ReplayFileReadTest, FoldersPipesAndHugeFilesAreRefused) {
  const fs::path root = test::SaveRoot() / "bad";
  fs::create_directories(root / "folder.tsrp");
  const fs::path pipe = root / "pipe.tsrp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  test::WriteFile(root / "huge.tsrp", "");
  fs::resize_file(root / "huge.tsrp", kMaxReplayBytes + 1);
  test::WriteFile(root / "empty.tsrp", "");
  struct Case {
    fs::path path;
    const char* reason;
  };
  for (const Case& c :
       {Case{root / "folder.tsrp", "folder"}, Case{pipe, "not an ordinary file"}, Case{root / "huge.tsrp", "too large"},
        Case{root / "empty.tsrp", "empty"}, Case{root / "missing.tsrp", "does not exist"}}) {
    auto r = ReadReplayFile(c.path.string());
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_NE(r.error().Text().find(c.reason), std::string::npos) << c.path << ": " << r.error().Text();
  }
}

}  // namespace
}  // namespace tessarine
