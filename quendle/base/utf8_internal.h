#pragma once
// UTF-8 conversions private to the runtime base (the text library offers the public ones).
#include <string>
#include <string_view>

namespace zd_base_detail {
/// Wide text to UTF-8; lone surrogates and values above U+10FFFF become U+FFFD.
std::string ToUTF8(std::wstring_view text);
/// UTF-8 to wide text; invalid sequences become U+FFFD.
std::wstring FromUTF8(std::string_view text);
} // namespace zd_base_detail
