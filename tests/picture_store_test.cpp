// The player's kept pictures: the index lines, adding, clearing and removing, the limits, damaged and
// missing files, a read-only folder and two copies of the game adding at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/appdata.h"
#include "game/picture_store.h"
#include "platform/picture.h"
#include "support/test_support.h"

namespace tessarine::test {
namespace {

namespace fs = std::filesystem;

// A small picture, flat in a colour that `seed` picks, with one marked pixel so that neighbours differ.
platform::Picture Flat(int seed, int width = 32, int height = 18) {
  platform::Picture p;
  p.width = width;
  p.height = height;
  p.rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = static_cast<std::uint8_t>(seed * 37);
    p.rgba[i + 1] = static_cast<std::uint8_t>(seed * 71);
    p.rgba[i + 2] = static_cast<std::uint8_t>(seed * 13);
  }
  p.rgba[0] = static_cast<std::uint8_t>(seed);
  return p;
}

std::string Time(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-01-01T00:%02d:%02dZ", n / 60, n % 60);
  return text;
}

class PictureStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAppDirName("Halvenor"); }
  std::string Folder() const { return (SaveRoot() / "Halvenor" / "pictures").string(); }
  // The pictures' seeds, oldest first, with a '*' after a cleared one.
  static std::string Seeds(const std::vector<StoredPicture>& list, const std::map<std::string, int>& seedOf) {
    std::string out;
    for (const auto& e : list) {
      if (!out.empty()) out += ' ';
      out += std::to_string(seedOf.at(e.hash)) + (e.cleared ? "*" : "");
    }
    return out;
  }
};

TEST(PictureIndexLine, ReadsBackWhatItWritesAndRefusesDamage) {
  const StoredPicture entry{"0123456789abcdef", true, "2026-12-15T18:44:31Z", "holiday photo.jpg"};
  EXPECT_EQ(IndexLine(entry), "0123456789abcdef\t1\t2026-12-15T18:44:31Z\tholiday photo.jpg");
  EXPECT_EQ(ParseIndexLine(IndexLine(entry)), entry);
  EXPECT_EQ(ParseIndexLine(IndexLine(entry) + "\r"), entry) << "a line saved with a CR LF end";

  // A name that holds tabs or line breaks cannot break the line apart.
  const StoredPicture odd{"0123456789abcdef", false, "2026-12-15T18:44:31Z", "a\tb\nc.png"};
  EXPECT_EQ(ParseIndexLine(IndexLine(odd))->name, "a?b?c.png");

  const char* damaged[] = {
      "",
      "0123456789abcdef\t1\t2026-12-15T18:44:31Z",            // no name field
      "0123456789abcdeg\t1\t2026-12-15T18:44:31Z\tx.jpg",      // not hex
      "0123456789ABCDEF\t1\t2026-12-15T18:44:31Z\tx.jpg",      // upper case is not how it is written
      "0123456789abcde\t1\t2026-12-15T18:44:31Z\tx.jpg",       // too short
      "0123456789abcdef\t2\t2026-12-15T18:44:31Z\tx.jpg",      // flag
      "0123456789abcdef\tyes\t2026-12-15T18:44:31Z\tx.jpg",    // flag
      "0123456789abcdef\t1\t2026-12-15 18:44:31\tx.jpg",       // date shape
      "0123456789abcdef\t1\t2026-1x-15T18:44:31Z\tx.jpg",      // date digits
      "0123456789abcdef 1 2026-12-15T18:44:31Z x.jpg",          // spaces for tabs
  };
  for (const char* line : damaged) EXPECT_FALSE(ParseIndexLine(line).has_value()) << line;
}

