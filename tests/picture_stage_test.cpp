// Playing the player's own picture: the stained glass made from it, preparing it off the main thread,
// the stage, its clear and loss, the message for a file that cannot be played, and the way in by a drop.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/appdata.h"
#include "game/assets.h"
#include "game/block_map.h"
#include "app/main.h"
#include "game/mosaic.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "platform/graphics.h"
#include "platform/loop.h"
#include "platform/internal/loop_logic.h"
#include "screens/lettering.h"
#include "screens/scene_game.h"
#include "screens/scene_lose.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_title.h"
#include "screens/scene_win.h"
#include "support/test_support.h"

namespace tessarine::test {
namespace {

// A photo-like 1920 x 1080 picture: a sky gradient, a sun, hills, and fine detail; `variant` shifts it.
platform::Picture PhotoLike(int variant = 0) {
  platform::Picture p;
  p.width = kScreenWidth;
  p.height = kScreenHeight;
  // The cast comes first so that the whole product is worked out in size_t rather than int. Four
  // bytes a pixel make 1920 * 1080 * 4 = 8,294,400 bytes.
  p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // The two waves add up to at most 120 either way, so the ground starts somewhere between row
      // 580 and row 820. `variant` shifts the phase of the long wave, which moves the hills
      // sideways.
      const double hill = 700 + 90 * std::sin(x * 0.004 + variant) + 30 * std::sin(x * 0.021);
      const double sun = std::hypot(x - 1400.0 - variant * 50, y - 260.0);
      double r = 90 + y * 0.08;
      double g = 150 + y * 0.05;
      double b = 235 - y * 0.05;
      // The commas put all three assignments under the one `if`. The sun spans rows 140 to 380 and
      // the hills start no higher than row 580, so the order of these two tests does not matter.
      if (sun < 120) r = 255, g = 220, b = 120;
      if (y > hill) r = 50 + 30 * std::sin(x * 0.05), g = 140 + (y - hill) * 0.1, b = 60;
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      // The pattern adds 0 to 8 to red as fine grain. In the sun that could reach 263, and a
      // double outside 0 to 255 has no defined conversion to a byte, so the clamp has to come
      // before the cast.
      p.rgba[i] = static_cast<std::uint8_t>(std::clamp(r + (x * 7 + y * 13) % 9, 0.0, 255.0));
      p.rgba[i + 1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
      p.rgba[i + 2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
      p.rgba[i + 3] = 255;
    }
  }
  return p;
}

std::uint8_t AlphaAt(const platform::Picture& p, int x, int y) { return p.AlphaAt(x, y); }

std::int64_t CountBlocks(const BlockMap& map) {
  std::int64_t n = 0;
  for (const auto& row : map) n += std::count(row.begin(), row.end(), kCellBlock);
  return n;
}

// The fewest blocks any shipped stage has (stage foregrounds are in the asset tree).
std::int64_t FewestShippedBlocks() {
  // Starting from the largest value means that if no foreground loads, the result is a bar no
  // mosaic can reach, and the comparison fails instead of passing on nothing.
  std::int64_t fewest = INT64_MAX;
  for (int n = 1; n <= 6; ++n) {
    auto fg = test::TestServices().assets.LoadImage("assets/0" + std::to_string(n) + "/game_front_image.png");
    // An ASSERT cannot be used here because it returns without a value. The failure is recorded
    // and the loop goes on with the next stage.
    EXPECT_TRUE(fg.ok());
    if (fg) fewest = std::min(fewest, CountBlocks(BuildBlockMap(fg.value())));
  }
  return fewest;
}

TEST(Mosaic, IsTheSameForTheSamePictureAndFollowsThePicture) {
  const platform::Picture photo = PhotoLike();
  const platform::Picture a = MakeMosaic(photo);
  const platform::Picture b = MakeMosaic(photo);
  EXPECT_EQ(a.rgba, b.rgba);
  const platform::Picture other = MakeMosaic(PhotoLike(1));
  EXPECT_NE(a.rgba, other.rgba);

  // The panes take the picture's colours: blue sky above.
  std::int64_t red = 0;
  std::int64_t blue = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      // In this corner the photo's red averages about 102 and its blue about 230, well apart from
      // the tested ratio of one and a half. The sun is far to the right and the hills far below,
      // so neither enters the sums.
      red += a.rgba[(static_cast<std::size_t>(y) * kScreenWidth + x) * 4];
      blue += a.rgba[(static_cast<std::size_t>(y) * kScreenWidth + x) * 4 + 2];
    }
  }
  EXPECT_GT(blue, red * 3 / 2) << "sky panes are blue";
}

