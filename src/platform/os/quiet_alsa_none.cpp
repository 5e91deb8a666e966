// Only Linux has ALSA: elsewhere there is nothing to quieten.
#include "platform/internal/quiet_alsa.h"

namespace tessarine::platform {

QuietAlsa::QuietAlsa() = default;
QuietAlsa::~QuietAlsa() = default;

}  // namespace tessarine::platform
