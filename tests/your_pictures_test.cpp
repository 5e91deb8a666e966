// "Your pictures": where its tiles lie, paging, the keyboard focus, adding through the picker (a fake
// here), removing with a confirmation, viewing a cleared picture and playing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "game/picture_import.h"
#include "game/picture_store.h"
#include "menus_fixture.h"
#include "platform/file_picker.h"
#include "platform/picture.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_your_pictures.h"
#include "screens/scene_title.h"

namespace tessarine::test {
namespace {

using platform::Key;

// What the fake picker does, set by the test.
struct PickerScript {
  bool available = true;                                  // false: this system has no picker
  std::optional<std::vector<std::string>> answer;         // given by the next Poll after an Open
  int opens = 0;
};

// Reads and consumes the shared script, so a test can change the picker's behaviour after a scene
// already owns the fake. Whether a dialog is open is kept per picker, while the script outlives
// each one.
class FakePicker : public platform::FilePicker {
 public:
  explicit FakePicker(std::shared_ptr<PickerScript> script) : script_(std::move(script)) {}
  bool Open() override {
    // Counted before the availability check, so a refused attempt shows up in `opens` too.
    ++script_->opens;
    if (!script_->available) return false;
    open_ = true;
    return true;
  }
  bool IsOpen() const override { return open_; }
  std::optional<std::vector<std::string>> Poll() override {
    // Nullopt means the dialog is still open with no answer yet. An empty list is a real answer:
    // the dialog closed with nothing chosen.
    if (!open_ || !script_->answer) return std::nullopt;
    open_ = false;
    // Moves the answer out and leaves nullopt behind, so one answer serves one Open. A later Open
    // waits until the test sets a new one.
    return std::exchange(script_->answer, std::nullopt);
  }

 private:
  std::shared_ptr<PickerScript> script_;
  bool open_ = false;
};

// A small flat picture; `seed` picks its colour.
platform::Picture Flat(int seed) {
  platform::Picture p;
  p.width = 48;
  p.height = 27;
  // Fills all four channels with 255. The loop then overwrites red and green, so blue and alpha
  // stay at full.
  p.rgba.assign(static_cast<std::size_t>(p.width) * p.height * 4, 255);
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    // Different seeds give different pixels, which keeps the store from taking two of them for the
    // same picture. Seed 25 gives red 225 and green 30.
    p.rgba[i] = static_cast<std::uint8_t>(seed * 9);
    p.rgba[i + 1] = static_cast<std::uint8_t>(255 - seed * 9);
  }
  return p;
}

// The centre of a rectangle.
std::pair<int, int> Centre(const platform::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Shared setup for the screen's tests: they fill the store with Keep, open the screen with Build,
// then drive it with Tick and look at the scene's fields.
class PicturesTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    script = std::make_shared<PickerScript>();
    // The lambda holds its own reference to the script. Each call makes a new picker with no
    // dialog open, but all of them in one test share the same answer and the same `opens` count.
    test::TestServices().newFilePicker = [s = script] { return std::make_unique<FakePicker>(s); };
  }
  void TearDown() override {
    MenuTest::TearDown();
  }

  // Keeps `count` pictures, seeds 1..count in that order (so seed `count` is the newest); returns their hashes.
  std::vector<std::string> Keep(int count, const std::set<int>& cleared = {}) {
    PictureStore store = PictureStore::InSaveFolder().value();
    std::vector<std::string> hashes;
    for (int seed = 1; seed <= count; ++seed) {
      // SeedOn reads the seed back out of this name, so the "photo" prefix and the number after it
      // must stay as they are.
      auto added = store.Add(Flat(seed), "photo" + std::to_string(seed) + ".jpg", IndexTimeNow());
      // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
      // void. The same holds in Build.
      EXPECT_TRUE(added.ok());
      hashes.push_back(added.value().entry.hash);
      if (cleared.count(seed)) {
        // SetCleared returns an error or nothing, so an empty result is success.
        EXPECT_FALSE(store.SetCleared(hashes.back()).has_value());
      }
    }
    return hashes;
  }

