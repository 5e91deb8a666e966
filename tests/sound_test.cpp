// Music and sound effects, heard through SDL's disk audio driver: the test reads back the samples that
// were really mixed. Sounds are small WAVs built here (constant levels and ramps whose every frame says
// where in the sound it is) and one tiny MP3 fixture (tests/fixtures/make_sound_fixtures.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "game/assets.h"
#include "game/audio.h"
#include "platform/audio.h"
#include "support/disk_audio.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using test::Bytes;
using test::MakeWav;
using test::ReopenAudio;
using Frame = test::StereoFrame;

constexpr int kRate = platform::kSampleRate;
// Upper bound for any wait on the output; the disk driver writes about in real time, so normal runs
// take a fraction of it.
constexpr auto kPatience = std::chrono::seconds(30);
// Ramps: frame i of the sound holds kRampBase + i / kRampStep on the left, 0 on the right.
constexpr int kRampBase = 100;
constexpr int kRampStep = 16;

int Frames(double seconds) { return static_cast<int>(seconds * kRate); }

Bytes Constant(std::int16_t left, std::int16_t right, double seconds) {
  return MakeWav(Frames(seconds), [=](int) { return Frame{left, right}; });
}

std::int16_t RampValue(int i) { return static_cast<std::int16_t>(kRampBase + i / kRampStep); }

Bytes Ramp(double seconds) {
  return MakeWav(Frames(seconds), [](int i) { return Frame{RampValue(i), 0}; });
}

Bytes ToneMp3() {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "tone_400ms.mp3";
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One run of a ramp found in the output: where it starts and how many of its frames follow in order.
struct RampRun {
  std::size_t start = 0;
  int length = 0;
};

// Every place where a ramp starts from its first frame, with the length of the unbroken ramp from there.
std::vector<RampRun> RampRuns(const std::vector<Frame>& out) {
  std::vector<RampRun> runs;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].left != RampValue(0) || (i > 0 && out[i - 1].left == RampValue(0))) continue;
    RampRun run{i, 0};
    while (i + run.length < out.size() && out[i + run.length].left == RampValue(run.length)) ++run.length;
    runs.push_back(run);
  }
  return runs;
}

// The game's audio context on the disk driver; samples mixed from now on can be read back by frame index.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReopenAudio("disk");
    ASSERT_TRUE(test::TestServices().audio.Output() != nullptr);
    ASSERT_EQ(test::TestServices().audio.Output()->DriverName(), "disk");
  }

  void TearDown() override {
    ReopenAudio("dummy");
    test::TestServices().assets.ClearOverridesForTest();
  }

  std::size_t Written() const { return output_.Written(); }
  std::vector<Frame> Collect(std::size_t from, int count, const std::function<void()>& poll = {}) const {
    return output_.Collect(from, static_cast<std::size_t>(count), poll);
  }
  bool WaitFor(std::size_t from, const std::function<bool(const Frame&)>& pred) const {
    return output_.WaitFor(from, pred);
  }

  test::DiskOutput output_{"tessarine-sound"};
};

// Counts 10 ms windows of `frames` in [fromSecond, toSecond) whose left channel rises above half of
// the fixture tone's level.
int AudibleWindows(const std::vector<Frame>& frames, double fromSecond, double toSecond) {
  const int window = kRate / 100;
  int audible = 0;
  for (int start = Frames(fromSecond); start + window <= Frames(toSecond); start += window) {
    int peak = 0;
    for (int i = start; i < start + window && i < static_cast<int>(frames.size()); ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(frames[static_cast<std::size_t>(i)].left)));
    }
    if (peak > 8000) ++audible;
  }
  return audible;
}

TEST_F(SoundTest, MusicIsHeardAndLoopsWhileTheScreenPolls) {
  test::TestServices().assets.OverrideForTest("assets/test/tone.mp3", ToneMp3());
  const std::size_t start = Written();
  ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/test/tone.mp3", 1.0));

  const auto out = Collect(start, Frames(3.0), [] { test::TestServices().audio.EnsureBGMLooping(); });

  EXPECT_GT(AudibleWindows(out, 0.0, 0.5), 20) << "the music did not start";
  // The 0.4 s tone keeps coming back: most of the two seconds long after its first end are sound.
  EXPECT_GT(AudibleWindows(out, 1.0, 3.0), 100) << "the music was not restarted after its end";
}

