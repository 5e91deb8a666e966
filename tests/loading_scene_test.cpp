// The screen that waits for the page's downloads: it builds the next screen only once every file it
// needs is here, says a failure, and asks again on a click (and only then).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main.h"
#include "base/screen.h"
#include "game/assets.h"
#include "platform/image.h"
#include "screens/scene_error.h"
#include "screens/scene_loading.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using platform::Downloads;

// A loading screen over a scripted page: `states` are what the page says, one a tick (the last one
// stays); it records the requests and whether the next screen was built.
struct Fixture {
  std::vector<Downloads> states;
  std::size_t tick = 0;
  int requests = 0;
  int built = 0;
  std::unique_ptr<LoadingScene> scene;

  explicit Fixture(std::vector<Downloads> s) : states(std::move(s)) {
    scene = std::make_unique<LoadingScene>(test::TestServices(), std::vector<std::string>{"assets/01/win_back_image.jpg"},
                                           [this]() -> std::unique_ptr<Scene> {
                                             ++built;
                                             return NewErrorScene(test::TestServices(), "next");
                                           });
    scene->state = [this](const std::vector<std::string>&) { return states[std::min(tick, states.size() - 1)]; };
    scene->progress = [](const std::vector<std::string>&) { return 0.5; };
    scene->request = [this](const std::vector<std::string>& files) {
      EXPECT_EQ(files, std::vector<std::string>{"assets/01/win_back_image.jpg"});
      ++requests;
    };
  }
  // One tick with `input`; true when the screen left.
  bool Step(const platform::InputState& input) {
    test::SetInput(input);
    const bool left = scene->Update() != nullptr;
    ++tick;
    return left;
  }
};

TEST(LoadingScreen, LeavesOnlyWhenTheFilesAreHereAndAsksAgainOnlyAfterAFailureAndAClick) {
  struct Case {
    const char* name;
    std::vector<Downloads> states;
    std::vector<bool> clicks;  // per tick
    int leavesAtTick;          // -1: never within the ticks
    int requests;
  };
  const Downloads P = Downloads::Pending, F = Downloads::Failed, C = Downloads::Complete;
  const std::vector<Case> cases{
      {"still coming, clicks change nothing", {P, P, P, P}, {false, true, true, false}, -1, 0},
      {"here after three ticks", {P, P, P, C}, {false, false, false, false}, 3, 0},
      {"failed, no click: waits", {P, F, F, F}, {false, false, false, false}, -1, 0},
      {"failed, a click asks again, then here", {F, F, P, C}, {false, true, false, false}, 3, 1},
      {"a click before the failure asks nothing", {P, F, F, F}, {true, false, false, false}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.states);
    int leftAt = -1;
    for (std::size_t t = 0; t < c.clicks.size() && leftAt < 0; ++t) {
      if (f.Step(c.clicks[t] ? test::Click(960, 540) : test::Idle(960, 540))) leftAt = static_cast<int>(t);
    }
    EXPECT_EQ(leftAt, c.leavesAtTick);
    EXPECT_EQ(f.built, leftAt < 0 ? 0 : 1);
    EXPECT_EQ(f.requests, c.requests);
  }
}

// Outside the page every file is here: the next screen comes at once, with no loading screen between.
TEST(LoadingScreen, IsSkippedWhenTheFilesAreHere) {
  int built = 0;
  auto next = WhenFilesHere(test::TestServices(), {"assets/01/win_back_image.jpg"}, [&built]() -> std::unique_ptr<Scene> {
    ++built;
    return NewErrorScene(test::TestServices(), "next");
  });
  EXPECT_EQ(built, 1);
  EXPECT_NE(dynamic_cast<ErrorScene*>(next.get()), nullptr);
}

// Once the files are here the next screen's pictures are made first, a step or more a tick on a dark
// screen without the band, and the next screen finds them made.
TEST(LoadingScreen, MakesTheNextScreensPicturesBeforeBuildingIt) {
  const AssetFS& assets = test::TestServices().assets;
  const std::vector<std::string> files{"assets/01/game_front_image.png", "assets/life_image.png",
                                       "assets/game_block_se.mp3"};
  bool foundMade = false;
  int built = 0;
  LoadingScene scene(test::TestServices(), files, [&]() -> std::unique_ptr<Scene> {
    ++built;
    foundMade = assets.IsPrepared("assets/01/game_front_image.png", AssetFS::Use::Picture) &&
                assets.IsPrepared("assets/life_image.png", AssetFS::Use::Drawable) &&
                test::TestServices().audio.HasSoundEffect("assets/game_block_se.mp3");
    return NewErrorScene(test::TestServices(), "next");
  });
  scene.warmup = WarmupFor(files);
  scene.state = [](const std::vector<std::string>&) { return Downloads::Complete; };
  auto screen = platform::Image::Blank(kScreenWidth, kScreenHeight);
  int ticks = 0;
  for (; ticks < 400 && built == 0; ++ticks) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // ticks a frame apart
    test::SetInput(test::Idle());
    const bool left = scene.Update() != nullptr;
    scene.Draw(screen);
    EXPECT_TRUE(scene.band.line.empty()) << "no band while the pictures are made";
    if (left) break;
  }
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(foundMade);
  test::TestServices().assets.DropPrepared();
}

