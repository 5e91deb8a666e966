// Placeholder until the platform layer is built.
#include "platform/text.h"
