// Menus without a mouse: the focus order over every screen's buttons, the hover look it borrows, Enter
// and the pad's A pressing, Backspace and B going back, locked buttons, and the mouse taking over.
#include <gtest/gtest.h>

#include "menus_fixture.h"
#include "screens/scene_album.h"
#include "screens/scene_your_pictures.h"
#include "screens/scene_lose.h"
#include "screens/scene_show.h"
#include "screens/scene_title.h"
#include "screens/scene_win.h"

namespace tessarine::test {
namespace {

using platform::InputState;
using platform::Key;

// One tick's input: the key newly pressed and the cursor at (5, 5), off the buttons whose pixels
// are checked, so a hover look there comes from the focus and not from the mouse.
InputState Press(Key key) { return WithPressed(Idle(5, 5), {key}); }

// Hands the scene on as its real type, so that a test can read members such as focus. For another
// type, an error screen included, it records a failure with ErrorText's words and returns null;
// the parameter then still owns the scene and frees it.
template <class T>
std::unique_ptr<T> Build(std::unique_ptr<Scene> scene) {
  auto* typed = dynamic_cast<T*>(scene.get());
  EXPECT_NE(typed, nullptr) << ErrorText(scene);
  if (typed == nullptr) return nullptr;
  // Released only after the cast has succeeded: the pointer returned below becomes the one owner
  // of the same object.
  scene.release();
  return std::unique_ptr<T>(typed);
}

class MenuFocusTest : public MenuTest {};

// Title targets: 0..5 the stage buttons, 6 the album, 7 the window-size button, 8 "Your pictures".
TEST_F(MenuFocusTest, TitleFocusWalksTheButtonsByDirectionAndSkipsALockedSixthStage) {
  struct Step {
    Key key;
    int focused;
  };
  // record is the text of the save file, one digit for each stage in order, 1 for a cleared one.
  // Five cleared stages, "111110", open the sixth.
  struct Case {
    const char* name;
    std::string record;
    std::vector<Step> steps;
  };
  // The stages stand in two rows of three. The first arrow of each walk only gives the focus to
  // target 0. In the first walk Down from target 2 lands on 4, because 5, straight below, is
  // locked.
  const Case cases[] = {
      {"first arrow focuses stage 1, then across and down",
       "000000",
       {{Key::Down, 0},
        {Key::Right, 1},
        {Key::Right, 2},
        {Key::Down, 4},
        {Key::Left, 3},
        {Key::Down, 6},
        {Key::Right, 3},
        {Key::Up, 0}}},
      {"locked sixth: right of stage 5 is Your pictures, below it the window-size button",
       "000000",
       {{Key::Right, 0}, {Key::Down, 3}, {Key::Right, 4}, {Key::Right, 8}, {Key::Down, 7}, {Key::Up, 8}}},
      {"open sixth: right of stage 5 is stage 6",
       "111110",
       {{Key::Right, 0}, {Key::Down, 3}, {Key::Right, 4}, {Key::Right, 5}, {Key::Right, 8}, {Key::Down, 7}}},
      {"the pad's D-pad and stick move it too",
       "000000",
       {{Key::PadDown, 0}, {Key::PadRight, 1}, {Key::PadStickDown, 4}, {Key::PadStickLeft, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the title is built, so that the title finds this row's record. A new title
    // for each row also starts without focus.
    WriteFile(SaveFilePath(), c.record);
    auto title = Build<TitleScene>(NewTitleScene(test::TestServices()));
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->focus.Focused()) << "no focus before a key";
    for (const auto& step : c.steps) {
      // Tick returns the scene to go to, or null to stay: moving the focus must not leave the
      // title.
      ASSERT_EQ(Tick(*title, Press(step.key)), nullptr);
      EXPECT_EQ(title->focus.Focused(), std::optional<std::size_t>(step.focused));
    }
  }
}

TEST_F(MenuFocusTest, TheFocusedTitleButtonShowsItsHoverFrameAndEnterPressesItAsAClickWould) {
  WriteFile(SaveFilePath(), "000000");
  auto title = Build<TitleScene>(NewTitleScene(test::TestServices()));
  ASSERT_TRUE(title);
  for (int i = 0; i < 50; ++i) Frame(*title);  // every button has entered
  Tick(*title, Press(Key::Right));
  Tick(*title, Press(Key::Right));
  auto pixels = Frame(*title);
  // The point lies 170 pixels into stage 2's button each way. Frame 1 is the hover look and frame
  // 0 the plain one, so the next check shows that stage 1 lost its hover look when the focus moved
  // on.
  EXPECT_EQ(At(pixels, 780 + 170, 350 + 170), Look(kMenu01 + 1, 1)) << "stage 2 focused: its hover frame";
  EXPECT_EQ(At(pixels, 400 + 170, 350 + 170), Look(kMenu01, 0));

  // Enter on stage 2 starts it.
  EXPECT_EQ(StartedStage(Tick(*title, Press(Key::Enter))), "02");
  // The pad's A on the album button opens the album.
  auto again = Build<TitleScene>(NewTitleScene(test::TestServices()));
  Tick(*again, Press(Key::Down));
  Tick(*again, Press(Key::Down));
  Tick(*again, Press(Key::Down));
  ASSERT_EQ(again->focus.Focused(), std::optional<std::size_t>(6));
  EXPECT_TRUE(dynamic_cast<AlbumScene*>(Tick(*again, Press(Key::PadA)).get()));
  // Enter on the window-size button switches fullscreen and the title stays. (A title that has
  // opened another screen is done with: a fresh one, focused as the last was.)
  again = Build<TitleScene>(NewTitleScene(test::TestServices()));
  // Down three times goes through targets 0 and 3 to 6; Right then gives 3, 4 and, with the sixth
  // stage locked, 8.
  for (int i = 0; i < 3; ++i) Tick(*again, Press(Key::Down));
  Tick(*again, Press(Key::Right));
  Tick(*again, Press(Key::Right));
  Tick(*again, Press(Key::Right));
  ASSERT_EQ(again->focus.Focused(), std::optional<std::size_t>(8));
  // The pad's A on "Your pictures" opens it.
  EXPECT_TRUE(dynamic_cast<YourPicturesScene*>(Tick(*again, Press(Key::PadA)).get()));
  again = Build<TitleScene>(NewTitleScene(test::TestServices()));
  for (Key k : {Key::Down, Key::Down, Key::Down, Key::Right, Key::Right, Key::Right, Key::Down}) Tick(*again, Press(k));
  ASSERT_EQ(again->focus.Focused(), std::optional<std::size_t>(7));
  EXPECT_EQ(Tick(*again, Press(Key::Enter)), nullptr);
  EXPECT_TRUE(TestWindow().fullscreen);
  // Enter with nothing focused, and Backspace (the title has no return button), do nothing.
  auto fresh = Build<TitleScene>(NewTitleScene(test::TestServices()));
  EXPECT_EQ(Tick(*fresh, Press(Key::Enter)), nullptr);
  EXPECT_EQ(Tick(*fresh, Press(Key::Backspace)), nullptr);
}

TEST_F(MenuFocusTest, ALockedSixthStageCanNeverBeStartedFromTheKeys) {
  WriteFile(SaveFilePath(), "000001");  // the sixth flag alone opens nothing
  auto title = Build<TitleScene>(NewTitleScene(test::TestServices()));
  // The first six keys go through targets 0, 1, 2, 4, 8 and 7, by moves the walks above have
  // shown. The check comes after each key, so a focus that merely passed over the locked stage
  // would be caught too.
  for (Key key : {Key::Right, Key::Right, Key::Right, Key::Down, Key::Right, Key::Down, Key::Right, Key::Up, Key::Right,
                  Key::Down, Key::Down, Key::Right, Key::Right}) {
    Tick(*title, Press(key));
    ASSERT_NE(title->focus.Focused(), std::optional<std::size_t>(5));
  }
  EXPECT_EQ(title->focus.Focused(), std::optional<std::size_t>(7)) << "the walk ends on the window-size button";
}

TEST_F(MenuFocusTest, TheMouseMovingDropsTheFocusAndItsHoverLook) {
  WriteFile(SaveFilePath(), "000000");
  auto title = Build<TitleScene>(NewTitleScene(test::TestServices()));
  for (int i = 0; i < 50; ++i) Frame(*title);
  Tick(*title, Press(Key::Right));
  EXPECT_EQ(At(Frame(*title), 570, 520), Look(kMenu01, 1));
  InputState moved = Idle(5, 5);
  // The cursor is still at (5, 5): it is the motion that drops the focus, not a button under the
  // mouse.
  moved.cursorMoved = true;
  Tick(*title, moved);
  EXPECT_FALSE(title->focus.Focused());
  EXPECT_EQ(At(Frame(*title), 570, 520), Look(kMenu01, 0));
  EXPECT_EQ(Tick(*title, Press(Key::Enter)), nullptr) << "nothing focused, nothing pressed";
}

// Album targets: 0..5 the thumbnails (cleared ones only), 6 the return button.
TEST_F(MenuFocusTest, AlbumFocusSkipsLockedThumbnailsEnterOpensTheViewerBackspaceAndBReturn) {
  // Stages 2 and 4 are cleared, so of the thumbnails only targets 1 and 3 can take the focus.
  WriteFile(SaveFilePath(), "010100");
  auto album = Build<AlbumScene>(NewAlbumScene(test::TestServices()));
  ASSERT_TRUE(album);
  for (int i = 0; i < 50; ++i) Frame(*album);
  Tick(*album, Press(Key::Left));
  EXPECT_EQ(album->focus.Focused(), std::optional<std::size_t>(1)) << "the first cleared thumbnail";
  EXPECT_EQ(At(Frame(*album), 780 + 170, 250 + 170), Look(kThumb01 + 1, 3));
  Tick(*album, Press(Key::Down));
  EXPECT_EQ(album->focus.Focused(), std::optional<std::size_t>(3));
  Tick(*album, Press(Key::Down));
  EXPECT_EQ(album->focus.Focused(), std::optional<std::size_t>(6)) << "stages 5 and 6 are locked";
  Frame(*album);
  EXPECT_EQ(At(Frame(*album), 220, 1010), Look(kReturnButton, 1)) << "hover shows from the next frame on";
  // Up goes from the return button back to target 3. Targets count from 0 and stage codes from 1,
  // so Enter there opens "04".
  Tick(*album, Press(Key::Up));
  auto viewer = Tick(*album, Press(Key::Enter));
  auto* show = dynamic_cast<ShowScene*>(viewer.get());
  ASSERT_NE(show, nullptr) << ErrorText(viewer);
  EXPECT_EQ(show->gameCode, "04");
  // The viewer moves on with Enter or A as with a click.
  auto next = Tick(*show, Press(Key::PadA));
  ASSERT_TRUE(dynamic_cast<ShowScene*>(next.get()));
  EXPECT_EQ(dynamic_cast<ShowScene*>(next.get())->number, 1);

  // Going back needs no focus on the return button: the fresh album has none when the key arrives.
  for (Key back : {Key::Backspace, Key::PadB}) {
    auto fresh = Build<AlbumScene>(NewAlbumScene(test::TestServices()));
    EXPECT_TRUE(dynamic_cast<TitleScene*>(Tick(*fresh, Press(back)).get()));
  }
}

TEST_F(MenuFocusTest, ResultScreensFocusTheirReturnButtonAndGoBackOnBackspaceOrB) {
  // Builders and not scenes, because each back key needs a screen that has not yet led elsewhere.
  // The win screen's builder writes the record anew, so each one starts from no cleared stages.
  const std::function<std::unique_ptr<Scene>()> builders[] = {
      [] { return NewLoseScene(test::TestServices(), "03"); },
      [] {
        WriteFile(SaveFilePath(), "000000");
        return NewWinScene(test::TestServices(), "03");
      },
  };
  for (const auto& build : builders) {
    auto result = build();
    ASSERT_EQ(ErrorText(result), "(not an error screen)");
    EXPECT_EQ(Tick(*result, Press(Key::Enter)), nullptr) << "nothing focused yet";
    EXPECT_EQ(Tick(*result, Press(Key::Down)), nullptr);
    // The hover look shows one frame late, so a first frame is drawn and thrown away.
    Frame(*result);
    EXPECT_EQ(At(Frame(*result), 220, 1010), Look(kReturnButton, 1));
    EXPECT_TRUE(dynamic_cast<TitleScene*>(Tick(*result, Press(Key::Enter)).get()));
    for (Key back : {Key::Backspace, Key::PadB}) {
      auto again = build();
      EXPECT_TRUE(dynamic_cast<TitleScene*>(Tick(*again, Press(back)).get()));
    }
  }
}

}  // namespace
}  // namespace tessarine::test
