// GUIDs: random creation and the two text forms.
#include "quendle/text/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <bit>
#include <cstdio>

#include "quendle/text/hex.h"

// Data1, Data2 and Data3 are copied to and from bytes as host integers, so another byte order
// would change the 32-digit text and the order zCmpGUID gives.
static_assert(std::endian::native == std::endian::little, "the GUID memory form assumes a little-endian host");

namespace {

// The memory form; on our little-endian targets the fields are stored low byte first.
void ToBytes(const zGUID& g, uint8_t b[16]) { std::memcpy(b, &g, 16); }

zGUID FromBytes(const uint8_t b[16]) {
  zGUID g;
  std::memcpy(&g, b, 16);
  return g;
}

bool IsHex(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Does no checking, so each character must have passed IsHex. Digits sort below letters, so one
// test against '9' picks the branch, and | 0x20 folds upper case to lower: "1F" gives 1, then (1
// << 4) | 15 = 31.
uint64_t HexValue(std::wstring_view s) {
  uint64_t v = 0;
  for (wchar_t c : s) v = (v << 4) | uint64_t(c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10);
  return v;
}

// The digits are bytes in memory order, so a text starting "01020304" gives Data1 = 0x04030201,
// while ParseDashed reads the same digits as 0x01020304.
bool ParsePlain(std::wstring_view t, zGUID& g) {
  if (t.size() != 32) return false;
  std::vector<uint8_t> bytes;
  if (!zHexToBin(t, bytes) || bytes.size() != 16) return false;
  g = FromBytes(bytes.data());
  return true;
}

bool ParseDashed(std::wstring_view t, zGUID& g) {
  if (t.size() == 38) {
    if (t.front() != L'{' || t.back() != L'}') return false;
    t = t.substr(1, 36);
  }
  if (t.size() != 36) return false;
  for (size_t i = 0; i < 36; ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? t[i] != L'-' : !IsHex(t[i])) return false;
  }
  zGUID r;
  r.Data1 = static_cast<uint32_t>(HexValue(t.substr(0, 8)));
  r.Data2 = static_cast<uint16_t>(HexValue(t.substr(9, 4)));
  r.Data3 = static_cast<uint16_t>(HexValue(t.substr(14, 4)));
  // The last dash splits Data4 into 2 and 6 bytes; joined, they are 16 digits with byte i at
  // position 2 * i.
  std::wstring tail = std::wstring(t.substr(19, 4)) + std::wstring(t.substr(24, 12));
  for (size_t i = 0; i < 8; ++i) r.Data4[i] = static_cast<uint8_t>(HexValue(std::wstring_view(tail).substr(2 * i, 2)));
  g = r;
  return true;
}

}  // namespace

bool zCreateGUID(zGUID& g) {
  uint8_t b[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on until all 16 are there.
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      g = zGUID();
      return false;
    }
    got += size_t(n);
  }
  zGUID r = FromBytes(b);
  // Only the top digit is fixed, the other 12 bits stay random: 0xABCD becomes 0x4BCD.
  r.Data3 = static_cast<uint16_t>((r.Data3 & 0x0FFF) | 0x4000);  // version 4
  r.Data4[0] = static_cast<uint8_t>((r.Data4[0] & 0x3F) | 0x80);   // RFC 4122 variant
  g = r;
  return true;
}

std::string zGUIDToString8(const zGUID& g) {
  uint8_t b[16];
  ToBytes(g, b);
  return zBinToHexU(b, 16);
}

std::wstring zGUIDToString(const zGUID& g) {
  std::string s = zGUIDToString8(g);
  return std::wstring(s.begin(), s.end());
}

std::wstring zGUIDToString2(const zGUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return std::wstring(buf, buf + 38);
}

bool zStringToGUID(zGUID& g, std::wstring_view text) {
  // Surrounding white space is tolerated.
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r' || text.back() == L'\n'))
    text.remove_suffix(1);
  // The accepted lengths differ (32 against 36 or 38), so at most one parser can match, and
  // neither writes g when it fails.
  return ParsePlain(text, g) || ParseDashed(text, g);
}

zGUID zStringToGUID(std::wstring_view text) {
  zGUID g;
  if (!zStringToGUID(g, text)) g = zGUID();
  return g;
}

// memcmp promises only a sign, hence the mapping to -1, 0 and 1.
int zCmpGUID(const zGUID& a, const zGUID& b) {
  int c = std::memcmp(&a, &b, sizeof(zGUID));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool zGUIDsEqual(const zGUID& a, const zGUID& b) { return a == b; }

zGUID zGUIDFromBytes(const uint8_t bytes[16]) { return FromBytes(bytes); }
void zGUIDToBytes(const zGUID& g, uint8_t bytes[16]) { ToBytes(g, bytes); }
