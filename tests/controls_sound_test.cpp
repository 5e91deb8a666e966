// The player's sound controls heard through SDL's disk audio driver (the samples really mixed are read
// back), the settings file that keeps them, and pausing the music in a stage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/appdata.h"
#include "game/assets.h"
#include "game/audio.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "screens/scene_game.h"
#include "game/settings.h"
#include "game/sound_controls.h"
#include "stage_fixture.h"
#include "support/disk_audio.h"
#include "support/test_support.h"

namespace tessarine::test {
namespace {

using platform::Key;

// Frames in a second of sound, so kRate * 20 makes a sound of 20 seconds.
constexpr int kRate = platform::kSampleRate;

// A WAV whose left sample of frame i is left(i), right 0.
Bytes LeftWav(int count, const std::function<std::int16_t(int)>& left) {
  return MakeWav(count, [&](int i) { return StereoFrame{left(i), 0}; });
}

// Frame i of the ramp holds 100 + i / 16: any stretch of the output tells where in the sound it is.
std::int16_t Ramp(int i) { return static_cast<std::int16_t>(100 + i / 16); }

// The audio output, the sound level and the asset overrides are shared with other tests, so
// TearDown sets each of them back. SoundLevel{} is step 10, not muted.
class DiskSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirName("Halvenor");
    ReopenAudio("disk");
    // Fatal, so the test body does not run when the disk driver could not be opened; TearDown
    // still does.
    ASSERT_EQ(test::TestServices().audio.Output()->DriverName(), "disk");
    test::TestServices().sound.SetSoundLevel(SoundLevel{});
  }
  void TearDown() override {
    test::TestServices().sound.SetSoundLevel(SoundLevel{});
    ReopenAudio("dummy");
    test::TestServices().assets.ClearOverridesForTest();
  }

  std::size_t Written() const { return output_.Written(); }
  // Left samples of frames [from, from + count), waiting for them to be mixed.
  std::vector<std::int16_t> Left(std::size_t from, std::size_t count) const {
    std::vector<std::int16_t> left;
    for (const StereoFrame& f : output_.Collect(from, count)) left.push_back(f.left);
    return left;
  }
  // The loudest left sample of 2048 frames mixed after the output has moved on by 8192 from now (well
  // past anything mixed before the call).
  int LevelFromNow() const {
    // Left waits for its frames to be written, so one call lasts until the output is at least
    // 10240 frames further on.
    const std::size_t start = Written() + 8192;
    const auto left = Left(start, 2048);
    int peak = 0;
    for (auto v : left) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
  }

  DiskOutput output_{"tessarine-controls"};
};

