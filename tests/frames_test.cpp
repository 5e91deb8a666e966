// Drawing only what changed: the damage between two frames' drawing lists, and the real window after
// frames of real screens compared with a full redraw of the same frame.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/appdata.h"
#include "app/main.h"
#include "platform/internal/damage.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "screens/scene_album.h"
#include "screens/scene_error.h"
#include "screens/scene_loading.h"
#include "screens/scene_lose.h"
#include "screens/scene_show.h"
#include "screens/scene_win.h"
#include "screens/scene_game.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_your_pictures.h"
#include "stage_fixture.h"
#include "screens/scene_title.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using platform::DrawCommand;
using platform::Graphics;
using platform::Rect;

// ---------------------------------------------------------------------------------------------------
// The damage between two lists, on made-up commands.

DrawCommand Clear() {
  DrawCommand c;
  c.fill = true;
  c.target = Rect{0, 0, 1920, 1080};
  platform::ComputeBounds(c);
  return c;
}

// A draw of a w x h store `id` (contents `stamp`) at (x, y), turned by `radians`.
DrawCommand Piece(std::uint64_t id, std::uint64_t stamp, int w, int h, double x, double y, double radians = 0) {
  DrawCommand c;
  c.target = Rect{0, 0, 1920, 1080};
  c.sourceId = id;
  c.sourceStamp = stamp;
  c.sourceRect = Rect{0, 0, w, h};
  c.op.geoM.Rotate(radians);
  c.op.geoM.Translate(x, y);
  platform::ComputeBounds(c);
  return c;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const std::vector<Rect>& boxes) {
  std::string s;
  for (const Rect& r : boxes) {
    s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ") ";
  }
  return s;
}

TEST(DamagedBoxes, CoverWhatChangedAndNothingElse) {
  const DrawCommand back = Piece(1, 1, 1920, 1080, 0, 0);
  const DrawCommand ball = Piece(2, 2, 44, 44, 100, 200);
  const DrawCommand paddle = Piece(3, 3, 240, 32, 800, 1038);
  const DrawCommand life = Piece(4, 4, 60, 60, 1800, 4);
  // A cell of the background was written after the last frame: only that cell is known.
  auto cellWritten = [](const DrawCommand& c, std::vector<Rect>& rects) {
    if (c.sourceId == 1) rects.push_back(Rect{64, 128, 128, 192});
    return true;
  };
  auto nothingKnown = [](const DrawCommand&, std::vector<Rect>&) { return false; };
  struct Case {
    const char* what;
    std::vector<DrawCommand> before;
    std::vector<DrawCommand> now;
    platform::WrittenSince written;
    std::vector<Rect> expected;  // after merging
  };
  const std::vector<Case> cases = {
      {"the same drawing", {Clear(), back, ball, paddle}, {Clear(), back, ball, paddle}, nothingKnown, {}},
      {"a piece moved: where it was and where it is",
       {Clear(), back, ball, paddle},
       {Clear(), back, Piece(2, 2, 44, 44, 110, 190), paddle},
       nothingKnown,
       {{100, 190, 154, 244}}},
      {"a piece gone from the middle: its box alone",
       {Clear(), back, life, ball, paddle},
       {Clear(), back, ball, paddle},
       nothingKnown,
       {{1800, 4, 1860, 64}}},
      {"a piece added at the end",
       {Clear(), back, ball},
       {Clear(), back, ball, life},
       nothingKnown,
       {{1800, 4, 1860, 64}}},
      {"a store written since: the written part where it is drawn",
       {Clear(), back, ball},
       {Clear(), Piece(1, 9, 1920, 1080, 0, 0), ball},
       cellWritten,
       {{64, 128, 128, 192}}},
      {"a store written since, the log lost: everywhere it is drawn",
       {Clear(), back, ball},
       {Clear(), Piece(1, 9, 1920, 1080, 0, 0), ball},
       nothingKnown,
       {{0, 0, 1920, 1080}}},
      {"another picture at the same place",
       {Clear(), ball},
       {Clear(), Piece(5, 5, 44, 44, 100, 200)},
       nothingKnown,
       {{100, 200, 144, 244}}},
  };
  for (const Case& c : cases) {
    std::vector<Rect> boxes = platform::DamagedBoxes(c.before, c.now, c.written);
    platform::MergeBoxes(boxes, 8);
    ASSERT_EQ(boxes.size(), c.expected.size()) << c.what << ": " << Show(boxes);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(SameRect(boxes[i], c.expected[i])) << c.what << ": " << Show(boxes);
    }
  }
}

