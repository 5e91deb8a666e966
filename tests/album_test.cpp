// The album and the reward-picture viewer: which thumbnails open, their looks and entry, the three
// pictures in turn, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/main.h"
#include "menus_fixture.h"
#include "screens/scene_album.h"
#include "screens/scene_show.h"
#include "screens/scene_title.h"

namespace tessarine::test {
namespace {

// Centre of the thumbnail of entry i.
int ThumbX(int i) { return 400 + 380 * (i % 3) + 170; }
// Entries 0 to 2 lie in the upper row, 3 to 5 in the lower. Entry 4 gives x = 400 + 380 * 1 + 170
// = 950 and y = 610 + 170 = 780.
int ThumbY(int i) { return (i < 3 ? 250 : 610) + 170; }

// Build is for tests that expect an album, because it records a test failure for any other scene.
// Tests that expect an error screen call NewAlbumScene themselves.
class AlbumTest : public MenuTest {
 protected:
  // An album built on the save file holding `record` (no file when nullopt).
  std::unique_ptr<AlbumScene> Build(std::optional<std::string> record) {
    // With nullopt a file that is already there stays, so a second Build(std::nullopt) in the same
    // test reads the record written earlier.
    if (record) WriteFile(SaveFilePath(), *record);
    auto scene = NewAlbumScene(test::TestServices());
    auto* album = dynamic_cast<AlbumScene*>(scene.get());
    EXPECT_NE(album, nullptr) << ErrorText(scene);
    // The EXPECT above does not stop the test, so callers must check for nullptr before they use
    // the album. On this path `scene` still owns the object and frees it.
    if (album == nullptr) return nullptr;
    // Ownership passes from the Scene pointer to the AlbumScene pointer. Without the release both
    // would delete the same object.
    scene.release();
    return std::unique_ptr<AlbumScene>(album);
  }
};

// The viewer that `scene` is, or nullptr.
ShowScene* AsShow(const std::unique_ptr<Scene>& scene) { return dynamic_cast<ShowScene*>(scene.get()); }

TEST_F(AlbumTest, ReadsTheRecordLikeTheTitle) {
  {
    auto album = Build(std::nullopt);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->isWin, (std::array<bool, 6>{}));
    // Opening the album without a save file creates one with no stage cleared.
    EXPECT_EQ(ReadFile(SaveFilePath()), "000000");
  }
  auto album = Build("1x01011");
  ASSERT_NE(album, nullptr);
  // Just the character '1' sets a flag, so the x counts as not cleared. The seventh character has
  // no entry and is ignored.
  EXPECT_EQ(album->isWin, (std::array<bool, 6>{1, 0, 0, 1, 0, 1}));
  // An odd record is read as it is and not rewritten in a tidy form.
  EXPECT_EQ(ReadFile(SaveFilePath()), "1x01011");
  const int expected[6][2] = {{400, 250}, {780, 250}, {1160, 250}, {400, 610}, {780, 610}, {1160, 610}};
  for (int i = 0; i < 6; ++i) {
    // The menu holds top-left corners, 170 less in both directions than the centres from ThumbX
    // and ThumbY.
    EXPECT_EQ(album->menu[i].x, expected[i][0]);
    EXPECT_EQ(album->menu[i].y, expected[i][1]);
  }
}

// `frame` is the look expected at the thumbnail's centre: 0 when not cleared, 2 when cleared, 3
// when cleared with the cursor over it. `opens` tells whether a click there leads to the viewer.
struct ThumbCase {
  const char* record;
  int entry;
  bool over;
  int frame;
  bool opens;
};

TEST_F(AlbumTest, OnlyClearedThumbnailsReactToTheCursor) {
  const ThumbCase cases[] = {
      {"000000", 0, false, 0, false}, {"000000", 0, true, 0, false}, {"000000", 5, true, 0, false},
      {"000100", 3, false, 2, true},  {"000100", 3, true, 3, true},  {"000100", 4, true, 0, false},
      {"111110", 5, true, 0, false},  {"000001", 5, false, 2, true}, {"000001", 5, true, 3, true},
      {"1x", 1, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " entry " + std::to_string(c.entry) + (c.over ? " over" : ""));
    auto album = Build(c.record);
    ASSERT_NE(album, nullptr);
    // Skips the entry animation. The last thumbnail appears at draw 41, so a new album would show
    // nothing at this point yet.
    album->frameIndex = 100;
    const auto cursor = c.over ? Idle(ThumbX(c.entry), ThumbY(c.entry)) : Idle(10, 10);
    // The hover look shows in the very draw that gets the cursor, unlike that of the return
    // button, which comes one draw later.
    EXPECT_EQ(At(Frame(*album, cursor), ThumbX(c.entry), ThumbY(c.entry)), Look(kThumb01 + c.entry, c.frame));

    // A click acts from the first tick; a locked thumbnail ignores it.
    auto fresh = Build(std::nullopt);
    ASSERT_NE(fresh, nullptr);
    // `fresh` read the file written for this case and has not been drawn, so the click lands
    // before any thumbnail is visible.
    auto next = Tick(*fresh, Click(ThumbX(c.entry), ThumbY(c.entry)));
    if (c.opens) {
      ASSERT_NE(AsShow(next), nullptr) << ErrorText(next);
      EXPECT_EQ(AsShow(next)->gameCode, CodeOf(c.entry));
      EXPECT_EQ(AsShow(next)->number, 0);
    } else {
      EXPECT_EQ(next, nullptr);
    }
  }
}

TEST_F(AlbumTest, ThumbnailsAndTitleEnterCountingDrawnFrames) {
  auto album = Build("000000");
  ASSERT_NE(album, nullptr);
  // Thumbnail i appears at draw 2 * i + 31, so entry 0 comes at 31 and entry 5 at 41. The title
  // follows at 44, and 46 draws go past them all.
  for (int call = 1; call <= 46; ++call) {
    EXPECT_EQ(Tick(*album, Idle(10, 10)), nullptr);
    const auto px = Frame(*album, Idle(10, 10));
    SCOPED_TRACE("draw call " + std::to_string(call));
    // A tick ran before every draw, yet the count equals the draws alone: ticks do not advance the
    // animation.
    EXPECT_EQ(album->frameIndex, call);
    EXPECT_EQ(At(px, 0, 0), Look(kAlbumBack));
    EXPECT_EQ(At(px, 30, 986), Look(kReturnButton, 0));
    for (int i = 0; i < 6; ++i) {
      // Alpha tells whether the thumbnail is there. This needs a test background that is
      // transparent at these points.
      EXPECT_EQ(At(px, ThumbX(i), ThumbY(i)).a != 0, call >= 2 * i + 31) << "thumbnail " << i;
    }
    EXPECT_EQ(At(px, 100, 100).a != 0, call >= 44) << "title";
  }
}

TEST_F(AlbumTest, ReturnButtonHoverIsOneFrameLateAndLeadsToTheTitle) {
  auto album = Build("000000");
  ASSERT_NE(album, nullptr);
  // The draws have the cursor on, on, off, off and show looks 0, 1, 1, 0: a draw uses the hover
  // state found by the one before.
  EXPECT_EQ(At(Frame(*album, Idle(30, 986)), 30, 986), Look(kReturnButton, 0));
  EXPECT_EQ(At(Frame(*album, Idle(30, 986)), 30, 986), Look(kReturnButton, 1));
  EXPECT_EQ(At(Frame(*album, Idle(10, 10)), 30, 986), Look(kReturnButton, 1));
  EXPECT_EQ(At(Frame(*album, Idle(10, 10)), 30, 986), Look(kReturnButton, 0));

  // x = 420 is just outside the button and 419 is inside. The last draw left the hover off, so a
  // click is judged by its own position.
  EXPECT_EQ(Tick(*album, Click(420, 1000)), nullptr);
  auto next = Tick(*album, Click(419, 1059));
  EXPECT_NE(dynamic_cast<TitleScene*>(next.get()), nullptr) << ErrorText(next);
}

TEST_F(AlbumTest, ThreePicturesInTurnThenANewAlbum) {
  auto album = Build("000100");
  ASSERT_NE(album, nullptr);
  // Brings the count to 50, so that the 0 checked at the end proves a new album and not the old
  // one shown again.
  for (int i = 0; i < 50; ++i) Frame(*album);
  std::unique_ptr<Scene> scene = Tick(*album, Click(ThumbX(3), ThumbY(3)));
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    auto* show = AsShow(scene);
    ASSERT_NE(show, nullptr) << ErrorText(scene);
    EXPECT_EQ(show->gameCode, "04");
    EXPECT_EQ(show->number, n);
    // Reward pictures are numbered three to an entry. Entry 3 starts at 3 * 3 = 9 and shows 9, 10
    // and 11.
    EXPECT_EQ(At(Frame(*show), 0, 0), Look(kReward01 + 3 * 3 + n));
    EXPECT_EQ(Tick(*show, Idle(500, 500)), nullptr);
    // A click anywhere moves on, even on the return button's place of the album.
    auto next = Tick(*show, Click(n == 0 ? 30 : 1919, n == 0 ? 990 : 1079));
    // This destroys the viewer `show` points to, so the pointer is fetched again at the top of the
    // loop.
    scene = std::move(next);
  }
  auto* again = dynamic_cast<AlbumScene*>(scene.get());
  ASSERT_NE(again, nullptr) << ErrorText(scene);
  EXPECT_EQ(again->frameIndex, 0);
  EXPECT_TRUE(again->isWin[3]);
}

