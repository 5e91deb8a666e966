// The asset tree and its loaders: lookups, error texts, format choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "game/assets.h"
#include "platform/embedded.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

// The asset store comes from the shared test services, so an override or a prepared picture set by
// one test would still be there for the next. This fixture drops both after each test.
class AssetsTest : public ::testing::Test {
 protected:
  // This also runs after a failed ASSERT, which only leaves the test body, so a test that stops
  // early still cleans up.
  void TearDown() override {
    test::TestServices().assets.ClearOverridesForTest();
    test::TestServices().assets.DropPrepared();
  }
};

struct ReadCase {
  std::string path;
  std::string error;  // empty: the read succeeds
};

// Lookup is case-sensitive and takes no leading slash. A folder is known only without its trailing
// slash: "assets/01" is a directory that cannot be read, while "assets/01/" is simply not found.
TEST_F(AssetsTest, ReadFileFindsExactPathsAndNamesFailuresLikeAFileSystem) {
  const ReadCase cases[] = {
      {"assets/title_image.png", ""},
      {"assets/01/game_front_image.png", ""},
      {"assets/Title_image.png", "open assets/Title_image.png: file does not exist"},
      {"assets/nothing.png", "open assets/nothing.png: file does not exist"},
      {"/assets/title_image.png", "open /assets/title_image.png: file does not exist"},
      {"assets/01/", "open assets/01/: file does not exist"},
      {"assets/01", "read assets/01: is a directory"},
      {"assets", "read assets: is a directory"},
  };
  for (const auto& c : cases) {
    auto r = test::TestServices().assets.ReadFile(c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().Text();
      EXPECT_FALSE(r.value().empty()) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_EQ(r.error().Text(), c.error);
    }
  }
}

// If both reads shared storage, the flipped byte would show up in the second one and the two would
// be equal. The PNG's first byte 0x89 becomes 0x76 in the first copy and must still be 0x89 in the
// second.
TEST_F(AssetsTest, EachReadIsAFreshCopy) {
  auto a = test::TestServices().assets.ReadFile("assets/life_image.png");
  ASSERT_TRUE(a.ok());
  a.value()[0] ^= 0xFF;
  auto b = test::TestServices().assets.ReadFile("assets/life_image.png");
  ASSERT_TRUE(b.ok());
  EXPECT_NE(a.value()[0], b.value()[0]);
}

#if defined(__linux__)
// How many of the whole memory pages inside `bytes` are resident in this process (/proc/self/pagemap:
// bit 63 of each page's entry says it is present).
int residentPagesInside(std::span<const std::uint8_t> bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  // Rounding the start up and the end down leaves out pages shared with neighbouring data, which
  // may be resident for other reasons. With 4096-byte pages, a start of 5000 and a size of 10000,
  // first is 2 and last is 3, so only page 2 is counted. A span that holds no whole page gives 0.
  const std::uintptr_t first = (begin + page - 1) / page;
  const std::uintptr_t last = (begin + bytes.size()) / page;
  const int fd = open("/proc/self/pagemap", O_RDONLY);
  // Failure is -1 rather than 0, so a caller expecting no resident pages does not pass when the
  // page map cannot be read.
  if (fd < 0) return -1;
  int present = 0;
  for (std::uintptr_t p = first; p < last; ++p) {
    std::uint64_t entry = 0;
    // The page map holds one 8-byte entry per virtual page, indexed by page number, so page 2 is
    // read at offset 16. A short read counts as a failure.
    if (pread(fd, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) != sizeof entry) {
      present = -1;
      // Leaving the loop instead of returning lets the descriptor be closed below.
      break;
    }
    if ((entry >> 63) != 0) ++present;
  }
  close(fd);
  return present;
}

