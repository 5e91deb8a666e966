/*
 * With TESSARINE_PROBE defined, keeps one status line in the file named by TESSARINE_PROBE_FILE,
 * showing the latest screen and stage values. Both entry points update one shared state and
 * rewrite the whole line, so a value stays until it is next noted. Without the macro they are
 * empty functions and callers need no conditionals.
 */
#include "base/probe.h"

#ifdef TESSARINE_PROBE

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tessarine::probe {

namespace {

struct State {
  std::FILE* file = nullptr;
  bool opened = false;
  std::string screen = "-";
  std::int64_t changes = 0;
  std::int64_t ballX = 0, ballY = 0, ballVX = 0, ballVY = 0, panelX = 0, gameState = 0;
  bool paused = false;
};

State& state() {
  static State s;
  return s;
}

// Rewrites the one line in place; padded to a fixed width so a shorter line leaves no tail behind.
void write() {
  State& s = state();
  if (!s.opened) {
    // Set before the attempt, so an unset variable or a failed open is not retried on later calls.
    s.opened = true;
    if (const char* path = std::getenv("TESSARINE_PROBE_FILE"); path != nullptr && *path != '\0') {
      s.file = std::fopen(path, "w");
    }
  }
  if (s.file == nullptr) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s %lld %lld %lld %lld %lld %lld %lld %d", s.screen.c_str(),
                static_cast<long long>(s.changes), static_cast<long long>(s.ballX), static_cast<long long>(s.ballY),
                static_cast<long long>(s.ballVX), static_cast<long long>(s.ballVY), static_cast<long long>(s.panelX),
                static_cast<long long>(s.gameState), s.paused ? 1 : 0);
  std::fseek(s.file, 0, SEEK_SET);
  std::fprintf(s.file, "%-150s\n", line);
  // Lets another process read the new line while the game still runs.
  std::fflush(s.file);
}

}  // namespace

void NoteScreen(const char* name) {
  State& s = state();
  // The first screen only replaces the "-" and is not counted; after three calls, changes is 2.
  if (s.screen != "-") ++s.changes;
  s.screen = name;
  write();
}

void NoteStage(std::int64_t ballX, std::int64_t ballY, std::int64_t ballVX, std::int64_t ballVY, std::int64_t panelX,
               std::int64_t gameState, bool paused) {
  State& s = state();
  s.ballX = ballX;
  s.ballY = ballY;
  s.ballVX = ballVX;
  s.ballVY = ballVY;
  s.panelX = panelX;
  s.gameState = gameState;
  s.paused = paused;
  write();
}

}  // namespace tessarine::probe

#else

namespace tessarine::probe {

void NoteScreen(const char*) {}
void NoteStage(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, bool) {}

}  // namespace tessarine::probe

#endif