  // Opens the screen at `page` and hands it back under its own type, so tests can read its fields.
  // Returns null if another scene came back, with that scene's error text in the failure; callers
  // check with ASSERT_NE before using it.
  std::unique_ptr<YourPicturesScene> Build(int page = 0) {
    auto scene = NewYourPicturesScene(test::TestServices(), page);
    auto* pictures = dynamic_cast<YourPicturesScene*>(scene.get());
    EXPECT_NE(pictures, nullptr) << ErrorText(scene);
    if (pictures == nullptr) return nullptr;
    // Ownership is let go only once the cast has succeeded. On the failure path above, `scene`
    // still owns the object and frees it.
    scene.release();
    return std::unique_ptr<YourPicturesScene>(pictures);
  }

  static platform::InputState ClickAt(std::pair<int, int> p) { return Click(p.first, p.second); }
  // The pointer rests at (5, 5), above all the tiles, which start at 174 or lower, so it cannot
  // hover one while keys are tested.
  static platform::InputState Press(Key key) { return WithPressed(Idle(5, 5), {key}); }

  // The seed of the picture on tile `slot`, 0 for "Add a picture", -1 for an empty tile.
  static int SeedOn(const YourPicturesScene& scene, int slot) {
    // ItemAt counts the add tile as item 0, so item n is pictures[n - 1].
    const auto item = scene.ItemAt(slot);
    if (!item) return -1;
    if (*item == 0) return 0;
    // "photo25.jpg" without its first five characters is "25.jpg", and stoi stops at the dot: 25.
    // This works for names made by Keep; "chosen.png" would make stoi throw.
    return std::stoi(scene.pictures[*item - 1].name.substr(5));
  }

  std::shared_ptr<PickerScript> script;
};

