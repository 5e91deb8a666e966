// The process entry point.
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/main.h"
#include "platform/graphics.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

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

// The arguments as UTF-8, read from the wide command line: `argv` is in the system's code page, which
// cannot name every file (a photo in a folder named in another script, say).
std::vector<std::string> utf8Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
    arg.resize(arg.size() - 1);  // the terminating zero
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
}
}  // namespace
#endif

int main(int argc, char** argv) {
  tessarine::platform::RestartWithHugePages(argc, argv);
#ifdef _WIN32
  (void)argc;
  (void)argv;
  const tessarine::CommandLine line = tessarine::ParseCommandLine(utf8Arguments());
#else
  const tessarine::CommandLine line = tessarine::ParseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
#endif
  if (line.action != tessarine::CommandLine::Action::Run) return tessarine::AnswerCommandLine(line);
#ifdef _WIN32
  // A replay check is a console command: its answer goes to the console it was started from.
  if (!line.options.check) DetachOwnConsole();
#endif
  return tessarine::RunGame(line.options);
}
