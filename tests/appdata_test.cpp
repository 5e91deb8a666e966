// Save data: where the save folder is, and that the save file is read and written whole and safely.
#include "appdata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tessarine {
namespace {

namespace fs = std::filesystem;

// Reads an environment variable, remembering whether it was set at all.
std::optional<std::string> getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void setEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

unsigned permBits(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The entries of a folder, by name.
std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// A save folder with the game's folder name, LOCALAPPDATA and HOME restored, a known umask and no
// save hook after each test.
class AppDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirName("Halvenor");
    oldUmask_ = ::umask(022);
  }
  void TearDown() override {
    setEnv("LOCALAPPDATA", local_);
    setEnv("HOME", home_);
    ::umask(oldUmask_);
    detail::SetBeforeReplaceHook(nullptr);
    SetAppDirName("Halvenor");
  }

  // Runs `fn` as an unprivileged user when the tests run as root (where permission bits do not stop
  // reads or writes) and returns what it returns; runs it directly otherwise.
  static std::string asUnprivileged(const std::function<std::string()>& fn) { return test::AsUnprivileged(fn); }
  static constexpr uid_t kNobody = 65534;

  const fs::path folder_ = test::SaveRoot() / "Halvenor";
  const fs::path file_ = test::SaveFilePath();

 private:
  std::optional<std::string> local_ = getEnv("LOCALAPPDATA");
  std::optional<std::string> home_ = getEnv("HOME");
  mode_t oldUmask_ = 0;
};

// ---- Where the save folder is ----

struct EnvCase {
  const char* label;
  std::optional<std::string> local;
  std::optional<std::string> home;
  std::string want;  // the folder, or the error text
  bool fails = false;
};

// Names the case in test listings.
void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.label; }

class SaveDirTest : public AppDataTest, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(SaveDirTest, ResolvesFromTheEnvironment) {
  const EnvCase& c = GetParam();
  setEnv("LOCALAPPDATA", c.local);
  setEnv("HOME", c.home);

  auto dir = detail::getUserSaveDir("Halvenor");
  if (c.fails) {
    ASSERT_FALSE(dir.ok()) << dir.value();
    EXPECT_EQ(dir.error().Text(), c.want);
    // Every read and write fails the same way.
    auto loaded = LoadGameData(kSaveFileName);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().Text(), c.want);
    auto saved = SaveGameData(kSaveFileName, "000000");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Text(), c.want);
  } else {
    ASSERT_TRUE(dir.ok()) << dir.error().Text();
    EXPECT_EQ(dir.value(), c.want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environment, SaveDirTest,
    ::testing::Values(EnvCase{"LocalAppData", "/users/p/AppData/Local", "/home/p", "/users/p/AppData/Local/Halvenor"},
                      EnvCase{"LocalAppDataTrailingSeparator", "/users/p/AppData/Local/", std::nullopt,
                              "/users/p/AppData/Local/Halvenor"},
                      EnvCase{"LocalAppDataUnclean", "//users//p/./x/../AppData/Local//", std::nullopt,
                              "/users/p/AppData/Local/Halvenor"},
                      EnvCase{"LocalAppDataRelative", "./saves/", std::nullopt, "saves/Halvenor"},
                      EnvCase{"EmptyLocalAppDataFallsBackToHome", "", "/home/p",
                              "/home/p/Library/Application Support/Halvenor"},
                      EnvCase{"UnsetLocalAppDataFallsBackToHome", std::nullopt, "/home/p/",
                              "/home/p/Library/Application Support/Halvenor"},
                      EnvCase{"NeitherSet", std::nullopt, std::nullopt, "USER_HOME not defined", true},
                      EnvCase{"BothEmpty", "", "", "USER_HOME not defined", true}),
    [](const ::testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.label); });

TEST_F(AppDataTest, FolderNameMustBeSetFirst) {
  const std::string want = "appDirName is not initialized: call SetAppDirName at startup";
  auto dir = detail::getUserSaveDir("");
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().Text(), want);

  SetAppDirName("");
  auto loaded = LoadGameData(kSaveFileName);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().Text(), want);
  auto saved = SaveGameData(kSaveFileName, "000000");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Text(), want);
  EXPECT_FALSE(fs::exists(folder_));
}

