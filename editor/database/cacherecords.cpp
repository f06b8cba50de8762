/*
 * Turns the parts of a database document into byte records for the local cache and back again,
 * with no file access of its own. Each writer fills a memory stream, and its reader takes the
 * fields in exactly the same order, so the two must be changed together. The readers expect
 * damaged input: counts and sizes are checked against the bytes left before they are used, and
 * most parse into local values that replace the caller's only at the end. The document's sort
 * methods must be in place before its dictionary is read, because sections refer to them by index.
 * The rest decides which cache versions are usable and works out where the entry store has free
 * room.
 */
#include "editor/database/cacherecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/database/odbc.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/format.h"
#include "quendle/text/guid.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/xml/nativexml.h"

// Names the block that holds the masks; zCacheReadBlocks looks it up with block number 0 and loads
// the masks from its data.
const wchar_t* const ODBC_MASKS_GUID_TEXT = L"{E33DA21E-E356-4194-891D-789CC4200CF1}";

namespace {

// Versions are floats, so they are compared with a margin smaller than a step of 0.1: 3.0 is below
// 3.1, while 2.98 and 3.0 count as equal. Below uses the same margin, so two values that are Equal
// are never also Below.
constexpr float kTolerance = 0.04f;
bool Equal(float a, float b) { return std::fabs(a - b) < kTolerance; }
bool Below(float a, float b) { return b - a > kTolerance; }

void WriteDescs(zcOutStream& out, const std::vector<zcAttributeDesc>& v) {
  Str_WriteInt32(out, int32_t(v.size()));
  for (const zcAttributeDesc& d : v) {
    Str_WriteInt32(out, int32_t(d.elemID));
    Str_WriteInt32(out, int32_t(d.attrID));
  }
}

bool ReadDescs(zcInStream& in, std::vector<zcAttributeDesc>& v) {
  int32_t n = Str_ReadInt32(in);
  // A pair takes 8 bytes, so a count larger than the remaining bytes allow is refused before the
  // loop: with 80 bytes left, 10 pairs pass and 11 do not.
  if (!in.IsOk() || n < 0 || n > in.Remaining() / 8) return false;
  v.clear();
  for (int32_t i = 0; i < n; ++i) {
    moID e = moID(Str_ReadInt32(in));
    moID a = moID(Str_ReadInt32(in));
    v.emplace_back(e, a);
  }
  return in.IsOk();
}

// Read from a section record before the section node is made.
struct SectionRecord {
  int32_t id = 0, options = 0, sortIndex = 0;
  std::wstring name, quicklinks;
  std::vector<zcAttributeDesc> te, sense, lemma, notes;
  zcAttributeDesc freq;
};

}  // namespace

bool zIsCacheVersionValid(float cacheVersion, float schemaVersion) {
  if (Below(cacheVersion, kCacheFirstStoreVersion)) return false;
  if (Equal(cacheVersion, kCacheFormatVersion) && Equal(schemaVersion, 3.1f)) return true;
  return (Equal(cacheVersion, kCacheFormatVersion) || Below(cacheVersion, kCacheFormatVersion)) &&
         Below(schemaVersion, 3.0f);
}

// A count, then 24 bytes per entry (4 + 8 + 4 + 8). The reader insists on rising IDs, so the order
// in which the index is iterated is part of the format.
std::string zCacheWriteIndex(const zcCacheIndex& index) {
  zcMemoryOutStream s;
  Str_WriteInt32(s, int32_t(index.size()));
  for (const auto& [id, slot] : index) {
    Str_WriteInt32(s, int32_t(id));
    Str_WriteInt64(s, int64_t(slot.offset));
    Str_WriteInt32(s, int32_t(slot.length));
    Str_WriteInt64(s, slot.modifiedMs);
  }
  return s.TakeData();
}

