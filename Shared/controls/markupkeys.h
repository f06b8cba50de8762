#pragma once
// The markup keys of text fields: a process-wide map from a document (null for none) to a table
// that maps a key with its modifiers to the pair of texts a text field inserts around the
// selection. A document's own table is asked first, then the default table of no document.
#include <map>
#include <string>
#include <tuple>
#include <utility>

/// A key with its modifier state.
struct zsMarkupKey
{
    bool alt = false;
    bool control = false;
    bool shift = false;
    int keyCode = 0;
    bool operator<(const zsMarkupKey& o) const
    {
        return std::tie(alt, control, shift, keyCode) < std::tie(o.alt, o.control, o.shift, o.keyCode);
    }
};

using zcMarkupKeyTable = std::map<zsMarkupKey, std::pair<std::wstring, std::wstring>>;

/// Stores `table` for `document` (null: the default table), replacing an earlier one.
void zSetMarkupKeyTable(const void* document, zcMarkupKeyTable table);
/// Whether `document` (null: the default) has a table of its own.
bool zHasMarkupKeyTable(const void* document);
/// Forgets the table of `document`.
void zRemoveMarkupKeyTable(const void* document);

/// The default table: Control with B, I and U, and the control characters 2, 9 and 21 that those
/// keys produce, insert "%b", "%i" and "%u" (both texts the same).
zcMarkupKeyTable zDefaultMarkupKeyTable();

/// Looks the key up in the table of `document` (when given) and then in the default table; fills
/// both texts from the first table that has the key and answers whether the first is not empty.
bool zFindMarkupForKey(const zsMarkupKey& key, const void* document, std::wstring& first, std::wstring& second);
