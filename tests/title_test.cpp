// The title screen: the clear flags it reads, its buttons' looks and entry, clicks, the debug chords,
// the window-size button and the order of its construction steps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "game/appdata.h"
#include "menus_fixture.h"
#include "screens/scene_album.h"
#include "screens/scene_title.h"

namespace tessarine::test {
namespace {

using platform::Key;

// Centre of the stage button of entry i, and of the album and window-size buttons.
int MenuX(int i) { return 400 + 380 * (i % 3) + 170; }
// Entries 0 to 2 lie in the row whose top is 350 and 3 to 5 in the row at 710; 170 is half of a
// 340-pixel button. Entry 4 is in the second column of the second row, so its centre is (400 + 380
// + 170, 710 + 170) = (950, 880).
int MenuY(int i) { return (i < 3 ? 350 : 710) + 170; }
// Each centre is the button's top-left corner plus half its size: 220 x 160 at (20, 900) gives
// (130, 980).
constexpr int kAlbumX = 20 + 110, kAlbumY = 900 + 80;
// The window-size button is 160 x 64 at (1720, 980), so its centre is (1800, 1012).
constexpr int kSizeX = 1720 + 80, kSizeY = 980 + 32;

// Builds the title through NewTitleScene, so each test goes through the real reading of the save
// file, and hands it back as a TitleScene whose fields the tests read and set directly.
class TitleTest : public MenuTest {
 protected:
  // A title screen built on the save file holding `record` (no file when nullopt).
  std::unique_ptr<TitleScene> Build(std::optional<std::string> record) {
    // With nullopt the disk is left as it is, so a second Build(std::nullopt) in a test reads what
    // an earlier title wrote.
    if (record) WriteFile(SaveFilePath(), *record);
    auto scene = NewTitleScene(test::TestServices());
    // A failed construction step comes back as an error screen rather than as null, so the cast
    // tells the two apart and ErrorText puts the reason in the failure message.
    auto* title = dynamic_cast<TitleScene*>(scene.get());
    EXPECT_NE(title, nullptr) << ErrorText(scene);
    if (title == nullptr) return nullptr;
    // Ownership moves to the returned pointer. The release has to follow the null check: on the
    // early return `scene` must still own the error screen and delete it.
    scene.release();
    return std::unique_ptr<TitleScene>(title);
  }
};

// One save file, the flags the title must read from it, and the bytes that must be on disk
// afterwards.
struct RecordCase {
  const char* name;
  std::optional<std::string> file;  // the save file before the title is built; nullopt: none
  std::array<bool, 6> isWin;
  bool clearAll;
  std::string fileAfter;
};

// Flags go by byte position and a '1' alone sets one, so "1x1" gives flags 0 and 2. A byte-order
// mark takes up positions 0 to 2 and pushes "111000" on to flags 3 to 5. Clearing everything needs
// the first five flags but not the sixth, as "11111" shows.
TEST_F(TitleTest, ReadsTheRecordAndCreatesOnlyAMissingOne) {
  const RecordCase cases[] = {
      {"no file", std::nullopt, {0, 0, 0, 0, 0, 0}, false, "000000"},
      {"five characters", "11111", {1, 1, 1, 1, 1, 0}, true, "11111"},
      {"nine ones", "111111111", {1, 1, 1, 1, 1, 1}, true, "111111111"},
      {"other characters", "1x1", {1, 0, 1, 0, 0, 0}, false, "1x1"},
      {"sixth alone", "000001", {0, 0, 0, 0, 0, 1}, false, "000001"},
      {"empty file", "", {0, 0, 0, 0, 0, 0}, false, ""},
      {"line ending", "110000\r\n", {1, 1, 0, 0, 0, 0}, false, "110000\r\n"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "111000",
       {0, 0, 0, 1, 1, 1},
       false,
       "\xEF\xBB\xBF"
       "111000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the folder, so a file left by the case before cannot pass for one
    // the title created.
    std::filesystem::remove_all(SaveRoot() / "Halvenor");
    auto title = Build(c.file);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->isWin, c.isWin);
    EXPECT_EQ(title->isClearAll(), c.clearAll);
    EXPECT_EQ(title->frameIndex, 0);
    // An empty file is a record with nothing cleared and stays empty; "000000" is written just
    // where there was no file.
    EXPECT_EQ(ReadFile(SaveFilePath()), c.fileAfter);
  }
}

TEST_F(TitleTest, PlacesItsSprites) {
  auto title = Build("000000");
  ASSERT_NE(title, nullptr);
  const int expected[6][2] = {{400, 350}, {780, 350}, {1160, 350}, {400, 710}, {780, 710}, {1160, 710}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(title->menu[i].x, expected[i][0]) << i;
    EXPECT_EQ(title->menu[i].y, expected[i][1]) << i;
    // The four frames are plain, hovered, cleared, and cleared and hovered, in the order the next
    // test relies on.
    EXPECT_EQ(title->menu[i].frames.size(), 4u);
  }
  EXPECT_EQ(title->titleImage.x, 360);
  EXPECT_EQ(title->titleImage.y, 20);
  EXPECT_EQ(title->albumIconImage.x, 20);
  EXPECT_EQ(title->albumIconImage.y, 900);
  EXPECT_EQ(title->windowSizeImage.x, 1720);
  EXPECT_EQ(title->windowSizeImage.y, 980);
  // Four frames here as well: windowed, windowed and hovered, fullscreen, fullscreen and hovered.
  EXPECT_EQ(title->windowSizeImage.frames.size(), 4u);
}

// A record, the stage button looked at, whether the cursor is on it, and the frame it must show.
struct LookCase {
  const char* record;
  int entry;
  bool over;
  int frame;
};

// The frame is 2 for a cleared stage plus 1 under the cursor, so cleared and hovered is 3. The
// sixth button is the exception: while it is neither cleared nor opened by the other five it stays
// on frame 0 even under the cursor. "111110" opens it, so hovering gives 1 there.
TEST_F(TitleTest, StageButtonFramesFollowClearsAndCursor) {
  const LookCase cases[] = {
      {"000000", 0, false, 0}, {"000000", 0, true, 1}, {"100000", 0, false, 2}, {"100000", 0, true, 3},
      {"000010", 4, true, 3},  {"000010", 3, true, 1}, {"000000", 5, false, 0}, {"000000", 5, true, 0},
      {"111110", 5, false, 0}, {"111110", 5, true, 1}, {"000001", 5, false, 2}, {"000001", 5, true, 3},
      {"111111", 5, true, 3},  {"1x1", 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " entry " + std::to_string(c.entry) + (c.over ? " over" : ""));
    auto title = Build(c.record);
    ASSERT_NE(title, nullptr);
    title->frameIndex = 100;  // every button has entered
    // (10, 10) lies outside all the buttons, so it stands for a cursor that is over nothing.
    const auto cursor = c.over ? Idle(MenuX(c.entry), MenuY(c.entry)) : Idle(10, 10);
    // No tick runs between building and drawing, so the hover look has to come from the drawing
    // itself. The pixel compared is ten in from the button's left edge and ten up from its bottom:
    // (410, 680) for entry 0.
    const auto px = Frame(*title, cursor);
    // The hover frame shows in the same frame in which the cursor arrives.
    EXPECT_EQ(At(px, MenuX(c.entry) - 160, MenuY(c.entry) + 160), Look(kMenu01 + c.entry, c.frame));
  }
}

// Stage button i first shows in draw call 2 * i + 31, that is 31, 33, 35, 37, 39 and 41; the album
// and window-size buttons follow together in call 44.
TEST_F(TitleTest, ButtonsEnterCountingDrawnFrames) {
  auto title = Build("000000");
  ASSERT_NE(title, nullptr);
  // The loop runs two calls past the last threshold, so both sides of each entry are seen.
  for (int call = 1; call <= 46; ++call) {
    // Ticks in between do not move the entry on.
    EXPECT_EQ(Tick(*title, Idle(10, 10)), nullptr);
    // Two ticks go with each drawn frame. If ticks drove the entry, the first button would be due
    // around call 16 instead of 31 and the checks below would fail.
    EXPECT_EQ(Tick(*title, Idle(10, 10)), nullptr);
    const auto px = Frame(*title, Idle(10, 10));
    SCOPED_TRACE("draw call " + std::to_string(call));
    EXPECT_EQ(title->frameIndex, call);
    EXPECT_EQ(At(px, 0, 0), Look(kTitleBack));
    EXPECT_EQ(At(px, 370, 30).r, kTitlePicture);
    for (int i = 0; i < 6; ++i) {
      // For i = 2 this is false through call 34 and true from call 35 on.
      const bool shown = call >= 2 * i + 31;
      // A transparent pixel at the button's centre means that nothing has been drawn there yet.
      EXPECT_EQ(At(px, MenuX(i), MenuY(i)).a != 0, shown) << "stage button " << i;
    }
    EXPECT_EQ(At(px, kAlbumX, kAlbumY).a != 0, call >= 44) << "album button";
    EXPECT_EQ(At(px, kSizeX, kSizeY).a != 0, call >= 44) << "window-size button";
  }
}

// This animation counts ticks, unlike the buttons' entry: the loop draws nothing. It runs to tick
// 300, five times the delay, to show that the picture stays on frame 1 and does not turn back.
TEST_F(TitleTest, TitlePictureTurnsOnceAtTheSixtiethTick) {
  auto title = Build("000000");
  ASSERT_NE(title, nullptr);
  for (int tick = 1; tick <= 300; ++tick) {
    Tick(*title, Idle(10, 10));
    // ASSERT ends the test at the first wrong tick; otherwise one shifted delay could report a
    // failure for hundreds of them.
    ASSERT_EQ(title->titleImage.currentFrame, tick >= 60 ? 1 : 0) << "tick " << tick;
  }
  EXPECT_EQ(At(Frame(*title), 370, 30), Look(kTitlePicture, 1));
}

// One tick's input on a given record, and where it must lead; an empty stage with no album means
// staying on the title.
struct ClickCase {
  const char* name;
  const char* record;
  platform::InputState input;
  std::string stage;  // the stage started, or ""
  bool album;         // the album opened
};

// No frame is drawn before the tick, so frameIndex is still 0 and the buttons work before they
// have come into view. Areas include their top-left pixel and exclude the far edge: stage 01
// covers x 400 to 739, so 740 misses. A cursor at 399.9 is cut to 399 and misses too, where
// rounding would hit. The sixth stage opens by the first five flags, never by its own.
TEST_F(TitleTest, ClicksActFromTheFirstTick) {
  const ClickCase cases[] = {
      {"stage 01", "000000", Click(MenuX(0), MenuY(0)), "01", false},
      {"stage 03 top-left corner", "000000", Click(1160, 350), "03", false},
      {"stage 05 last pixel", "000000", Click(780 + 339, 710 + 339), "05", false},
      {"right of stage 01", "000000", Click(740, 500), "", false},
      {"above stage 04", "000000", Click(500, 709), "", false},
      {"fractional cursor truncates", "000000", Click(399.9, 500), "", false},
      {"cursor over, no click", "000000", Idle(MenuX(0), MenuY(0)), "", false},
      {"locked sixth", "000000", Click(MenuX(5), MenuY(5)), "", false},
      {"sixth marked but locked", "000001", Click(MenuX(5), MenuY(5)), "", false},
      {"sixth opened by five", "11111", Click(MenuX(5), MenuY(5)), "06", false},
      {"album", "000000", Click(kAlbumX, kAlbumY), "", true},
      {"album bottom-right pixel", "000000", Click(20 + 219, 900 + 159), "", true},
      {"below album", "000000", Click(100, 1060), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto title = Build(c.record);
    ASSERT_NE(title, nullptr);
    auto next = Tick(*title, c.input);
    EXPECT_EQ(StartedStage(next), c.stage) << ErrorText(next);
    EXPECT_EQ(dynamic_cast<AlbumScene*>(next.get()) != nullptr, c.album);
    // Another kind of screen, such as an error screen, would start no stage and open no album, so
    // staying on the title needs its own check.
    if (c.stage.empty() && !c.album) {
      EXPECT_EQ(next, nullptr);
    }
    // The window-size button must not react to clicks meant for other places. The count is not
    // reset between the cases, so it covers those already run as well.
    EXPECT_EQ(TestWindow().fullscreenSwitches, 0);
  }
}

// The button's frame is 2 in fullscreen plus 1 under the cursor. The steps build on each other:
// each starts from the window state the one before left.
TEST_F(TitleTest, WindowSizeButtonSwitchesFullscreenAndStays) {
  auto title = Build("000000");
  ASSERT_NE(title, nullptr);
  title->frameIndex = 100;
  // The pixel looked at is five in from the button's top-left corner.
  const int sizeLeft = 1720 + 5, sizeTop = 980 + 5;

  EXPECT_EQ(At(Frame(*title, Idle(10, 10)), sizeLeft, sizeTop), Look(kWindowSize, 0));
  EXPECT_EQ(At(Frame(*title, Idle(kSizeX, kSizeY)), sizeLeft, sizeTop), Look(kWindowSize, 1));
  // The album button's hover look, like the others on the title, shows in the frame the cursor arrives.
  EXPECT_EQ(At(Frame(*title, Idle(kSizeX, kSizeY)), kAlbumX, kAlbumY), Look(kAlbumIcon, 0));
  EXPECT_EQ(At(Frame(*title, Idle(kAlbumX, kAlbumY)), kAlbumX, kAlbumY), Look(kAlbumIcon, 1));

  EXPECT_EQ(Tick(*title, Click(kSizeX, kSizeY)), nullptr);
  EXPECT_TRUE(TestWindow().fullscreen);
  EXPECT_EQ(At(Frame(*title, Idle(kSizeX, kSizeY)), sizeLeft, sizeTop), Look(kWindowSize, 3));
  EXPECT_EQ(At(Frame(*title, Idle(10, 10)), sizeLeft, sizeTop), Look(kWindowSize, 2));

  // The key and the button in the same tick switch twice: the window ends as it was.
  EXPECT_EQ(Tick(*title, WithPressed(Click(kSizeX, kSizeY), {Key::F11})), nullptr);
  EXPECT_TRUE(TestWindow().fullscreen);
  // One switch from the first click and two from this tick. The state alone could not tell two
  // switches from none, since both leave the window in fullscreen.
  EXPECT_EQ(TestWindow().fullscreenSwitches, 3);

  // Escape leaves fullscreen; the button follows the window's state in the next frame.
  EXPECT_EQ(Tick(*title, WithPressed(Idle(10, 10), {Key::Escape})), nullptr);
  EXPECT_FALSE(TestWindow().fullscreen);
  EXPECT_EQ(At(Frame(*title, Idle(10, 10)), sizeLeft, sizeTop), Look(kWindowSize, 0));
  // Writing the field goes round SetFullscreen, so the title gets no call and can learn of the
  // change just by asking the window when it draws.
  TestWindow().fullscreen = true;  // switched by someone else
  EXPECT_EQ(At(Frame(*title, Idle(10, 10)), sizeLeft, sizeTop), Look(kWindowSize, 2));
}

// Keys for one tick, the exact text printed and the save file's bytes afterwards.
struct ChordCase {
  const char* name;
  platform::InputState input;
  std::string printed;
  std::string fileAfter;
};

// The letter must be newly pressed in the tick, while Control and Alt need just be down, on either
// side of the keyboard. WithPressed marks keys as held too, which is why all three at once work.
// The record starts as "101010", unlike what either chord writes, so an untouched file can be told
// from a rewritten one.
TEST_F(TitleTest, DebugChordsRewriteOnlyTheFile) {
  const std::string clear = "＜デバッグ：セーブデータクリア処理＞\n";
  const std::string all = "＜デバッグ：全ゲームクイア＞\n";
  const ChordCase cases[] = {
      {"Control+Alt+D", WithPressed(WithHeld(Idle(), {Key::LeftControl, Key::LeftAlt}), {Key::D}), clear, "000000"},
      {"Control+Alt+A", WithPressed(WithHeld(Idle(), {Key::LeftControl, Key::LeftAlt}), {Key::A}), all, "111111"},
      {"right-hand keys", WithPressed(WithHeld(Idle(), {Key::RightControl, Key::RightAlt}), {Key::A}), all, "111111"},
      {"all pressed at once", WithPressed(Idle(), {Key::LeftControl, Key::RightAlt, Key::D}), clear, "000000"},
      {"D and A together: clear, then all",
       WithPressed(WithHeld(Idle(), {Key::LeftControl, Key::LeftAlt}), {Key::D, Key::A}), clear + all, "111111"},
      {"D held before the others", WithPressed(WithHeld(Idle(), {Key::D}), {Key::LeftControl, Key::LeftAlt}), "",
       "101010"},
      {"no Alt", WithPressed(WithHeld(Idle(), {Key::LeftControl}), {Key::D}), "", "101010"},
      {"no Control", WithPressed(WithHeld(Idle(), {Key::LeftAlt}), {Key::A}), "", "101010"},
      {"Meta is not Control", WithPressed(WithHeld(Idle(), {Key::LeftMeta, Key::LeftAlt}), {Key::A}), "", "101010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto title = Build("101010");
    ASSERT_NE(title, nullptr);
    title->frameIndex = 100;
    // The capture starts after Build, because building the title prints a line about the missing
    // music that would spoil the exact comparison.
    testing::internal::CaptureStdout();
    auto next = Tick(*title, c.input);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(ReadFile(SaveFilePath()), c.fileAfter);
    // The screen on view keeps what it read.
    const std::array<bool, 6> before{1, 0, 1, 0, 1, 0};
    // The chord changes the file and not the flags in memory, so even after "111111" is written
    // this title still has stages 2, 4 and 6 uncleared.
    EXPECT_EQ(title->isWin, before);
    // Entry 1 is uncleared in "101010". Had the title read the file again after the all-clear
    // chord, its button would show frame 2 here.
    EXPECT_EQ(At(Frame(*title, Idle(10, 10)), MenuX(1), MenuY(1)), Look(kMenu01 + 1, 0));
    // The next title reads the new record.
    auto again = Build(std::nullopt);
    ASSERT_NE(again, nullptr);
    // Build(std::nullopt) wrote nothing, so these flags come from the file the chord left, or from
    // "101010" where no chord ran.
    EXPECT_EQ(again->isWin, ClearFlagsOf(c.fileAfter));
  }
}

// A click that opens another screen ends the tick's work before the chords are looked at, so
// neither the message nor the write may happen.
TEST_F(TitleTest, ChordInTheTickOfAClickThatLeavesIsNotRun) {
  auto title = Build("101010");
  ASSERT_NE(title, nullptr);
  testing::internal::CaptureStdout();
  auto next = Tick(*title, WithPressed(WithHeld(Click(kAlbumX, kAlbumY), {Key::LeftControl, Key::LeftAlt}), {Key::A}));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(dynamic_cast<AlbumScene*>(next.get()), nullptr);
  // The output is searched for the debug mark rather than compared with an empty string, so other
  // lines printed in the same tick do not matter.
  EXPECT_EQ(out.find("デバッグ"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(SaveFilePath()), "101010");
}

// The asset taken away, the start of the error it causes, and whether the music had been tried by
// then.
struct StepCase {
  const char* missing;
  std::string message;
  bool musicTried;  // the title music (missing here) was tried before the failing step
};

// The missing music serves as a marker in the order of steps: its failure prints a line and does
// not stop the title. The background, title picture and menu pictures 01 and 06 fail before that
// line, the album and window-size icons after it.
TEST_F(TitleTest, EachFailingStepNamesItselfAndMusicStartsBeforeTheIcons) {
  const std::string music = "BGMの読み込みに失敗: open assets/title_bgm.mp3: file does not exist\n";
  const StepCase cases[] = {
      {"assets/title_back_image.jpg", "Failed to load background image: ", false},
      {"assets/title_image.png", "Failed to load title image: ", false},
      {"assets/01/menu.jpg", "Failed to load menu image: ", false},
      {"assets/06/menu.jpg", "Failed to load menu image: ", false},
      {"assets/title_album_icon.png", "Failed to load album icon image: ", true},
      {"assets/winsow_size_button.png", "Failed to load window size icon image: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    // The fixture is set up again for each case so that the asset taken away in the last one is
    // back; otherwise the background would go on failing first.
    SetUp();
    // An override of nullopt makes the asset read as a file that does not exist.
    test::TestServices().assets.OverrideForTest(c.missing, std::nullopt);
    testing::internal::CaptureStdout();
    auto scene = NewTitleScene(test::TestServices());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ErrorText(scene), c.message + "open " + c.missing + ": file does not exist");
    EXPECT_EQ(out, c.musicTried ? music : "");
  }
  // With the pictures in place again the music is still missing, and the title is built all the
  // same.
  SetUp();
  testing::internal::CaptureStdout();
  auto scene = NewTitleScene(test::TestServices());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), music);
  EXPECT_NE(dynamic_cast<TitleScene*>(scene.get()), nullptr);
}

TEST_F(TitleTest, SaveThatExistsButCannotBeReadIsKept) {
  // A folder in place of the save file: reading fails, and nothing may be written over it.
  std::filesystem::create_directories(SaveFilePath() / "keep");
  auto scene = NewTitleScene(test::TestServices());
  const std::string text = ErrorText(scene);
  // rfind from position 0 can match just at the start, so this checks that the text begins with
  // the prefix and leaves the system's own wording open.
  EXPECT_EQ(text.rfind("Failed to initialize game data: ", 0), 0u) << text;
  EXPECT_NE(text.find(SaveFilePath().string()), std::string::npos) << text;
  // The inner folder shows that the one in the save file's place was neither removed nor replaced.
  EXPECT_TRUE(std::filesystem::is_directory(SaveFilePath() / "keep"));
}

TEST_F(TitleTest, UnreadableSaveFileIsNotReplaced) {
  // No permission at all, and write-only. A save refuses a file it may not write, so in the write-only case
  // only the screen's own rule keeps the player's record.
  for (const auto mode : {std::filesystem::perms::none, std::filesystem::perms(0222)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    WriteFile(SaveFilePath(), "111100");
    std::filesystem::permissions(SaveFilePath(), mode);
    // Permission bits do not stop root, and AsUnprivileged deals with that below. For other users
    // the file is opened as a trial, and the test is skipped where the system lets them read it
    // anyway.
    if (::geteuid() != 0 && std::ifstream(SaveFilePath()).good()) {
      std::filesystem::permissions(SaveFilePath(), std::filesystem::perms::owner_all);
      GTEST_SKIP() << "file permissions do not stop this user from reading";
    }
    // The lambda returns the error text and not the scene, because as root it runs in a child
    // process and text is what comes back from there.
    const std::string text = AsUnprivileged([] { return ErrorText(NewTitleScene(test::TestServices())); }, /*ownSaveFolder=*/true);
    EXPECT_EQ(text.rfind("Failed to initialize game data: ", 0), 0u) << text;
    EXPECT_NE(text.find(SaveFilePath().string()), std::string::npos) << text;
    // Reading has to be allowed again before the bytes can be compared.
    std::filesystem::permissions(SaveFilePath(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFile(SaveFilePath()), "111100");
  }
}

// The three cases share one shape: put something odd in the save file's place, build the title,
// then check both the reason given and that the thing is still there.
TEST_F(TitleTest, SaveThatIsNoRegularFileGivesTheErrorScreenAndIsKept) {
  // Each would hang the start (a FIFO), grow memory without end (a link to /dev/zero) or lose the
  // record's tail: the title shows the error screen at once and leaves the file as it is.
  struct Case {
    // `arrange` creates the thing at the save path, `kept` tells afterwards whether it is
    // unchanged, and `why` is the end of the expected message.
    const char* label;
    std::function<void(const std::filesystem::path&)> arrange;
    std::function<bool(const std::filesystem::path&)> kept;
    std::string why;
  };
  // Six bytes over the limit, with a good record in front: a reader that stopped at the limit
  // would see six clears and show no error.
  const std::string big = "111111" + std::string(kMaxSaveFileBytes, '0');
  const Case cases[] = {
      {"FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       [](const auto& p) { return std::filesystem::is_fifo(p); }, ": not a regular file"},
      {"link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       [](const auto& p) { return std::filesystem::read_symlink(p) == "/dev/zero"; }, ": not a regular file"},
      {"too large", [&](const auto& p) { WriteFile(p, big); }, [&](const auto& p) { return ReadFile(p) == big; },
       ": larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // remove_all deletes a link itself and not what it points to, so clearing up after the
    // /dev/zero case leaves the device alone.
    std::filesystem::remove_all(SaveRoot() / "Halvenor");
    // Neither mkfifo nor create_symlink makes missing parent folders.
    std::filesystem::create_directories(SaveRoot() / "Halvenor");
    c.arrange(SaveFilePath());
    ::alarm(20);  // a reader that waits ends the test here rather than at the suite's timeout
    const std::string text = ErrorText(NewTitleScene(test::TestServices()));
    ::alarm(0);
    EXPECT_EQ(text, "Failed to initialize game data: read " + SaveFilePath().string() + c.why);
    EXPECT_TRUE(c.kept(SaveFilePath()));
  }
}

TEST_F(TitleTest, RecordThatCannotBeCreatedGivesTheErrorScreen) {
  // A file where the save folder should be: the fresh record cannot be written.
  WriteFile(SaveRoot() / "Halvenor", "x");
  auto scene = NewTitleScene(test::TestServices());
  EXPECT_EQ(ErrorText(scene).rfind("Failed to initialize game data: ", 0), 0u) << ErrorText(scene);
  // The file that blocks the folder must not be removed to make room for the record.
  EXPECT_EQ(ReadFile(SaveRoot() / "Halvenor"), "x");
}

TEST_F(TitleTest, NoHomeAtAllGivesTheErrorScreen) {
  // Both values are copied into strings before unsetenv, since the pointers from getenv need not
  // stay valid after it. LOCALAPPDATA must be set here, as a string cannot be built from null.
  const std::string local = std::getenv("LOCALAPPDATA");
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  unsetenv("LOCALAPPDATA");
  unsetenv("HOME");
  auto scene = NewTitleScene(test::TestServices());
  // The environment is put back before the check, so that a failure here does not leave later
  // tests without a save folder. HOME is set again just when it was set before.
  setenv("LOCALAPPDATA", local.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(ErrorText(scene), "Failed to initialize game data: USER_HOME not defined");
}

}  // namespace
}  // namespace tessarine::test