bool zCacheReadIndex(std::string_view bytes, uint64_t storeSize, zcCacheIndex& index) {
  // Rows of 24 bytes after the count, little-endian: ID, offset, length, modified time. Read in
  // place (no stream: a hundred thousand rows are read on every open).
  constexpr size_t kRow = 24;
  if (bytes.size() < 4) return false;
  const auto n = int32_t(Str_PeekLE<uint32_t>(bytes.data()));
  // The size must match exactly, so a cut or extended record fails here and the loop below cannot
  // run past the end. Two rows need 4 + 48 = 52 bytes.
  if (n < 0 || bytes.size() - 4 != size_t(n) * kRow) return false;
  zcCacheIndex read;
  uint32_t last = 0;
  for (const char* row = bytes.data() + 4; row != bytes.data() + bytes.size(); row += kRow) {
    const uint32_t id = Str_PeekLE<uint32_t>(row);
    const auto offset = int64_t(Str_PeekLE<uint64_t>(row + 4));
    const uint32_t length = Str_PeekLE<uint32_t>(row + 12);
    const auto modified = int64_t(Str_PeekLE<uint64_t>(row + 16));
    // IDs must rise strictly from above 0, which rules out ID 0 and duplicates. The length is
    // compared with the room after the offset instead of adding the two, so a huge value cannot
    // wrap round; the offset test before it keeps that subtraction from going negative. In a store
    // of 100 bytes, offset 90 with length 10 passes and length 11 fails.
    if (id <= last || offset < 0 || uint64_t(offset) > storeSize || length > storeSize - uint64_t(offset)) return false;
    last = id;
    // The IDs rise, so the end is always the right hint and no search is needed for a row.
    read.emplace_hint(read.end(), id, zsCacheSlot{uint64_t(offset), length, modified});
  }
  // The caller's index is replaced only once every row has passed.
  index = std::move(read);
  return true;
}

// Collects the used extents of all indexes in offset order and records the gaps between them. With
// a store of 100 bytes and records at 0 to 30 and 50 to 80, the result is 30 -> 20 and 80 -> 20.
// Records of length 0 occupy nothing and are left out. On false, `free` is unchanged.
bool zCacheFreeExtents(const std::vector<const zcCacheIndex*>& indexes, uint64_t storeSize,
                       std::map<uint64_t, uint64_t>& free) {
  std::vector<std::pair<uint64_t, uint64_t>> used;  // offset, end
  for (const zcCacheIndex* index : indexes) {
    const auto from = long(used.size());
    for (const auto& [id, slot] : *index)
      if (slot.length) used.emplace_back(slot.offset, slot.offset + slot.length);
    // Records written one after the other lie in ID order: each index is then merged in as it is.
    if (!std::is_sorted(used.begin() + from, used.end())) std::sort(used.begin() + from, used.end());
    std::inplace_merge(used.begin(), used.begin() + from, used.end());
  }
  std::map<uint64_t, uint64_t> gaps;
  uint64_t at = 0;
  for (const auto& [offset, end] : used) {
    // The extents are sorted by offset, so one that starts before the previous end overlaps it,
    // whether both come from the same index or from two. Touching extents are fine and leave no
    // gap.
    if (offset < at || end > storeSize) return false;
    if (offset > at) gaps.emplace_hint(gaps.end(), at, offset - at);
    at = end;
  }
  // The free tail after the last record; an empty index gives one gap as large as the store.
  if (storeSize > at) gaps.emplace_hint(gaps.end(), at, storeSize - at);
  free = std::move(gaps);
  return true;
}

std::string zCacheWriteStamps(const zsCacheStamps& stamps) {
  zcMemoryOutStream s;
  for (const zcDateTime* t : {&stamps.document, &stamps.users, &stamps.styles, &stamps.plugins, &stamps.dtd})
    Str_WriteDateTime(s, *t);
  return s.TakeData();
}

bool zCacheReadStamps(std::string_view bytes, zsCacheStamps& stamps) {
  zcMemoryInStream s(bytes.data(), bytes.size());
  zsCacheStamps read;
  for (zcDateTime* t : {&read.document, &read.users, &read.styles, &read.plugins, &read.dtd})
    if (!Str_ReadDateTime(s, *t)) return false;
  // Leftover bytes mean the record is not what the writer made, so it is refused as a whole.
  if (s.Remaining() != 0) return false;
  stamps = read;
  return true;
}

std::string zCacheWriteInt32(int32_t value) {
  zcMemoryOutStream s;
  Str_WriteInt32(s, value);
  return s.TakeData();
}