TEST_F(DiskSoundTest, EachVolumeStepLowersMusicAndEffectsTogetherAndMuteSilencesThem) {
  // All samples of a sound have the same value, so the loudest one measures the volume directly.
  // The sounds are long so that silence below comes from the volume and not from the end of the
  // sound.
  test::TestServices().assets.OverrideForTest("assets/music.wav", LeftWav(kRate * 20, [](int) { return std::int16_t(10000); }));
  test::TestServices().assets.OverrideForTest("assets/effect.wav", LeftWav(kRate * 20, [](int) { return std::int16_t(8000); }));
  struct Source {
    const char* name;
    std::function<void()> start;
  };
  // Each source plays alone, so the level measured is its own. An ASSERT in a lambda leaves just
  // the lambda: when a sound does not start, the test goes on and also fails the check against
  // 7000.
  const Source sources[] = {
      {"music", [] { ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/music.wav", 1.0)); }},
      {"effect", [] { ASSERT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/effect.wav", 1.0)); }},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    // The round before ends at step 1, so the next one must be put back to the full level.
    test::TestServices().sound.SetSoundLevel(SoundLevel{});
    source.start();
    int previous = LevelFromNow();
    EXPECT_GT(previous, 7000);
    // Ten presses take the level from step 10 to 0, by the keyboard's and the pad's key in turn,
    // and each must be heard as lower than the one before.
    for (int i = 0; i < 10; ++i) {
      test::SetInput(WithPressed(Idle(), {i % 2 == 0 ? Key::Minus : Key::PadLeftShoulder}));
      test::TestServices().sound.HandleSoundKeys(test::TestServices().input);
      const int level = LevelFromNow();
      EXPECT_LT(level, previous) << "step " << test::TestServices().sound.CurrentSoundLevel().step;
      previous = level;
    }
    EXPECT_EQ(previous, 0) << "step 0 is silent";
    test::SetInput(WithPressed(Idle(), {Key::Equals}));
    test::TestServices().sound.HandleSoundKeys(test::TestServices().input);
    EXPECT_GT(LevelFromNow(), 0);
    // Muting keeps the step, here 1, so the second M brings that level back.
    test::SetInput(WithPressed(Idle(), {Key::M}));
    test::TestServices().sound.HandleSoundKeys(test::TestServices().input);
    EXPECT_EQ(LevelFromNow(), 0) << "muted";
    test::SetInput(WithPressed(Idle(), {Key::M}));
    test::TestServices().sound.HandleSoundKeys(test::TestServices().input);
    EXPECT_GT(LevelFromNow(), 0) << "unmuted at the level it had";
    test::TestServices().audio.StopBGM();
    test::TestServices().audio.StopAllSE();
  }
}

TEST_F(DiskSoundTest, APausedStageHoldsItsMusicAndResumesItFromTheSameSample) {
  // The ramp starts at 100 and rises by 1 every 16 frames, so a sample tells its place in the
  // sound and a 0 can only be silence.
  test::TestServices().assets.OverrideForTest("assets/ramp.wav", LeftWav(kRate * 10, Ramp));
  auto stage = MakeStage(FilledMap(30, 17));
  ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/ramp.wav", 1.0));
  const auto tick = [&](const platform::InputState& in) {
    test::SetInput(in);
    (void)stage->Update();
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tick(WithPressed(Idle(), {Key::P}));
  // Frames mixed ahead may still hold music when the pause comes, so silence is looked for 8192
  // frames further on.
  const std::size_t pausedAt = Written();
  // The stage goes on being updated while paused; 30 ticks without a key must not start the music
  // again.
  for (int i = 0; i < 30; ++i) {
    tick(Idle());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Well after the pause the output is silence: the music stands still.
  const auto held = Left(pausedAt + 8192, 4096);
  EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](std::int16_t v) { return v == 0; }));
  const std::size_t resumedFrom = Written();
  tick(WithPressed(Idle(), {Key::P}));

  // Before the pause the ramp ran up to some value; after it, it carries on from there, not from its start.
  const auto out = Left(0, resumedFrom + 16384);
  std::size_t lastBefore = 0;
  // Looks as far as the point where the silence check began, so the last sample found is the last
  // one played before the pause.
  for (std::size_t i = 0; i < pausedAt + 8192; ++i) {
    if (out[i] != 0) lastBefore = i;
  }
  std::size_t firstAfter = resumedFrom;
  while (firstAfter < out.size() && out[firstAfter] == 0) ++firstAfter;
  // Also guards the index below: with no sound after the pause, firstAfter equals out.size().
  ASSERT_LT(firstAfter, out.size()) << "the music came back";
  EXPECT_GT(out[lastBefore], Ramp(kRate / 10)) << "it had played a while";
  EXPECT_GE(out[firstAfter], out[lastBefore]);
  // One more is allowed because the pause may fall between two steps of the ramp: frame 4815 holds
  // 400 and frame 4816 holds 401.
  EXPECT_LE(out[firstAfter], out[lastBefore] + 1) << "it resumed from the sample where it stopped";
  EXPECT_FALSE(test::TestServices().audio.Output()->IsPaused());
  test::TestServices().audio.StopBGM();
}

// --- the settings file ----------------------------------------------------------------------------------

std::filesystem::path SettingsPath() { return SaveFilePath().parent_path() / kSettingsFileName; }

class SoundSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirName("Halvenor");
    test::TestServices().sound.SetSoundLevel(SoundLevel{});
  }
  void TearDown() override { test::TestServices().sound.SetSoundLevel(SoundLevel{}); }
  static void Press(Key key) {
    test::SetInput(WithPressed(Idle(), {key}));
    test::TestServices().sound.HandleSoundKeys(test::TestServices().input);
  }
};

TEST_F(SoundSettingsTest, TheChoiceSurvivesARestartKeepsUnknownKeysAndNeverTouchesTheSaveFile) {
  WriteFile(SaveFilePath(), "101000");
  WriteFile(SettingsPath(), "# mine\nwindow = big\nvolume = 10\n");
  // The time is compared besides the text, since writing the same text again would leave the text
  // equal.
  const auto saveBefore = std::filesystem::last_write_time(SaveFilePath());
  Press(Key::Minus);
  Press(Key::Minus);
  Press(Key::Minus);
  Press(Key::M);
  EXPECT_EQ(test::TestServices().sound.CurrentSoundLevel(), (SoundLevel{7, true}));

  // A new run reads it back.
  test::TestServices().sound.SetSoundLevel(SoundLevel{});
  // The level in memory was just set back to the default without a key, which must not write the
  // file: 7 and muted can then come from nowhere but the file.
  test::TestServices().sound.LoadSoundLevel();
  EXPECT_EQ(test::TestServices().sound.CurrentSoundLevel(), (SoundLevel{7, true}));
  const std::string text = ReadFile(SettingsPath());
  EXPECT_NE(text.find("window = big"), std::string::npos) << text;
  EXPECT_NE(text.find("volume = 7"), std::string::npos) << text;
  EXPECT_NE(text.find("muted = yes"), std::string::npos) << text;

  EXPECT_EQ(ReadFile(SaveFilePath()), "101000");
  EXPECT_EQ(std::filesystem::last_write_time(SaveFilePath()), saveBefore);
  // Nothing but the two files is left in the folder: the temporary file was renamed into place.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(SettingsPath().parent_path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(SoundSettingsTest, ADamagedFileIsIgnoredWithOneLineAndAMissingOneQuietly) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    SoundLevel level;
    int lines;
  };
  // One line without '=' spoils the whole file: the good "volume = 4" above it does not count. A
  // volume far too long for a number gives the default without a message, and a step above 10 is
  // cut to 10. The junk is given its length, 11, because its zero bytes would otherwise end the
  // string.
  const Case cases[] = {
      {"no file", std::nullopt, SoundLevel{}, 0},
      {"a good file", "volume = 4\nmuted = no\n", SoundLevel{4, false}, 0},
      {"spaces and comments", "  # hi\n\n volume=3 \r\nmuted =yes", SoundLevel{3, true}, 0},
      {"a line without '='", "volume = 4\nthis is not a setting\n", SoundLevel{}, 1},
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), SoundLevel{}, 1},
      {"a folder in its place", std::nullopt, SoundLevel{}, 1},
      {"a volume that is no step", "volume = 99999999999999999999\n", SoundLevel{}, 0},
      {"a step above the top", "volume = 11\n", SoundLevel{10, false}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(SettingsPath());
    std::filesystem::create_directories(SettingsPath().parent_path());
    if (c.file) WriteFile(SettingsPath(), *c.file);
    // This row is picked by its name, so the text here and in the table must stay the same.
    if (std::string(c.name) == "a folder in its place") std::filesystem::create_directory(SettingsPath());
    ::testing::internal::CaptureStdout();
    // The level is not reset between rows. After the row that leaves step 3 and muted, the damaged
    // file has to bring the default back, not keep what was there.
    test::TestServices().sound.LoadSoundLevel();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::TestServices().sound.CurrentSoundLevel(), c.level);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), c.lines) << printed;
    if (c.lines == 1) {
      EXPECT_EQ(printed.rfind("settings file ignored: ", 0), 0U) << printed;
    }
  }
}

