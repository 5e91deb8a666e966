// Memory on Windows: the C runtime's heap gives back what it can; there is nothing to tune at start.
#include "platform/memory.h"

#include <malloc.h>

#include <cstdint>
#include <span>

#include "platform/embedded.h"

namespace tessarine::platform {

void RestartWithHugePages(int, char**) {}
void TuneAllocatorForLargePictures() {}
void ReturnFreedMemory() { _heapmin(); }
void ForgetEmbeddedPages(std::span<const std::uint8_t>) {}

}  // namespace tessarine::platform