// ---- Writing and reading the file ----

TEST_F(AppDataTest, FirstSaveCreatesFolderAndExactlySixBytes) {
  // The parents of the save folder are missing too.
  const fs::path root = test::SaveRoot() / "new" / "local";
  setenv("LOCALAPPDATA", root.c_str(), 1);

  ASSERT_EQ(SaveGameData(kSaveFileName, "000000"), std::nullopt);

  const fs::path file = root / "Halvenor" / kSaveFileName;
  EXPECT_EQ(test::ReadFile(file), "000000");
  EXPECT_EQ(fs::file_size(file), 6u);
  EXPECT_EQ(permBits(file), 0644u);
  EXPECT_EQ(permBits(root / "Halvenor"), 0755u);
  EXPECT_EQ(permBits(root), 0755u);
  // Nothing but the save file is left behind.
  EXPECT_EQ(listDir(root / "Halvenor"), std::vector<std::string>{kSaveFileName});
}

TEST_F(AppDataTest, RecordsRoundTripByteForByte) {
  // Each is written over the previous one, so a shorter record must not keep the longer one's tail.
  const std::string byteOrderMark = "\xEF\xBB\xBF";
  const std::vector<std::string> records = {
      "000000", "010000\r\n", "", "111111", byteOrderMark + "000000", "1", std::string("10\0001\n11extra", 13),
      "000000"};
  for (const std::string& r : records) {
    SCOPED_TRACE(::testing::PrintToString(r));
    ASSERT_EQ(SaveGameData(kSaveFileName, r), std::nullopt);
    EXPECT_EQ(test::ReadFile(file_), r);
    auto loaded = LoadGameData(kSaveFileName);
    ASSERT_TRUE(loaded.ok()) << loaded.error().Text();
    EXPECT_EQ(loaded.value(), r);
  }
  EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
}

TEST_F(AppDataTest, ReadsFileWrittenByOthers) {
  test::WriteFile(file_, "000000\n");
  auto loaded = LoadGameData(kSaveFileName);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Text();
  EXPECT_EQ(loaded.value(), "000000\n");
}

TEST_F(AppDataTest, RewriteKeepsTheFilesPermissionBits) {
  test::WriteFile(file_, "000000");
  fs::permissions(file_, fs::perms(0600));
  ASSERT_EQ(SaveGameData(kSaveFileName, "100000"), std::nullopt);
  EXPECT_EQ(test::ReadFile(file_), "100000");
  EXPECT_EQ(permBits(file_), 0600u);
}

TEST_F(AppDataTest, MissingFileIsAnErrorWithItsPath) {
  auto loaded = LoadGameData(kSaveFileName);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().Text(), "open " + file_.string() + ": No such file or directory");
}

TEST_F(AppDataTest, FolderInPlaceOfTheFileFailsBothWays) {
  fs::create_directories(file_);

  auto loaded = LoadGameData(kSaveFileName);
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().Text().find(file_.string()), std::string::npos) << loaded.error().Text();
  EXPECT_NE(loaded.error().Text().find("Is a directory"), std::string::npos) << loaded.error().Text();

  auto saved = SaveGameData(kSaveFileName, "000000");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Text(), "open " + file_.string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
}

TEST_F(AppDataTest, FileInPlaceOfTheFolderFailsToSave) {
  test::WriteFile(test::SaveRoot() / "blocker", "x");
  setenv("LOCALAPPDATA", (test::SaveRoot() / "blocker").c_str(), 1);
  auto saved = SaveGameData(kSaveFileName, "000000");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Text(), "mkdir " + (test::SaveRoot() / "blocker").string() + ": Not a directory");
}

TEST_F(AppDataTest, UnreadableFileIsAnError) {
  test::WriteFile(file_, "000000");
  fs::permissions(file_, fs::perms::none);
  const std::string got = asUnprivileged([] {
    auto loaded = LoadGameData(kSaveFileName);
    return loaded.ok() ? "read: " + loaded.value() : loaded.error().Text();
  });
  EXPECT_EQ(got, "open " + file_.string() + ": Permission denied");
}