TEST(DamagedBoxes, GrowOverTurnedPiecesTheyTouch) {
  // A turned piece is drawn whole or not at all: a box that cuts it grows to hold it.
  const DrawCommand turned = Piece(1, 1, 100, 100, 500, 500, 0.3);
  EXPECT_FALSE(turned.clipSafe);
  std::vector<Rect> boxes = {Rect{540, 540, 560, 560}, Rect{0, 0, 10, 10}};
  platform::CoverUnsafeCommands(boxes, {Clear(), turned});
  ASSERT_EQ(boxes.size(), 2U) << Show(boxes);
  EXPECT_TRUE(platform::Contains(boxes[0], turned.bounds)) << Show(boxes);
  EXPECT_TRUE(SameRect(boxes[1], Rect{0, 0, 10, 10})) << "a box away from it stays";
}

// ---------------------------------------------------------------------------------------------------
// The real window.

Graphics& TheGraphics() { return test::TestGraphics(); }

// The real game's screens on the real pictures, with the save folder of the tests, in a normal window
// of width x height.
std::unique_ptr<Game> RealGame(int width = 960, int height = 540) {
  TheGraphics().window().SetFullscreen(false);
  TheGraphics().ResizeWindow(width, height);
  SetAppDirName("Halvenor");
  return NewGame(test::TestServices());
}

// Shows one frame of `game` as the loop does.
void ShowFrame(Game& game) {
  Graphics& g = TheGraphics();
  g.BeginFrame();
  game.Draw(g.Screen());
  g.Present();
}

// Counts window pixels that differ from a full redraw of the frame just shown.
int PixelsUnlikeAFullRedraw(std::string& where) {
  Graphics& g = TheGraphics();
  int w = 0;
  int h = 0;
  const std::vector<std::uint8_t> shown = g.ReadWindowPixels(w, h);
  g.Invalidate();
  g.Present();  // no new frame: the last one again, all of it
  int w2 = 0;
  int h2 = 0;
  const std::vector<std::uint8_t> full = g.ReadWindowPixels(w2, h2);
  if (w != w2 || h != h2) return -1;
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      if (shown[i] == full[i] && shown[i + 1] == full[i + 1] && shown[i + 2] == full[i + 2]) continue;
      if (wrong++ == 0) where = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return wrong;
}

// A window change that the loop would see as window events.
struct WindowStep {
  int frame;
  std::function<void()> apply;
};

// Drives `game` through `frames` frames with a wandering cursor, a click now and then, ticks as the
// loop runs them and the given window changes; after every frame the window must equal a full redraw.
void ExpectEveryFrameLikeAFullRedraw(Game& game, int frames, const std::vector<WindowStep>& steps,
                                     const std::function<void(std::mt19937&, int)>& tick) {
  std::mt19937 random(1234);
  for (int frame = 0; frame < frames; ++frame) {
    for (const WindowStep& step : steps) {
      if (step.frame == frame) {
        step.apply();
        TheGraphics().Invalidate();  // as the loop does on the size-change event
      }
    }
    tick(random, frame);
    ShowFrame(game);
    std::string where;
    const int wrong = PixelsUnlikeAFullRedraw(where);
    ASSERT_EQ(wrong, 0) << "frame " << frame << ": " << where;
  }
}

std::vector<WindowStep> WindowSizes() {
  Graphics& g = TheGraphics();
  return {
      {0, [&g] { g.ResizeWindow(960, 540); }},                   // half size: scaled in parts
      {25, [&g] { g.ResizeWindow(1280, 720); }},                  // two thirds: scaled in parts
      {40, [&g] { g.ResizeWindow(1366, 768); }},                  // a scale that is only ever scaled whole
      {55, [&g] { g.window().SetFullscreen(true); }},                  // the dummy display: 1024 x 768, letterboxed
      {70, [&g] { g.window().SetFullscreen(false); }}, {71, [&g] { g.ResizeWindow(1920, 1080); }},  // 1:1
      {80, [&g] { g.ResizeWindow(1001, 700); }},                  // odd sizes, margins at the sides
  };
}

constexpr int kFrames = 90;