bool zCacheReadInt32(std::string_view bytes, int32_t& value) {
  if (bytes.size() != 4) return false;
  zcMemoryInStream s(bytes.data(), bytes.size());
  value = Str_ReadInt32(s);
  return s.IsOk();
}

std::string zCacheWriteFloat(float value) {
  zcMemoryOutStream s;
  Str_WriteFloat(s, value);
  return s.TakeData();
}

bool zCacheReadFloat(std::string_view bytes, float& value) {
  if (bytes.size() != 4) return false;
  zcMemoryInStream s(bytes.data(), bytes.size());
  value = Str_ReadFloat(s);
  // NaN and infinity are refused here, as they have no meaning in the tolerance comparisons of the
  // version rule.
  return s.IsOk() && std::isfinite(value);
}

// Layout: dictionary ID, five texts, sound path, the dictionary's node stream, the section count,
// then the sections, each with its own fields ahead of its node stream. `bytes` stays empty unless
// everything was written.
bool zCacheWriteDictionary(zcDocument* doc, std::string& bytes) {
  bytes.clear();
  zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
  if (!dict) return false;
  zcMemoryOutStream s;
  Str_WriteInt32(s, int32_t(dict->GetID()));
  for (int attr = 1; attr <= 5; ++attr) Str_WriteString(s, dict->GetAttributeSByID(moID(attr)));
  const wchar_t* sound = dict->GetSoundPath();
  Str_WriteString(s, sound ? sound : L"");
  zcNodeStreamCodec codec(doc);
  if (!codec.WriteNode(s, dict, false)) return false;
  const int n = doc->GetNumSections();
  Str_WriteInt32(s, n);
  for (int i = 0; i < n; ++i) {
    zcLanguage* l = doc->GetSection(unsigned(i));
    if (!l) return false;
    Str_WriteInt32(s, int32_t(l->GetID()));
    Str_WriteInt32(s, l->GetAttributeIByID(ATTRID_SECTION_OPTIONS));
    Str_WriteString(s, l->GetAttributeSByID(ATTRID_SECTION_NAME));
    Str_WriteString(s, l->GetAttributeSByID(ATTRID_SECTION_QUICKLINKS));
    // The sort method is stored as its position in the document's list, so it only means the same
    // method if that list is restored in the same order first.
    Str_WriteInt32(s, doc->GetSortMethodIndex(l->GetSectionSortMethod()));
    WriteDescs(s, l->m_aTEDesc);
    WriteDescs(s, l->m_aSenseDesc);
    Str_WriteInt32(s, int32_t(l->m_FreqDesc.elemID));
    Str_WriteInt32(s, int32_t(l->m_FreqDesc.attrID));
    WriteDescs(s, l->m_aOutputLemmaSignDesc);
    WriteDescs(s, l->m_aNotesDesc);
    // The section's other attributes (language code, scripts) go with its node stream.
    if (!codec.WriteNode(s, l, false)) return false;
  }
  if (!s.IsOk()) return false;
  bytes = s.TakeData();
  return true;
}

