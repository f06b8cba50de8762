#pragma once
// zGUID: a 16-byte identifier (drivers, exporters, blocks, sessions) and its two text forms.
//
// Memory layout is the classic one: Data1 (32 bits), Data2, Data3 (16 bits each, host order =
// little-endian on our targets), Data4 (8 bytes).
//  - zGUIDToString: 32 upper-case hex digits of the 16 bytes in memory order (so the first three
//    fields appear byte-swapped relative to the braced form).
//  - zGUIDToString2: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", fields as numbers (Data1, Data2,
//    Data3 most significant digit first, then the 8 bytes of Data4 in order).
// zStringToGUID reads both forms (either case; braces optional in the dashed form).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct zGUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  bool operator==(const zGUID& o) const { return std::memcmp(this, &o, sizeof(zGUID)) == 0; }
  bool operator!=(const zGUID& o) const { return !(*this == o); }
  // Byte-wise order of the memory form.
  bool operator<(const zGUID& o) const { return std::memcmp(this, &o, sizeof(zGUID)) < 0; }
  bool IsNull() const { return *this == zGUID(); }
};
static_assert(sizeof(zGUID) == 16, "zGUID must be 16 bytes");

// A random version-4 GUID from the kernel's CSPRNG; false (and g zeroed) when no randomness was
// available.
bool zCreateGUID(zGUID& g);
std::wstring zGUIDToString(const zGUID& g);
std::wstring zGUIDToString2(const zGUID& g);
std::string zGUIDToString8(const zGUID& g);  // the 32-digit form in UTF-8
// Parses either form; the zero GUID when text is neither.
zGUID zStringToGUID(std::wstring_view text);
// Parses either form; false (g unchanged) when text is neither.
bool zStringToGUID(zGUID& g, std::wstring_view text);
// memcmp-style three-way comparison, and equality.
int zCmpGUID(const zGUID& a, const zGUID& b);
bool zGUIDsEqual(const zGUID& a, const zGUID& b);
// A GUID from 16 raw bytes and back (memory order).
zGUID zGUIDFromBytes(const uint8_t bytes[16]);
void zGUIDToBytes(const zGUID& g, uint8_t bytes[16]);