TEST(Mosaic, CoversTheScreenDownToTheGlassDepthWithAFewOpenings) {
  const platform::Picture glass = MakeMosaic(PhotoLike());
  ASSERT_EQ(glass.width, kScreenWidth);
  ASSERT_EQ(glass.height, kScreenHeight);

  std::int64_t opaqueAbove = 0;
  std::int64_t clearAbove = 0;
  for (int y = 0; y < 660; ++y) {
    // The conditional picks which of the two counters is incremented, so together they count all
    // 660 * 1920 = 1,267,200 pixels and the share below never divides by zero.
    for (int x = 0; x < kScreenWidth; ++x) (AlphaAt(glass, x, y) == 255 ? opaqueAbove : clearAbove) += 1;
  }
  const double share = static_cast<double>(opaqueAbove) / static_cast<double>(opaqueAbove + clearAbove);
  EXPECT_GT(share, 0.85) << "the glass covers the upper screen";
  // 3 * 64 * 64 is 12,288 clear pixels. The share above allows up to 15 percent, about 190,000, so
  // the two checks hold the openings between a lower and an upper bound.
  EXPECT_GT(clearAbove, 3 * 64 * 64) << "openings let the picture show from the start";

  int lowest = 0;
  int columnsReaching = 0;
  for (int x = 0; x < kScreenWidth; ++x) {
    // A column with no glass at all keeps -1 and so fails the 670 check below. Taken with the
    // limit of 760, the lowest glass pixel of a passing column lies in rows 670 to 759.
    int bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      const std::uint8_t a = AlphaAt(glass, x, y);
      // ASSERT ends the test at the first half-transparent pixel. An EXPECT could report up to two
      // million failures here.
      ASSERT_TRUE(a == 0 || a == 255) << "glass is opaque, openings clear";
      if (a != 0) bottom = y;
    }
    lowest = std::max(lowest, bottom);
    columnsReaching += bottom >= 670 ? 1 : 0;
  }
  EXPECT_LT(lowest, 760) << "the lower screen stays clear for the returning ball";
  EXPECT_EQ(columnsReaching, kScreenWidth) << "every column of glass reaches down to about 700";
}

TEST(Mosaic, YieldsAtLeastAsManyBlocksAsTheShippedStages) {
  const std::int64_t shipped = FewestShippedBlocks();
  for (int variant = 0; variant < 4; ++variant) {
    const std::int64_t blocks = CountBlocks(BuildBlockMap(MakeMosaic(PhotoLike(variant))));
    EXPECT_GE(blocks, shipped) << "variant " << variant;
    // The fixed floor holds even if the shipped foregrounds change and their lowest count drops.
    // The stage test below expects the same number from a photo that went through the whole
    // preparation.
    EXPECT_GE(blocks, 290) << "variant " << variant;
  }
}

// ---- the stage

// A JPEG photo of w x h written to a file in the save root (any folder of ours will do).
std::string WritePhoto(const std::string& name, int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
      // Red grows from 0 at the left edge to 254 at the right and green does the same from top to
      // bottom. A pixel's colour therefore tells where in the photo it came from, which the
      // scaling check relies on.
      rgb[i] = static_cast<std::uint8_t>(x * 255 / w);
      rgb[i + 1] = static_cast<std::uint8_t>(y * 255 / h);
      rgb[i + 2] = 128;
    }
  }
  tjhandle tj = tjInitCompress();
  // With a null buffer and no flags, TurboJPEG allocates the output itself and sets the pointer
  // and size. That memory belongs to the library and has to go back through tjFree, after the
  // bytes have been written out.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0), 0);
  const auto path = SaveRoot() / name;
  // The length is passed explicitly because JPEG data contains zero bytes, at which a plain C
  // string would end.
  WriteFile(path, std::string(reinterpret_cast<const char*>(jpeg), size));
  tjFree(jpeg);
  tjDestroy(tj);
  return path.string();
}

