// Hexadecimal text of binary data.
#include "quendle/text/hex.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Returns -1 for anything but a digit. A negative char turns into a huge uint32_t in the caller's
// cast and so misses all three ranges.
inline int Nibble(uint32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  return -1;
}

template <typename View>
bool Decode(View text, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  // Checked before the resize, so text over the limit fails without allocating. Empty text passes
  // and yields no bytes.
  if (text.size() % 2 != 0 || text.size() / 2 > maxBytes) return false;
  out.resize(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = Nibble(static_cast<uint32_t>(text[2 * i])), lo = Nibble(static_cast<uint32_t>(text[2 * i + 1]));
    // Earlier bytes are already stored by now, so out is cleared to keep a failed call from
    // returning half a result.
    if (hi < 0 || lo < 0) {
      out.clear();
      return false;
    }
    out[i] = static_cast<uint8_t>((hi << 4) | lo);
  }
  return true;
}

}  // namespace

std::string zBinToHexU(const void* data, size_t size) {
  std::string out(size * 2, '0');
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    // The byte 0x3C gives '3' from its high half, then 'C'.
    out[2 * i] = kDigits[p[i] >> 4];
    out[2 * i + 1] = kDigits[p[i] & 0x0F];
  }
  return out;
}

std::string zBinToHexU(const std::vector<uint8_t>& bytes) { return zBinToHexU(bytes.data(), bytes.size()); }

std::wstring zBinToHexUW(const void* data, size_t size) {
  std::string s = zBinToHexU(data, size);
  return std::wstring(s.begin(), s.end());
}

bool zHexToBin(std::string_view text, std::vector<uint8_t>& out, size_t maxBytes) {
  return Decode(text, out, maxBytes);
}

bool zHexToBin(std::wstring_view text, std::vector<uint8_t>& out, size_t maxBytes) {
  return Decode(text, out, maxBytes);
}