TEST(WindowEqualsAFullRedraw, TitleWithTheCursorOverButtons) {
  auto game = RealGame();
  ExpectEveryFrameLikeAFullRedraw(*game, kFrames, WindowSizes(), [&](std::mt19937& random, int) {
    // Mostly over the stage buttons and icons, sometimes anywhere.
    std::uniform_int_distribution<int> x(0, 1919);
    std::uniform_int_distribution<int> y(300, 1079);
    test::SetInput(test::Idle(x(random), y(random)));
    if (auto next = game->scene->Update()) game->scene = std::move(next);
  });
}

TEST(WindowEqualsAFullRedraw, StageWithTheBallInFlightAndTheInsetRunning) {
  auto game = RealGame();
  game->scene = NewGameScene(test::TestServices(), "01");
  auto* stage = dynamic_cast<GameScene*>(game->scene.get());
  ASSERT_NE(stage, nullptr);
  stage->stage.animeInterval = 3;  // the inset runs most of the time
  stage->stage.isSuperBall = true;
  ExpectEveryFrameLikeAFullRedraw(*game, kFrames, WindowSizes(), [&](std::mt19937& random, int frame) {
    std::uniform_int_distribution<int> x(0, 1919);
    platform::InputState in = frame % 30 == 1 ? test::Click(x(random), 900) : test::Idle(x(random), 900);
    // Several ticks per frame: the ball crosses many cells and breaks some.
    for (int i = 0; i < 3; ++i) {
      test::SetInput(in);
      in.leftJustPressed = false;
      if (auto next = game->scene->Update()) {
        game->scene = std::move(next);
        return;
      }
      if (auto* s = dynamic_cast<GameScene*>(game->scene.get())) s->stage.isSuperBall = true;
    }
  });
}

TEST(WindowEqualsAFullRedraw, AlbumAndErrorScreens) {
  auto game = RealGame();
  game->scene = NewAlbumScene(test::TestServices());
  ExpectEveryFrameLikeAFullRedraw(*game, 60, WindowSizes(), [&](std::mt19937& random, int frame) {
    std::uniform_int_distribution<int> x(0, 1919);
    std::uniform_int_distribution<int> y(0, 1079);
    test::SetInput(test::Idle(x(random), y(random)));
    if (frame == 30) game->scene = NewErrorScene(test::TestServices(), "something went wrong");
    if (auto next = game->scene->Update()) game->scene = std::move(next);
  });
}