// The stage's screens lead back to the title, which reads the save folder.
class PictureStage : public ::testing::Test {
 protected:
  void SetUp() override { SetAppDirName("Halvenor"); }
};
using PictureDrop = PictureStage;

// Ticks `scene` (idle input) until it hands over another screen; gives up after about ten seconds.
std::unique_ptr<Scene> WaitForNext(Scene& scene) {
  // The input is set once and stays the same for all the ticks below.
  test::SetInput(Idle(1900, 10));
  for (int i = 0; i < 1000; ++i) {
    // The sleep between ticks gives background work time to finish: 1000 ticks of 10 ms make the
    // ten seconds. On giving up the result is null, which the callers' dynamic_cast passes on as
    // null, so their own assertion reports the timeout.
    if (auto next = scene.Update()) return next;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

TEST_F(PictureStage, APhotoBecomesANormalStageAtStageOnesSpeedThatSavesNothing) {
  // The spaces, dash and accents in the name have to survive both opening the file and the index
  // of kept pictures, where the name is compared again below. At 3:2 the photo is taller in shape
  // than the 16:9 screen.
  const std::string path = WritePhoto("holiday photo — été.jpg", 3000, 2000);
  auto preparing = NewPreparePictureScene(test::TestServices(), path);
  ASSERT_NE(dynamic_cast<PreparePictureScene*>(preparing.get()), nullptr);
  auto next = WaitForNext(*preparing);
  auto* stage = dynamic_cast<GameScene*>(next.get());
  ASSERT_NE(stage, nullptr);
  EXPECT_TRUE(stage->isPictureStage);
  EXPECT_EQ(stage->stage.gameCode, "01");
  EXPECT_EQ(stage->stage.ballSpeed, 9);
  EXPECT_EQ(stage->stage.lives, 4);
  EXPECT_FALSE(stage->animeSprite.has_value()) << "stage 01's inset belongs to its own picture";
  EXPECT_GE(stage->stage.remainingBlocks, 290);
  EXPECT_EQ(stage->bgImage.Width(), 1920);
  EXPECT_EQ(stage->fgImage.Height(), 1080);
  // The photo's left edge is dark red, its right edge bright red: scaled to cover, centred.
  const auto bg = stage->bgImage.ReadPixels();
  // Covering 1920 x 1080 scales 3000 x 2000 by 0.64 to 1920 x 1280, and centring cuts 100 rows
  // from the top and from the bottom. The full width stays, so columns 2 and 1917 still show
  // nearly the darkest and brightest red. A crop at the sides would bring both towards the middle.
  EXPECT_LT(PixelAt(bg, 1920, 2, 540).r, 40);
  EXPECT_GT(PixelAt(bg, 1920, 1917, 540).r, 215);

  // The picture is kept beside the save file, not yet cleared.
  test::TestServices().imports.WaitIdle();
  auto kept = PictureStore::InSaveFolder().value().List();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "holiday photo — été.jpg");
  EXPECT_EQ(stage->keptPictureHash, kept[0].hash);
  EXPECT_FALSE(kept[0].cleared);

  // Winning shows the picture with the banner and marks it cleared; the save file is never written.
  ASSERT_FALSE(std::filesystem::exists(SaveFilePath()));
  // The state is set by hand so that a single Update ends the stage: in play, no blocks left, and
  // the ball well inside the screen so that the tick cannot count as a lost ball.
  stage->stage.gameState = 1;
  stage->stage.remainingBlocks = 0;
  stage->stage.ballY = 400;
  test::SetInput(Idle(960, 500));
  auto won = stage->Update();
  auto* win = dynamic_cast<PictureWinScene*>(won.get());
  ASSERT_NE(win, nullptr);
  EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
  // at(0) throws on an empty list, so a vanished picture fails the test instead of reading past
  // the end.
  EXPECT_TRUE(PictureStore::InSaveFolder().value().List().at(0).cleared);
  platform::Image screen = platform::Image::Blank(1920, 1080);
  win->Draw(screen);
  const auto shown = screen.ReadPixels();
  EXPECT_EQ(PixelAt(shown, 1920, 1000, 700), PixelAt(bg, 1920, 1000, 700)) << "the picture, whole";
  EXPECT_NE(PixelAt(shown, 1920, 960, 100), PixelAt(bg, 1920, 960, 100)) << "the banner over it";
  // Its return button leads to the title.
  test::SetInput(Click(30, 990));
  EXPECT_NE(dynamic_cast<TitleScene*>(win->Update().get()), nullptr);
}

TEST_F(PictureStage, LosingTheLastBallShowsTheLoseScreen) {
  // The preparing screen is a temporary that lives to the end of this full expression, long enough
  // for WaitForNext to use it by reference. The stage it hands over is owned by `next`.
  auto next = WaitForNext(*NewPreparePictureScene(test::TestServices(), WritePhoto("a.jpg", 640, 480)));
  auto* stage = dynamic_cast<GameScene*>(next.get());
  ASSERT_NE(stage, nullptr);
  stage->stage.gameState = 1;
  stage->stage.lives = 1;
  // The ball is placed 120 below the 1080 bottom edge and still moving down, with one life left,
  // so one Update has to lose the stage.
  stage->stage.ballY = 1200;
  stage->stage.ballVY = 9;
  test::SetInput(Idle(960, 500));
  EXPECT_NE(dynamic_cast<LoseScene*>(stage->Update().get()), nullptr);
  EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
}

TEST_F(PictureStage, AFileThatCannotBePlayedGetsItsMessageAndAClickReturnsToTheTitle) {
  // The ending says PNG but the contents do not, so the expected reason can only come from looking
  // inside the file.
  WriteFile(SaveRoot() / "notes.png", "not a picture at all");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {(SaveRoot() / "notes.png").string(), "it is not a PNG or JPEG picture"},
      {(SaveRoot() / "missing.jpg").string(), "the file does not exist (any more)"},
      {SaveRoot().string(), "it is a folder, not a picture"},
  };
  for (const Case& c : cases) {
    auto next = WaitForNext(*NewPreparePictureScene(test::TestServices(), c.path));
    auto* message = dynamic_cast<PictureErrorScene*>(next.get());
    ASSERT_NE(message, nullptr) << c.path;
    EXPECT_EQ(message->reason, c.reason);
    EXPECT_EQ(message->path, c.path);
    platform::Image screen = platform::Image::Blank(1920, 1080);
    message->Draw(screen);  // draws without the picture it could not read
    // The idle tick comes first to show that the screen does not leave by itself. The click that
    // follows is then the cause of the change to the title.
    test::SetInput(Idle(500, 500));
    EXPECT_EQ(message->Update(), nullptr) << "it stays until a click";
    test::SetInput(Click(500, 500));
    EXPECT_NE(dynamic_cast<TitleScene*>(message->Update().get()), nullptr);
  }
}

