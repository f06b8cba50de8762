#pragma once
// The styling queue of edit in preview: a page selection that spans several editable values is
// styled value by value. The page names each selected value as an item "<page ID>:<start>-<end>",
// the part of the value's text (offsets in UTF-16 units) the selection covers, items separated by
// "," in page order. The answer is text the page could have forged: it is read against this
// grammar in full before anything is styled.
#include <cstddef>
#include <string>
#include <vector>

/// One selected value: its page ID (an attribute value or a text node) and the covered part.
struct zsStylingItem
{
    std::wstring id;
    size_t nStart = 0;
    size_t nEnd = 0;
};

/// Reads 1 to 9 decimal digits of `text` in [pos, end), all of them; false otherwise.
bool zReadPageOffset(const std::wstring& text, size_t pos, size_t end, size_t& value);

/// Reads one item: split at its last ":" and the last "-" after it. False for a malformed ID,
/// an ID that names no value, offsets that are not plain numbers, or an empty or backward part.
bool zParseStylingItem(const std::wstring& item, zsStylingItem& out);

/// Reads the page's answer into items in the order in which they are styled: from the last
/// selected value to the first. False, with `out` empty, when any item is malformed, a value is
/// named twice, or the answer names more values than a page selection can (empty answer: true,
/// no items).
bool zParseStylingQueue(const std::wstring& answer, std::vector<zsStylingItem>& out);
