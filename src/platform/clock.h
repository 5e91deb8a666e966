// The calendar as the system keeps it.
#pragma once

#include <ctime>

namespace tessarine::platform {

// `seconds` broken down in the player's time zone, and in UTC. Safe to call from any thread.
std::tm LocalTime(std::time_t seconds);
std::tm UtcTime(std::time_t seconds);

}  // namespace tessarine::platform