TEST_F(AlbumTest, NewAlbumReadsTheFlagsAgain) {
  auto show = NewShowScene(test::TestServices(), "02", 2);
  ASSERT_NE(AsShow(show), nullptr) << ErrorText(show);
  // Written while the viewer is already open on its last picture, so the flags can come just from
  // a read made on leaving it.
  WriteFile(SaveFilePath(), "010000");
  auto album = Tick(*show, Click(5, 5));
  auto* a = dynamic_cast<AlbumScene*>(album.get());
  ASSERT_NE(a, nullptr) << ErrorText(album);
  EXPECT_EQ(a->isWin, (std::array<bool, 6>{0, 1, 0, 0, 0, 0}));
}

TEST_F(AlbumTest, ViewerNumberOutsideTheThreeGivesTheErrorScreen) {
  for (std::int64_t number : {3, -1, 7}) {
    SCOPED_TRACE(number);
    auto scene = NewShowScene(test::TestServices(), "04", number);
    const std::string text = ErrorText(scene);
    // rfind from position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(text.rfind("Failed to load win background image: ", 0), 0u) << text;
    EXPECT_NE(text.find("assets/04/"), std::string::npos) << text;
  }
}

TEST_F(AlbumTest, EachFailingStepNamesItself) {
  // A missing music file is merely reported on stdout and the album still opens, while a missing
  // image gives the error screen.
  const std::string music = "BGMの読み込みに失敗: open assets/album_bgm.mp3: file does not exist\n";
  const std::pair<const char*, const char*> cases[] = {
      {"assets/album_back_image.jpg", "Failed to load background image: "},
      {"assets/album_title_image.png", "Failed to load title image: "},
      {"assets/03/album.jpg", "Failed to load menu image: "},
      {"assets/return_menu_button.png", "Failed to load return button image: "},
  };
  for (const auto& [missing, prefix] : cases) {
    SCOPED_TRACE(missing);
    // Clears the override of the previous case, whose missing file could otherwise fail first and
    // give the wrong message.
    SetUp();
    test::TestServices().assets.OverrideForTest(missing, std::nullopt);
    testing::internal::CaptureStdout();
    auto scene = NewAlbumScene(test::TestServices());
    // The test assets have no music file, so trying to load it would print a line. Empty output
    // shows that the image failed before that.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the music starts last";
    EXPECT_EQ(ErrorText(scene), std::string(prefix) + "open " + missing + ": file does not exist");
  }
  SetUp();
  testing::internal::CaptureStdout();
  auto scene = NewAlbumScene(test::TestServices());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), music);
  EXPECT_NE(dynamic_cast<AlbumScene*>(scene.get()), nullptr);

  auto show = NewShowScene(test::TestServices(), "02", 1);
  // Picture number n is game_image(n + 1).jpg, so the click that moves from number 1 to number 2
  // needs game_image3.jpg.
  test::TestServices().assets.OverrideForTest("assets/02/game_image3.jpg", std::nullopt);
  auto next = Tick(*show, Click(5, 5));
  EXPECT_EQ(ErrorText(next),
            "Failed to load win background image: open assets/02/game_image3.jpg: file does not exist");
}