// Polling leaves sounding music alone and, once it has ended, starts it again from its first frame: every
// loop is heard whole, never cut short by a poll.
TEST_F(SoundTest, PollingRestartsMusicOnlyAfterItsEndAndFromItsStart) {
  test::TestServices().assets.OverrideForTest("assets/test/ramp_loop.wav", Ramp(0.5));
  const std::size_t start = Written();
  ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/test/ramp_loop.wav", 1.0));

  const auto out = Collect(start, Frames(1.8), [] { test::TestServices().audio.EnsureBGMLooping(); });
  const auto runs = RampRuns(out);
  ASSERT_GE(runs.size(), 2u) << "the music was not restarted after its end";
  EXPECT_EQ(runs[0].length, Frames(0.5)) << "a poll cut the first loop short";
  EXPECT_EQ(runs[1].length, Frames(0.5)) << "the second loop was not heard whole";
}

TEST_F(SoundTest, MusicThatIsNotPolledPlaysOnceAndStaysSilent) {
  test::TestServices().assets.OverrideForTest("assets/test/tone.mp3", ToneMp3());
  const std::size_t start = Written();
  ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/test/tone.mp3", 1.0));

  const auto out = Collect(start, Frames(1.6));

  EXPECT_GT(AudibleWindows(out, 0.0, 0.5), 20);
  EXPECT_EQ(AudibleWindows(out, 0.8, 1.6), 0);
}

TEST_F(SoundTest, MissingMusicStopsTheOldMusicAndReturnsTheWrappedNotFoundError) {
  test::TestServices().assets.OverrideForTest("assets/test/hum.wav", Constant(700, 700, 5.0));
  const std::size_t start = Written();
  ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/test/hum.wav", 1.0));
  ASSERT_TRUE(WaitFor(start, [](const Frame& f) { return f.left == 700; }));

  const auto err = test::TestServices().audio.PlayBGM("assets/test/missing.mp3", 1.0);
  const std::size_t stopped = Written();

  ASSERT_TRUE(err);
  EXPECT_EQ(err->Text(), "BGMの読み込みに失敗: open assets/test/missing.mp3: file does not exist");
  ASSERT_NE(err->Cause(), nullptr);
  EXPECT_EQ(err->Cause()->Text(), "open assets/test/missing.mp3: file does not exist");
  // Nothing plays afterwards, and polling has nothing to restart. The first 0.25 s may still hold
  // samples that were mixed before the call but not yet written out.
  const auto out = Collect(stopped, Frames(1.0), [] { test::TestServices().audio.EnsureBGMLooping(); });
  int sounding = 0;
  for (std::size_t i = static_cast<std::size_t>(Frames(0.25)); i < out.size(); ++i) sounding += out[i].left != 0;
  EXPECT_EQ(sounding, 0);
}

struct ReplayCase {
  const char* what;
  std::function<MaybeError(const std::string&)> play;
};

// Music started again with its own path, and an effect played again while it sounds: both start over
// from the first frame, the earlier sounding is cut there, and the new one is heard in full.
TEST_F(SoundTest, PlayingTheSameSoundAgainRestartsItFromTheBeginning) {
  const ReplayCase cases[] = {
      {"effect", [](const std::string& p) { return test::TestServices().audio.PlaySoundEffect(p, 1.0); }},
      {"music", [](const std::string& p) { return test::TestServices().audio.PlayBGM(p, 1.0); }},
  };
  const int rampFrames = Frames(2.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::string("assets/test/ramp_") + c.what + ".wav";
    test::TestServices().assets.OverrideForTest(path, Ramp(2.0));
    const std::size_t start = Written();
    ASSERT_FALSE(c.play(path));
    // Half a second into the sound, as heard.
    ASSERT_TRUE(WaitFor(start, [](const Frame& f) { return f.left >= RampValue(Frames(0.5)); }));
    ASSERT_FALSE(c.play(path));

    const auto out = Collect(start, Frames(4.0));
    const auto runs = RampRuns(out);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GE(runs[0].length, Frames(0.5));
    EXPECT_LT(runs[0].length, rampFrames) << "the first sounding was not cut short";
    EXPECT_EQ(runs[1].length, rampFrames) << "the second sounding was not heard in full";
    test::TestServices().audio.StopBGM();
  }
}

