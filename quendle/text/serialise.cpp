// Bounded little-endian serialisation of primitive values.
#include "quendle/text/serialise.h"

#include <bit>
#include <cstring>

#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

// Takes the bytes from lowest to highest by shifting, so the host's own byte order does not
// matter: 0x01020304 goes out as 04 03 02 01. A partial write counts as a failure.
template <typename U>
bool WriteLE(zcOutStream& s, U v) {
  uint8_t b[sizeof(U)];
  for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return s.Write(b, sizeof b) == sizeof b;
}

template <typename U>
bool ReadLE(zcInStream& s, U& v) {
  uint8_t b[sizeof(U)];
  // After a short read b is only partly filled, so v becomes 0 instead of being assembled from it.
  if (s.Fail() || s.Read(b, sizeof b) != sizeof b) {
    s.SetFail();
    v = 0;
    return false;
  }
  v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(b[i]) << (8 * i);
  return true;
}

}  // namespace

bool Str_WriteInt32(zcOutStream& s, int32_t v) { return WriteLE(s, static_cast<uint32_t>(v)); }
bool Str_WriteInt64(zcOutStream& s, int64_t v) { return WriteLE(s, static_cast<uint64_t>(v)); }
bool Str_WriteByte(zcOutStream& s, uint8_t v) { return s.Write(&v, 1) == 1; }
bool Str_WriteBool(zcOutStream& s, bool v) { return Str_WriteByte(s, v ? 1 : 0); }

bool Str_WriteFloat(zcOutStream& s, float v) {
  uint32_t u;
  // Copying the bits keeps negative zero and NaN payloads, which a numeric conversion to an
  // integer would lose.
  std::memcpy(&u, &v, 4);
  return WriteLE(s, u);
}

bool Str_WriteDouble(zcOutStream& s, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return WriteLE(s, u);
}

bool Str_WriteString(zcOutStream& s, const std::wstring& text) {
  // The count is taken after conversion because it is in UTF-16 units: one character outside the
  // BMP gives a count of 2 and 4 bytes of text, 8 bytes in all.
  std::u16string units = moWStringToUTF16(text);
  if (units.size() > size_t(INT32_MAX)) {
    s.SetFail();
    return false;
  }
  if (!Str_WriteInt32(s, int32_t(units.size()))) return false;
  std::string bytes(units.size() * 2, '\0');
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return s.Write(bytes) == bytes.size();
}

bool Str_WriteString(zcOutStream& s, const wchar_t* text) {
  return Str_WriteString(s, text ? std::wstring(text) : std::wstring());
}

bool Str_WriteDateTimeMs(zcOutStream& s, int64_t msSinceEpoch) { return Str_WriteInt64(s, msSinceEpoch); }
bool Str_WriteDateTime(zcOutStream& s, const zcDateTime& when) {
  return Str_WriteInt64(s, when.IsValid() ? when.GetUnixMs() : zcDateTime::kInvalid);
}

int32_t Str_ReadInt32(zcInStream& s) {
  uint32_t v;
  // A failed read and a stored 0 both return 0; a caller that must tell them apart checks Fail()
  // on the stream.
  return ReadLE(s, v) ? static_cast<int32_t>(v) : 0;
}

int64_t Str_ReadInt64(zcInStream& s) {
  uint64_t v;
  return ReadLE(s, v) ? static_cast<int64_t>(v) : 0;
}

uint8_t Str_ReadByte(zcInStream& s) {
  uint8_t v;
  return ReadLE(s, v) ? v : 0;
}

bool Str_ReadBool(zcInStream& s) { return Str_ReadByte(s) != 0; }

float Str_ReadFloat(zcInStream& s) {
  uint32_t u;
  if (!ReadLE(s, u)) return 0.0f;
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

double Str_ReadDouble(zcInStream& s) {
  uint64_t u;
  if (!ReadLE(s, u)) return 0.0;
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

bool Str_ReadString16(zcInStream& s, std::u16string& units, int32_t maxUnits) {
  units.clear();
  uint32_t raw;
  if (!ReadLE(s, raw)) return false;
  int32_t count = static_cast<int32_t>(raw);
  // These tests come before any allocation, so a bad count costs no memory. The next one compares
  // bytes: a count of 10 needs 20, so it fails with 19 left.
  if (count < 0 || count > maxUnits || count > zSTR_MAX_STRING_UNITS) {
    s.SetFail();
    return false;
  }
  int64_t left = s.Remaining();
  if (left >= 0 && int64_t(count) * 2 > left) {
    s.SetFail();  // the length claims more bytes than the stream holds
    return false;
  }
  // A stream that knows its size was checked above and is read in one go; otherwise in bounded
  // chunks so that a lying length cannot make us allocate it.
  constexpr size_t kChunk = 32768;
  size_t remaining = size_t(count);
  while (remaining) {
    // Where the size is unknown, a count of 70000 is read as 32768, 32768 and 4464 units, so units
    // never grows more than one chunk beyond what has been delivered.
    size_t n = left >= 0 || remaining < kChunk ? remaining : kChunk;
    size_t at = units.size();
    units.resize(at + n);
    if (s.Read(units.data() + at, n * 2) != n * 2) {
      units.clear();
      s.SetFail();
      return false;
    }
    // The bytes were read straight into the units, which is already right on a little-endian host;
    // only a big-endian one has to swap them.
    if constexpr (std::endian::native == std::endian::big)
      for (size_t i = at; i < at + n; ++i) units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
    remaining -= n;
  }
  return true;
}

bool Str_ReadString(zcInStream& s, std::wstring& text, int32_t maxUnits) {
  text.clear();
  std::u16string units;
  if (!Str_ReadString16(s, units, maxUnits)) return false;
  text = moUTF16ToWString(units);
  return true;
}

std::wstring Str_ReadString(zcInStream& s, int32_t maxUnits) {
  std::wstring text;
  // The result can be dropped because a failure leaves text empty; the stream's fail state still
  // tells it from a stored empty string.
  Str_ReadString(s, text, maxUnits);
  return text;
}

bool Str_ReadDateTimeMs(zcInStream& s, int64_t& msSinceEpoch) {
  uint64_t v;
  if (!ReadLE(s, v)) {
    // A stored INT64_MIN gives the same value with a true result, so only the return value
    // separates a failed read from a recorded invalid time.
    msSinceEpoch = INT64_MIN;
    return false;
  }
  msSinceEpoch = static_cast<int64_t>(v);
  return true;
}

bool Str_ReadDateTime(zcInStream& s, zcDateTime& when) {
  int64_t ms;
  if (!Str_ReadDateTimeMs(s, ms)) {
    when = zcDateTime();
    return false;
  }
  when = ms == zcDateTime::kInvalid ? zcDateTime() : zcDateTime::FromUnixMs(ms);
  return true;
}