TEST_F(AlbumTest, SaveThatExistsButCannotBeReadIsKept) {
  // A folder in place of the save file exists but cannot be read. Unlike a missing file, it must
  // not be replaced by a new record.
  std::filesystem::create_directories(SaveFilePath() / "keep");
  auto scene = NewAlbumScene(test::TestServices());
  const std::string text = ErrorText(scene);
  EXPECT_EQ(text.rfind("Failed to initialize game data: ", 0), 0u) << text;
  EXPECT_TRUE(std::filesystem::is_directory(SaveFilePath() / "keep"));
}

TEST_F(AlbumTest, UnreadableSaveFileIsNotReplaced) {
  // No permission at all, and write-only. A save refuses a file it may not write, so in the write-only case
  // only the screen's own rule keeps the player's record.
  for (const auto mode : {std::filesystem::perms::none, std::filesystem::perms(0222)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    WriteFile(SaveFilePath(), "000111");
    std::filesystem::permissions(SaveFilePath(), mode);
    // Some users other than root can read despite the mode bits. The bits are restored before the
    // skip, which leaves the test at once.
    if (::geteuid() != 0 && std::ifstream(SaveFilePath()).good()) {
      std::filesystem::permissions(SaveFilePath(), std::filesystem::perms::owner_all);
      GTEST_SKIP() << "file permissions do not stop this user from reading";
    }
    const std::string text = AsUnprivileged([] { return ErrorText(NewAlbumScene(test::TestServices())); }, /*ownSaveFolder=*/true);
    EXPECT_EQ(text.rfind("Failed to initialize game data: ", 0), 0u) << text;
    // The test itself must be able to read the file again before it can compare the record.
    std::filesystem::permissions(SaveFilePath(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFile(SaveFilePath()), "000111");
  }
}

TEST_F(AlbumTest, WindowKeysRunFirstOnBothScreens) {
  auto album = Build("000000");
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(Tick(*album, WithPressed(Idle(), {platform::Key::F11})), nullptr);
  EXPECT_TRUE(TestWindow().fullscreen);
  // The window stays fullscreen from the album's F11, so Escape in the viewer has something to
  // undo.
  auto show = NewShowScene(test::TestServices(), "01", 0);
  EXPECT_EQ(Tick(*show, WithPressed(Idle(), {platform::Key::Escape})), nullptr);
  EXPECT_FALSE(TestWindow().fullscreen);
}

// A replay of the menu flow through the game's own loop object: one input per tick, a draw after each
// tick, and where the game stands once the tick has run.
TEST_F(AlbumTest, ReplayTitleAlbumViewerAndBack) {
  WriteFile(SaveFilePath(), "010000");
  Game game(test::TestServices());
  game.scene = NewTitleScene(test::TestServices());
  enum Where { Title, Album, Viewer };
  struct Step {
    platform::InputState input;
    Where where;
    int picture;  // the viewer's number
  };
  // The click at (30, 990) comes twice in a row: the first leaves the viewer, the second hits the
  // new album's return button. One click does not act on both screens.
  const Step steps[] = {
      {Idle(5, 5), Title, 0},         {Click(130, 980), Album, 0},  // the album button
      {Click(570, 420), Album, 0},                                  // stage 01 is not cleared: no reaction
      {Click(950, 420), Viewer, 0},                                 // stage 02 is
      {Click(5, 5), Viewer, 1},       {Idle(5, 5), Viewer, 1},
      {Click(1900, 1000), Viewer, 2}, {Click(30, 990), Album, 0},  // after the third picture: a new album
      {Click(30, 990), Title, 0},                                  // its return button
  };
  int tick = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE("tick " + std::to_string(++tick));
    test::SetInput(step.input);
    ASSERT_FALSE(game.Update(test::TestServices().input));
    Frame(*game.scene);
    switch (step.where) {
      case Title:
        EXPECT_NE(dynamic_cast<TitleScene*>(game.scene.get()), nullptr) << ErrorText(game.scene);
        break;
      case Album:
        EXPECT_NE(dynamic_cast<AlbumScene*>(game.scene.get()), nullptr) << ErrorText(game.scene);
        break;
      case Viewer:
        // This check must stop the test, as the next lines dereference the viewer.
        ASSERT_NE(AsShow(game.scene), nullptr) << ErrorText(game.scene);
        EXPECT_EQ(AsShow(game.scene)->gameCode, "02");
        EXPECT_EQ(AsShow(game.scene)->number, step.picture);
        break;
    }
  }
  EXPECT_EQ(ReadFile(SaveFilePath()), "010000");
}

}  // namespace
}  // namespace tessarine::test
