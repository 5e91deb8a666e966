// Placeholder until the platform layer is built.
#include "platform/loop.h"
