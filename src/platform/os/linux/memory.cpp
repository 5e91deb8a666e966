// Memory on Linux with glibc: the allocator's thresholds, its huge-page tunable, and pages of the
// executable dropped once read.
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/embedded.h"

namespace tessarine::platform {

void TuneAllocatorForLargePictures() {
  // Every block of 1 MB or more (a picture's pixels, a texture's surface) is a mapping of its own,
  // handed back to the system when freed. Left to itself, glibc raises this threshold after the first
  // such block is freed and then serves 8 MB pictures from the heap, where the holes they leave keep
  // the footprint growing over a long evening (+28 MB in half an hour of play). Fresh pages for each
  // picture measured no slower here than recycled ones (bench/decode_bench, BENCH_UNTUNED=1).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // One arena for every thread: what a worker frees (a photo decoded off the main thread) is then
  // reused by the main thread instead of staying resident in an arena of its own.
  mallopt(M_ARENA_MAX, 1);
}

void RestartWithHugePages(int argc, char** argv) {
#if !defined(__SANITIZE_ADDRESS__)
  // A picture's pixels come and go in mappings of their own (see TuneAllocatorForLargePictures), and
  // each 4 KiB page of a fresh mapping costs a fault on first touch: on a virtual machine that was most
  // of the time a 12-megapixel photo took to become a stage (bench/picture_bench: 559 -> 257 ms on one
  // virtual machine, 240 -> 201 ms on another, for 14 to 42 ms more at start and 1-2 MB more resident).
  // glibc backs its blocks with huge pages when its tunable says so, and reads tunables only as a
  // program starts.
  if (argc < 1) return;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) return;
  std::string value;
  if (tunables != nullptr && *tunables != '\0') {
    value = tunables;
    value += ':';
  }
  value += "glibc.malloc.hugetlb=1";
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);  // returns only when it failed
#else
  (void)argc;
  (void)argv;
#endif
}

void ReturnFreedMemory() { malloc_trim(0); }

void ForgetEmbeddedPages(std::span<const std::uint8_t> bytes) {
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
}

}  // namespace tessarine::platform
