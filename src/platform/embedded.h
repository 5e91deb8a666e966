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

}  // namespace tessarine::platform
