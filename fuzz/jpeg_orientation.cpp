// JpegOrientation walks the marker segments of untrusted JPEG bytes and the TIFF structure of an EXIF
// block: every offset in them comes from the file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "platform/photo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int orientation = tessarine::platform::JpegOrientation(std::span<const std::uint8_t>(data, size));
  FUZZ_CHECK(orientation >= 1 && orientation <= 8);
  return 0;
}
