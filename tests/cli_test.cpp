// The command line: every way of starting the game, and what each asks for.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"

namespace tessarine {
namespace {

using Action = CommandLine::Action;

// One row of the table. args leaves out the program name, so an empty list is a plain start.
// fullscreen has three states: nullopt means neither option was given, which a plain bool could
// not tell from --windowed. A field that does not belong to the row's action is filled in but not
// compared.
struct Case {
  std::vector<std::string> args;
  Action action;
  std::optional<bool> fullscreen;  // for Run
  std::string firstLine;           // for Fail: the one-line error
};

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, ParsesAsExpected) {
  const Case& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  // The switch below compares what belongs to the expected action, so a wrong action ends the test
  // here instead of adding failures that say nothing new.
  ASSERT_EQ(line.action, c.action);
  switch (c.action) {
    case Action::Run:
      // Two optionals are compared: a parser that filled in false for a plain start would fail the
      // first row.
      EXPECT_EQ(line.options.fullscreen, c.fullscreen);
      EXPECT_EQ(line.text, "");
      break;
    case Action::PrintHelp:
      EXPECT_EQ(line.text, HelpText());
      break;
    case Action::PrintVersion:
      EXPECT_EQ(line.text, VersionText());
      break;
    case Action::Fail:
      // The + 1 keeps the newline in the piece that is compared. With no newline in the text, npos
      // + 1 wraps to 0 and the piece is empty, so the check fails instead of throwing.
      EXPECT_EQ(line.text.substr(0, line.text.find('\n') + 1), c.firstLine + "\n");
      EXPECT_NE(line.text.find("\nUsage: tessarine "), std::string::npos) << line.text;
      break;
  }
}

// Arguments are read from left to right and the first one that settles the matter wins: "--help
// --bogus" prints the help, "--bogus --help" fails. Names must match in full and in case, and an
// unknown option is reported without its value, '--bogus' for "--bogus=1". An empty argument is an
// error even after a good file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTable,
    ::testing::Values(
        Case{{}, Action::Run, std::nullopt, ""}, Case{{"--fullscreen"}, Action::Run, true, ""},
        Case{{"--windowed"}, Action::Run, false, ""},
        Case{{"--fullscreen", "--windowed"}, Action::Run, false, ""},  // the last one counts
        Case{{"--windowed", "--fullscreen"}, Action::Run, true, ""},
        Case{{"--fullscreen", "--"}, Action::Run, true, ""}, Case{{"--help"}, Action::PrintHelp, std::nullopt, ""},
        Case{{"-h"}, Action::PrintHelp, std::nullopt, ""}, Case{{"--version"}, Action::PrintVersion, std::nullopt, ""},
        // --help and --version answer at once: what follows them is not looked at.
        Case{{"--help", "--bogus"}, Action::PrintHelp, std::nullopt, ""},
        Case{{"--fullscreen", "--version", "stray"}, Action::PrintVersion, std::nullopt, ""},
        Case{{"--bogus"}, Action::Fail, std::nullopt, "tessarine: unknown option '--bogus'"},
        Case{{"--bogus", "--help"}, Action::Fail, std::nullopt, "tessarine: unknown option '--bogus'"},
        Case{{"-x"}, Action::Fail, std::nullopt, "tessarine: unknown option '-x'"},
        Case{{"--full"}, Action::Fail, std::nullopt, "tessarine: unknown option '--full'"},
        Case{{"--Fullscreen"}, Action::Fail, std::nullopt, "tessarine: unknown option '--Fullscreen'"},
        Case{{"--bogus=1"}, Action::Fail, std::nullopt, "tessarine: unknown option '--bogus'"},
        Case{{"--fullscreen=yes"}, Action::Fail, std::nullopt, "tessarine: option '--fullscreen' takes no value"},
        Case{{"--replay", "r", "x.png"}, Action::Fail, std::nullopt, "tessarine: unexpected argument 'x.png'"},
        Case{{"-"}, Action::Fail, std::nullopt, "tessarine: unexpected argument '-'"},
        Case{{""}, Action::Fail, std::nullopt, "tessarine: unexpected argument ''"},
        Case{{"a.png", ""}, Action::Fail, std::nullopt, "tessarine: unexpected argument ''"}));

