#pragma once
// Hexadecimal text of binary data: two upper-case digits per byte, high nibble first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string zBinToHexU(const void* data, size_t size);
std::string zBinToHexU(const std::vector<uint8_t>& bytes);
std::wstring zBinToHexUW(const void* data, size_t size);

// Decodes hexadecimal text (either case). Fails, leaving out empty, when the length is odd, a
// character is not a hex digit, or the result would exceed maxBytes.
constexpr size_t zHEX_DEFAULT_MAX = size_t(256) * 1024 * 1024;
bool zHexToBin(std::string_view text, std::vector<uint8_t>& out, size_t maxBytes = zHEX_DEFAULT_MAX);
bool zHexToBin(std::wstring_view text, std::vector<uint8_t>& out, size_t maxBytes = zHEX_DEFAULT_MAX);
