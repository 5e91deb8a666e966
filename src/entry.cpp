// The process entry point.
#include "cli.h"
#include "main.h"

#ifdef _WIN32
#include <windows.h>

namespace {
// Started from the desktop, the console window belongs to this process alone: close it. Started from a
// command prompt, keep it so that the diagnostic lines show there. Failures are ignored.
void DetachOwnConsole() {
  HWND console = GetConsoleWindow();
  if (console == nullptr) return;
  DWORD owner = 0;
  GetWindowThreadProcessId(console, &owner);
  if (owner == GetCurrentProcessId()) FreeConsole();
}
}  // namespace
#endif

int main(int argc, char** argv) {
  const tessarine::CommandLine line = tessarine::ParseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
  if (line.action != tessarine::CommandLine::Action::Run) return tessarine::AnswerCommandLine(line);
#ifdef _WIN32
  DetachOwnConsole();
#endif
  return tessarine::RunGame(line.options);
}
