// Structure files: the structure part of a document as native XML, alone or behind the ".zddtd"
// binary header.
#include <cstring>

#include "quendle/model/document.h"
#include "quendle/text/path.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/xml/nativexml.h"

namespace {
// Not null-terminated, so sizeof is exactly the five bytes that the header writes and the loader
// compares.
constexpr char kMagic[5] = {'Z', 'D', 'D', 'T', 'D'};
// 268,435,456 bytes fit an int32_t, so the length prefix can hold every accepted size; saving and
// loading apply the same limit.
constexpr int32_t kMaxBody = 256 * 1024 * 1024;
}  // namespace

std::string zWriteStructureXML(zcDocument* doc) {
  zsNativeXMLWriteOptions o;
  o.bEntries = false;
  o.bUsersAndSorting = true;
  std::string out;
  zWriteNativeXML(doc, out, o);
  return out;
}

bool zReadStructureXML(zcDocument* doc, std::string_view utf8, std::vector<std::wstring>* errors) {
  std::vector<std::wstring> local;
  zsNativeXMLReadRequest r;
  r.pDoc = doc;
  r.eMode = zeNativeXMLMode::StructureOnly;
  r.pErrors = errors ? errors : &local;
  return zReadNativeXMLText(r, utf8) == 0;
}

// Writes the magic, the version and a flag byte of 0, in the order Load_DTDAndStylesHeader reads
// them.
bool Save_DTDAndStylesHeader(zcDocument* doc, zcOutStream& out) {
  if (!doc) return false;
  out.Write(kMagic, sizeof kMagic);
  Str_WriteInt32(out, ZDDTD_VERSION);
  Str_WriteByte(out, 0);
  return out.IsOk();
}

bool Save_DTDAndStyles(zcOutStream& out, zcDocument* doc) {
  if (!doc) return false;
  std::string text = zWriteStructureXML(doc);
  // Checked before the first write, so a refused body adds nothing to the stream and the cast to
  // int32_t cannot overflow.
  if (text.empty() || text.size() > (size_t)kMaxBody) return false;
  Str_WriteInt32(out, (int32_t)text.size());
  out.Write(text);
  return out.IsOk();
}

// Returns -1 for a null document or a foreign or cut-off header, and -2 for a version outside 1 to
// ZDDTD_VERSION. The outputs version and flag are set only on success.
int Load_DTDAndStylesHeader(zcDocument* doc, zcInStream& in, int& version, bool& flag) {
  if (!doc) return -1;
  char magic[5];
  if (in.Read(magic, 5) != 5 || std::memcmp(magic, kMagic, 5) != 0) return -1;
  int32_t v = Str_ReadInt32(in);
  uint8_t f = Str_ReadByte(in);
  if (in.Fail()) return -1;
  if (v < 1 || v > ZDDTD_VERSION) return -2;
  version = v;
  flag = f != 0;
  return 0;
}

int Load_DTDAndStyles(zcInStream& in, zcDocument* doc, int version, bool flag, std::vector<std::wstring>* errors) {
  (void)flag;
  if (!doc || version < 1 || version > ZDDTD_VERSION) return -1;
  int32_t n = Str_ReadInt32(in);
  if (in.Fail() || n <= 0 || n > kMaxBody) return -1;
  int64_t left = in.Remaining();
  // A length of 1000 with 400 bytes left fails here, before the buffer is allocated. A negative
  // count skips this test, and the read below then catches a short body.
  if (left >= 0 && left < n) return -1;
  std::string body((size_t)n, '\0');
  if (in.Read(body.data(), (size_t)n) != (size_t)n) return -1;
  return zReadStructureXML(doc, body, errors) ? 0 : -1;
}

bool zWriteStructureFile(zcDocument* doc, const std::wstring& path, std::wstring* error) {
  // Both parts are built in memory first, so a failed save leaves the target untouched.
  zcMemoryOutStream mem;
  if (!Save_DTDAndStylesHeader(doc, mem) || !Save_DTDAndStyles(mem, doc)) {
    if (error) *error = L"The structure could not be written";
    return false;
  }
  if (!zWriteFileAtomic(path, mem.GetString())) {
    if (error) *error = L"Could not write the file " + path;
    return false;
  }
  return true;
}

bool zReadStructureFile(zcDocument* doc, const std::wstring& path, std::vector<std::wstring>* errors) {
  std::string bytes;
  if (!zReadFileBytes(path, bytes)) {
    if (errors) errors->push_back(L"Could not read the file " + path);
    return false;
  }
  zcMemoryInStream in(std::move(bytes));
  int version = 0;
  bool flag = false;
  int rc = Load_DTDAndStylesHeader(doc, in, version, flag);
  if (rc < 0) {
    if (errors) errors->push_back(rc == -2 ? L"The structure file was written by a newer version: " + path
                                           : L"Not a structure file: " + path);
    return false;
  }
  // The header call leaves the stream at the length prefix, so the body has to be loaded second.
  if (Load_DTDAndStyles(in, doc, version, flag, errors) < 0) {
    if (errors) errors->push_back(L"The structure file could not be read: " + path);
    return false;
  }
  return true;
}