TEST_F(PictureStage, LongAndForeignFileNamesFitTheScreen) {
  // Latin, Greek and Cyrillic letters are set as written; anything else shows the replacement mark.
  for (const char32_t c : std::u32string(U"Café Ŝ ș Ωμέγα Жёлтый Ґ №…–")) {
    EXPECT_EQ(FindGlyph(Face::Body, c).code, c) << static_cast<std::uint32_t>(c);
  }
  // These cover three kinds of lacking glyph: letters of another script, a control character, and
  // a character above U+FFFF.
  for (const char32_t c : std::u32string(U"写真\x01\U0001F600")) {
    const Glyph& mark = FindGlyph(Face::Body, c);
    EXPECT_EQ(mark.code, 0xFFFDU) << static_cast<std::uint32_t>(c);
    EXPECT_GT(mark.advance, 0) << "a lacking glyph still shows";
  }
  // 0xff can never occur in UTF-8, and 0xc3 starts a two-byte sequence whose second byte is cut
  // off here. Each gives one mark, and the good letter before them is kept.
  EXPECT_EQ(DecodeUtf8("x\xff\xc3"), std::u32string(U"x\uFFFD\uFFFD")) << "broken bytes are marked";

  const std::u32string name = U"/home/ünïcode/Отпуск в горах — Καλοκαίρι στη θάλασσα — vacances d’été.jpg";
  // The widths in the cases are fractions of the measured line, so they keep their meaning if the
  // font changes. With a line of 900, two lines of 600 have room for it, while two of 300 or one
  // of 450 do not.
  const int wide = LineWidth(Face::Body, name);
  struct Case {
    const char* what;
    int width;
    std::size_t maxLines;
    std::vector<std::u32string> expected;  // empty: only the general checks
  };
  const Case cases[] = {
      {"fits on one line", wide, 1, {name}},
      {"broken between words", wide * 2 / 3, 2, {}},
      {"too long for two lines: the start goes behind an ellipsis", wide / 3, 2, {}},
      {"too long for one line", wide / 2, 1, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::u32string> lines = FitLines(Face::Body, name, c.width, c.maxLines);
    // The checks below read the first and last line, which would be undefined on an empty result,
    // so the test has to stop here.
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_LE(lines.size(), c.maxLines) << c.what;
    for (const std::u32string& line : lines) EXPECT_LE(LineWidth(Face::Body, line), c.width) << c.what;
    EXPECT_TRUE(lines.back().ends_with(U"d’été.jpg")) << c.what << ": the file's own name stays";
    if (!c.expected.empty()) {
      EXPECT_EQ(lines, c.expected) << c.what;
    }
    // Without a leading ellipsis nothing may have been dropped, so putting the lines together
    // again with single spaces must give the name exactly.
    if (lines.front().front() != U'\u2026') {
      std::u32string joined;
      for (const std::u32string& line : lines) joined += (joined.empty() ? U"" : U" ") + line;
      EXPECT_EQ(joined, name) << c.what << ": whole, broken only between words";
    }
    // Here all the allowed lines together are narrower than the name. With a line of 900 that is
    // 900 > 300 * 2 or 900 > 450 * 1, so text has to go and the ellipsis must show it.
    if (wide > c.width * static_cast<int>(c.maxLines)) {
      EXPECT_EQ(lines.front().front(), U'\u2026') << c.what << ": shortened visibly";
    }
  }
  // The width is one letter short of the full text, so the second word moves down whole instead of
  // being split, and the space at the break belongs to neither line.
  EXPECT_EQ(FitLines(Face::Body, U"aaa bbb", LineWidth(Face::Body, U"aaa bb"), 2),
            (std::vector<std::u32string>{U"aaa", U"bbb"}));

  // The message is lettered in gold over the panel.
  auto message = NewPictureErrorScene(test::TestServices(), "/photos/Жёлтый.png", "it is not a PNG or JPEG picture");
  platform::Image screen = platform::Image::Blank(1920, 1080);
  message->Draw(screen);
  const auto shown = screen.ReadPixels();
  int gold = 0;
  for (int y = 340; y < 420; ++y) {
    for (int x = 400; x < 1520; ++x) {
      const Rgba p = PixelAt(shown, 1920, x, y);
      // Asking for strong red and green but limited blue leaves out white and grey lettering as
      // well as a dark panel. The area holds 1120 * 80 = 89,600 pixels, of which more than 2000
      // must pass.
      if (p.r > 200 && p.g > 140 && p.b < 150) ++gold;
    }
  }
  EXPECT_GT(gold, 2000) << "the headline's gold letters";
}

// ---- the way in by a drop

// Runs the real loop with the game until its screen is a stage (or about ten seconds pass).
class UntilStage : public platform::LoopGame {
 public:
  // The game is held by reference, so it has to outlive this wrapper. The test reads its final
  // screen after the loop has ended.
  explicit UntilStage(Game& game) : game_(game) {}
  bool Update(const platform::InputState& input) override {
    if (game_.Update(input)) return true;
    ++ticks;
    // The preparing screen is gone by the time the loop ends, so it has to be noticed while
    // ticking. Without this flag, a stage reached without any preparation would look the same to
    // the test.
    if (dynamic_cast<PreparePictureScene*>(game_.scene.get()) != nullptr) sawPreparing = true;
    // Returning true ends the loop. The tick limit does so too if no stage ever comes, so a failed
    // preparation ends in a failed assertion instead of a hang.
    return dynamic_cast<GameScene*>(game_.scene.get()) != nullptr || ticks > 600;
  }
  void Draw(platform::Image& screen) override { game_.Draw(screen); }
  std::pair<int, int> Layout(int w, int h) override { return game_.Layout(w, h); }
  int ticks = 0;
  bool sawPreparing = false;

 private:
  Game& game_;
};

TEST_F(PictureDrop, AFileDroppedOnTheTitleThroughThePlatformLoopStartsAPictureStage) {
  // Events left over from earlier tests must not reach this loop. This has to come before the drop
  // is posted, or the drop would be thrown away as well.
  platform::DiscardEvents();
  const std::string path = WritePhoto("dropped photo.jpg", 1600, 1200);
  auto game = NewGame(test::TestServices());
  ASSERT_NE(dynamic_cast<TitleScene*>(game->scene.get()), nullptr);
  platform::PostFileDropEvent(path);
  UntilStage loop(*game);
  // RunLoop returns an error if it has one, so an empty result means the loop ended normally.
  ASSERT_FALSE(platform::RunLoop(loop, test::TestGraphics()).has_value());
  EXPECT_TRUE(loop.sawPreparing);
  auto* stage = dynamic_cast<GameScene*>(game->scene.get());
  ASSERT_NE(stage, nullptr) << "after " << loop.ticks << " ticks";
  EXPECT_TRUE(stage->isPictureStage);
}

TEST_F(PictureDrop, OfSeveralFilesDroppedOnTheTitleTheFirstPlaysAndAllAreKept) {
  const std::vector<std::string> files = {WritePhoto("first.jpg", 640, 480), WritePhoto("second.jpg", 800, 600),
                                          WritePhoto("third.jpg", 480, 640)};
  auto title = NewTitleScene(test::TestServices());
  platform::InputState in = Idle(5, 5);
  // The drop is put straight into the tick's input, so this test covers the title's handling
  // alone, without the platform's event queue.
  in.droppedFiles = files;
  test::SetInput(in);
  auto next = title->Update();
  auto* preparing = dynamic_cast<PreparePictureScene*>(next.get());
  ASSERT_NE(preparing, nullptr);
  EXPECT_EQ(preparing->path, files[0]);
  auto stage = WaitForNext(*preparing);
  EXPECT_NE(dynamic_cast<GameScene*>(stage.get()), nullptr);
  test::TestServices().imports.WaitIdle();
  std::set<std::string> names;
  for (const auto& p : PictureStore::InSaveFolder().value().List()) names.insert(p.name);
  // Comparing as sets leaves the order in which the files were kept open. Only `files[0]` was
  // prepared for play, so the other two names must come from the title's handling of the drop.
  EXPECT_EQ(names, (std::set<std::string>{"first.jpg", "second.jpg", "third.jpg"}));
}

// A line lettered alone on a transparent picture, laid over a ground, looks as the line lettered
// straight onto that ground; outside its letters it is see-through.
TEST(Lettering, ALineOnItsOwnLooksAsOneLetteredInPlace) {
  auto atlas = test::TestServices().assets.LoadImage("assets/lettering.png");
  ASSERT_TRUE(atlas.ok()) << atlas.error().Text();
  const std::u32string line = U"Page 12 / 17";
  const platform::Picture alone = LetterLine(atlas.value(), Face::Body, line);
  ASSERT_GT(alone.width, LineWidth(Face::Body, line) / 2);
  EXPECT_EQ(alone.rgba[3], 0) << "a corner is see-through";
  EXPECT_TRUE(LetterLine(atlas.value(), Face::Body, U"").rgba.empty());

  // Black, white and a middle colour bring out blending errors that a single ground could hide,
  // such as a dark fringe that does not show on black.
  for (const Rgba ground : {Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 255}, Rgba{40, 120, 200, 255}}) {
    platform::Picture inPlace;
    inPlace.width = alone.width + 40;
    inPlace.height = alone.height + 40;
    inPlace.rgba.resize(static_cast<std::size_t>(inPlace.width) * inPlace.height * 4);
    for (std::size_t i = 0; i < inPlace.rgba.size(); i += 4) {
      inPlace.rgba[i] = ground.r, inPlace.rgba[i + 1] = ground.g, inPlace.rgba[i + 2] = ground.b, inPlace.rgba[i + 3] = 255;
    }
    // The copy is taken before the line is drawn, so `laid` starts as bare ground and receives its
    // letters only from the blending below.
    platform::Picture laid = inPlace;
    DrawLine(inPlace, atlas.value(), Face::Body, line, inPlace.width / 2, inPlace.height / 2 + 10);
    // Where the line landed: the box of changed pixels, which the lone picture's inked box matches.
    const auto box = [](const platform::Picture& p, auto inked) {
      // Starting at the width and height makes any inked pixel smaller, so the result is the
      // leftmost column and the topmost row with ink, which may come from different pixels.
      int left = p.width, top = p.height;
      for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
          if (inked(&p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4])) left = std::min(left, x), top = std::min(top, y);
        }
      }
      return std::pair{left, top};
    };
    const auto [placedX, placedY] = box(inPlace, [&](const std::uint8_t* q) {
      return q[0] != ground.r || q[1] != ground.g || q[2] != ground.b;
    });
    const auto [inkX, inkY] = box(alone, [](const std::uint8_t* q) { return q[3] != 0; });
    int worst = 0;
    for (int y = 0; y < alone.height; ++y) {
      for (int x = 0; x < alone.width; ++x) {
        const std::uint8_t* from = &alone.rgba[(static_cast<std::size_t>(y) * alone.width + x) * 4];
        // This moves the lone picture so that both inked corners coincide. If its ink starts at
        // column 3 and the placed line at column 25, column 10 lands on 32. The two lines can then
        // be compared without knowing how DrawLine places its text.
        const int tx = x - inkX + placedX;
        const int ty = y - inkY + placedY;
        // The lone picture's clear margin may reach past the ground after the shift. Such pixels
        // must be see-through and are skipped, since their index would lie outside the buffer.
        if (tx < 0 || ty < 0 || tx >= laid.width || ty >= laid.height) {
          EXPECT_EQ(from[3], 0);
          continue;
        }
        std::uint8_t* to = &laid.rgba[(static_cast<std::size_t>(ty) * laid.width + tx) * 4];
        // Ordinary blending by alpha, where adding 127 rounds to the nearest value. A letter value
        // of 201 at alpha 128 over 40 gives 30,808, and with 127 added the division yields 121,
        // where plain truncation would give 120.
        for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>((from[c] * from[3] + to[c] * (255 - from[3]) + 127) / 255);
      }
    }
    // The byte values are widened to int before the subtraction, so a negative difference does not
    // wrap around.
    for (std::size_t i = 0; i < laid.rgba.size(); ++i) worst = std::max(worst, std::abs(laid.rgba[i] - inPlace.rgba[i]));
    EXPECT_LE(worst, 3) << "over " << int(ground.r) << "," << int(ground.g) << "," << int(ground.b);
  }
}