TEST(SettingsText, ParsesWhatItWritesAndKeepsTheOrderOfKeys) {
  // A line is cut at its first '=', so the value of a keeps its own: "one = 1".
  auto parsed = Settings::Parse("b = 2\na = one = 1\n# note\n");
  ASSERT_TRUE(parsed.ok());
  Settings s = parsed.value();
  EXPECT_EQ(s.Get("a"), "one = 1");
  s.Set("b", "3");
  s.Set("c", "x");
  // b keeps its place with the new value and c goes to the end; the "# note" line is not written
  // back.
  EXPECT_EQ(s.Text(), "b = 3\na = one = 1\nc = x\n");
  EXPECT_EQ(Settings::Parse(s.Text()).value().Text(), s.Text());
  EXPECT_FALSE(Settings::Parse("= 3\n").ok());
}

TEST_F(SoundSettingsTest, TheIndicatorShowsForASecondAfterAChange) {
  // Space is no sound key, so each press just lets one tick pass. A hundred of them run down the
  // 60 that an earlier test may have left.
  for (int i = 0; i < 100; ++i) Press(Key::Space);
  EXPECT_EQ(test::TestServices().sound.SoundIndicatorTicks(), 0);
  // The level is already at the top, step 10, so this press cannot raise it and must still show
  // the indicator.
  Press(Key::Equals);
  EXPECT_EQ(test::TestServices().sound.SoundIndicatorTicks(), 60);
  auto screen = platform::Image::Blank(1920, 1080);
  test::TestServices().sound.DrawSoundIndicator(screen);
  // A blank image has alpha 0 throughout, so another alpha at (960, 60), in the middle near the
  // top, was drawn by the indicator.
  EXPECT_NE(PixelAt(screen.ReadPixels(), 1920, 960, 60).a, 0);
  for (int i = 0; i < 60; ++i) Press(Key::Space);
  EXPECT_EQ(test::TestServices().sound.SoundIndicatorTicks(), 0);
  // Without this the first drawing would still be there, and the check below could not tell that
  // nothing new is drawn.
  screen.Clear();
  test::TestServices().sound.DrawSoundIndicator(screen);
  EXPECT_EQ(PixelAt(screen.ReadPixels(), 1920, 960, 60).a, 0);
}

}  // namespace
}  // namespace tessarine::test
