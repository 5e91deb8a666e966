// The one PNG decoder and the one JPEG decoder, shared by the game's own pictures (picture.cpp) and the
// player's (photo.cpp). They give straight-alpha RGBA pixels as stored, and say why they failed in a
// kind and the decoder's own words; each caller turns those into its own messages and adds what it
// needs on top (laying transparency over black, turning a photo upright).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/picture.h"

namespace tessarine::platform::codecs {

// Largest picture decoded, by its header, checked before anything of that size is allocated.
struct Limits {
  std::int64_t maxSide = 0;    // pixels on either side
  std::int64_t maxPixels = 0;  // pixels in all
};

struct Failure {
  enum class Kind {
    CannotDecode,  // the decoder could not start (out of memory)
    Damaged,       // the data is not a picture the decoder can read, or claims more than the file holds
    TooLarge,      // the header is beyond the limits; width and height say what it claims
    CutShort,      // a JPEG ends before its last row (only when incomplete pictures are refused)
  };
  Kind kind = Kind::Damaged;
  std::string detail;  // the decoder's words, e.g. "IHDR: CRC error"
  std::int64_t width = 0;
  std::int64_t height = 0;
};

using Decoded = std::variant<Picture, Failure>;

// A picture of width x height pixels, every byte 0 (transparent black).
Picture BlankPicture(int width, int height);

// Every colour type and bit depth, with the sample values as stored (16 bits scaled to 8, no gamma
// applied). A header whose pixels could not fit in the file, even at deflate's best ratio, is refused
// before the pixels are allocated.
Decoded DecodePng(std::span<const std::uint8_t> bytes, const Limits& limits);

struct JpegOptions {
  // Decode at the smallest of the decoder's reduced scales that still covers this size as stored;
  // none: at full size.
  std::optional<std::pair<int, int>> cover;
  // Refuse a stream that the decoder could only read in part; otherwise what it decoded is kept.
  bool refuseIncomplete = false;
};

// Alpha is 255 everywhere; CMYK inks are turned into RGB.
Decoded DecodeJpeg(std::span<const std::uint8_t> bytes, const Limits& limits, const JpegOptions& options);

}  // namespace tessarine::platform::codecs