// The page keeps its own loading picture while the first screen is the dark one of files on their way
// or pictures being made; a failure to download is shown, and so is any other first screen.
TEST(LoadingScreen, TheFirstScreenShowsOnlyOnceItHasSomethingToShow) {
  struct Case {
    const char* name;
    std::vector<Downloads> states;  // none: the first screen is not a loading screen
    bool ready;
  };
  const Downloads P = Downloads::Pending, F = Downloads::Failed;
  const std::vector<Case> cases{
      {"files still coming", {P, P}, false},
      {"a download failed", {P, F}, true},
      {"any other screen", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game(test::TestServices());
    if (c.states.empty()) {
      game.scene = NewErrorScene(test::TestServices(), "first");
    } else {
      Fixture f(c.states);
      f.Step(test::Idle());
      f.Step(test::Idle());
      game.scene = std::move(f.scene);
    }
    EXPECT_EQ(game.ReadyToShow(), c.ready);
  }
}

// Between the last picture made and the next screen the page draws a frame; the game's first screen,
// which is not drawn while it waits, goes on without one.
TEST(LoadingScreen, BuildsTheNextScreenAfterAFrameOrAsTheFirstScreenWithoutOne) {
  struct Case {
    const char* name;
    bool firstScreen;
    bool drawn;  // a frame is drawn after every tick
    bool built;
  };
  const std::vector<Case> cases{
      {"drawn", false, true, true},
      {"not drawn yet", false, false, false},
      {"the first screen", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int built = 0;
    LoadingScene scene(test::TestServices(), {"assets/life_image.png"}, [&]() -> std::unique_ptr<Scene> {
      ++built;
      return NewErrorScene(test::TestServices(), "next");
    });
    scene.warmup = WarmupFor(scene.files);
    scene.firstScreen = c.firstScreen;
    scene.state = [](const std::vector<std::string>&) { return Downloads::Complete; };
    auto screen = platform::Image::Blank(kScreenWidth, kScreenHeight);
    for (int tick = 0; tick < 100 && built == 0; ++tick) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      test::SetInput(test::Idle());
      scene.Update();
      if (c.drawn) scene.Draw(screen);
    }
    EXPECT_EQ(built, c.built ? 1 : 0);
    test::TestServices().assets.DropPrepared();
  }
}

// Which files are pictures to make, and how each screen reads them.
TEST(LoadingScreen, WarmupTakesThePicturesAsTheScreensReadThem) {
  using Use = AssetFS::Use;
  const Warmup warmup =
      WarmupFor({"assets/03/game_back_image.jpg", "assets/03/game_front_image.png", "assets/03/game_bgm.mp3",
                 "assets/lettering.png", "assets/game_panel_se.mp3", "assets/album_title_image.png"});
  EXPECT_EQ(warmup.effects, std::vector<std::string>{"assets/game_panel_se.mp3"}) << "effects, not the music";
  const std::vector<std::pair<std::string, Use>> expected{{"assets/03/game_back_image.jpg", Use::Drawable},
                                                          {"assets/03/game_front_image.png", Use::Picture},
                                                          {"assets/lettering.png", Use::Picture},
                                                          {"assets/album_title_image.png", Use::Drawable}};
  EXPECT_EQ(warmup.pictures, expected);
}

// The band tells which: progress while waiting, the failure with what to do.
TEST(LoadingScreen, BandSaysLoadingOrTheFailure) {
  Fixture f({Downloads::Pending, Downloads::Failed});
  auto screen = platform::Image::Blank(kScreenWidth, kScreenHeight);
  f.Step(test::Idle());
  f.scene->Draw(screen);
  EXPECT_EQ(f.scene->band.line, "Loading 50 %");
  f.Step(test::Idle());
  f.scene->Draw(screen);
  EXPECT_EQ(f.scene->band.line, DownloadFailedLine(false));
}

}  // namespace
}  // namespace tessarine
