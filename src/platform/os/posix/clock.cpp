/*
 * Breaks seconds since the epoch into calendar fields, using the reentrant calls that fill the
 * caller's own struct.
 */
#include "platform/clock.h"

namespace tessarine::platform {

std::tm LocalTime(std::time_t seconds) {
  std::tm out{};
  localtime_r(&seconds, &out);
  return out;
}

std::tm UtcTime(std::time_t seconds) {
  std::tm out{};
  gmtime_r(&seconds, &out);
  return out;
}

}  // namespace tessarine::platform
