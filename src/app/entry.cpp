// The process entry point.
#include "app/cli.h"
#include "app/main.h"
#include "platform/memory.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  tessarine::platform::RestartWithHugePages(argc, argv);
  const tessarine::CommandLine line = tessarine::ParseCommandLine(tessarine::platform::ProgramArguments(argc, argv));
  if (line.action != tessarine::CommandLine::Action::Run) return tessarine::AnswerCommandLine(line);
  // A replay check is a console command: its answer goes to the console it was started from.
  if (!line.options.check) tessarine::platform::DetachOwnConsole();
  return tessarine::RunGame(line.options);
}
