// The process entry point.
#include "cli.h"
#include "main.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

namespace {
// The console's output code page before the game switched it to UTF-8; put back at exit.
UINT savedOutputCodePage = 0;

void RestoreOutputCodePage() { SetConsoleOutputCP(savedOutputCodePage); }

// Started from the desktop, the console window belongs to this process alone: close it. Started from a
// command prompt, keep it so that the diagnostic lines show there, and have it read them as UTF-8 (some
// are Japanese) until the game ends. Failures are ignored.
void DetachOwnConsole() {
  HWND console = GetConsoleWindow();
  if (console == nullptr) return;
  DWORD owner = 0;
  GetWindowThreadProcessId(console, &owner);
  if (owner == GetCurrentProcessId()) {
    FreeConsole();
    return;
  }
  savedOutputCodePage = GetConsoleOutputCP();
  if (savedOutputCodePage != 0 && savedOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(RestoreOutputCodePage);
  }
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
