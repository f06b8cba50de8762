#pragma once
// Entries that arrive as node streams from another editor (a client's save on the server, another
// client's save in a poll): read as a new entry, or into an entry that is there, never half.
// The caller holds the document's write lock.
#include <cstdint>
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;

/// At most this many bytes are decoded from one entry's hexadecimal text.
constexpr size_t zMAX_ENTRY_STREAM_BYTES = size_t(32) * 1024 * 1024;

/// Strict hexadecimal of one entry's node stream into bytes (false for anything but digit pairs,
/// or more than zMAX_ENTRY_STREAM_BYTES).
bool zEntryBytesFromHex(const std::wstring& hex, std::vector<uint8_t>& bytes);

/// A new detached entry read from an entry record. Null, with `error`, when the record is refused,
/// its ID is not `id`, or one of its node IDs is in use in the document. The caller inserts it
/// into a section or frees it (DeleteTreeFromMem).
zcEntry* zEntryFromStream(zcDocument* doc, moID id, const std::vector<uint8_t>& bytes, std::wstring& error);

/// Replaces the attributes and children of the attached `entry` by an entry record whose ID is the
/// entry's; its node IDs may be the entry's own ones, no other node's. Nothing changes when it is
/// refused. The entry moves to its sorted place when its lemma sign changed, and its section's
/// references are marked stale.
bool zReplaceEntryFromStream(zcDocument* doc, zcEntry* entry, const std::vector<uint8_t>& bytes, std::wstring& error);

/// The top-level entry (an entry of a section) with this ID, or null.
zcEntry* zFindSectionEntry(zcDocument* doc, moID id);
/// The index of the entry's section, or -1.
int zEntrySectionIndex(zcDocument* doc, const zcEntry* entry);