TEST_F(SoundTest, TwoEffectsInOneTickSoundTogetherInFullOverTheMusic) {
  test::TestServices().assets.OverrideForTest("assets/test/hum.wav", Constant(100, 100, 5.0));
  test::TestServices().assets.OverrideForTest("assets/test/left.wav", Constant(1000, 0, 0.5));
  test::TestServices().assets.OverrideForTest("assets/test/right.mp3.wav", Constant(0, 2000, 0.5));
  const std::size_t start = Written();
  ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/test/hum.wav", 1.0));
  ASSERT_TRUE(WaitFor(start, [](const Frame& f) { return f.left == 100; }));

  const std::size_t played = Written();
  ASSERT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/test/left.wav", 1.0));
  ASSERT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/test/right.mp3.wav", 1.0));

  const auto out = Collect(played, Frames(1.5));
  int left = 0, right = 0, both = 0;
  for (const Frame& f : out) {
    left += f.left == 1100;
    right += f.right == 2100;
    both += f.left == 1100 && f.right == 2100;
  }
  EXPECT_EQ(left, Frames(0.5));
  EXPECT_EQ(right, Frames(0.5));
  // Started in the same tick, they overlap but for at most one mixing buffer.
  EXPECT_GE(both, Frames(0.5) - 2048);
}

// More effects than the mixer's default eight channels: each has a channel of its own, none is dropped.
TEST_F(SoundTest, ManyEffectsAtOnceAllSound) {
  constexpr int kEffects = 12;
  for (int k = 0; k < kEffects; ++k) {
    test::TestServices().assets.OverrideForTest("assets/test/bit" + std::to_string(k) + ".wav",
                             Constant(static_cast<std::int16_t>(1 << k), 0, 1.0));
  }
  const std::size_t start = Written();
  for (int k = 0; k < kEffects; ++k) ASSERT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/test/bit" + std::to_string(k) + ".wav", 1.0));
  EXPECT_TRUE(WaitFor(start, [](const Frame& f) { return f.left == (1 << kEffects) - 1; }));
}

struct EffectFailureCase {
  const char* path;
  std::optional<Bytes> bytesAtFirst;  // nullopt: missing
  std::string firstError;             // empty: any decoder text
  std::optional<Bytes> bytesLater;    // what the path holds on the third try; nullopt: unchanged
};

// A failed effect is reported on every play, nothing is cached, and a path that becomes playable plays.
TEST_F(SoundTest, EffectFailuresRecurAndAreNeverCached) {
  const Bytes good = Constant(0, 1500, 0.3);
  const EffectFailureCase cases[] = {
      {"assets/test/se.ogg", good, "未対応の音声形式です: .ogg", std::nullopt},
      {"assets/test/SE", good, "未対応の音声形式です: ", std::nullopt},
      {"assets/test/late.wav", std::nullopt, "open assets/test/late.wav: file does not exist", good},
      {"assets/test/damaged.wav", Bytes(64, 0x5a), "", good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    test::TestServices().assets.OverrideForTest(c.path, c.bytesAtFirst);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto err = test::TestServices().audio.PlaySoundEffect(c.path, 1.0);
      ASSERT_TRUE(err);
      if (!c.firstError.empty()) {
        EXPECT_EQ(err->Text(), c.firstError);
      }
      EXPECT_FALSE(err->Text().empty());
    }
    if (!c.bytesLater) continue;
    test::TestServices().assets.OverrideForTest(c.path, c.bytesLater);
    const std::size_t start = Written();
    EXPECT_FALSE(test::TestServices().audio.PlaySoundEffect(c.path, 1.0));
    EXPECT_TRUE(WaitFor(start, [](const Frame& f) { return f.right == 1500; }));
  }
}

