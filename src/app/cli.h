// The command line: what the player asked for when starting the game. Pure text in, a decision out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// How to start a game run, as chosen on the command line; an unset field keeps the usual behaviour.
struct StartOptions {
  std::optional<bool> fullscreen;      // true: open fullscreen; false or unset: a 960 x 540 window
  std::optional<std::string> picture;  // a picture file to play as a stage instead of opening the title
  std::optional<std::string> replay;   // a replay file to watch instead of opening the title
  bool check = false;                  // with `replay`: step it headless and say whether it still matches
  // Further picture files, kept in "Your pictures" as they are given (no name is empty).
  std::vector<std::string> morePictures;
};

// What the command line asks the program to do.
struct CommandLine {
  enum class Action {
    Run,           // start the game with `options`
    PrintHelp,     // print `text` on standard output, exit 0
    PrintVersion,  // print `text` on standard output, exit 0
    Fail,          // print `text` on standard error, exit kUsageExitStatus
  };
  Action action = Action::Run;
  StartOptions options;
  std::string text;  // every line ends in '\n'
};

// The exit status for a command line the program does not understand.
inline constexpr int kUsageExitStatus = 2;

// Reads the arguments (without the program name) from left to right. --help or --version answers at
// once, so later arguments are not looked at; an unknown option fails with one line naming it, followed
// by the usage. Arguments that are no option (and every one after "--") are picture files, as a file
// manager's "Open with" passes them: the first plays as with --picture (unless --picture names one) and
// the rest are kept, as a drop of several files does. With --replay they are an error.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Prints the text of a command line whose action is not Run on its stream; returns the exit status.
int AnswerCommandLine(const CommandLine& line);

// The full --help text: usage, what the game is, options, controls.
std::string HelpText();

// The --version text: "Tessarine " and the version.
std::string VersionText();

}  // namespace tessarine
