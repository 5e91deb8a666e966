/*
 * Turns the argument list into a CommandLine that holds either the options to run with or a
 * finished text to print. ParseCommandLine scans from left to right, reads the options that take a
 * file itself and looks the others up in a table of flags. The first error, help or version
 * request ends the scan, while rules that link several arguments wait until the scan is over.
 * AnswerCommandLine then prints the text and gives the exit status.
 */
#include "app/cli.h"

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

#ifndef TESSARINE_VERSION
#error "TESSARINE_VERSION must be defined by the build (the project version)"
#endif

namespace tessarine {

namespace {

constexpr std::string_view kProgram = "tessarine";

// The options that take a value.
constexpr std::string_view kPictureOption = "--picture";
constexpr std::string_view kReplayOption = "--replay";

constexpr std::string_view kUsage =
    "Usage: tessarine [--fullscreen | --windowed] [--picture FILE] [--replay FILE [--check]] [FILE...]\n";

constexpr std::string_view kOptions =
    "Options:\n"
    "  --fullscreen   open the game fullscreen\n"
    "  --windowed     open the game in a 960 x 540 window (the default)\n"
    "  --picture FILE play FILE (a PNG or JPEG photo) as a stage of its own\n"
    "  --replay FILE  watch a replay (from the save folder's replays folder); a click or\n"
    "                 Escape ends it, P pauses; one of your own picture needs --picture too\n"
    "  --check        with --replay: step it without a window as fast as possible and say\n"
    "                 whether it still ends in the same state (exit 0 yes, 1 no, 2 unreadable)\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "  FILE...        PNG or JPEG photos: the first plays as with --picture, the others\n"
    "                 are kept in \"Your pictures\"\n";

constexpr std::string_view kControls =
    "Controls:\n"
    "  mouse          move the paddle\n"
    "  left click     launch the ball; press buttons; next picture in the album\n"
    "  F11            fullscreen on / off\n"
    "  Escape         leave fullscreen or the maximised window\n"
    "  arrow keys     move the paddle; move the focus in menus\n"
    "  Space, Enter   launch the ball; press the focused button\n"
    "  Backspace      go back\n"
    "  P              pause a stage and resume it\n"
    "  M              sound off / on\n"
    "  - and =        quieter, louder\n"
    "  Ctrl+W         quit\n"
    "A gamepad works too: stick or D-pad, A, B to go back, Start to pause.\n"
    "On a touch screen: drag to move the paddle, tap to launch and press buttons, the\n"
    "pause button beside the spare balls to pause.\n";

// The options that take no value, and what each one does to the result.
struct Flag {
  std::string_view name;
  // A plain function pointer, so the table's lambdas can't capture anything and change only the
  // line they are given.
  void (*apply)(CommandLine& line);
};

// Fullscreen and windowed write the same field, so the later one wins. The help and version
// entries replace the whole result, dropping options already gathered, and their new action stops
// the parser.
constexpr Flag kFlags[] = {
    {"--fullscreen", [](CommandLine& line) { line.options.fullscreen = true; }},
    {"--windowed", [](CommandLine& line) { line.options.fullscreen = false; }},
    {"--check", [](CommandLine& line) { line.options.check = true; }},
    {"--help",
     [](CommandLine& line) {
       line = {CommandLine::Action::PrintHelp, {}, HelpText()};
     }},
    {"-h",
     [](CommandLine& line) {
       line = {CommandLine::Action::PrintHelp, {}, HelpText()};
     }},
    {"--version",
     [](CommandLine& line) {
       line = {CommandLine::Action::PrintVersion, {}, VersionText()};
     }},
};

// Builds a result with default options, so nothing parsed before the error survives. The problem
// comes without a final newline, which is added here.
CommandLine failure(const std::string& problem) {
  std::string text = std::string(kProgram) + ": " + problem + "\n";
  text += kUsage;
  text += "Try 'tessarine --help' for more information.\n";
  return {CommandLine::Action::Fail, {}, std::move(text)};
}

}  // namespace

// Failures go to stderr with kUsageExitStatus, other texts to stdout with 0.
int AnswerCommandLine(const CommandLine& line) {
  const bool failed = line.action == CommandLine::Action::Fail;
  std::FILE* stream = failed ? stderr : stdout;
  std::fputs(line.text.c_str(), stream);
  std::fflush(stream);
  return failed ? kUsageExitStatus : 0;
}

std::string HelpText() {
  std::string text(kUsage);
  text += "\nTessarine, a block breaker where the blocks are a picture.\n\n";
  text += kOptions;
  text += "\n";
  text += kControls;
  return text;
}

// The literals are joined at compile time, so TESSARINE_VERSION has to expand to a string literal.
std::string VersionText() { return "Tessarine " TESSARINE_VERSION "\n"; }

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // This test also applies after "--", so neither an empty name nor "-" is ever taken as a file.
    if (arg.empty() || arg == "-") return failure("unexpected argument '" + arg + "'");
    if (optionsEnded || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Without '=', find gives npos and the name is the whole argument, so comparing sizes later
    // tells whether a value was attached. "--picture=a=b" splits at the first '=' into "--picture"
    // and "a=b".
    const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
    if (name == kPictureOption || name == kReplayOption) {
      // The file follows as the next argument or after '='; it may start with '-'.
      std::string file;
      if (name.size() != arg.size()) {
        file = arg.substr(name.size() + 1);
      } else if (i + 1 < args.size()) {
        // Advancing i keeps the loop from reading the value again as an argument: "--replay
        // --check" takes "--check" as the file name.
        file = args[++i];
      }
      // Covers "--picture=", an option that comes last and an empty next argument. A repeated
      // option overwrites the earlier file.
      if (file.empty()) return failure("option '" + std::string(name) + "' needs a file");
      (name == kPictureOption ? line.options.picture : line.options.replay) = std::move(file);
      continue;
    }
    const Flag* flag = nullptr;
    for (const Flag& f : kFlags) {
      if (f.name == name) flag = &f;
    }
    if (flag == nullptr) return failure("unknown option '" + std::string(name) + "'");
    // Even an empty value is refused: "--check=" has 8 characters against the name's 7.
    if (name.size() != arg.size()) return failure("option '" + std::string(name) + "' takes no value");
    flag->apply(line);
    // Later arguments go unread: "--help --bogus" prints the help, but "--bogus --help" fails.
    if (line.action != CommandLine::Action::Run) return line;
  }
  // Tested after the loop so that --check may stand before --replay.
  if (line.options.check && !line.options.replay) return failure("option '--check' needs --replay FILE");
  if (!files.empty() && line.options.replay) return failure("unexpected argument '" + files.front() + "'");
  auto more = files.begin();
  // The increment steps past the file taken here, so it isn't listed twice. Files b and c give
  // picture b and extra c; with "--picture a" both become extras.
  if (!files.empty() && !line.options.picture) line.options.picture = std::move(*more++);
  line.options.morePictures.assign(std::make_move_iterator(more), std::make_move_iterator(files.end()));
  return line;
}

}  // namespace tessarine
