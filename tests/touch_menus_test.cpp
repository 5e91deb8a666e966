// Menus on a touch screen: a tap presses what a click presses, and every button takes a fingertip
// (116 x 116 logical pixels, 44 CSS pixels on a 915 x 412 phone) while looking as it always did; the
// texts the game letters itself speak of tapping.
#include <gtest/gtest.h>

#include <memory>

#include "menus_fixture.h"
#include "screens/scene_lose.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_title.h"
#include "screens/widgets.h"

namespace tessarine::test {
namespace {

// A tap at (x, y) on a touch screen.
platform::InputState Tap(double x, double y) {
  platform::InputState in = Idle(x, y);
  in.touchMode = true;
  in.fingerPoints = true;
  in.tapped = true;
  return in;
}

TEST(TouchTargets, SmallAreasGrowAboutTheirCentreToAFingertipOnlyInTouchMode) {
  const platform::Rect mark{100, 200, 184, 284};  // 84 x 84, as the corner marks of "Your pictures"
  const platform::Rect wide{0, 976, 400, 1060};   // 400 x 84, as "Back to Title"
  const platform::Rect big{400, 350, 740, 690};   // 340 x 340, as a stage button
  struct Case {
    const char* name;
    platform::Rect area;
    int x, y;
    bool mouse, touch;
  };
  const Case cases[] = {
      {"inside", mark, 142, 242, true, true},
      {"the grown left edge", mark, 100 - 16, 242, false, true},
      {"just left of it", mark, 100 - 17, 242, false, false},
      {"the grown right edge", mark, 184 + 15, 242, false, true},
      {"just right of it", mark, 184 + 16, 242, false, false},
      {"the grown top-left corner", mark, 84, 184, false, true},
      {"a wide button grows in height only", wide, 200, 976 - 16, false, true},
      {"and not in width", wide, 400, 1000, false, false},
      {"a big button is as it was", big, 399, 500, false, false},
      {"its last pixel", big, 739, 689, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HitsTarget(c.area, c.x, c.y, false), c.mouse) << c.name;
    EXPECT_EQ(HitsTarget(c.area, c.x, c.y, true), c.touch) << c.name;
  }
}

class TouchMenus : public MenuTest {
 protected:
  std::unique_ptr<TitleScene> Title() {
    WriteFile(SaveFilePath(), "000000");
    auto scene = NewTitleScene(test::TestServices());
    auto* title = dynamic_cast<TitleScene*>(scene.get());
    EXPECT_NE(title, nullptr) << ErrorText(scene);
    scene.release();
    return std::unique_ptr<TitleScene>(title);
  }
};

TEST_F(TouchMenus, EveryTitleButtonTakesAFingertipAndLooksTheSame) {
  auto title = Title();
  ASSERT_NE(title, nullptr);
  title->frameIndex = 100;  // every button has entered
  const auto before = Frame(*title, Idle(10, 10));
  // Each button's 116 x 116 square about its centre lies within what a tap presses.
  std::vector<const Sprite*> buttons = {&title->albumIconImage, &title->picturesButton, &title->windowSizeImage};
  for (const Sprite& b : title->menu) buttons.push_back(&b);
  for (const Sprite* b : buttons) {
    const Sprite::Bounds r = b->HitBounds();
    const std::int64_t cx = r.left + r.width / 2;
    const std::int64_t cy = r.top + r.height / 2;
    for (const auto& [dx, dy] : {std::pair{-58, -58}, std::pair{57, -58}, std::pair{-58, 57}, std::pair{57, 57}}) {
      EXPECT_TRUE(HitsTarget(*b, cx + dx, cy + dy, true)) << "button at " << b->x << ", " << b->y;
    }
  }
  // The window-size button (160 x 64) by a tap below what it shows; a click there misses it.
  EXPECT_EQ(Tick(*title, Click(1800, 1044 + 20)), nullptr);
  EXPECT_FALSE(TestWindow().fullscreen);
  EXPECT_EQ(Tick(*title, Tap(1800, 1044 + 20)), nullptr);
  EXPECT_TRUE(TestWindow().fullscreen);
  EXPECT_EQ(TestWindow().fullscreenSwitches, 1);
  TestWindow().fullscreen = false;
  EXPECT_EQ(Frame(*title, Idle(10, 10)), before) << "touch mode draws the title as it was";
}

TEST_F(TouchMenus, BackToTitleTakesATapAboveItAndTwoFingersPressNothing) {
  auto lose = NewLoseScene(test::TestServices(), "02");
  ASSERT_NE(lose, nullptr);
  EXPECT_EQ(Tick(*lose, Click(200, 976 - 14)), nullptr) << "a click above the button misses it";
  platform::InputState twoFingers = Idle(200, 1000);
  twoFingers.touchMode = true;
  twoFingers.fingerPoints = true;  // a two-finger touch ends with no tap
  EXPECT_EQ(Tick(*lose, twoFingers), nullptr);
  auto next = Tick(*lose, Tap(200, 976 - 14));
  EXPECT_NE(dynamic_cast<TitleScene*>(next.get()), nullptr) << ErrorText(next);
}

TEST_F(TouchMenus, ThePictureMessageSaysTapOnATouchScreen) {
  const auto lettered = [](bool touch) {
    platform::InputState in = Idle();
    in.touchMode = touch;
    SetInput(in);
    auto scene = NewPictureErrorScene(test::TestServices(), "/photos/notes.png", "it is not a PNG or JPEG picture");
    auto* message = dynamic_cast<PictureErrorScene*>(scene.get());
    EXPECT_NE(message, nullptr);
    return message != nullptr ? message->page.SubImage({120, 700, 1800, 800}).ReadPixels()
                              : std::vector<std::uint8_t>{};
  };
  const auto mouse = lettered(false);
  const auto touch = lettered(true);
  EXPECT_NE(mouse, touch) << "the last line differs";
  EXPECT_EQ(mouse, lettered(false));

  // A tap returns to the title, as a click does.
  auto scene = NewPictureErrorScene(test::TestServices(), "/photos/notes.png", "it is not a PNG or JPEG picture");
  auto next = Tick(*scene, Tap(960, 540));
  EXPECT_NE(dynamic_cast<TitleScene*>(next.get()), nullptr) << ErrorText(next);
}

}  // namespace
}  // namespace tessarine::test