TEST_F(SoundTest, ShutdownStopsTheEffectsThenTheMusic) {
  test::TestServices().assets.OverrideForTest("assets/test/hum.wav", Constant(100, 100, 10.0));
  test::TestServices().assets.OverrideForTest("assets/test/long.wav", Constant(1000, 0, 5.0));
  const std::size_t start = Written();
  ASSERT_FALSE(test::TestServices().audio.PlayBGM("assets/test/hum.wav", 1.0));
  ASSERT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/test/long.wav", 1.0));
  ASSERT_TRUE(WaitFor(start, [](const Frame& f) { return f.left == 1100; }));

  // The first 0.25 s after each stop may hold samples mixed before it.
  test::TestServices().audio.StopAllSE();
  auto out = Collect(Written(), Frames(0.75));
  for (std::size_t i = static_cast<std::size_t>(Frames(0.25)); i < out.size(); ++i) {
    ASSERT_EQ(out[i].left, 100) << "frame " << i << " after StopAllSE";
    ASSERT_EQ(out[i].right, 100);
  }
  test::TestServices().audio.StopBGM();
  out = Collect(Written(), Frames(0.75));
  for (std::size_t i = static_cast<std::size_t>(Frames(0.25)); i < out.size(); ++i) {
    ASSERT_EQ(out[i].left, 0) << "frame " << i << " after StopBGM";
  }
  // Stopping again changes nothing, and an effect after the cache was emptied plays on a new player.
  test::TestServices().audio.StopAllSE();
  test::TestServices().audio.StopBGM();
  test::TestServices().audio.EnsureBGMLooping();
  const std::size_t again = Written();
  EXPECT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/test/long.wav", 1.0));
  EXPECT_TRUE(WaitFor(again, [](const Frame& f) { return f.left == 1000; }));
}

struct PlayerCase {
  const char* what;
  Result<std::unique_ptr<platform::Player>> (platform::AudioContext::*make)(const platform::AudioStream&);
};

void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.what; }

class PlayerTest : public SoundTest, public ::testing::WithParamInterface<PlayerCase> {};

// Waits (bounded) until `player` has played out its stream.
bool WaitUntilPlayedOut(const platform::Player& player) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (player.IsPlaying() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !player.IsPlaying();
}

TEST_P(PlayerTest, PlayIsIgnoredWhilePlayingAndAfterTheEndUntilRewound) {
  auto stream = platform::OpenWavStream(Ramp(1.0));
  ASSERT_TRUE(stream.ok()) << stream.error().Text();
  auto made = (test::TestServices().audio.Output()->*GetParam().make)(stream.value());
  ASSERT_TRUE(made.ok()) << made.error().Text();
  platform::Player& player = *made.value();

  const std::size_t start = Written();
  player.Play();
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_TRUE(WaitFor(start, [](const Frame& f) { return f.left >= RampValue(Frames(0.3)); }));
  player.Play();  // already playing: no restart
  ASSERT_TRUE(WaitUntilPlayedOut(player));
  player.Play();  // at the end, not rewound: nothing
  EXPECT_FALSE(player.IsPlaying());
  player.Rewind();  // stopped stays stopped
  EXPECT_FALSE(player.IsPlaying());
  const std::size_t second = Written();
  player.Play();
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_TRUE(WaitUntilPlayedOut(player));

  // Played out means mixed; the last frames may not be in the file yet.
  const auto out = Collect(start, static_cast<int>(Written() - start) + Frames(0.3));
  const auto runs = RampRuns(out);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].length, Frames(1.0));
  EXPECT_EQ(runs[1].length, Frames(1.0));
  EXPECT_GE(start + runs[1].start, second);

  player.Close();
  EXPECT_FALSE(player.IsPlaying());
  player.Rewind();
  player.Play();
  EXPECT_FALSE(player.IsPlaying());
}

TEST_P(PlayerTest, VolumeScalesTheRecordedLevel) {
  auto stream = platform::OpenWavStream(Constant(1000, -1000, 0.5));
  ASSERT_TRUE(stream.ok());
  auto made = (test::TestServices().audio.Output()->*GetParam().make)(stream.value());
  ASSERT_TRUE(made.ok());
  const std::size_t start = Written();
  made.value()->SetVolume(0.5);
  made.value()->Play();
  EXPECT_TRUE(WaitFor(start, [](const Frame& f) { return f.left == 500 && f.right == -500; }));
  made.value()->Close();
}

