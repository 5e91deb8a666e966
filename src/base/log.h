// Lines the game prints for the player on standard output.
#pragma once

#include <string>

namespace tessarine {

// Prints a music failure (or any message) as one line on standard output and flushes it.
void PrintLine(const std::string& text);

}  // namespace tessarine