TEST(WindowEqualsAFullRedraw, AtOneToOneTheWindowIsTheScreenDrawnAtOnce) {
  // The recorded and replayed frame against the stage drawn straight onto an image.
  Graphics& g = TheGraphics();
  auto game = RealGame(1920, 1080);
  game->scene = NewGameScene(test::TestServices(), "01");
  auto* stage = dynamic_cast<GameScene*>(game->scene.get());
  ASSERT_NE(stage, nullptr);
  stage->stage.gameState = 1;
  stage->stage.animePlaying = true;
  for (int frame = 0; frame < 6; ++frame) {
    stage->stage.ballX = 300 + 97 * frame;
    stage->stage.ballY = 200 + 61 * frame;
    test::BreakCell(*stage, frame * 2, frame);
    ShowFrame(*game);
    platform::Image direct = platform::Image::Blank(1920, 1080);
    stage->Draw(direct);
    const std::vector<std::uint8_t> expected = direct.ReadPixels();
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> shown = g.ReadWindowPixels(w, h);
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
    int wrong = 0;
    for (std::size_t i = 0; i < shown.size(); i += 4) {
      // The window has no alpha: it shows the screen's colour channels.
      if (shown[i] != expected[i] || shown[i + 1] != expected[i + 1] || shown[i + 2] != expected[i + 2]) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "frame " << frame;
  }
}

// ---------------------------------------------------------------------------------------------------
// A still screen costs nothing.

TEST(StillScreen, PresentsNothingOnceSettledAndAtOnceWhenTheCursorMeetsAButton) {
  Graphics& g = TheGraphics();
  auto game = RealGame();
  auto* title = dynamic_cast<TitleScene*>(game->scene.get());
  ASSERT_NE(title, nullptr);
  test::SetInput(test::Idle(5, 5));  // on no button
  int presents = 0;
  for (int frame = 0; frame < 60; ++frame) {
    if (auto next = game->scene->Update()) FAIL() << "the title left at frame " << frame;
    ShowFrame(*game);
    if (g.LastPresent().presented) ++presents;
  }
  EXPECT_GE(presents, 7) << "the buttons and icons come in one after another";
  for (int frame = 0; frame < 30; ++frame) {
    game->scene->Update();
    ShowFrame(*game);
    EXPECT_FALSE(g.LastPresent().presented) << "settled frame " << frame;
    EXPECT_EQ(g.LastPresent().composedArea, 0);
  }

  // The first stage button's middle: the very next frame shows its hover picture, and only there.
  const Sprite& button = title->menu[0];
  test::SetInput(
      test::Idle(static_cast<double>(button.x + button.imageWidth / 2), static_cast<double>(button.y + 20)));
  game->scene->Update();
  ShowFrame(*game);
  EXPECT_TRUE(g.LastPresent().presented);
  EXPECT_FALSE(g.LastPresent().wholeWindow);
  EXPECT_GT(g.LastPresent().composedArea, 0);
  EXPECT_LT(g.LastPresent().shownArea, 960 * 540 / 4) << "the button's part of the window";

  // Resting there: nothing again.
  game->scene->Update();
  ShowFrame(*game);
  EXPECT_FALSE(g.LastPresent().presented);

  // The window was covered and shown again: all of it is repainted.
  g.Invalidate();
  ShowFrame(*game);
  EXPECT_TRUE(g.LastPresent().wholeWindow);
}

TEST(StillScreen, PictureMessagesMakeTheirPicturesOnceAndTheWaitingDotsChangeOnlyTheirPlace) {
  Graphics& g = TheGraphics();
  auto game = RealGame();
  std::promise<Result<PictureStage>> never;  // the preparing ends only when the test says
  game->scene = NewPreparePictureScene(test::TestServices(), "/photos/beach.jpg", never.get_future());
  test::SetInput(test::Idle(5, 5));
  for (int frame = 0; frame < 3; ++frame) ShowFrame(*game);
  const std::uint64_t writes = platform::ImageWrites();
  const Rect dots{900, 670, 1020, 700};  // the three dots, with a margin
  for (int frame = 0; frame < 90; ++frame) {
    game->scene->Update();
    ShowFrame(*game);
    EXPECT_FALSE(g.LastPresent().wholeWindow) << "frame " << frame;
    for (const Rect& box : g.LastPresent().composedBoxes) {
      EXPECT_TRUE(platform::Contains(dots, box)) << "frame " << frame << ": " << Show({box});
    }
  }
  EXPECT_EQ(platform::ImageWrites(), writes) << "pictures made or written while waiting";
  never.set_value(Error("stopped"));  // the screen waits for its worker when it goes

  game->scene = NewPictureErrorScene(test::TestServices(), "/photos/notes.png", "it is not a PNG or JPEG picture");
  for (int frame = 0; frame < 3; ++frame) ShowFrame(*game);
  const std::uint64_t shown = platform::ImageWrites();
  for (int frame = 0; frame < 30; ++frame) {
    game->scene->Update();
    ShowFrame(*game);
    EXPECT_FALSE(g.LastPresent().presented) << "frame " << frame;
  }
  EXPECT_EQ(platform::ImageWrites(), shown) << "pictures made or written by a still message";
  game->scene.reset();
}

// ---------------------------------------------------------------------------------------------------
// Every screen of the game settles: once it has come in, frames present nothing and make or write no
// pictures, apart from the animations it is known to have; the cursor on a button redraws that button.

// A part of the screen a settled screen keeps changing, and the fewest ticks between two changes.
struct Animation {
  Rect area;
  int everyTicks;
};

// One screen as the test visits it.
struct ScreenVisit {
  std::string name;
  std::string kind;  // the Scene class that shows it
  // Builds the screen in the state to visit.
  std::function<std::unique_ptr<Scene>()> make;
  // Run before every tick: holds the screen in that state (the ball in one place, say).
  std::function<void(Scene&)> hold = [](Scene&) {};
  // What keeps moving once settled.
  std::function<std::vector<Animation>(Scene&)> animations = [](Scene&) { return std::vector<Animation>{}; };
  // A button to move the cursor onto, when the screen has buttons.
  std::function<std::optional<Rect>(Scene&)> button = [](Scene&) { return std::optional<Rect>{}; };
};

// Where a sprite is drawn.
Rect SpriteBox(const Sprite& s) {
  return Rect{static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.x + s.imageWidth),
              static_cast<int>(s.y + s.imageHeight)};
}

