#include <cstdint>
#include <span>

#include "platform/embedded.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tessarine::platform {

void ForgetEmbeddedPages(std::span<const std::uint8_t> bytes) {
#if defined(__linux__)
  // The files sit in the executable's read-only data, a private mapping of the file that is never
  // written, so dropping its pages loses nothing: the next read maps them from the file cache again.
  // Only whole pages inside `bytes` go; a page shared with other data stays as it is.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || bytes.empty()) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes.size()) / page * page;
  if (last <= first) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)bytes;
#endif
}

}  // namespace tessarine::platform
