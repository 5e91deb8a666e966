/*
 * Writes text by length, unformatted, so percent signs and null bytes survive.
 */
#include "base/log.h"

#include <cstdio>

namespace tessarine {

void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tessarine