std::string ClassName(const Scene& scene) {
  const char* mangled = typeid(scene).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : mangled;
  std::free(plain);  // NOLINT(cppcoreguidelines-no-malloc): the demangler's buffer
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The declarations "class NAME [final] : public BASE" in `source`, as (NAME, BASE).
std::vector<std::pair<std::string, std::string>> ClassDeclarations(const std::string& source) {
  std::vector<std::pair<std::string, std::string>> found;
  std::size_t at = 0;
  const auto skipSpace = [&] {
    while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at]))) ++at;
  };
  const auto word = [&] {
    skipSpace();
    const std::size_t start = at;
    while (at < source.size() && (std::isalnum(static_cast<unsigned char>(source[at])) || source[at] == '_')) ++at;
    return source.substr(start, at - start);
  };
  while ((at = source.find("class ", at)) != std::string::npos) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_')) {
      at += 6;
      continue;
    }
    at += 6;
    const std::string name = word();
    std::string next = word();
    if (next == "final") next = word();
    skipSpace();
    if (!next.empty() || at >= source.size() || source[at] != ':') continue;
    ++at;
    if (word() != "public") continue;
    const std::string base = word();
    if (!name.empty() && !base.empty()) found.emplace_back(name, base);
  }
  return found;
}

// Every class under src/ that derives, directly or not, from Scene and that no other such class
// derives from: the screens there are.
std::set<std::string> DeclaredScreenClasses() {
  std::map<std::string, std::string> baseOf;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(TESSARINE_SOURCE_DIR) / "src")) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    for (const auto& [name, base] : ClassDeclarations(text.str())) baseOf[name] = base;
  }
  const auto isScene = [&](std::string name) {
    for (int depth = 0; depth < 16 && baseOf.contains(name); ++depth) {
      name = baseOf[name];
      if (name == "Scene") return true;
    }
    return false;
  };
  std::set<std::string> bases;
  for (const auto& [name, base] : baseOf) bases.insert(base);
  std::set<std::string> screens;
  for (const auto& [name, base] : baseOf) {
    if (isScene(name) && !bases.contains(name)) screens.insert(name);
  }
  return screens;
}

// A plain picture of the screen's size, for the picture stage's clear.
platform::Image PlainPicture() {
  platform::Image image = platform::Image::Blank(1920, 1080);
  image.Fill(platform::Color{70, 120, 190, 255});
  return image;
}

// Stage 01 as the settle test holds it: the ball still in mid-air away from the glass.
GameScene& Stage(Scene& s) { return dynamic_cast<GameScene&>(s); }
void HoldBallStill(Scene& s) {
  GameScene& stage = Stage(s);
  stage.stage.gameState = 1;
  stage.stage.ballX = 938;
  stage.stage.ballY = 840;
  stage.stage.ballVX = 0;
  stage.stage.ballVY = 0;
}
std::vector<Animation> StageInset(Scene& s) {
  GameScene& stage = Stage(s);
  if (!stage.animeSprite) return {};
  return {{SpriteBox(*stage.animeSprite), static_cast<int>(std::max<std::int64_t>(1, stage.stage.animeSpeed))}};
}
std::optional<Rect> ReturnButton(Scene& s) { return SpriteBox(dynamic_cast<ResultScene&>(s).returnButtonImage); }

