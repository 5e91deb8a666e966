// The win and lose screens: recording a clear, the return button, and what they leave alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "menus_fixture.h"
#include "screens/scene_lose.h"
#include "screens/scene_title.h"
#include "screens/scene_win.h"

namespace tessarine::test {
namespace {

// Builds the win and lose screens through NewWinScene and NewLoseScene and checks the scene they
// return, the save file and the printed output. When a step fails, an error screen comes back in
// place of the result screen, so the tests tell the two apart by dynamic_cast and ErrorText. The
// win screen stores the clear while it is being built, before its pictures load, so the save file
// has to be prepared first; the lose screen leaves that file alone. Behaviour that both share is
// tested once, with a parameter choosing the screen.
class ResultTest : public MenuTest {};

struct ClearCase {
  const char* name;
  std::optional<std::string> before;  // the save file; nullopt: none
  const char* code;
  std::string error;                 // the error screen's message, or "" for the win screen
  std::optional<std::string> after;  // the save file afterwards; nullopt: none
  // Standard output from the update alone; the test appends the music message itself.
  std::string printed;
};

TEST_F(ResultTest, WinningRecordsTheClear) {
  const std::string update = "Failed to update game data: ";
  // The code is a 1-based position in the record, and a record shorter than six is padded with
  // zeros first: "1" with code 02 becomes "100000" and then "110000". Other characters, extra
  // length and a line ending stay, which is why that case prints two line feeds. A refused code
  // prints nothing and leaves the file as it was. The smallest signed 64-bit number still parses
  // and is refused as a game code, while the long run of nines already fails as a number.
  const ClearCase cases[] = {
      {"first clear", "000000", "03", "", "001000", "updateAppData:  001000\n"},
      {"short record padded", "1", "02", "", "110000", "updateAppData:  110000\n"},
      {"empty record", "", "06", "", "000001", "updateAppData:  000001\n"},
      {"long record kept", "0000001", "01", "", "1000001", "updateAppData:  1000001\n"},
      {"line ending kept", "000000\n", "02", "", "010000\n", "updateAppData:  010000\n\n"},
      {"other characters kept", "2x0a00", "03", "", "2x1a00", "updateAppData:  2x1a00\n"},
      {"already cleared", "111111", "04", "", "111111", "updateAppData:  111111\n"},
      {"stage 07", "000000", "07", update + "invalid game code: 07", "000000", ""},
      {"stage 00", "000000", "00", update + "invalid game code: 00", "000000", ""},
      {"negative", "000000", "-1", update + "invalid game code: -1", "000000", ""},
      {"smallest number", "000000", "-9223372036854775808", update + "invalid game code: -9223372036854775808",
       "000000", ""},
      {"not a number", "000000", "ab", update + "not a decimal number: \"ab\"", "000000", ""},
      {"empty code", "000000", "", update + "not a decimal number: \"\"", "000000", ""},
      {"too large", "000000", "99999999999999999999", update + "number out of range: \"99999999999999999999\"",
       "000000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(SaveRoot() / "Halvenor");
    if (c.before) WriteFile(SaveFilePath(), *c.before);
    // The capture spans only the building of the scene, so nothing printed by the checks gets into
    // the comparison.
    testing::internal::CaptureStdout();
    auto scene = NewWinScene(test::TestServices(), c.code);
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.error.empty()) {
      EXPECT_NE(dynamic_cast<WinScene*>(scene.get()), nullptr) << ErrorText(scene);
    } else {
      EXPECT_EQ(ErrorText(scene), c.error);
    }
    // The win music (missing in these tests) is tried only once the screen is built.
    const std::string music = c.error.empty() ? "BGMの読み込みに失敗: open assets/" + std::string(c.code) +
                                                    "/game_win_bgm.mp3: file does not exist\n"
                                              : "";
    // The order matters too: the update's line has to come before the music message.
    EXPECT_EQ(out, c.printed + music);
    EXPECT_EQ(std::filesystem::exists(SaveFilePath()), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(ReadFile(SaveFilePath()), *c.after);
    }
  }
}

TEST_F(ResultTest, WinningWithoutASaveFileCreatesNone) {
  auto scene = NewWinScene(test::TestServices(), "03");
  const std::string text = ErrorText(scene);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("Failed to update game data: ", 0), 0u) << text;
  EXPECT_NE(text.find(SaveFilePath().string()), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
}

TEST_F(ResultTest, ClearIsStoredBeforeThePicturesLoad) {
  for (const char* missing : {"assets/02/win_back_image.jpg", "assets/return_menu_button.png"}) {
    SCOPED_TRACE(missing);
    // GoogleTest runs SetUp once per test, so it is called again here to give each missing picture
    // its own start.
    SetUp();
    WriteFile(SaveFilePath(), "000000");
    // An override of nullopt makes the asset count as missing, which yields the "file does not
    // exist" text below.
    test::TestServices().assets.OverrideForTest(missing, std::nullopt);
    auto scene = NewWinScene(test::TestServices(), "02");
    const std::string prefix = std::string(missing).ends_with("png") ? "Failed to load return button image: "
                                                                     : "Failed to load win background image: ";
    EXPECT_EQ(ErrorText(scene), prefix + "open " + missing + ": file does not exist");
    // The clear of stage 02 is in the file although the player is shown an error screen.
    EXPECT_EQ(ReadFile(SaveFilePath()), "010000");
  }
}

TEST_F(ResultTest, LoseFailuresNameTheirStep) {
  for (const char* missing : {"assets/05/lose_back_image.jpg", "assets/return_menu_button.png"}) {
    SCOPED_TRACE(missing);
    SetUp();
    test::TestServices().assets.OverrideForTest(missing, std::nullopt);
    auto scene = NewLoseScene(test::TestServices(), "05");
    const std::string prefix = std::string(missing).ends_with("png") ? "Failed to load return button image: "
                                                                     : "Failed to load lose background image: ";
    EXPECT_EQ(ErrorText(scene), prefix + "open " + missing + ": file does not exist");
  }
}

// Both result screens behave alike apart from the clear; each case runs on both (0 win, 1 lose).
class ResultKindTest : public ResultTest, public ::testing::WithParamInterface<int> {
 protected:
  // Writes a save file first, since the win screen cannot be built without one. A wrong scene is
  // reported with EXPECT because ASSERT works only in functions that return void.
  std::unique_ptr<Scene> Build() {
    WriteFile(SaveFilePath(), "000000");
    auto scene = GetParam() == 0 ? NewWinScene(test::TestServices(), "04") : NewLoseScene(test::TestServices(), "04");
    EXPECT_EQ(ErrorText(scene), "(not an error screen)");
    return scene;
  }
  // The constants belong to stage 1, so the stage 04 built above is three further on.
  int Picture() const { return GetParam() == 0 ? kWin01 + 3 : kLose01 + 3; }
};

TEST_P(ResultKindTest, ShowsItsPictureAndTheButtonHoverOneFrameLate) {
  auto scene = Build();
  const int bx = 30, by = 986;  // inside the return button
  auto px = Frame(*scene, Idle(10, 10));
  EXPECT_EQ(At(px, 0, 0), Look(Picture()));
  EXPECT_EQ(At(px, bx, by), Look(kReturnButton, 0));
  EXPECT_EQ(At(Frame(*scene, Idle(bx, by)), bx, by), Look(kReturnButton, 0)) << "cursor just arrived";
  // A frame is drawn with the hover found by the frame before it, so the cursor has to rest on the
  // button for two frames before the look changes, and leaving takes just as long.
  EXPECT_EQ(At(Frame(*scene, Idle(bx, by)), bx, by), Look(kReturnButton, 1)) << "one frame later";
  EXPECT_EQ(At(Frame(*scene, Idle(10, 10)), bx, by), Look(kReturnButton, 1)) << "cursor just left";
  EXPECT_EQ(At(Frame(*scene, Idle(10, 10)), bx, by), Look(kReturnButton, 0));
  // Ticks alone do not change the look.
  Tick(*scene, Idle(bx, by));
  // Had the tick updated the hover, this frame would still show look 1.
  EXPECT_EQ(At(Frame(*scene, Idle(10, 10)), bx, by), Look(kReturnButton, 0));
}

TEST_P(ResultKindTest, ReturnButtonLeadsToTheTitle) {
  struct Case {
    platform::InputState input;
    bool leaves;
  };
  // The first two clicks hit the button at opposite corners. The next three lie one pixel beyond
  // its right, bottom and left edges, and the last entry has the cursor on the button without a
  // click.
  const Case cases[] = {
      {Click(20, 976), true},    {Click(419, 1059), true}, {Click(420, 1000), false},
      {Click(100, 1060), false}, {Click(19, 1000), false}, {Idle(100, 1000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.input.cursorX) + "," + std::to_string(c.input.cursorY));
    auto scene = Build();
    auto next = Tick(*scene, c.input);
    EXPECT_EQ(dynamic_cast<TitleScene*>(next.get()) != nullptr, c.leaves) << ErrorText(next);
    if (!c.leaves) {
      // The cast above also gives null for an error screen, so staying has to be checked
      // separately.
      EXPECT_EQ(next, nullptr);
    }
  }
}

TEST_P(ResultKindTest, WindowKeysRunFirst) {
  auto scene = Build();
  // The null result means that the screen stays up while the window changes. F11 goes first so
  // that Escape has a fullscreen window to leave.
  EXPECT_EQ(Tick(*scene, WithPressed(Idle(), {platform::Key::F11})), nullptr);
  EXPECT_TRUE(TestWindow().fullscreen);
  EXPECT_EQ(Tick(*scene, WithPressed(Idle(), {platform::Key::Escape})), nullptr);
  EXPECT_FALSE(TestWindow().fullscreen);
}

INSTANTIATE_TEST_SUITE_P(WinAndLose, ResultKindTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Win" : "Lose"; });

TEST_F(ResultTest, LoseNeverTouchesTheSaveFile) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> check;
  };
  // The record "1x" is one that a win would pad and change, so any write would show. With a folder
  // at the file's path, the screen must come up without needing to read or write there.
  const Case cases[] = {
      {"no file", [] {}, [] { EXPECT_FALSE(std::filesystem::exists(SaveRoot() / "Halvenor")); }},
      {"odd record", [] { WriteFile(SaveFilePath(), "1x"); }, [] { EXPECT_EQ(ReadFile(SaveFilePath()), "1x"); }},
      {"folder in its place", [] { std::filesystem::create_directories(SaveFilePath()); },
       [] { EXPECT_TRUE(std::filesystem::is_directory(SaveFilePath())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(SaveRoot() / "Halvenor");
    c.prepare();
    auto scene = NewLoseScene(test::TestServices(), "01");
    ASSERT_NE(dynamic_cast<LoseScene*>(scene.get()), nullptr) << ErrorText(scene);
    for (int i = 0; i < 5; ++i) {
      // This point is outside the return button, so the clicks must not leave the screen; the
      // frames in between hover over the button.
      EXPECT_EQ(Tick(*scene, Click(1000, 500)), nullptr);
      Frame(*scene, Idle(30, 990));
    }
    c.check();
  }
}

TEST_F(ResultTest, ReturnFromTheWinShowsTheClearOnANewTitle) {
  WriteFile(SaveFilePath(), "100000");
  auto win = NewWinScene(test::TestServices(), "03");
  ASSERT_NE(dynamic_cast<WinScene*>(win.get()), nullptr) << ErrorText(win);
  auto next = Tick(*win, Click(200, 1000));
  auto* title = dynamic_cast<TitleScene*>(next.get());
  ASSERT_NE(title, nullptr) << ErrorText(next);
  // Stage 3 joins the stored "100000", so entries 0 and 2 are set, counting from 0.
  EXPECT_EQ(title->isWin, (std::array<bool, 6>{1, 0, 1, 0, 0, 0}));
  title->frameIndex = 100;
  // The cursor at (5, 5) is far from the sampled point (1165, 355), so the look comes from the
  // clear and not from hovering.
  EXPECT_EQ(At(Frame(*title, Idle(5, 5)), 1160 + 5, 350 + 5), Look(kMenu01 + 2, 2));
}

}  // namespace
}  // namespace tessarine::test
