// Memory where the allocator has nothing to tune (macOS, the browser): every call does nothing.
#include "platform/memory.h"

#include <cstdint>
#include <span>

#include "platform/embedded.h"

namespace tessarine::platform {

void RestartWithHugePages(int, char**) {}
void TuneAllocatorForLargePictures() {}
void ReturnFreedMemory() {}
void ForgetEmbeddedPages(std::span<const std::uint8_t>) {}

}  // namespace tessarine::platform
