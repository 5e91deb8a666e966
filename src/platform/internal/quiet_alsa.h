// ALSA prints every failure of its probe ("ALSA lib pcm.c:...") to standard error, a dozen lines on a
// machine with no sound card. While a QuietAlsa lives, ALSA's messages are dropped. Only Linux has ALSA
// (os/linux/quiet_alsa.cpp); elsewhere it does nothing (os/quiet_alsa_none.cpp).
#pragma once

namespace tessarine::platform {

class QuietAlsa {
 public:
  QuietAlsa();
  ~QuietAlsa();
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  // libasound and its snd_lib_error_set_handler; unused where there is no ALSA.
  [[maybe_unused]] void* library_ = nullptr;
  [[maybe_unused]] void* setHandler_ = nullptr;
};

}  // namespace tessarine::platform