// Every screen of the game. A new screen gets its entry here.
std::vector<ScreenVisit> EveryScreen(std::vector<std::promise<Result<PictureStage>>>& workers) {
  return {
      {"title", "TitleScene", [] { return NewTitleScene(test::TestServices()); }, [](Scene&) {}, [](Scene&) { return std::vector<Animation>{}; },
       [](Scene& s) { return std::optional<Rect>(SpriteBox(dynamic_cast<TitleScene&>(s).menu[0])); }},
      {"album", "AlbumScene", [] { return NewAlbumScene(test::TestServices()); }, [](Scene&) {}, [](Scene&) { return std::vector<Animation>{}; },
       [](Scene& s) { return std::optional<Rect>(SpriteBox(dynamic_cast<AlbumScene&>(s).returnButtonImage)); }},
      {"viewer", "ShowScene", [] { return NewShowScene(test::TestServices(), "01", 0); }},
      {"stage prompt", "GameScene", [] { return NewGameScene(test::TestServices(), "01"); }, [](Scene&) {}, StageInset},
      {"stage in play, the ball held still", "GameScene", [] { return NewGameScene(test::TestServices(), "01"); }, HoldBallStill, StageInset},
      {"paused stage", "GameScene",
       [] {
         auto scene = NewGameScene(test::TestServices(), "01");
         if (auto* stage = dynamic_cast<GameScene*>(scene.get())) stage->setPaused(true);
         return scene;
       }},
      {"win", "WinScene", [] { return NewWinScene(test::TestServices(), "01"); }, [](Scene&) {}, [](Scene&) { return std::vector<Animation>{}; },
       ReturnButton},
      {"lose", "LoseScene", [] { return NewLoseScene(test::TestServices(), "01"); }, [](Scene&) {}, [](Scene&) { return std::vector<Animation>{}; },
       ReturnButton},
      {"error", "ErrorScene", [] { return NewErrorScene(test::TestServices(), "something went wrong"); }},
      {"loading (the page still downloads)", "LoadingScene",
       []() -> std::unique_ptr<Scene> {
         auto scene = std::make_unique<LoadingScene>(test::TestServices(), std::vector<std::string>{"assets/01/win_back_image.jpg"},
                                                     [] { return NewErrorScene(test::TestServices(), "next"); });
         scene->state = [](const std::vector<std::string>&) { return platform::Downloads::Pending; };
         scene->progress = [](const std::vector<std::string>&) { return 0.25; };
         return scene;
       }},
      {"picture preparing", "PreparePictureScene",
       [&workers] { return NewPreparePictureScene(test::TestServices(), "/photos/beach.jpg", workers.emplace_back().get_future()); },
       [](Scene&) {},
       // The three waiting dots, one more every 20 ticks.
       [](Scene&) { return std::vector<Animation>{{{900, 670, 1020, 700}, 20}}; }},
      {"picture message", "PictureErrorScene",
       [] { return NewPictureErrorScene(test::TestServices(), "/photos/notes.png", "it is not a PNG or JPEG picture"); }},
      {"picture stage clear", "PictureWinScene", [] { return NewPictureWinScene(test::TestServices(), PlainPicture()); }, [](Scene&) {},
       [](Scene&) { return std::vector<Animation>{}; }, ReturnButton},
      {"your pictures", "YourPicturesScene", [] { return NewYourPicturesScene(test::TestServices()); }, [](Scene&) {},
       [](Scene&) { return std::vector<Animation>{}; },
       [](Scene& s) { return std::optional<Rect>(SpriteBox(dynamic_cast<YourPicturesScene&>(s).returnButtonImage)); }},
      {"a kept picture shown whole", "PictureViewScene",
       []() -> std::unique_ptr<Scene> {
         auto view = std::make_unique<PictureViewScene>(test::TestServices());
         view->picture = PlainPicture();
         return view;
       }},
  };
}

constexpr int kSettleTicks = 150;     // longer than any screen takes to come in
constexpr int kStillTicks = 2 * 60;  // two seconds