// Builds the dictionary and its sections apart from the document and attaches them only when the
// whole record has been accepted. A document that already has a dictionary is refused.
bool zCacheReadDictionary(zcDocument* doc, std::string_view bytes, std::wstring& error) {
  if (!doc || doc->GetDictionary()) {
    error = L"The document already has a dictionary";
    return false;
  }
  zcMemoryInStream s(bytes.data(), bytes.size());
  const int32_t dictID = Str_ReadInt32(s);
  std::wstring texts[6];
  for (std::wstring& t : texts) Str_ReadString(s, t);
  if (!s.IsOk() || dictID <= 0) {
    error = L"The dictionary record is damaged";
    return false;
  }
  zcNode* node = doc->AllocateElementByID(ELEMID_DICTIONARY, false, true);
  if (!node || !node->IsClass(NODE_DICTIONARY)) {
    zDeleteTree(node);
    error = L"The structure has no dictionary element";
    return false;
  }
  auto* dict = static_cast<zcDictionary*>(node);
  dict->SetID(moID(dictID));
  zcNodeStreamCodec codec(doc);
  if (!codec.ReadNode(s, dict)) {
    error = L"The dictionary node could not be read: " + codec.GetLastError();
    zDeleteTree(dict);
    return false;
  }
  // Set after the node stream was read, so the separately stored texts have the last word over
  // anything the stream set.
  dict->SetDatabaseName(texts[0].c_str());
  dict->SetDescription(texts[1].c_str());
  dict->SetCreatedBy(texts[2].c_str());
  dict->SetCopyright(texts[3].c_str());
  dict->SetURL(texts[4].c_str());
  dict->SetSoundPath(texts[5].c_str());
  const int32_t n = Str_ReadInt32(s);
  // The Int32 fields of a section alone take 36 bytes, so a count that would leave fewer than 28
  // bytes per section cannot be genuine and is refused before the loop.
  bool ok = s.IsOk() && n >= 0 && n <= s.Remaining() / 28;
  if (ok && n > 0 && doc->GetNumSortMethods() == 0) {
    error = L"The document has no sort methods for its sections";
    zDeleteTree(dict);
    return false;
  }
  std::vector<zcLanguage*> made;
  // The sections are not children of the dictionary until the very end, so deleting the dictionary
  // would not reach them; both have to be deleted here.
  auto fail = [&](const std::wstring& why) {
    for (zcLanguage* m : made) zDeleteTree(m);
    zDeleteTree(dict);
    error = why;
    return false;
  };
  for (int32_t i = 0; ok && i < n; ++i) {
    SectionRecord r;
    r.id = Str_ReadInt32(s);
    r.options = Str_ReadInt32(s);
    Str_ReadString(s, r.name);
    Str_ReadString(s, r.quicklinks);
    r.sortIndex = Str_ReadInt32(s);
    ok = ReadDescs(s, r.te) && ReadDescs(s, r.sense);
    r.freq.elemID = moID(Str_ReadInt32(s));
    r.freq.attrID = moID(Str_ReadInt32(s));
    // A section's ID must be positive and new. The dictionary and the sections made so far are not
    // in the document yet, so FindNodeByID cannot see them; they are compared separately, here and
    // in the loop below.
    ok = ok && ReadDescs(s, r.lemma) && ReadDescs(s, r.notes) && s.IsOk() && r.id > 0 && r.id != dictID &&
         !doc->FindNodeByID(moID(r.id));
    for (zcLanguage* other : made) ok = ok && other->GetID() != moID(r.id);
    if (!ok) break;
    auto* l = dynamic_cast<zcLanguage*>(doc->AllocateElementByID(ELEMID_SECTION, false, true));
    if (!l) return fail(L"The structure has no section element");
    l->SetID(moID(r.id));
    // Added to the list before its node stream is read, so that `fail` also deletes a section
    // whose stream is refused.
    made.push_back(l);
    if (!codec.ReadNode(s, l)) return fail(L"A section could not be read: " + codec.GetLastError());
    l->SetOptions(r.options);
    l->SetName(r.name.c_str());
    l->SetAlphabetQuicklinks(r.quicklinks.c_str());
    // A negative index stands for a section without a sort method.
    l->SetSortMethod(r.sortIndex >= 0 ? doc->GetSortMethod(unsigned(r.sortIndex)) : nullptr);
    l->m_aTEDesc = r.te;
    l->m_aSenseDesc = r.sense;
    l->m_FreqDesc = r.freq;
    l->m_aOutputLemmaSignDesc = r.lemma;
    l->m_aNotesDesc = r.notes;
  }
  if (!ok || s.Remaining() != 0) return fail(L"The section records of the dictionary are damaged");
  doc->SetDictionary(dict);
  // Attached in stored order, which keeps the sections in the sequence in which they were written.
  for (zcNode* l : made) dict->AddChildLast(l);
  return true;
}

