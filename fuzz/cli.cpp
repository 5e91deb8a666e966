// The command-line parser, on any arguments. The input is the arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/cli.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tessarine::CommandLine;
  // The list starts with one empty argument and each NUL opens another, so "a", NUL, NUL, "b"
  // gives "a", "" and "b". An input of no bytes still passes one empty argument, which the parser
  // refuses.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const CommandLine line = tessarine::ParseCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::Run:
      FUZZ_CHECK(line.text.empty());
      FUZZ_CHECK(!line.options.picture || !line.options.picture->empty());
      // Bare files fill the picture first and are refused beside a replay, so extra pictures imply
      // a picture and no replay.
      FUZZ_CHECK(line.options.morePictures.empty() || (line.options.picture && !line.options.replay));
      for (const std::string& more : line.options.morePictures) FUZZ_CHECK(!more.empty());
      break;
    case CommandLine::Action::PrintHelp:
      FUZZ_CHECK(line.text == tessarine::HelpText());
      break;
    case CommandLine::Action::PrintVersion:
      FUZZ_CHECK(line.text == tessarine::VersionText());
      break;
    case CommandLine::Action::Fail:
      // The prefix test comes first, so back() never runs on an empty text.
      FUZZ_CHECK(line.text.rfind("tessarine: ", 0) == 0 && line.text.back() == '\n');
      break;
  }
  return 0;
}
