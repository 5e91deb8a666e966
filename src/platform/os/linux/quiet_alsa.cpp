#include "platform/internal/quiet_alsa.h"

#include <dlfcn.h>

namespace tessarine::platform {

namespace {

using Handler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetHandler = int (*)(Handler handler);

void ignore(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/, ...) {}

}  // namespace

// libasound is opened here only to reach its handler (SDL opens the same copy itself when it tries
// ALSA), so the game gains no link dependency and runs where ALSA is missing.
QuietAlsa::QuietAlsa() {
  library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) return;
  setHandler_ = dlsym(library_, "snd_lib_error_set_handler");
  if (setHandler_ != nullptr) reinterpret_cast<SetHandler>(setHandler_)(&ignore);
}

QuietAlsa::~QuietAlsa() {
  if (setHandler_ != nullptr) reinterpret_cast<SetHandler>(setHandler_)(nullptr);  // ALSA's own printer again
  if (library_ != nullptr) dlclose(library_);
}

}  // namespace tessarine::platform
