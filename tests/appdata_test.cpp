// Save data: where the save folder is, and that the save file is read and written whole and safely.
#include "game/appdata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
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
    detail::SetSaveHook(nullptr);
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
  detail::SetSaveHook([&](detail::SaveStep step, const std::string& tempPath) -> MaybeError {
    if (step != detail::SaveStep::BeforeReplace) return std::nullopt;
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
  detail::SetSaveHook([](detail::SaveStep step, const std::string&) -> MaybeError {
    if (step == detail::SaveStep::BeforeReplace) std::_Exit(3);
    return std::nullopt;
  });
  // The process dies after writing the new record and before it replaces the save file.
  EXPECT_EXIT((void)SaveGameData(kSaveFileName, "111111"), ::testing::ExitedWithCode(3), "");
  detail::SetSaveHook(nullptr);

  auto loaded = LoadGameData(kSaveFileName);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Text();
  EXPECT_EQ(loaded.value(), "100000");

  // The dead process's temporary file stays (a save removes only its own), and the next save neither
  // trips over it nor touches it.
  std::vector<std::string> before = listDir(folder_);
  ASSERT_EQ(before.size(), 2u);
  const std::string leftover = before[0] == kSaveFileName ? before[1] : before[0];
  EXPECT_EQ(test::ReadFile(folder_ / leftover), "111111");
  ASSERT_EQ(SaveGameData(kSaveFileName, "110000"), std::nullopt);
  EXPECT_EQ(test::ReadFile(file_), "110000");
  EXPECT_EQ(test::ReadFile(folder_ / leftover), "111111");
  EXPECT_EQ(listDir(folder_).size(), 2u);
}

// ---- Temporary files are this write's own ----

TEST_F(AppDataTest, EachWriteUsesItsOwnTemporaryFileBesideTheSave) {
  std::vector<std::string> temps;
  detail::SetSaveHook([&](detail::SaveStep step, const std::string& tempPath) -> MaybeError {
    if (step == detail::SaveStep::TempCreated) {
      temps.push_back(tempPath);
      // Created new and empty, with the bits a new save file gets.
      EXPECT_EQ(fs::file_size(tempPath), 0u);
      EXPECT_EQ(permBits(tempPath), 0644u);
    }
    return std::nullopt;
  });
  ASSERT_EQ(SaveGameData(kSaveFileName, "000000"), std::nullopt);
  ASSERT_EQ(SaveGameData(kSaveFileName, "100000"), std::nullopt);
  ASSERT_EQ(temps.size(), 2u);
  EXPECT_NE(temps[0], temps[1]);
  const std::string prefix = file_.string() + ".tmp-" + std::to_string(::getpid()) + "-";
  for (const std::string& t : temps) EXPECT_EQ(t.rfind(prefix, 0), 0u) << t;
  EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
  // A new file is 0644 less the umask, as a plain create would make it.
  detail::SetSaveHook(nullptr);
  fs::remove(file_);
  ::umask(027);
  ASSERT_EQ(SaveGameData(kSaveFileName, "000000"), std::nullopt);
  EXPECT_EQ(permBits(file_), 0640u);
}

TEST_F(AppDataTest, ThingsNamedLikeTemporaryFilesAreLeftAlone) {
  // A folder under the old fixed temporary name, and another process's temporary file.
  fs::create_directories(folder_ / (std::string(kSaveFileName) + ".tmp"));
  const fs::path others = folder_ / (std::string(kSaveFileName) + ".tmp-1-0123456789ab");
  test::WriteFile(others, "11");
  ASSERT_EQ(SaveGameData(kSaveFileName, "010000"), std::nullopt);
  EXPECT_EQ(test::ReadFile(file_), "010000");
  EXPECT_TRUE(fs::is_directory(folder_ / (std::string(kSaveFileName) + ".tmp")));
  EXPECT_EQ(test::ReadFile(others), "11");
  EXPECT_EQ(listDir(folder_).size(), 3u);
}

// ---- Symbolic links ----

TEST_F(AppDataTest, SaveThroughALinkUpdatesItsTargetAndKeepsTheLink) {
  struct Case {
    const char* label;
    std::string linkText;  // what the save file's link holds
    fs::path target;       // the file it finally names
    std::string existing;  // the target's content before, or "" for no target (a dangling link)
    std::vector<std::pair<fs::path, std::string>> chain;  // further links: path, link text
  };
  const fs::path synced = test::SaveRoot() / "synced";
  const Case cases[] = {
      {"absolute", (synced / "save.txt").string(), synced / "save.txt", "100000", {}},
      {"relative", "../synced/save.txt", synced / "save.txt", "100000", {}},
      {"dangling", (synced / "save.txt").string(), synced / "save.txt", "", {}},
      {"dangling relative", "../synced/new.txt", synced / "new.txt", "", {}},
      {"chain of two", (synced / "hop").string(), synced / "save.txt", "100000", {{synced / "hop", "save.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(test::SaveRoot());
    fs::create_directories(folder_);
    fs::create_directories(synced);
    if (!c.existing.empty()) {
      test::WriteFile(c.target, c.existing);
      fs::permissions(c.target, fs::perms(0600));
    }
    for (const auto& [path, text] : c.chain) fs::create_symlink(text, path);
    fs::create_symlink(c.linkText, file_);

    ASSERT_EQ(SaveGameData(kSaveFileName, "110000"), std::nullopt);

    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
    EXPECT_EQ(fs::read_symlink(file_).string(), c.linkText);
    for (const auto& [path, text] : c.chain) EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ(test::ReadFile(c.target), "110000");
    EXPECT_EQ(permBits(c.target), c.existing.empty() ? 0644u : 0600u);
    auto loaded = LoadGameData(kSaveFileName);
    ASSERT_TRUE(loaded.ok()) << loaded.error().Text();
    EXPECT_EQ(loaded.value(), "110000");
    // No temporary file is left in either folder.
    EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
    EXPECT_EQ(listDir(synced).size(), 1u + c.chain.size());
  }
}

TEST_F(AppDataTest, LinkLoopIsAnError) {
  fs::create_directories(folder_);
  fs::create_symlink(folder_ / "b", file_);
  fs::create_symlink(file_, folder_ / "b");
  auto saved = SaveGameData(kSaveFileName, "000000");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Text(), "open " + file_.string() + ": Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
  EXPECT_EQ(listDir(folder_).size(), 2u);
}

// ---- A folder in which no file can be created ----

TEST_F(AppDataTest, LockedFolderWithAWritableFileIsWrittenInPlace) {
  test::WriteFile(file_, "000000");
  if (::geteuid() == 0) {
    fs::permissions(file_, fs::perms(0666));  // the child is not the owner
  } else {
    fs::permissions(folder_, fs::perms(0555));
  }
  const std::string got = asUnprivileged([] {
    ::testing::internal::CaptureStdout();
    auto saved = SaveGameData(kSaveFileName, "010000");
    const std::string out = ::testing::internal::GetCapturedStdout();
    return (saved ? saved->Text() : std::string("saved")) + "|" + out;
  });
  fs::permissions(folder_, fs::perms(0755));
  EXPECT_EQ(got, "saved|Cannot create a temporary file beside " + file_.string() +
                     " (Permission denied): writing the file in place\n");
  EXPECT_EQ(test::ReadFile(file_), "010000");
  EXPECT_EQ(listDir(folder_), std::vector<std::string>{kSaveFileName});
}

TEST_F(AppDataTest, LockedFolderWithoutTheFileFailsQuietly) {
  fs::create_directories(folder_);
  if (::geteuid() != 0) fs::permissions(folder_, fs::perms(0555));
  const std::string got = asUnprivileged([] {
    ::testing::internal::CaptureStdout();
    auto saved = SaveGameData(kSaveFileName, "000000");
    const std::string out = ::testing::internal::GetCapturedStdout();
    return (saved ? saved->Text() : std::string("saved")) + "|" + out;
  });
  fs::permissions(folder_, fs::perms(0755));
  EXPECT_EQ(got, "open " + file_.string() + ": Permission denied|");
  EXPECT_TRUE(listDir(folder_).empty());
}

// ---- Readers take only a regular file of bounded size, and never wait ----

// Runs `fn` in a child process and returns its text, or "hung" when it has not finished after
// `seconds` (the child is then killed), or "crashed" when it died.
std::string inChildWithin(const std::function<std::string()>& fn, int seconds) {
  const test::ChildResult child = test::RunInChild(fn, seconds);
  if (child.hung) return "hung";
  if (child.crashed) return "crashed";
  return child.out;
}

TEST_F(AppDataTest, ReadersRefuseWhatIsNoRegularFileWithoutWaiting) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> arrange;
    std::string want;  // after the path
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, ": not a regular file"},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, ": not a regular file"},
      {"link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, ": not a regular file"},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, ": Is a directory"},
      {"one byte over the limit",
       [](const fs::path& p) { test::WriteFile(p, std::string(kMaxSaveFileBytes + 1, '1')); },
       ": larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    c.arrange(file_);
    const std::string got = inChildWithin(
        [] {
          auto loaded = LoadGameData(kSaveFileName);
          return loaded.ok() ? "read " + std::to_string(loaded.value().size()) + " bytes" : loaded.error().Text();
        },
        10);
    EXPECT_EQ(got, "read " + file_.string() + c.want);
  }
}

TEST_F(AppDataTest, ReadersTakeALinkToARegularFileAndAFileOfExactlyTheLimit) {
  const std::string big = std::string(kMaxSaveFileBytes - 6, '0') + "111111";
  test::WriteFile(test::SaveRoot() / "elsewhere.txt", big);
  fs::create_directories(folder_);
  fs::create_symlink(test::SaveRoot() / "elsewhere.txt", file_);
  auto loaded = LoadGameData(kSaveFileName);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Text();
  EXPECT_EQ(loaded.value(), big);
}

TEST_F(AppDataTest, WriterRefusesWhatIsNoRegularFile) {
  // A FIFO named by the save file's link: writing would replace it, or hang writing into it.
  fs::create_directories(folder_);
  const fs::path fifo = test::SaveRoot() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink(fifo, file_);
  auto saved = SaveGameData(kSaveFileName, "000000");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Text(), "open " + fifo.string() + ": not a regular file");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
}

// ---- Two copies of the game saving at once ----

// A child process that saves `record` and stops at `step` until told to go on, or dies there when
// `dieThere`. Talks over two pipes: it writes one byte when it has reached the step, reads one to go on.
struct Saver {
  pid_t pid = -1;
  int reached = -1;  // read end: the child is at its step
  int proceed = -1;  // write end: let it continue

  Saver(const std::string& record, detail::SaveStep step, bool dieThere) {
    int up[2];
    int down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return;
    std::fflush(stdout);
    pid = ::fork();
    if (pid == 0) {
      ::close(up[0]);
      ::close(down[1]);
      detail::SetSaveHook([&](detail::SaveStep at, const std::string&) -> MaybeError {
        if (at != step) return std::nullopt;
        (void)!::write(up[1], "r", 1);
        if (dieThere) ::raise(SIGKILL);
        char go = 0;
        (void)!::read(down[0], &go, 1);
        return std::nullopt;
      });
      ::_exit(SaveGameData(kSaveFileName, record) ? 1 : 0);
    }
    ::close(up[1]);
    ::close(down[0]);
    reached = up[0];
    proceed = down[1];
  }
  // Waits until the child stands at its step (or died there).
  bool waitReached() const {
    char c = 0;
    return ::read(reached, &c, 1) == 1;
  }
  void letGo() const { (void)!::write(proceed, "g", 1); }
  // Reaps the child: its exit status, or -signal when it was killed.
  int finish() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(reached);
    ::close(proceed);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
};

TEST_F(AppDataTest, TwoCopiesSavingAtOnceLeaveAWholeRecord) {
  using Step = detail::SaveStep;
  struct Case {
    const char* label;
    Step aStep;  // where A waits
    Step bStep;  // where B stops
    bool bDies;  // B is killed there
    const char* want;
  };
  // A writes 111111 and waits just before its rename while B writes 000000 (or dies writing it).
  const Case cases[] = {
      {"B killed at its write", Step::BeforeReplace, Step::TempCreated, true, "111111"},
      {"B killed before its rename", Step::BeforeReplace, Step::BeforeReplace, true, "111111"},
      {"B saves meanwhile, A renames last", Step::BeforeReplace, Step::BeforeReplace, false, "111111"},
      {"A waits at its write, B saves meanwhile", Step::TempCreated, Step::BeforeReplace, false, "111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(folder_);
    ASSERT_EQ(SaveGameData(kSaveFileName, "100000"), std::nullopt);

    Saver a("111111", c.aStep, false);
    ASSERT_TRUE(a.waitReached());
    Saver b("000000", c.bStep, c.bDies);
    ASSERT_TRUE(b.waitReached());
    if (!c.bDies) b.letGo();
    const int bStatus = b.finish();
    EXPECT_EQ(bStatus, c.bDies ? -SIGKILL : 0);
    // Whatever B did, the save holds a whole record: the old one, or B's.
    const std::string between = test::ReadFile(file_);
    EXPECT_TRUE(between == "100000" || (!c.bDies && between == "000000")) << between;
    a.letGo();
    EXPECT_EQ(a.finish(), 0) << "A's save reports success";
    EXPECT_EQ(test::ReadFile(file_), c.want);
    // Only a killed B leaves its temporary file; nothing else stays.
    EXPECT_EQ(listDir(folder_).size(), c.bDies ? 2u : 1u);
  }
}

}  // namespace
}  // namespace tessarine
