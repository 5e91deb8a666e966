// Text as code points.
#pragma once

#include <string>
#include <string_view>

namespace tessarine {

// The mark put in place of what cannot be decoded.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code points of UTF-8 `text`; each byte of a broken sequence (a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate, a value past U+10FFFF) becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace tessarine
