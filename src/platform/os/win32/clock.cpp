/*
 * Breaks seconds since the epoch into calendar fields; these calls take the result pointer first.
 */
#include "platform/clock.h"

namespace tessarine::platform {

std::tm LocalTime(std::time_t seconds) {
  std::tm out{};
  localtime_s(&out, &seconds);
  return out;
}

std::tm UtcTime(std::time_t seconds) {
  std::tm out{};
  gmtime_s(&out, &seconds);
  return out;
}

}  // namespace tessarine::platform