// Without a thread (the page), each Step takes the first file one part on: read and decode, scale,
// keep; a file that cannot be read ends at its first. A stage copy to keep is written at once.
TEST_F(PictureDrop, WithoutAThreadFilesAreAddedAPartAStepAndAPlayedCopyAtOnce) {
  PictureImports imports(false);
  // A new store is opened at each call, so the checks see what has reached the folder and not
  // something remembered from before.
  const auto kept = [] { return PictureStore::InSaveFolder().value().List(); };
  WriteFile(SaveRoot() / "broken.png", "not a picture");
  imports.Add({WritePhoto("one.jpg", 640, 480), (SaveRoot() / "broken.png").string()});
  imports.WaitIdle();  // returns: nothing would ever finish the files
  EXPECT_EQ(imports.Pending(), 2u);
  // one.jpg takes three steps. After the first two it is read and scaled but not yet listed, and
  // the third writes it and counts it as finished.
  imports.Step();
  imports.Step();
  EXPECT_EQ(imports.Finished(), 0u);
  EXPECT_TRUE(kept().empty());
  imports.Step();
  EXPECT_EQ(imports.Finished(), 1u);
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(kept()[0].name, "one.jpg");
  EXPECT_EQ(imports.TakeMessage(), "Added one.jpg");
  imports.Step();
  EXPECT_EQ(imports.Finished(), 2u);
  EXPECT_EQ(imports.Pending(), 0u);
  // rfind with position 0 can match only at the very start, so this tests the beginning of the
  // message and leaves the reason after the colon open.
  EXPECT_EQ(imports.TakeMessage().rfind("Could not add broken.png: ", 0), 0u);
  imports.Step();  // nothing left
  EXPECT_EQ(imports.Finished(), 2u);

  imports.Add({WritePhoto("two.jpg", 800, 600)});
  imports.Step();
  // two.jpg has had one of its three steps when the played picture is kept. It is then listed
  // after just two more, which shows that its progress was not reset, and it comes after
  // played.jpg because entries are added as they are written.
  imports.Keep(PhotoLike(1), "/photos/played.jpg");
  ASSERT_EQ(kept().size(), 2u);
  EXPECT_EQ(kept()[1].name, "played.jpg");
  EXPECT_EQ(imports.Pending(), 1u) << "the waiting file carries on where it was";
  imports.Step();
  imports.Step();
  ASSERT_EQ(kept().size(), 3u);
  EXPECT_EQ(kept()[2].name, "two.jpg");
}