TEST(PictureHashing, FollowsThePixelsAndTheSize) {
  EXPECT_EQ(PictureHash(Flat(1)), PictureHash(Flat(1)));
  EXPECT_EQ(PictureHash(Flat(1)).size(), 16u);
  EXPECT_NE(PictureHash(Flat(1)), PictureHash(Flat(2)));
  platform::Picture oneByte = Flat(1);
  oneByte.rgba.back() ^= 1;  // the last byte, past the last whole word
  EXPECT_NE(PictureHash(Flat(1)), PictureHash(oneByte));
  EXPECT_NE(PictureHash(Flat(1, 32, 18)), PictureHash(Flat(1, 18, 32)));
}

// One step of a scenario: add picture `seed`, mark it cleared, or remove it.
struct Step {
  char op;  // 'a' add, 'c' clear, 'r' remove
  int seed;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
  std::size_t maxCount;
  int maxEntriesBySize;  // the byte limit as this many pictures' files (0: no byte limit)
  const char* kept;      // seeds oldest first, '*' when cleared
  std::size_t evictedByLast;
};

TEST_F(PictureStoreTest, AddsClearsRemovesAndKeepsWithinItsLimits) {
  const Scenario scenarios[] = {
      {"one picture", {{'a', 1}}, 200, 0, "1", 0},
      {"newest last", {{'a', 1}, {'a', 2}, {'a', 3}}, 200, 0, "1 2 3", 0},
      {"the same picture twice is one entry", {{'a', 1}, {'a', 2}, {'a', 1}}, 200, 0, "1 2", 0},
      {"a clear survives adding it again", {{'a', 1}, {'c', 1}, {'a', 1}}, 200, 0, "1*", 0},
      {"clear", {{'a', 1}, {'a', 2}, {'c', 2}}, 200, 0, "1 2*", 0},
      {"clearing one not kept changes nothing", {{'a', 1}, {'c', 9}}, 200, 0, "1", 0},
      {"remove", {{'a', 1}, {'a', 2}, {'a', 3}, {'r', 2}}, 200, 0, "1 3", 0},
      {"remove then add again comes back new", {{'a', 1}, {'c', 1}, {'r', 1}, {'a', 1}}, 200, 0, "1", 0},
      {"removing one not kept changes nothing", {{'a', 1}, {'r', 9}}, 200, 0, "1", 0},
      {"count: the oldest goes", {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}}, 3, 0, "2 3 4", 1},
      {"count: the oldest uncleared goes first",
       {{'a', 1}, {'a', 2}, {'a', 3}, {'c', 1}, {'a', 4}}, 3, 0, "1* 3 4", 1},
      {"count: cleared ones go once no uncleared is left",
       {{'a', 1}, {'a', 2}, {'c', 1}, {'c', 2}, {'a', 3}}, 2, 0, "2* 3", 1},
      {"count: the new picture itself stays", {{'a', 1}, {'c', 1}, {'a', 2}}, 1, 0, "2", 1},
      {"bytes: the oldest go until the rest fit",
       {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}}, 200, 2, "4 5", 1},
      {"bytes: cleared ones are kept while uncleared can go",
       {{'a', 1}, {'c', 1}, {'a', 2}, {'a', 3}}, 200, 2, "1* 3", 1},
  };

  // Every flat picture's files (stage copy and thumbnail) take about the same room; measure one.
  std::int64_t onePicture = 0;
  {
    PictureStore probe((SaveRoot() / "probe").string());
    auto added = probe.Add(Flat(1), "probe.png", Time(0));
    ASSERT_TRUE(added.ok()) << added.error().Text();
    for (const auto& f : fs::directory_iterator(probe.Folder())) {
      if (f.path().extension() == ".jpg") onePicture += static_cast<std::int64_t>(fs::file_size(f.path()));
    }
  }
  ASSERT_GT(onePicture, 0);

  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.name);
    fs::remove_all(Folder());
    PictureLimits limits;
    limits.maxCount = s.maxCount;
    // Room for maxEntriesBySize pictures with some slack, not for one more.
    if (s.maxEntriesBySize > 0) limits.maxBytes = onePicture * s.maxEntriesBySize + onePicture / 2;
    PictureStore store(Folder(), limits);
    std::map<std::string, int> seedOf;
    std::size_t evicted = 0;
    int clock = 0;
    for (const Step& step : s.steps) {
      const std::string hash = PictureHash(Flat(step.seed));
      seedOf[hash] = step.seed;
      if (step.op == 'a') {
        auto added = store.Add(Flat(step.seed), "/photos/" + std::to_string(step.seed) + ".png", Time(++clock));
        ASSERT_TRUE(added.ok()) << added.error().Text();
        evicted = added.value().evicted;
        EXPECT_EQ(added.value().entry.hash, hash);
      } else if (step.op == 'c') {
        EXPECT_FALSE(store.SetCleared(hash).has_value());
      } else {
        EXPECT_FALSE(store.Remove(hash).has_value());
      }
    }
    const auto list = store.List();
    EXPECT_EQ(Seeds(list, seedOf), s.kept);
    EXPECT_EQ(evicted, s.evictedByLast);
    // Exactly the kept pictures have files: nothing left behind by removals and evictions.
    std::size_t files = 0;
    for (const auto& f : fs::directory_iterator(Folder())) files += f.path().extension() == ".jpg";
    EXPECT_EQ(files, 2 * list.size());
    for (const auto& e : list) {
      EXPECT_TRUE(fs::exists(store.CoverPath(e.hash)));
      EXPECT_TRUE(fs::exists(store.ThumbPath(e.hash)));
      EXPECT_EQ(e.name, std::to_string(seedOf.at(e.hash)) + ".png") << "the name without its folder";
    }
  }
}

