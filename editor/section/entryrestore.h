#pragma once
// Restoring an entry to the state its data source holds: the cross-references that point into
// the entry are recorded, the data source restores it (in place, or as a new entry that replaces
// the old one), and the references are repaired: references of the restored entry to entries or
// senses that no longer exist go (the entry then stays marked changed: it differs from its stored
// state and is written by the next save), and the recorded references from other entries come
// back (a reference to a sense the restored entry no longer has is removed from its referrer
// instead).
// Every entry that changes is checked out before anything changes. GUI thread.
#include <cstdint>
#include <vector>

class zcEntry;
class zcIO;
class zcReferences;
class zcSectionEntries;

/// One cross-reference that points into an entry: the referring container, the referenced ID
/// (the entry's ID, or a sense ID), its type, and whether it refers to a sense; and where the
/// container stands (its parent's ID, its element), to make it again when the old entry's
/// deletion took it with its last reference.
struct zsIncomingRef
{
    zcReferences* pContainer = nullptr;
    uint32_t nID = 0;
    uint32_t nType = 0;
    bool bSense = false;
    uint32_t nContainerParent = 0;
    uint32_t nContainerElement = 0;
};

/// The references of other entries (and of the entry itself) into `entry`.
std::vector<zsIncomingRef> zRecordIncomingRefs(zcEntry* entry);

/// Whether the restore command has something to do: a changed entry that is not new, with a data
/// source that can restore.
bool zCanRestoreEntry(zcEntry* entry, zcIO* io);

/// Restores `entry` through `io` (the current data source when null), asking first in an
/// interactive run. True when the entry was restored; the restored entry is then selected.
bool zRestoreEntry(zcSectionEntries& entries, zcEntry* entry, zcIO* io = nullptr);
