// The player's own pictures: reading a file the game did not make and decoding it as carefully as an
// image viewer would (ordinary files only, bounded sizes, decompression bombs refused before any large
// allocation, the camera's orientation applied), and scaling it to cover the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "base/result.h"

namespace tessarine::platform {

// Largest picture accepted, by its header: pixels on either side, and pixels in all.
inline constexpr std::int64_t kPhotoMaxSide = 20000;
inline constexpr std::int64_t kPhotoMaxPixels = 100'000'000;
// Largest file read (bytes); a photo of 100 megapixels fits well within it.
inline constexpr std::int64_t kPhotoMaxFileBytes = std::int64_t{256} * 1024 * 1024;

// Reads the whole file at `path` (UTF-8). Only an ordinary file is read: a folder, a pipe or a device
// fails at once without blocking. Errors say what went wrong in a few plain words ("the file is empty").
Result<std::vector<std::uint8_t>> ReadPhotoFile(const std::string& path);

// Decodes PNG or JPEG bytes (chosen by signature) into an upright, opaque picture: transparent areas
// are laid over black and a JPEG's EXIF orientation is applied. A large JPEG is decoded at the smallest
// of the decoder's own reduced scales that still covers coverWidth x coverHeight once upright.
// Errors are plain words ("it is not a PNG or JPEG picture", "the picture is damaged (...)").
Result<Picture> DecodePhoto(std::span<const std::uint8_t> bytes, int coverWidth, int coverHeight);

// The EXIF orientation (1..8) stored in a JPEG's APP1 segment; 1 when there is none or it is unreadable.
int JpegOrientation(std::span<const std::uint8_t> bytes);

// `picture` scaled to cover width x height, centred, the overhang cropped; each output pixel averages
// the source area it covers (a box filter; a linear blend where the picture is enlarged).
Picture CoverScale(const Picture& picture, int width, int height);

}  // namespace tessarine::platform