TEST_F(PictureStoreTest, KeepsTheStageCopyAndAThumbnailItCanRemakeAndLeavesTheSaveFileAlone) {
  WriteFile(SaveFilePath(), "101000");
  PictureStore store(Folder());
  const platform::Picture cover = Flat(5, 1920, 1080);
  auto added = store.Add(cover, "C:\\Users\\me\\cat.jpg", Time(1));
  ASSERT_TRUE(added.ok()) << added.error().Text();
  EXPECT_EQ(added.value().entry.name, "cat.jpg");
  EXPECT_EQ(ReadFile(SaveFilePath()), "101000");

  auto bytes = platform::DecodePicture(std::vector<std::uint8_t>(
      [&] { auto s = ReadFile(store.CoverPath(added.value().entry.hash)); return std::vector<std::uint8_t>(s.begin(), s.end()); }()));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value().width, 1920);
  EXPECT_EQ(bytes.value().height, 1080);
  EXPECT_NEAR(bytes.value().rgba[4 * 500], cover.rgba[4 * 500], 3) << "a high-quality copy";

  fs::remove(store.ThumbPath(added.value().entry.hash));
  auto thumb = store.LoadThumbnail(added.value().entry.hash);
  ASSERT_TRUE(thumb.ok()) << thumb.error().Text();
  EXPECT_EQ(thumb.value().width, kThumbWidth);
  EXPECT_EQ(thumb.value().height, kThumbHeight);
  EXPECT_TRUE(fs::exists(store.ThumbPath(added.value().entry.hash))) << "written again";
}

