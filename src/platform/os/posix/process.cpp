// The process on POSIX systems: the arguments are already bytes in the system's encoding (UTF-8 on every
// system the game supports), and a program started from the desktop gets no terminal.
#include "platform/process.h"

namespace tessarine::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return {argv + 1, argv + argc};
}

void DetachOwnConsole() {}

}  // namespace tessarine::platform