TEST(CommandLineText, HelpNamesEveryOptionAndTheControls) {
  const std::string help = HelpText();
  // rfind with position 0 can match at index 0 and nowhere else, so this checks how the text
  // starts.
  EXPECT_EQ(help.rfind("Usage: tessarine ", 0), 0u) << help;
  // The space after P and M asks for the letter at the end of a word; the bare letter would also
  // be found inside other words.
  for (const char* word :
       {"--fullscreen", "--windowed", "--picture", "--help", "--version", "F11", "Escape", "Ctrl+W", "P ", "M "}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(help.back(), '\n');
}

// --picture takes the next argument (or what follows '=') as the file, whatever it looks like.
TEST(CommandLinePicture, TakesTheFileThatFollows) {
  struct PictureCase {
    std::vector<std::string> args;
    std::optional<std::string> picture;  // nullopt: the line fails
    std::optional<bool> fullscreen;
  };
  // An empty name counts as no name: "--picture=" and "--picture" with an empty argument fail like
  // a "--picture" that ends the line.
  const PictureCase cases[] = {
      {{"--picture", "holiday.jpg"}, "holiday.jpg", std::nullopt},
      {{"--picture=my photo — été.png"}, "my photo — été.png", std::nullopt},
      {{"--picture", "-odd-name.png", "--fullscreen"}, "-odd-name.png", true},
      {{"--fullscreen", "--picture", "a.png", "--picture", "b.png"}, "b.png", true},  // the last one counts
      {{"--picture", "--help"}, "--help", std::nullopt},
      {{"--picture"}, std::nullopt, std::nullopt},
      {{"--picture="}, std::nullopt, std::nullopt},
      {{"--picture", ""}, std::nullopt, std::nullopt},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    if (!c.picture) {
      ASSERT_EQ(line.action, Action::Fail);
      EXPECT_NE(line.text.find("\nUsage: tessarine "), std::string::npos) << line.text;
      continue;
    }
    // An ASSERT in this loop ends the whole test, so the rows after a failing one are not tried;
    // the trace gives the arguments of the row that failed.
    ASSERT_EQ(line.action, Action::Run) << line.text;
    EXPECT_EQ(line.options.picture, c.picture);
    EXPECT_EQ(line.options.fullscreen, c.fullscreen);
  }
  // 45 characters are the 42 of the error, its newline and the first two letters of the usage,
  // which must therefore follow on the very next line.
  EXPECT_EQ(ParseCommandLine({"--picture"}).text.substr(0, 45), "tessarine: option '--picture' needs a file\nUs");
}

// Files given without an option, as a file manager's "Open with" passes them (Exec=tessarine %F): the
// first plays as with --picture, the others are kept in "Your pictures".
TEST(CommandLinePicture, FilesWithoutAnOptionPlayTheFirstAndKeepTheRest) {
  using Files = std::vector<std::string>;
  struct FilesCase {
    std::vector<std::string> args;
    std::string picture;
    Files more;
  };
  // Options may stand before, between or after the files. In the fifth row "b.jpg" comes first,
  // but --picture names the one to play and "b.jpg" goes to the list. The parser does not drop
  // duplicates.
  const FilesCase cases[] = {
      {{"/home/me/Pictures/holiday.jpg"}, "/home/me/Pictures/holiday.jpg", {}},
      {{"a.png", "b.jpg", "c.jpeg"}, "a.png", {"b.jpg", "c.jpeg"}},
      {{"été — 1.png", "--fullscreen", "b.jpg"}, "été — 1.png", {"b.jpg"}},
      {{"--picture", "a.png", "b.jpg"}, "a.png", {"b.jpg"}},  // --picture names the one to play
      {{"b.jpg", "--picture", "a.png"}, "a.png", {"b.jpg"}},
      {{"--", "--help", "-x.png"}, "--help", {"-x.png"}},  // after "--" every argument is a file
      {{"a.png", "a.png"}, "a.png", {"a.png"}},            // the same photo is kept once by the store
  };
  for (const FilesCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    ASSERT_EQ(line.action, Action::Run) << line.text;
    EXPECT_EQ(line.options.picture, c.picture);
    EXPECT_EQ(line.options.morePictures, c.more);
  }
  EXPECT_TRUE(ParseCommandLine({"--fullscreen"}).options.morePictures.empty());
  EXPECT_EQ(ParseCommandLine({"a.png", "--version"}).action, Action::PrintVersion);
}

TEST(CommandLineText, AnswerReturnsTheExitStatus) {
  // Both streams are caught over both calls, so the checks below also show that each answer goes
  // to its own stream: stdout holds the help and nothing of the error.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int helpStatus = AnswerCommandLine(ParseCommandLine({"--help"}));
  const int failStatus = AnswerCommandLine(ParseCommandLine({"--bogus"}));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(helpStatus, 0);
  EXPECT_EQ(failStatus, kUsageExitStatus);
  EXPECT_EQ(out, HelpText());
  EXPECT_EQ(err.rfind("tessarine: unknown option '--bogus'\n", 0), 0u) << err;
}

}  // namespace
}  // namespace tessarine