TEST_F(PictureStoreTest, DamagedLinesAndMissingFilesCostOnlyThemselves) {
  PictureStore store(Folder());
  std::vector<std::string> hashes;
  for (int seed = 1; seed <= 4; ++seed) {
    auto added = store.Add(Flat(seed), std::to_string(seed) + ".png", Time(seed));
    ASSERT_TRUE(added.ok());
    hashes.push_back(added.value().entry.hash);
  }
  // Picture 2's stage copy is gone; picture 3's thumbnail too (its line stays).
  fs::remove(store.CoverPath(hashes[1]));
  fs::remove(store.ThumbPath(hashes[2]));
  std::string index = ReadFile(store.IndexPath());
  index.insert(0, "garbage line\n");
  index += "0123456789abcdef\t1\tlast week\tbroken.png\n\xff\xfe\x00 binary\n";
  index += IndexLine({hashes[0], true, Time(9), "again.png"}) + "\n";  // a repeat of picture 1
  WriteFile(store.IndexPath(), index);

  testing::internal::CaptureStdout();
  const auto list = store.List();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].hash, hashes[0]);
  EXPECT_FALSE(list[0].cleared) << "the first line of a picture counts";
  EXPECT_EQ(list[1].hash, hashes[2]);
  EXPECT_EQ(list[2].hash, hashes[3]);
  EXPECT_EQ(out, "Your pictures: skipped 3 damaged lines in " + store.IndexPath() + "\n");
  EXPECT_TRUE(store.LoadThumbnail(hashes[2]).ok());

  // The next change writes the index clean, keeping every good entry.
  ASSERT_FALSE(store.SetCleared(hashes[3]).has_value());
  testing::internal::CaptureStdout();
  const auto after = store.List();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_TRUE(after[2].cleared);
}

TEST_F(PictureStoreTest, AnIndexThatIsNoFileOrAbsentMeansNoPictures) {
  PictureStore store(Folder());
  EXPECT_TRUE(store.List().empty());
  fs::create_directories(store.IndexPath());  // a folder where the index should be
  EXPECT_TRUE(store.List().empty());
  EXPECT_TRUE(store.Add(Flat(1), "1.png", Time(1)).error().Text().find("index.txt") != std::string::npos);
}

TEST_F(PictureStoreTest, AReadOnlyFolderIsReadAndRefusesChangesWithAnError) {
  PictureStore store(Folder());
  ASSERT_TRUE(store.Add(Flat(1), "1.png", Time(1)).ok());
  const std::string hash = PictureHash(Flat(1));
  fs::permissions(store.IndexPath(), fs::perms(0444));
  fs::permissions(Folder(), fs::perms(0555));
  const std::string out = AsUnprivileged([&] {
    std::string result;
    PictureStore mine(Folder());
    result += "list " + std::to_string(mine.List().size()) + ";";
    auto added = mine.Add(Flat(2), "2.png", Time(2));
    result += added ? "added;" : "add refused;";
    result += mine.SetCleared(hash) ? "clear refused;" : "cleared;";
    result += mine.Remove(hash) ? "remove refused;" : "removed;";
    result += "list " + std::to_string(mine.List().size());
    return result;
  });
  fs::permissions(Folder(), fs::perms(0755));
  EXPECT_EQ(out, "list 1;add refused;clear refused;remove refused;list 1");
  EXPECT_EQ(store.List().size(), 1u);
}

// Two copies of the game adding pictures at once, each with its own store and its own handle on the
// lock file (the lock is taken per open file, so two threads exclude each other as two processes do).
// Threads, not forked processes: a child forked from this many-threaded test process could hang on a lock
// another thread held at the fork.
TEST_F(PictureStoreTest, TwoCopiesAddingAtOnceKeepEveryPicture) {
  constexpr int kEach = 12;
  std::promise<void> go;
  const std::shared_future<void> started = go.get_future().share();
  bool ok[2] = {false, false};
  std::vector<std::thread> copies;
  for (int copy = 0; copy < 2; ++copy) {
    copies.emplace_back([&, copy] {
      started.wait();  // both start together
      PictureStore store(Folder());
      bool fine = true;
      for (int i = 0; i < kEach; ++i) fine = fine && store.Add(Flat(100 * copy + i), "x.png", Time(i)).ok();
      // Both also add one shared picture.
      fine = fine && store.Add(Flat(999), "shared.png", Time(kEach)).ok();
      ok[copy] = fine;
    });
  }
  go.set_value();
  for (std::thread& t : copies) t.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  const auto list = PictureStore(Folder()).List();
  EXPECT_EQ(list.size(), 2u * kEach + 1);
}

}  // namespace
}  // namespace tessarine::test