TEST(EveryScreen, SettlesToPresentingNothingAndRedrawsOnlyTheButtonUnderTheCursor) {
  Graphics& g = TheGraphics();
  std::vector<std::promise<Result<PictureStage>>> workers;  // the preparing never ends during a visit
  std::size_t finished = 0;
  auto game = RealGame();
  std::set<std::string> visited;
  for (const ScreenVisit& visit : EveryScreen(workers)) {
    SCOPED_TRACE(visit.name);
    game->scene = visit.make();
    ASSERT_EQ(ClassName(*game->scene), visit.kind);
    visited.insert(visit.kind);
    Scene& scene = *game->scene;
    const auto tick = [&](double x, double y) {
      test::SetInput(test::Idle(x, y));
      visit.hold(scene);
      ASSERT_EQ(scene.Update(), nullptr) << "the screen left";
      ShowFrame(*game);
    };
    for (int t = 0; t < kSettleTicks; ++t) ASSERT_NO_FATAL_FAILURE(tick(5, 5));

    const std::vector<Animation> animations = visit.animations(scene);
    std::vector<int> changes(animations.size());
    const std::uint64_t writes = platform::ImageWrites();
    for (int t = 0; t < kStillTicks; ++t) {
      ASSERT_NO_FATAL_FAILURE(tick(5, 5));
      const auto& report = g.LastPresent();
      if (!report.presented) continue;
      EXPECT_FALSE(report.wholeWindow) << "tick " << t;
      for (const Rect& box : report.composedBoxes) {
        bool allowed = false;
        for (std::size_t i = 0; i < animations.size() && !allowed; ++i) allowed = platform::Contains(animations[i].area, box);
        EXPECT_TRUE(allowed) << "tick " << t << " redrew " << Show({box});
      }
      for (std::size_t i = 0; i < animations.size(); ++i) {
        for (const Rect& box : report.composedBoxes) {
          if (platform::Intersects(animations[i].area, box)) {
            ++changes[i];
            break;
          }
        }
      }
    }
    for (std::size_t i = 0; i < animations.size(); ++i) {
      EXPECT_LE(changes[i], kStillTicks / animations[i].everyTicks + 1) << "animation " << Show({animations[i].area});
    }
    EXPECT_EQ(platform::ImageWrites(), writes) << visit.name << " made or wrote pictures while showing nothing new";

    if (const std::optional<Rect> button = visit.button(scene)) {
      const double x = (button->left + button->right) / 2.0;
      const double y = (button->top + button->bottom) / 2.0;
      // The hover look may show one frame late; then the screen rests again.
      bool shown = false;
      for (int t = 0; t < 3; ++t) {
        ASSERT_NO_FATAL_FAILURE(tick(x, y));
        const auto& report = g.LastPresent();
        shown = shown || report.presented;
        EXPECT_FALSE(report.wholeWindow);
        for (const Rect& box : report.composedBoxes) {
          EXPECT_TRUE(platform::Contains(*button, box)) << "hover redrew " << Show({box}) << " beyond the button "
                                                        << Show({*button});
        }
      }
      EXPECT_TRUE(shown) << "the button under the cursor did not change";
      ASSERT_NO_FATAL_FAILURE(tick(x, y));
      EXPECT_FALSE(g.LastPresent().presented) << "resting on the button";
    }
    // A preparing screen waits for its worker when it goes.
    for (; finished < workers.size(); ++finished) workers[finished].set_value(Error("stopped"));
  }
  game->scene.reset();

  const std::set<std::string> declared = DeclaredScreenClasses();
  EXPECT_TRUE(declared.contains("TitleScene") && declared.contains("PictureWinScene")) << "the sources were read";
  for (const std::string& screen : declared) {
    EXPECT_TRUE(visited.contains(screen)) << screen << " is a screen without an entry in EveryScreen";
  }
}

// ---------------------------------------------------------------------------------------------------
// Memory: a screen's pictures make way for the next screen's.

TEST(LeavingTheTitle, ItsPicturesAreGoneBeforeTheNextScreenIsBuilt) {
  for (const bool byFocus : {false, true}) {
    SCOPED_TRACE(byFocus ? "Enter on the focused button" : "a click on the button");
    auto game = RealGame();
    auto* title = dynamic_cast<TitleScene*>(game->scene.get());
    ASSERT_NE(title, nullptr);
    test::SetInput(test::Idle(5, 5));
    for (int frame = 0; frame < 60; ++frame) {
      game->scene->Update();
      ShowFrame(*game);  // the last frame drew every picture of the title
    }
    const Sprite& button = title->menu[0];
    const double x = static_cast<double>(button.x + button.imageWidth / 2);
    const double y = static_cast<double>(button.y + 20);
    std::unique_ptr<Scene> next;
    if (byFocus) {
      test::SetInput(test::WithPressed(test::Idle(5, 5), {platform::Key::Down}));
      ASSERT_EQ(game->scene->Update(), nullptr);
      test::SetInput(test::WithPressed(test::Idle(5, 5), {platform::Key::Enter}));
      next = game->scene->Update();
    } else {
      test::SetInput(test::Click(x, y));
      next = game->scene->Update();
    }
    ASSERT_NE(dynamic_cast<GameScene*>(next.get()), nullptr);
    // The title still exists here, as it did while the stage was being built.
    const std::size_t atHandOver = platform::LiveImageBytes();
    game->scene = std::move(next);
    test::SetInput(test::Idle(x, y));
    game->scene->Update();
    ShowFrame(*game);
    EXPECT_EQ(atHandOver, platform::LiveImageBytes()) << "nothing of the title was left to free";
    std::string where;
    EXPECT_EQ(PixelsUnlikeAFullRedraw(where), 0) << "the stage's first frame: " << where;
  }
}

}  // namespace
}  // namespace tessarine