TEST(DroppedFiles, ReachOneTickTogetherInTheOrderDropped) {
  platform::InputAccumulator input;
  input.FileDropped("/photos/first.jpg");
  input.FileDropped("/photos/second.jpg");
  EXPECT_EQ(input.TakeTick(0, 0).droppedFiles, (std::vector<std::string>{"/photos/first.jpg", "/photos/second.jpg"}));
  // Taking a tick also empties the list, otherwise one drop would be handled again on the
  // following ticks.
  EXPECT_TRUE(input.TakeTick(0, 0).droppedFiles.empty());
}

TEST_F(PictureDrop, TheTitlesPicturesButtonCoversNoOtherButton) {
  auto scene = NewTitleScene(test::TestServices());
  auto* title = dynamic_cast<TitleScene*>(scene.get());
  ASSERT_NE(title, nullptr);
  const Sprite& button = title->picturesButton;
  ASSERT_EQ(button.imageWidth, 360);
  ASSERT_EQ(button.imageHeight, 104);
  // All 360 * 104 = 37,440 points are tried against the sprites' own Contains, so the test uses
  // the same hit check as a click and needs no arithmetic on their edges.
  for (std::int64_t y = button.y; y < button.y + button.imageHeight; ++y) {
    for (std::int64_t x = button.x; x < button.x + button.imageWidth; ++x) {
      ASSERT_TRUE(button.Contains(x, y));
      for (const Sprite& stage : title->menu) ASSERT_FALSE(stage.Contains(x, y)) << x << "," << y;
      ASSERT_FALSE(title->albumIconImage.Contains(x, y)) << x << "," << y;
      ASSERT_FALSE(title->windowSizeImage.Contains(x, y)) << x << "," << y;
    }
  }
  EXPECT_LE(button.x + button.imageWidth, 1920);
}

TEST_F(PictureDrop, OnlyTheTitleTakesADrop) {
  auto stage = NewGameScene(test::TestServices(), "02");
  platform::InputState in = Idle(960, 500);
  in.droppedFiles = {WritePhoto("late.jpg", 64, 64)};
  test::SetInput(in);
  // A null result means that the screen stays, so the file dropped during play does not end the
  // running stage.
  EXPECT_EQ(stage->Update(), nullptr);
}

TEST_F(PictureDrop, TheGameCanStartWithAPicture) {
  auto game = NewGame(test::TestServices(), WritePhoto("named.jpg", 800, 600));
  // The first screen is checked without ticking it, so this covers how the game opens and not
  // whether the picture can be prepared.
  EXPECT_NE(dynamic_cast<PreparePictureScene*>(game->scene.get()), nullptr);
}

}  // namespace
}  // namespace tessarine::test
