// The process entry point.
#include "main.h"

#include <cstring>
#include <string>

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

namespace {
// "--picture FILE" starts with the player's picture instead of the title. (A stopgap until the game
// has a full command-line parser.)
std::string picturePathOf(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--picture") == 0) return argv[i + 1];
  }
  return {};
}
}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  DetachOwnConsole();
#endif
  return tessarine::RunGame(picturePathOf(argc, argv));
}
