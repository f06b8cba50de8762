#pragma once
// An entry as structured JSON for scripts and web pages: each element node is an object with its
// "id", its "element" name, its "attributes" (name to display text, in the element's order, empty
// values left out) and its "children" in order; a text or CDATA node is {"text": ...}.
#include <cstddef>
#include <string>
#include <vector>

class zcNode;

std::wstring zGenerateEntryJSON(zcNode* node);

class zcDocument;
class zcEntry;

/// Where and why reading entry JSON failed: the byte offset into the text, its 1-based line and
/// column (in characters), and the reason.
struct zsEntryJSONError
{
    size_t nOffset = 0;
    int nLine = 1;
    int nColumn = 1;
    std::wstring sReason;
};

/// The deepest nesting of nodes the reader takes (the writer writes no deeper).
constexpr int kEntryJSONMaxDepth = 200;

/// Reads what zGenerateEntryJSON writes: one entry object, or an array of them, from UTF-8 text
/// (a leading byte-order mark allowed). Every object is read completely into new detached nodes
/// of `doc` before anything is given out; "id" is ignored (new nodes get new IDs), element and
/// attribute names must be the structure's, attribute values are display texts (list items by
/// text, several joined by ","), and the top-level objects must be entries. False, with `error`
/// set and nothing left allocated, when the text is not well-formed JSON or not UTF-8, nests
/// deeper than kEntryJSONMaxDepth, or names what the structure lacks.
bool zParseEntryJSON(const std::string& utf8, zcDocument* doc, std::vector<zcEntry*>& entries,
                     zsEntryJSONError* error = nullptr);