TEST_F(AppDataTest, ReadOnlyFileIsNotReplaced) {
  // The folder is writable, so only the file's own bits forbid the write.
  test::WriteFile(file_, "000000");
  fs::permissions(file_, fs::perms(0444));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder_.c_str(), kNobody, kNobody), 0);
  }
  const std::string got = asUnprivileged([] {
    auto loaded = LoadGameData(kSaveFileName);
    if (!loaded.ok()) return "read failed: " + loaded.error().Text();
    auto saved = SaveGameData(kSaveFileName, "010000");
    return saved ? saved->Text() : std::string("saved");
  });
  EXPECT_EQ(got, "open " + file_.string() + ": Permission denied");
  EXPECT_EQ(test::ReadFile(file_), "000000");
  EXPECT_EQ(permBits(file_), 0444u);
  EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
}

TEST_F(AppDataTest, SaveDataExistsUnlessKnownToBeAbsent) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    bool exists;
  };
  const fs::path blocker = test::SaveRoot() / "blocker";
  const Case cases[] = {
      {"nothing yet", [] {}, false},
      {"empty folder", [&] { fs::create_directories(folder_); }, false},
      {"empty file", [&] { test::WriteFile(file_, ""); }, true},
      {"record", [&] { test::WriteFile(file_, "000000"); }, true},
      {"folder in place of the file", [&] { fs::create_directories(file_); }, true},
      {"file in place of the save folder",
       [&] {
         test::WriteFile(blocker, "x");
         setenv("LOCALAPPDATA", blocker.c_str(), 1);
       },
       false},
      {"folder name not set", [] { SetAppDirName(""); }, false},
  };
  const std::string root = test::SaveRoot().string();
  for (const Case& c : cases) {
    fs::remove_all(test::SaveRoot());
    fs::create_directories(test::SaveRoot());
    setenv("LOCALAPPDATA", root.c_str(), 1);
    SetAppDirName("Halvenor");
    c.arrange();
    EXPECT_EQ(SaveDataExists(kSaveFileName), c.exists) << c.label;
  }
}

// ---- An interrupted save leaves the old record whole ----

TEST_F(AppDataTest, FailedReplaceKeepsOldRecordAndCleansUp) {
  ASSERT_EQ(SaveGameData(kSaveFileName, "100000"), std::nullopt);

  std::string seenTemp;
  detail::SetBeforeReplaceHook([&](const std::string& tempPath) -> MaybeError {
    seenTemp = tempPath;
    // The new record is complete on disk beside the old one, which is still untouched.
    EXPECT_EQ(fs::path(tempPath).parent_path(), folder_);
    EXPECT_EQ(test::ReadFile(tempPath), "110000");
    EXPECT_EQ(permBits(tempPath), 0644u);
    EXPECT_EQ(test::ReadFile(file_), "100000");
    return Error("disk pulled out");
  });

  auto saved = SaveGameData(kSaveFileName, "110000");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Text(), "disk pulled out");
  EXPECT_FALSE(seenTemp.empty());
  EXPECT_EQ(test::ReadFile(file_), "100000");
  EXPECT_EQ(permBits(file_), 0644u);
  EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
}

TEST_F(AppDataTest, CrashDuringSaveKeepsOldRecord) {
  ASSERT_EQ(SaveGameData(kSaveFileName, "100000"), std::nullopt);
  detail::SetBeforeReplaceHook([](const std::string&) -> MaybeError { std::_Exit(3); });
  // The process dies after writing the new record and before it replaces the save file.
  EXPECT_EXIT((void)SaveGameData(kSaveFileName, "111111"), ::testing::ExitedWithCode(3), "");
  detail::SetBeforeReplaceHook(nullptr);

  auto loaded = LoadGameData(kSaveFileName);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Text();
  EXPECT_EQ(loaded.value(), "100000");

  // The next save succeeds and leaves no leftover of the crashed one.
  ASSERT_EQ(SaveGameData(kSaveFileName, "110000"), std::nullopt);
  EXPECT_EQ(test::ReadFile(file_), "110000");
  EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
}

}  // namespace
}  // namespace tessarine
