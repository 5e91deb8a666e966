// Raw access to the files compiled into the executable (generated at build time from assets/).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessarine::platform {

// One embedded file: its path ("assets/...") and its bytes (which live for the whole process).
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::uint8_t> bytes;
};

// Every embedded file, sorted by path (byte order).
std::span<const EmbeddedFile> EmbeddedFiles();

// Says that `bytes` (all or part of an embedded file) have been read and copied: the memory pages that
// lie wholly inside them leave the process's resident memory. They stay in the system's file cache, and a
// later read finds the same bytes. Without this, every picture and sound ever read keeps its pages of
// the executable resident, 20 MB and more over an evening of play. Linux only (os/linux/memory.cpp);
// elsewhere it does nothing.
void ForgetEmbeddedPages(std::span<const std::uint8_t> bytes);

}  // namespace tessarine::platform
