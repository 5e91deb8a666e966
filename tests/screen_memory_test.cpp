// Memory across screen changes: every screen lets go of its pictures before the next one is built, and
// after many visits the pictures alive are exactly those of before. A screen that keeps a picture past
// its leaving, or a picture that outlives every screen, fails with the screen's name.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/appdata.h"
#include "game/assets.h"
#include "menus_fixture.h"
#include "platform/embedded.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/picture.h"
#include "screens/scene.h"
#include "screens/scene_album.h"
#include "screens/scene_game.h"
#include "screens/scene_lose.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_show.h"
#include "screens/scene_title.h"
#include "screens/scene_win.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using platform::Graphics;
using platform::Key;
using platform::LiveImageBytes;

// Shows one frame of `scene` as the loop does: afterwards the window's last frame refers to its pictures.
void ShowFrame(Scene& scene) {
  Graphics& g = test::TestGraphics();
  g.BeginFrame();
  scene.Draw(g.Screen());
  g.Present();
}

// The name a failure reports for a screen object.
std::string NameOf(const Scene& scene) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(scene).name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 ? std::string(name.get()) : std::string(typeid(scene).name());
}

// A flat picture of w x h, fully opaque (a foreground of blocks everywhere) or fully transparent.
platform::Picture Flat(int w, int h, std::uint8_t alpha) {
  platform::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = alpha;
  return p;
}

// One way to leave a screen: how to build it from nothing, and what makes its next tick leave it.
struct Leaving {
  const char* name;
  std::function<std::unique_ptr<Scene>()> build;
  std::function<void(Scene&)> leave;  // sets the input (or the screen's state) for the leaving tick
  int visits;
};

void Press(Key key) { test::SetInput(test::WithPressed(test::Idle(5, 5), {key})); }

void PressAfterFocus(Scene& scene) {
  // The first button takes the focus on the first arrow key; Enter then presses it.
  Press(Key::Down);
  ASSERT_EQ(scene.Update(), nullptr);
  Press(Key::Enter);
}

void ClearTheStage(Scene& scene) {
  auto& stage = dynamic_cast<GameScene&>(scene);
  stage.stage.gameState = 1;
  stage.stage.remainingBlocks = 0;
  test::SetInput(test::Idle(5, 5));
}

void LoseTheLastBall(Scene& scene) {
  auto& stage = dynamic_cast<GameScene&>(scene);
  stage.stage.gameState = 1;
  stage.stage.lives = 1;
  stage.stage.ballY = 5000;
  stage.stage.ballVY = 9;
  test::SetInput(test::Idle(5, 5));
}

std::vector<Leaving> Leavings() {
  const auto back = [](Scene&) { Press(Key::Backspace); };
  const auto enter = [](Scene&) { Press(Key::Enter); };
  static const platform::Picture glass = Flat(1920, 1080, 255);
  // Twenty visits for the screens whose every visit is slow (a stage's clear writes the save file and
  // waits for the disk, a picture stage uploads two full-screen pictures, a message screen prints its
  // text): that keeps the test short and still shows a picture kept at each visit.
  constexpr int kMenuVisits = 100;
  constexpr int kSlowVisits = 20;
  return {
      {"the title, for the album", [] { return NewTitleScene(test::TestServices()); },
       [](Scene&) { test::SetInput(test::Click(30, 903)); }, kMenuVisits},  // the icon, 60 x 8 here
      {"the title, for a stage", [] { return NewTitleScene(test::TestServices()); }, PressAfterFocus, kMenuVisits},
      {"the album, back to the title", [] { return NewAlbumScene(test::TestServices()); }, back, kMenuVisits},
      {"the viewer, for its next picture", [] { return NewShowScene(test::TestServices(), "01", 0); }, enter, kMenuVisits},
      {"the viewer's last picture, for the album", [] { return NewShowScene(test::TestServices(), "01", 2); }, enter, kMenuVisits},
      {"the win screen", [] { return NewWinScene(test::TestServices(), "01"); }, back, kSlowVisits},
      {"the lose screen", [] { return NewLoseScene(test::TestServices(), "01"); }, back, kMenuVisits},
      {"a stage, won", [] { return NewGameScene(test::TestServices(), "01"); }, ClearTheStage, kSlowVisits},
      {"a stage, lost", [] { return NewGameScene(test::TestServices(), "02"); }, LoseTheLastBall, kMenuVisits},
      {"a picture stage, won",
       [] { return NewPictureGameScene(test::TestServices(), glass, glass); }, ClearTheStage,
       kSlowVisits},
      {"a picture's clear screen",
       [] { return NewPictureWinScene(test::TestServices(), platform::Image::FromPicture(glass)); }, back, kMenuVisits},
      {"a picture's error screen", [] { return NewPictureErrorScene(test::TestServices(), "/nowhere/photo.png", "it is not there"); },
       enter, kSlowVisits},
  };
}

// Every picture of the game replaced by a small flat one: what counts here is which pictures stay alive,
// not their size, and decoding the real ones at every visit would take minutes.
class ScreenChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirName("Halvenor");
    for (const platform::EmbeddedFile& file : platform::EmbeddedFiles()) {
      const std::string path(file.path);
      if (path.ends_with(".png") || path.ends_with(".jpg")) {
        // 120 columns split evenly into any frame count a sheet has (1 to 6, 8, 10, 12).
        test::TestServices().assets.OverrideForTest(path, test::SheetPng(test::kTitleBack, 1, 120, 8));
      }
    }
  }
  void TearDown() override { test::TestServices().assets.ClearOverridesForTest(); }
};

// Builds and leaves the screen `way.visits` times; stops at the first picture kept.
void VisitMany(const Leaving& way) {
  test::TestGraphics().ReleaseLastFrame();
  const std::size_t before = LiveImageBytes();
  for (int visit = 0; visit < way.visits; ++visit) {
    std::unique_ptr<Scene> screen = way.build();
    const std::string name = NameOf(*screen);
    test::SetInput(test::Idle(5, 5));
    ASSERT_EQ(screen->Update(), nullptr) << name << " left at its first tick";
    ShowFrame(*screen);
    way.leave(*screen);
    std::unique_ptr<Scene> next = screen->Update();
    ASSERT_NE(next, nullptr) << name << " did not leave";
    // Both screens exist here, as they do while the next one is built: the old one holds nothing.
    const std::size_t atHandOver = LiveImageBytes();
    screen.reset();
    ASSERT_EQ(atHandOver, LiveImageBytes())
        << name << " still held " << atHandOver - LiveImageBytes() << " picture bytes when " << NameOf(*next)
        << " was built (visit " << visit + 1 << ")";
    next.reset();
    test::TestGraphics().ReleaseLastFrame();
    ASSERT_EQ(before, LiveImageBytes()) << "after leaving " << name << " " << visit + 1
                                        << " times, pictures of it or of the next screen stay alive";
  }
}

TEST_F(ScreenChanges, EachScreenLetsGoOfItsPicturesBeforeTheNextIsBuiltAndNothingStays) {
  Graphics& g = test::TestGraphics();
  g.window().SetFullscreen(false);
  g.ResizeWindow(960, 540);
  for (const Leaving& way : Leavings()) {
    SCOPED_TRACE(way.name);
    VisitMany(way);
  }
}

}  // namespace
}  // namespace tessarine
