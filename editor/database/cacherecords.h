#pragma once
// The byte records of the local cache of a database document (see cachefile.h): the document's
// change stamps, its dictionary node with the sections, its data blocks and its structure.
//
// Layouts (primitives as in quendle/text/serialise.h):
//   Timestamps  five DateTime: document, users, styles, plug-ins, structure definition
//   DICTIONARY  Int32 dictionary node ID; six String: dictionary attributes 1-5 and the sound
//               path; the node stream of the dictionary node without children; Int32 n sections,
//               per section: Int32 node ID, Int32 options, String name, String alphabet
//               quick-links, Int32 sort method position, the special fields (translation
//               equivalents, senses: Int32 count and count x (Int32 element, Int32 attribute);
//               frequency: two Int32; output lemma sign, notes: as the first two), then the
//               section node stream without children (its other attributes: language code,
//               scripts)
//   BLOCKS      Int32 n; per block: 16 bytes GUID (memory form, little-endian parts), Int32
//               number, String name, Int32 size, size bytes
//   DTD         Save_DTDAndStylesHeader followed by Save_DTDAndStyles
//   Index       (one per entry group) Int32 n; per entry, in ascending node ID: Int32 node ID,
//               Int64 offset and Int32 length of its record in the entry store, Int64 the
//               modified time of its database row (ms since 1970, 0 when not known)
//
// Readers never trust the bytes (they come from a file on disk): counts are bounded by the bytes
// left and a refused record changes nothing in the document. Nothing here throws.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "quendle/base/datetime.h"

class zcDocument;

/// The cache format version the writers produce.
constexpr float kCacheFormatVersion = 2.5f;
/// The first format of the entry store and its indexes; files of earlier formats (one dataset
/// per entry) are outdated.
constexpr float kCacheFirstStoreVersion = 2.5f;

/// Whether a cache file of format `cacheVersion` may be used with a database of schema version
/// `schemaVersion`: the current version with schema 3.1, or a version from
/// kCacheFirstStoreVersion up to the current one with a schema below 3.0 (floats compared with a
/// tolerance of 0.04).
bool zIsCacheVersionValid(float cacheVersion, float schemaVersion);

/// Where an entry's record lies in the entry store, and the modified time of its database row.
struct zsCacheSlot {
  uint64_t offset = 0;
  uint32_t length = 0;
  int64_t modifiedMs = 0;
  bool operator==(const zsCacheSlot&) const = default;
};
using zcCacheIndex = std::map<uint32_t, zsCacheSlot>;
std::string zCacheWriteIndex(const zcCacheIndex& index);
/// Refused (index unchanged) when damaged: a count beyond the bytes, IDs 0, repeated or out of
/// order, a record reaching past `storeSize`, or bytes left over.
bool zCacheReadIndex(std::string_view bytes, uint64_t storeSize, zcCacheIndex& index);
/// The gaps between the records of the indexes in a store of `storeSize` bytes (offset ->
/// length, the tail included); false when two records overlap.
bool zCacheFreeExtents(const std::vector<const zcCacheIndex*>& indexes, uint64_t storeSize,
                       std::map<uint64_t, uint64_t>& free);

/// The five change stamps of a database document.
struct zsCacheStamps {
  zcDateTime document = zcDateTime::FromUnixMs(0);
  zcDateTime users = zcDateTime::FromUnixMs(0);
  zcDateTime styles = zcDateTime::FromUnixMs(0);
  zcDateTime plugins = zcDateTime::FromUnixMs(0);
  zcDateTime dtd = zcDateTime::FromUnixMs(0);
  bool operator==(const zsCacheStamps&) const = default;
};
std::string zCacheWriteStamps(const zsCacheStamps& stamps);
bool zCacheReadStamps(std::string_view bytes, zsCacheStamps& stamps);

/// The Int32 of a marker and the Float of the version.
std::string zCacheWriteInt32(int32_t value);
bool zCacheReadInt32(std::string_view bytes, int32_t& value);
std::string zCacheWriteFloat(float value);
bool zCacheReadFloat(std::string_view bytes, float& value);

/// False (bytes empty) when the document has no dictionary or a node cannot be written.
bool zCacheWriteDictionary(zcDocument* doc, std::string& bytes);
/// Builds the dictionary node and its sections into a document that has none; the sort methods
/// must be there already. False with `error` when the record is refused (the document keeps no
/// dictionary then).
bool zCacheReadDictionary(zcDocument* doc, std::string_view bytes, std::wstring& error);

std::string zCacheWriteBlocks(zcDocument* doc);
/// Sets every block of the record (replacing blocks of the same GUID and number), then reads the
/// style masks from the masks block. False when the record is refused (no block is set then).
bool zCacheReadBlocks(zcDocument* doc, std::string_view bytes, std::wstring& error);

/// False (bytes empty) when the structure cannot be written.
bool zCacheWriteDTD(zcDocument* doc, std::string& bytes);
/// Replaces the document's structure, styles, accounts and sort methods; the document must have
/// no dictionary.
bool zCacheReadDTD(zcDocument* doc, std::string_view bytes, std::vector<std::wstring>* errors);