INSTANTIATE_TEST_SUITE_P(Players, PlayerTest,
                         ::testing::Values(PlayerCase{"music", &platform::AudioContext::NewMusicPlayer},
                                           PlayerCase{"effect", &platform::AudioContext::NewEffectPlayer}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SoundTest, StreamsAreCheckedByTheirDecoders) {
  EXPECT_TRUE(platform::OpenMp3Stream(ToneMp3()).ok()) << "an MP3 with an ID3v2 tag";
  EXPECT_TRUE(platform::OpenWavStream(Constant(1, 1, 0.1)).ok());
  const Bytes garbage(4096, 0x11);
  for (const auto& r : {platform::OpenMp3Stream(garbage), platform::OpenWavStream(garbage),
                        platform::OpenMp3Stream(Constant(1, 1, 0.1))}) {
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().Text().empty());
  }
}

// With no usable sound device the game says so once and plays on, silent, with players that keep time.
TEST(SilentOutputTest, NoDeviceMeansOneNoticeAndSilentPlayersThatStillWork) {
  const std::string printed = ReopenAudio("no-such-driver");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(test::TestServices().audio.Output() != nullptr);
  EXPECT_EQ(printed.rfind("audio output unavailable, playing without sound: ", 0), 0u) << printed;
  EXPECT_NE(printed.find("no-such-driver"), std::string::npos) << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_EQ(test::TestServices().audio.Output()->DriverName(), "dummy");

  auto stream = platform::OpenMp3Stream(ToneMp3());
  ASSERT_TRUE(stream.ok()) << stream.error().Text();
  for (auto make : {&platform::AudioContext::NewMusicPlayer, &platform::AudioContext::NewEffectPlayer}) {
    auto made = (test::TestServices().audio.Output()->*make)(stream.value());
    ASSERT_TRUE(made.ok()) << made.error().Text();
    platform::Player& player = *made.value();
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(WaitUntilPlayedOut(player)) << "the silent output does not keep time";
    player.Rewind();
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    player.Close();
    EXPECT_FALSE(player.IsPlaying());
  }
  test::TestServices().assets.OverrideForTest("assets/test/tone.mp3", ToneMp3());
  EXPECT_FALSE(test::TestServices().audio.PlayBGM("assets/test/tone.mp3", 1.0));
  EXPECT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/test/tone.mp3", 1.0));
  test::TestServices().audio.StopAllSE();
  test::TestServices().audio.StopBGM();
  test::TestServices().assets.ClearOverridesForTest();
  ReopenAudio("dummy");
}

TEST_F(SoundTest, LostOutputMovesToTheSilentDriverAndPlayersCarryOn) {
  auto stream = platform::OpenWavStream(Constant(300, 300, 0.3));
  ASSERT_TRUE(stream.ok());
  auto music = test::TestServices().audio.Output()->NewMusicPlayer(stream.value());
  auto effect = test::TestServices().audio.Output()->NewEffectPlayer(stream.value());
  ASSERT_TRUE(music.ok() && effect.ok());
  music.value()->Play();
  effect.value()->Play();

  ::testing::internal::CaptureStdout();
  test::TestServices().audio.Output()->SwitchToSilentOutput("unplugged");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "audio output lost, playing without sound: unplugged\n");
  EXPECT_EQ(test::TestServices().audio.Output()->DriverName(), "dummy");

  for (auto* player : {music.value().get(), effect.value().get()}) {
    EXPECT_TRUE(WaitUntilPlayedOut(*player));
    player->Rewind();
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(WaitUntilPlayedOut(*player));
  }
  // The game's own calls work on the new output, and new players get channels of their own.
  test::TestServices().assets.OverrideForTest("assets/test/hum.wav", Constant(1, 1, 0.3));
  EXPECT_FALSE(test::TestServices().audio.PlayBGM("assets/test/hum.wav", 1.0));
  EXPECT_FALSE(test::TestServices().audio.PlaySoundEffect("assets/test/hum.wav", 1.0));
}

}  // namespace
}  // namespace tessarine