TEST_F(AssetsTest, AFileReadLeavesNoPageOfTheExecutableResidentAndReadsTheSameAgain) {
  // A stage background: hundreds of kilobytes, so dozens of whole pages.
  const std::string path = "assets/01/game_back_image.jpg";
  std::span<const std::uint8_t> embedded;
  for (const auto& f : platform::EmbeddedFiles()) {
    if (f.path == path) embedded = f.bytes;
  }
  // A path that matched nothing leaves the span empty, and an empty span has no resident pages.
  // This size check keeps the test from passing that way.
  ASSERT_GT(embedded.size(), 64u * 4096u);
  auto first = test::TestServices().assets.ReadFile(path);
  ASSERT_TRUE(first.ok());
  // The count has to come before the comparison at the end, because std::equal reads the embedded
  // bytes and so brings their pages back in.
  EXPECT_EQ(residentPagesInside(embedded), 0);
  auto second = test::TestServices().assets.ReadFile(path);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value(), second.value());
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), second.value().begin(), second.value().end()));
}
#endif

TEST_F(AssetsTest, LoadImageChoosesTheDecoderByContent) {
  auto png = test::TestServices().assets.ReadFile("assets/life_image.png");
  ASSERT_TRUE(png.ok());
  // PNG bytes are stored under a .jpg name, so a loader that went by the extension would pick the
  // wrong decoder.
  test::TestServices().assets.OverrideForTest("assets/renamed.jpg", png.value());
  auto pic = test::TestServices().assets.LoadImage("assets/renamed.jpg");
  ASSERT_TRUE(pic.ok()) << pic.error().Text();
  EXPECT_EQ(pic.value().width, 60);
  EXPECT_EQ(pic.value().height, 60);

  auto mp3 = test::TestServices().assets.LoadImage("assets/title_bgm.mp3");
  ASSERT_FALSE(mp3.ok());
  EXPECT_EQ(mp3.error().Text(), "image: unknown format");

  // The drawable loader passes on the text of the failed read unchanged.
  auto missing = test::TestServices().assets.LoadDrawableImage("assets/none.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "open assets/none.png: file does not exist");
}

// A picture made ahead is taken once, by the loader it was made for; the file is read again afterwards
// (here it has gone missing meanwhile, so a second read fails).
TEST_F(AssetsTest, APictureMadeAheadIsTakenOnceByItsOwnLoader) {
  using Use = AssetFS::Use;
  // Preparing, dropping and loading all work through a const reference. Overrides change the store
  // and go through the services instead.
  const AssetFS& assets = test::TestServices().assets;
  const std::string path = "assets/life_image.png";
  struct Case {
    const char* name;
    Use made;
    int steps;            // calls until nothing is left to do
    bool drop;            // what was made is dropped before the reads
    bool pictureServed;   // LoadImage gets what was made
    bool drawableServed;  // LoadDrawableImage gets it
  };
  const std::vector<Case> cases{
      {"a picture", Use::Picture, 1, false, true, true},
      {"a drawable", Use::Drawable, 2, false, false, true},
      {"a dropped drawable", Use::Drawable, 2, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left this path overridden as missing, so the real file must be back before
    // anything can be prepared from it.
    test::TestServices().assets.ClearOverridesForTest();
    // The count starts at 1 because the call that returns false has done work too. A picture
    // returns false at once, giving 1; a drawable returns true and then false, giving 2.
    int steps = 1;
    while (assets.PrepareStep(path, c.made)) ++steps;
    EXPECT_EQ(steps, c.steps);
    EXPECT_TRUE(assets.IsPrepared(path, c.made));
    EXPECT_FALSE(assets.PrepareStep(path, c.made)) << "made already";
    if (c.drop) assets.DropPrepared();
    // From here the file itself cannot be read, so a load that succeeds can only have been served
    // from what was prepared.
    test::TestServices().assets.OverrideForTest(path, std::nullopt);

    auto picture = assets.LoadImage(path);
    EXPECT_EQ(picture.ok(), c.pictureServed);
    if (picture.ok()) {
      EXPECT_EQ(picture.value().width, 60);
    }
    auto drawable = assets.LoadDrawableImage(path);
    // In the first case LoadImage has already taken the picture, so nothing is left for the
    // drawable loader. In the second, LoadImage fails without using up the drawable, which is then
    // served here.
    EXPECT_EQ(drawable.ok(), c.drawableServed && !c.pictureServed);
    if (drawable.ok()) {
      EXPECT_EQ(drawable.value().Width(), 60);
    }
    EXPECT_FALSE(assets.LoadDrawableImage(path).ok()) << "taken once";
    EXPECT_FALSE(assets.IsPrepared(path, c.made));
  }
  // A file that cannot be read leaves nothing made: the screen's own load reports it.
  EXPECT_FALSE(assets.PrepareStep("assets/none.png", Use::Drawable));
  EXPECT_FALSE(assets.IsPrepared("assets/none.png", Use::Drawable));
}

TEST_F(AssetsTest, StageForegroundKeepsItsTransparency) {
  auto pic = test::TestServices().assets.LoadImage("assets/01/game_front_image.png");
  ASSERT_TRUE(pic.ok()) << pic.error().Text();
  EXPECT_EQ(pic.value().width, 1920);
  EXPECT_EQ(pic.value().height, 1080);
  // The point is the middle of the 400x400 window whose top left corner is (989, 86).
  EXPECT_EQ(pic.value().AlphaAt(1189, 286), 0) << "the inset window is see-through";
}

struct AudioCase {
  std::string path;
  std::string error;  // expected text, or "" for "reached a decoder" (the bytes are not a valid sound)
};

// The extension keeps its dot and is lower-cased, so "x.OGG" is reported as ".ogg" and "x.MP3" is
// accepted. Both slash and backslash end a folder name, so the dot in "dir.d" is not taken for an
// extension.
TEST_F(AssetsTest, LoadAudioStreamTakesTheExtensionAfterTheLastSeparator) {
  // No decoder accepts these four bytes, so each case fails and only the error text tells whether
  // the format check was passed.
  const std::vector<std::uint8_t> junk{'j', 'u', 'n', 'k'};
  const AudioCase cases[] = {
      {"assets/x.png", "未対応の音声形式です: .png"},
      {"assets/noext", "未対応の音声形式です: "},
      {"assets/dir.d/noext", "未対応の音声形式です: "},
      {"assets/dir.d\\noext", "未対応の音声形式です: "},
      {"assets/dot.", "未対応の音声形式です: ."},
      {"assets/x.Mp3.txt", "未対応の音声形式です: .txt"},
      {"assets/x.OGG", "未対応の音声形式です: .ogg"},
      {"assets/x.MP3", ""},
      {"assets/x.wav.mp3", ""},
      {"assets/x.WAV", ""},
  };
  for (const auto& c : cases) {
    test::TestServices().assets.OverrideForTest(c.path, junk);
    auto r = test::TestServices().assets.LoadAudioStream(c.path);
    ASSERT_FALSE(r.ok()) << c.path << " opened junk bytes";
    if (c.error.empty()) {
      // The decoder's own wording is left open; it just must not be the unsupported-format
      // message.
      EXPECT_EQ(r.error().Text().find("未対応"), std::string::npos) << c.path << ": " << r.error().Text();
    } else {
      EXPECT_EQ(r.error().Text(), c.error) << c.path;
    }
  }
}

// The first path is both missing and of an unsupported type, and the missing file is what gets
// reported. The second exists, so its extension decides.
TEST_F(AssetsTest, LoadAudioStreamLooksForTheFileBeforeTheFormat) {
  auto r = test::TestServices().assets.LoadAudioStream("assets/missing.png");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "open assets/missing.png: file does not exist");
  auto picture = test::TestServices().assets.LoadAudioStream("assets/title_image.png");
  ASSERT_FALSE(picture.ok());
  EXPECT_EQ(picture.error().Text(), "未対応の音声形式です: .png");
}

TEST_F(AssetsTest, LoadAudioStreamOpensTheGamesMusic) {
  auto r = test::TestServices().assets.LoadAudioStream("assets/title_bgm.mp3");
  ASSERT_TRUE(r.ok()) << r.error().Text();
  EXPECT_EQ(r.value().GetFormat(), platform::AudioStream::Format::Mp3);
}

}  // namespace
}  // namespace tessarine
