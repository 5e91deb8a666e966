// The bench probe: a one-line status file that the soak driver (bench/soak.sh) reads to steer the game
// like a player would. It writes only in a build configured with -DTESSARINE_PROBE=ON; in every other
// build these calls return at once. The file is named by the environment variable TESSARINE_PROBE_FILE.
#pragma once

#include <cstdint>

namespace tessarine::probe {

// Records a new screen (its type name); every call after the first counts as a change of screen.
void NoteScreen(const char* name);
// Records the ball, its velocity, the paddle and the stage state of the stage in play this tick.
void NoteStage(std::int64_t ballX, std::int64_t ballY, std::int64_t ballVX, std::int64_t ballVY,
               std::int64_t panelX, std::int64_t gameState, bool paused);

}  // namespace tessarine::probe
