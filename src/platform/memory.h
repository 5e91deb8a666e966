// How the process's memory is tuned and handed back to the system. The system's port answers (glibc on
// Linux: os/linux/memory.cpp; Windows: os/win32/memory.cpp); where there is nothing to tune, these do
// nothing (os/posix/memory.cpp).
#pragma once

namespace tessarine::platform {

// Called first thing in main. On Linux with glibc, starts the program once more (same arguments, same
// process) with glibc's tunable for huge pages set, unless GLIBC_TUNABLES names that tunable already
// (say "glibc.malloc.hugetlb=0", for a tool that follows the process, such as valgrind). Elsewhere, and
// when that start fails, returns and the program goes on as it is.
void RestartWithHugePages(int argc, char** argv);

// Gives picture-sized blocks mappings of their own, so that freeing one hands its memory back (glibc
// only; elsewhere nothing). Graphics::Create calls it; ReturnFreedMemory also gives back what the small
// blocks leave free after each screen change.
void TuneAllocatorForLargePictures();

// Hands the pages of freed memory back to the system. Picture-sized blocks go back as they are freed;
// the many small blocks of a screen leave pages free in the heap that only this returns. Called once a
// screen change is over (the old screen gone, the new one built, its decoding buffers freed), so the
// footprint follows the screen on view. Costs a walk over the heap.
void ReturnFreedMemory();

}  // namespace tessarine::platform
