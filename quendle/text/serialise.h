#pragma once
// Primitive values in streams (side files, blocks, node streams). Byte layout, independent of the
// platform:
//   Int32 / Int64  little-endian two's complement; Byte one byte; Bool one byte (0 false, else true)
//   Float          IEEE-754 binary32, little-endian; Double binary64, little-endian
//   String         Int32 count of UTF-16 code units, then the units as UTF-16LE (a null pointer and
//                  "" both write 0; non-BMP characters take two units)
//   DateTime       Int64 milliseconds since 1970-01-01 UTC; INT64_MIN means "invalid"
// Readers never trust a length: a count that is negative, above the cap, or larger than the bytes
// left in a stream that knows its size sets the stream's fail state and yields 0 or "". A short read
// does the same. Once a stream has failed every reader returns 0 / "" / false.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quendle/base/datetime.h"

class zcInStream;
class zcOutStream;

// Largest string a reader accepts, in UTF-16 units (64 Mi units = 128 MiB).
constexpr int32_t zSTR_MAX_STRING_UNITS = 64 * 1024 * 1024;

bool Str_WriteInt32(zcOutStream& s, int32_t v);
bool Str_WriteInt64(zcOutStream& s, int64_t v);
bool Str_WriteByte(zcOutStream& s, uint8_t v);
bool Str_WriteBool(zcOutStream& s, bool v);
bool Str_WriteFloat(zcOutStream& s, float v);
bool Str_WriteDouble(zcOutStream& s, double v);
bool Str_WriteString(zcOutStream& s, const wchar_t* text);
bool Str_WriteString(zcOutStream& s, const std::wstring& text);
// Writes milliseconds since the epoch (INT64_MIN for an invalid time).
bool Str_WriteDateTimeMs(zcOutStream& s, int64_t msSinceEpoch);
bool Str_WriteDateTime(zcOutStream& s, const zcDateTime& when);

// The same little-endian values read in place from memory holding at least their size (the caller
// checks the bounds): for large tables of fixed rows, where a stream call per value would dominate.
template <typename U>
U Str_PeekLE(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(b[i]) << (8 * i);
  return v;
}

int32_t Str_ReadInt32(zcInStream& s);
int64_t Str_ReadInt64(zcInStream& s);
uint8_t Str_ReadByte(zcInStream& s);
bool Str_ReadBool(zcInStream& s);
float Str_ReadFloat(zcInStream& s);
double Str_ReadDouble(zcInStream& s);
std::wstring Str_ReadString(zcInStream& s, int32_t maxUnits = zSTR_MAX_STRING_UNITS);
// Reads into text; false (text emptied) on failure.
bool Str_ReadString(zcInStream& s, std::wstring& text, int32_t maxUnits = zSTR_MAX_STRING_UNITS);
// Reads a string's UTF-16 code units as written (unpaired surrogates included) into units, reusing
// its buffer; false (units emptied) on failure.
bool Str_ReadString16(zcInStream& s, std::u16string& units, int32_t maxUnits = zSTR_MAX_STRING_UNITS);
// False on a short read; ms then holds INT64_MIN.
bool Str_ReadDateTimeMs(zcInStream& s, int64_t& msSinceEpoch);
// False on a short read; when is then invalid. A stored INT64_MIN reads as the invalid time.
bool Str_ReadDateTime(zcInStream& s, zcDateTime& when);