// The order of preference is by program first and by folder second. With b before c, zenity in c
// still wins over kdialog in b. A zenity without the executable bit is passed over, and empty or
// relative entries in the path yield no program.
TEST(PickerProgram, ZenityBeforeKdialogOnlyExecutableFilesAndNeverTheCurrentFolder) {
  const auto root = SaveRoot() / "bin";
  const auto make = [&](const std::string& dir, const std::string& name, bool executable) {
    std::filesystem::create_directories(root / dir);
    WriteFile(root / dir / name, "#!/bin/sh\n");
    std::filesystem::permissions(root / dir / name, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
  };
  make("a", "zenity", false);
  make("b", "kdialog", true);
  make("c", "zenity", true);
  const std::string a = (root / "a").string(), b = (root / "b").string(), c = (root / "c").string();
  struct Case {
    std::string path;
    std::string program;  // "" for none
  };
  const Case cases[] = {
      {a, ""}, {a + ":" + b, b + "/kdialog"}, {b + ":" + c, c + "/zenity"}, {"::" + a + "::" + c, c + "/zenity"},
      {"", ""}, {"relative:.", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    const auto command = platform::detail::PickerCommand(k.path);
    // Fatal on a mismatch, since the lines below read the command.
    ASSERT_EQ(command.has_value(), !k.program.empty());
    if (!command) continue;
    EXPECT_EQ(command->front(), k.program);
    const bool zenity = k.program.ends_with("zenity");
    // Both sets of arguments allow several files and ask for one path a line, the form
    // PickerOutputPaths splits.
    for (const char* arg : zenity ? std::vector<const char*>{"--file-selection", "--multiple", "--separator=\n"}
                                  : std::vector<const char*>{"--getopenfilename", "--multiple", "--separate-output"}) {
      EXPECT_NE(std::find(command->begin(), command->end(), arg), command->end()) << arg;
    }
  }
}

TEST(PickerProgram, PrintsOnePathALine) {
  using V = std::vector<std::string>;
  // Blank lines give no path, a carriage return before the newline is dropped, and the last line
  // counts without a newline. Spaces and non-ASCII letters inside a path are kept.
  const std::pair<std::string, V> cases[] = {
      {"", {}},
      {"\n", {}},
      {"/a b/c.jpg\n", {"/a b/c.jpg"}},
      {"/x.png\n/y é.jpg", {"/x.png", "/y é.jpg"}},
      {"/x.png\r\n\n/y.jpg\r\n", {"/x.png", "/y.jpg"}},
  };
  for (const auto& [output, paths] : cases) EXPECT_EQ(platform::detail::PickerOutputPaths(output), paths) << output;
}

TEST(PicturesLayout, TwelveTilesInFourColumnsClearOfTheTitleAndTheBottomRow) {
  for (int slot = 0; slot < kTilesPerPage; ++slot) {
    SCOPED_TRACE(slot);
    const platform::Rect t = TileRect(slot);
    EXPECT_EQ(t.Width(), kThumbWidth);
    EXPECT_EQ(t.Height(), kThumbHeight);
    EXPECT_GE(t.left, 0);
    EXPECT_LE(t.right, 1920);
    EXPECT_GE(t.top, 24 + 150) << "below the title";
    // The 6 pixels are the focus frame's reach outside the tile.
    EXPECT_LE(t.bottom + 6, 976) << "above Back and the page buttons, focus frame included";
    for (const platform::Rect& mark : {RemoveMarkRect(slot), ViewMarkRect(slot)}) {
      EXPECT_TRUE(mark.left >= t.left && mark.right <= t.right && mark.top >= t.top && mark.bottom <= t.bottom);
    }
    EXPECT_LE(ViewMarkRect(slot).right, RemoveMarkRect(slot).left) << "the marks do not overlap";
    for (int other = slot + 1; other < kTilesPerPage; ++other) {
      const platform::Rect o = TileRect(other);
      // `other` is a later slot, so it may lie to the right, below or, in a later row, to the
      // left, but never only above. The 12 pixel gap is twice the frame's 6, so the frames of two
      // neighbours cannot overlap.
      EXPECT_TRUE(o.left >= t.right + 12 || o.top >= t.bottom + 12 || o.right + 12 <= t.left) << other;
    }
  }
  // Slot 4 starts the second row under slot 0, and slot 3 still sits in the first: four columns.
  EXPECT_EQ(TileRect(0).left, TileRect(4).left);
  EXPECT_EQ(TileRect(3).top, TileRect(0).top);
}

TEST(PicturesLayout, PagesHoldTheAddTileAndElevenOrTwelvePictures) {
  // The add tile takes one place, so n pictures fill n + 1 tiles, twelve to a page, rounded up. 11
  // pictures make 12 tiles and one page; 12 make 13 tiles and two; 200 make 201 tiles and 17.
  const std::pair<std::size_t, int> cases[] = {{0, 1}, {11, 1}, {12, 2}, {23, 2}, {24, 3}, {200, 17}};
  for (const auto& [pictures, pages] : cases) EXPECT_EQ(PageCount(pictures), pages) << pictures;
}

TEST_F(PicturesTest, ShowsAddFirstThenTheNewestAndPagesThroughTheRest) {
  // With the add tile this is 26 items: pages of 12, 12 and 2. Page 0 shows seeds 25 to 15, page 1
  // shows 14 to 3, page 2 shows 2 and 1.
  Keep(25);
  auto scene = Build();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(SeedOn(*scene, 0), 0);
  EXPECT_EQ(SeedOn(*scene, 1), 25);
  EXPECT_EQ(SeedOn(*scene, 11), 15);
  EXPECT_EQ(scene->thumbs.size(), 12u);
  EXPECT_TRUE(scene->thumbs[0].IsEmpty()) << "the add tile has no thumbnail";
  EXPECT_EQ(scene->thumbs[1].Width(), kThumbWidth);

  // Previous does nothing on the first page; next pages on; the last page ends early.
  EXPECT_EQ(Tick(*scene, Click(1340 + 42, 976 + 42)), nullptr);
  EXPECT_EQ(scene->page, 0);
  // Tick returns the scene to go to next; null means the screen stays, so paging happens inside
  // the same scene.
  EXPECT_EQ(Tick(*scene, Click(1796 + 42, 976 + 42)), nullptr);
  EXPECT_EQ(scene->page, 1);
  EXPECT_EQ(SeedOn(*scene, 0), 14);
  Tick(*scene, Click(1796 + 42, 976 + 42));
  EXPECT_EQ(scene->page, 2);
  EXPECT_EQ(SeedOn(*scene, 0), 2);
  EXPECT_EQ(SeedOn(*scene, 1), 1);
  EXPECT_EQ(SeedOn(*scene, 2), -1);
  Tick(*scene, Click(1796 + 42, 976 + 42));
  EXPECT_EQ(scene->page, 2) << "no page beyond the last";
  Tick(*scene, Click(1340 + 42, 976 + 42));
  EXPECT_EQ(scene->page, 1);

  // A page asked for beyond the end shows the last one.
  auto far = Build(40);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->page, 2);
}

TEST_F(PicturesTest, TheFocusWalksTheTilesAndThePageButtonsAndPressesThem) {
  // Fourteen pictures and the add tile need two pages, so there is a next page to reach and it is
  // also the last.
  const auto hashes = Keep(14);
  auto scene = Build();
  ASSERT_NE(scene, nullptr);
  Tick(*scene, Press(Key::Right));
  EXPECT_TRUE(scene->focus.Is(0)) << "the first press only shows the focus";
  Tick(*scene, Press(Key::Right));
  EXPECT_TRUE(scene->focus.Is(1));
  Tick(*scene, Press(Key::Down));
  // Down adds a row of four: slot 1 to slot 5.
  EXPECT_TRUE(scene->focus.Is(5));
  Tick(*scene, Press(Key::Down));
  Tick(*scene, Press(Key::Down));
  EXPECT_TRUE(scene->focus.Is(kTilesPerPage + 1) || scene->focus.Is(kTilesPerPage + 2))
      << "down from the last row reaches the bottom row";

  // The focus on the next-page button pages on; the pad's B goes back to the title.
  auto fresh = Build();
  // The first Right shows the focus on slot 0, three more reach slot 3, and two Downs go through 7
  // to 11, the last tile.
  for (Key k : {Key::Right, Key::Right, Key::Right, Key::Right, Key::Down, Key::Down}) Tick(*fresh, Press(k));
  ASSERT_TRUE(fresh->focus.Is(11));
  Tick(*fresh, Press(Key::Down));
  ASSERT_TRUE(fresh->focus.Is(kTilesPerPage + 1)) << "down from the last tile: the next-page button";
  EXPECT_EQ(Tick(*fresh, Press(Key::Enter)), nullptr);
  EXPECT_EQ(fresh->page, 1);
  EXPECT_FALSE(fresh->focus.Focused().has_value()) << "no page further: the focus lets go";
  EXPECT_NE(dynamic_cast<TitleScene*>(Tick(*fresh, Press(Key::PadB)).get()), nullptr);

  // Enter on a picture plays the kept copy of that picture.
  auto playing = Build();
  // Shows the focus on the add tile, then moves to slot 1, the newest picture, which is the last
  // hash Keep returned.
  for (Key k : {Key::Right, Key::Right}) Tick(*playing, Press(k));
  auto next = Tick(*playing, Press(Key::Enter));
  auto* preparing = dynamic_cast<PreparePictureScene*>(next.get());
  ASSERT_NE(preparing, nullptr);
  EXPECT_EQ(preparing->storedHash, hashes.back());
  EXPECT_EQ(preparing->path, PictureStore::InSaveFolder().value().CoverPath(hashes.back()));
}

TEST_F(PicturesTest, AddAPictureRunsThePickerAndKeepsWhatWasChosen) {
  auto scene = Build();
  ASSERT_NE(scene, nullptr);
  const auto addTile = Centre(TileRect(0));
  EXPECT_EQ(Tick(*scene, ClickAt(addTile)), nullptr);
  EXPECT_EQ(script->opens, 1);
  Tick(*scene, ClickAt(addTile));
  EXPECT_EQ(script->opens, 1) << "no second dialog over the first";

  // The dialog answers two files: one a picture, one not; the screen lists the picture.
  const std::string good = (SaveRoot() / "chosen.png").string();
  platform::Picture pixels = Flat(7);
  // A real PNG file, so the import has something it can decode. The lambda turns the encoded bytes
  // into the string WriteFile takes.
  WriteFile(good, [&] {
    auto png = EncodePng(pixels.width, pixels.height, pixels.rgba);
    return std::string(png.begin(), png.end());
  }());
  const std::string bad = (SaveRoot() / "notes.txt").string();
  WriteFile(bad, "not a picture");
  script->answer = std::vector<std::string>{good, bad};
  // The order matters: this tick takes the dialog's answer and hands the files to the import,
  // WaitIdle waits for that work to end, and the next tick lets the screen pick up the result.
  Tick(*scene, Idle(5, 5));
  test::TestServices().imports.WaitIdle();
  Tick(*scene, Idle(5, 5));
  ASSERT_EQ(scene->pictures.size(), 1u);
  EXPECT_EQ(scene->pictures[0].name, "chosen.png");
  // A prefix test: rfind from position 0 finds the text only at the very start. The reason after
  // the colon is left open.
  EXPECT_EQ(scene->status.rfind("Could not add notes.txt: ", 0), 0u) << scene->status;

  // Files dropped on the screen are kept too; cancelling the dialog adds nothing.
  const std::string dropped = (SaveRoot() / "dropped.png").string();
  pixels = Flat(8);
  WriteFile(dropped, [&] {
    auto png = EncodePng(pixels.width, pixels.height, pixels.rgba);
    return std::string(png.begin(), png.end());
  }());
  platform::InputState drop = Idle(5, 5);
  drop.droppedFiles = {dropped, good};
  Tick(*scene, drop);
  test::TestServices().imports.WaitIdle();
  Tick(*scene, Idle(5, 5));
  ASSERT_EQ(scene->pictures.size(), 2u) << "the same picture twice is one";
  // `good` was dropped after this file but was already kept, so adding it again does not move it
  // to the front.
  EXPECT_EQ(scene->pictures[0].name, "dropped.png");
  Tick(*scene, ClickAt(addTile));
  // An empty list is the cancelled dialog; nullopt would leave it open.
  script->answer = std::vector<std::string>{};
  Tick(*scene, Idle(5, 5));
  EXPECT_EQ(scene->pictures.size(), 2u);
}

TEST_F(PicturesTest, WithoutAPickerTheAddTileSaysToDropFiles) {
  script->available = false;
  auto scene = Build();
  ASSERT_NE(scene, nullptr);
  const auto before = Frame(*scene, Idle(5, 5));
  Tick(*scene, ClickAt(Centre(TileRect(0))));
  // Set once Open has returned false.
  EXPECT_TRUE(scene->noPicker);
  const auto after = Frame(*scene, Idle(5, 5));
  const platform::Rect t = TileRect(0);
  EXPECT_NE(At(before, t.left + 40, t.top + 60), At(after, t.left + 40, t.top + 60)) << "the tile changed";
}

TEST_F(PicturesTest, RemovingTakesASecondClickOnTheMarkAndAnythingElseCancels) {
  const auto hashes = Keep(3);
  auto scene = Build();
  ASSERT_NE(scene, nullptr);
  const auto mark = Centre(RemoveMarkRect(1));  // seed 3, the newest
  Tick(*scene, ClickAt(mark));
  // The pending removal is held as the picture's hash, not as a tile number.
  EXPECT_EQ(scene->confirmRemove, hashes[2]);
  Tick(*scene, Click(900, 60));  // the title: cancels
  EXPECT_FALSE(scene->confirmRemove.has_value());
  EXPECT_EQ(scene->pictures.size(), 3u);

  Tick(*scene, ClickAt(mark));
  Tick(*scene, ClickAt(Centre(RemoveMarkRect(2))));  // another picture's mark asks again, for that one
  EXPECT_EQ(scene->confirmRemove, hashes[1]);
  EXPECT_EQ(scene->pictures.size(), 3u);
  // The second click on the same mark removes seed 2, so seed 3 stays on slot 1 and seed 1 moves
  // up to slot 2.
  Tick(*scene, ClickAt(Centre(RemoveMarkRect(2))));
  ASSERT_EQ(scene->pictures.size(), 2u);
  EXPECT_EQ(SeedOn(*scene, 1), 3);
  EXPECT_EQ(SeedOn(*scene, 2), 1);
  // Read from a newly opened store, to show the picture left the save folder and not just the
  // screen's list.
  EXPECT_EQ(PictureStore::InSaveFolder().value().List().size(), 2u);

  // Delete twice on the focused picture does the same.
  for (Key k : {Key::Right, Key::Right, Key::Delete}) Tick(*scene, Press(k));
  // Two Rights put the focus on slot 1, seed 3 again, and the first Delete only asks.
  EXPECT_EQ(scene->confirmRemove, hashes[2]);
  Tick(*scene, Press(Key::Delete));
  EXPECT_EQ(scene->pictures.size(), 1u);
}

TEST_F(PicturesTest, OnlyACleardPictureCanBeViewedWholeAndTheViewerLeadsBack) {
  // Newest first puts seed 2 on slot 1 and the cleared seed 1 on slot 2.
  Keep(2, {1});
  auto scene = Build(0);
  ASSERT_NE(scene, nullptr);
  // Seed 2 (newest, slot 1) is not cleared: its view corner plays the stage like the rest of the tile.
  EXPECT_NE(dynamic_cast<PreparePictureScene*>(Tick(*scene, ClickAt(Centre(ViewMarkRect(1)))).get()), nullptr);
  scene = Build(0);
  auto next = Tick(*scene, ClickAt(Centre(ViewMarkRect(2))));
  auto* viewer = dynamic_cast<PictureViewScene*>(next.get());
  ASSERT_NE(viewer, nullptr);
  // 48 is the width Flat gives its pictures, so this is the full copy and not the thumbnail.
  EXPECT_EQ(viewer->picture.Width(), 48) << "the kept copy, whole";
  EXPECT_NE(dynamic_cast<YourPicturesScene*>(Tick(*viewer, Click(10, 10)).get()), nullptr);

  // The cleared mark shows on the cleared tile only.
  const auto pixels = Frame(*scene, Idle(5, 5));
  const platform::Rect cleared = TileRect(2);
  const platform::Rect open = TileRect(1);
  EXPECT_NE(At(pixels, cleared.left + 60, cleared.bottom - 30), At(pixels, open.left + 60, open.bottom - 30));
}

TEST_F(PicturesTest, AnUnchangedScreenDrawsTheSameFrame) {
  Keep(3, {2});
  auto scene = Build();
  ASSERT_NE(scene, nullptr);
  // The pointer stays at the same spot throughout, so a differing frame could not be blamed on
  // hovering.
  Tick(*scene, Idle(700, 300));
  const auto first = Frame(*scene, Idle(700, 300));
  Tick(*scene, Idle(700, 300));
  EXPECT_EQ(Frame(*scene, Idle(700, 300)), first);
}

// Goes through the title's own click handling, so it covers the button's position as well as the
// scene it leads to.
TEST_F(PicturesTest, TheTitlesButtonOpensTheScreen) {
  auto title = NewTitleScene(test::TestServices());
  auto* t = dynamic_cast<TitleScene*>(title.get());
  ASSERT_NE(t, nullptr) << ErrorText(title);
  t->frameIndex = 100;
  auto next = Tick(*t, Click(1536 + 180, 860 + 52));
  EXPECT_NE(dynamic_cast<YourPicturesScene*>(next.get()), nullptr) << ErrorText(next);
}

}  // namespace
}  // namespace tessarine::test