// A null document gives a record with a count of 0, which the reader accepts as having no blocks.
std::string zCacheWriteBlocks(zcDocument* doc) {
  zcMemoryOutStream s;
  const unsigned n = doc ? doc->GetNumBlocks() : 0;
  Str_WriteInt32(s, int32_t(n));
  for (unsigned i = 0; i < n; ++i) {
    const zcBlock* b = doc->GetBlock(i);
    const zGUID id = b->GetID();
    Str_WriteInt32(s, int32_t(id.Data1));
    uint8_t rest[12];
    // The GUID is written field by field with the low byte first, so a Data2 of 0x1234 becomes 34
    // 12. Data4 is a byte array and is copied as it is.
    rest[0] = uint8_t(id.Data2), rest[1] = uint8_t(id.Data2 >> 8);
    rest[2] = uint8_t(id.Data3), rest[3] = uint8_t(id.Data3 >> 8);
    std::memcpy(rest + 4, id.Data4, 8);
    s.Write(rest, sizeof rest);
    Str_WriteInt32(s, int32_t(b->GetBlockNum()));
    Str_WriteString(s, b->GetName());
    Str_WriteInt32(s, int32_t(b->GetSize()));
    if (b->GetSize()) s.Write(b->GetData(), b->GetSize());
  }
  return s.TakeData();
}

// Parses all blocks into local copies first, so a damaged record changes none of the document's
// blocks. Only a refused masks block is noticed later, when the blocks are already set.
bool zCacheReadBlocks(zcDocument* doc, std::string_view bytes, std::wstring& error) {
  struct Block {
    zGUID id;
    unsigned num = 0;
    std::wstring name;
    std::string data;
  };
  zcMemoryInStream s(bytes.data(), bytes.size());
  const int32_t n = Str_ReadInt32(s);
  std::vector<Block> blocks;
  bool ok = doc && s.IsOk() && n >= 0 && n <= s.Remaining() / 28;
  for (int32_t i = 0; ok && i < n; ++i) {
    Block b;
    b.id.Data1 = uint32_t(Str_ReadInt32(s));
    uint8_t rest[12] = {};
    ok = s.Read(rest, sizeof rest) == sizeof rest;
    b.id.Data2 = uint16_t(rest[0] | rest[1] << 8);
    b.id.Data3 = uint16_t(rest[2] | rest[3] << 8);
    std::memcpy(b.id.Data4, rest + 4, 8);
    b.num = unsigned(Str_ReadInt32(s));
    Str_ReadString(s, b.name);
    const int32_t size = Str_ReadInt32(s);
    // The size is checked against the bytes left before the buffer is resized, so a damaged size
    // cannot cause a huge allocation.
    ok = ok && s.IsOk() && size >= 0 && size <= s.Remaining();
    if (ok && size > 0) {
      b.data.resize(size_t(size));
      ok = s.Read(b.data.data(), b.data.size()) == b.data.size();
    }
    blocks.push_back(std::move(b));
  }
  if (!ok || s.Remaining() != 0) {
    error = L"The block record is damaged";
    return false;
  }
  for (const Block& b : blocks)
    doc->SetBlock(b.id, b.num, b.name.c_str(), b.data.empty() ? nullptr : b.data.data(), unsigned(b.data.size()));
  // The masks are held as the content of a block, so they can be loaded only after the blocks are
  // set. A missing or empty masks block is no error.
  if (const zcBlock* masks = doc->GetBlockByID(zStringToGUID(ODBC_MASKS_GUID_TEXT), 0); masks && masks->GetSize()) {
    zcMemoryInStream m(masks->GetData(), masks->GetSize());
    if (!ReadBlock_Masks(m, masks->GetSize(), doc)) {
      error = L"The masks block is damaged";
      return false;
    }
  }
  return true;
}

bool zCacheWriteDTD(zcDocument* doc, std::string& bytes) {
  bytes.clear();
  zcMemoryOutStream s;
  if (!doc || !Save_DTDAndStylesHeader(doc, s) || !Save_DTDAndStyles(s, doc)) return false;
  bytes = s.TakeData();
  return true;
}

// The header yields the version and flag that the body loader needs, so it must be read first from
// the same stream. A negative result from either loader means failure.
bool zCacheReadDTD(zcDocument* doc, std::string_view bytes, std::vector<std::wstring>* errors) {
  if (!doc) return false;
  zcMemoryInStream s(bytes.data(), bytes.size());
  int version = 0;
  bool flag = false;
  if (Load_DTDAndStylesHeader(doc, s, version, flag) < 0) return false;
  return Load_DTDAndStyles(s, doc, version, flag, errors) >= 0;
}
