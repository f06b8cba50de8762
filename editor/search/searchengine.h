#pragma once
// The Find and Replace engine over a list of entries (a section's entries in the caller's order):
// the position of the current match, Find next from it (wrapping once past the last entry) and
// the replace of the match at the position in its node's text or attribute value. Window-free;
// the caller holds no lock (Replace takes the document's write lock for the change only).
#include <string>
#include <vector>

#include "quendle/filter/search.h"

class zcAttribute;
class zcDocument;
class zcEntry;
class zcNode;

/// Where the current match is: entry index in the list, node, attribute (null for a text or CDATA
/// node), wide-character offset and length. nEntry -1: nothing found yet; with a null pNode the
/// next Find starts at the top of entry nEntry.
struct zsFindPosition
{
    int nEntry = -1;
    zcNode* pNode = nullptr;
    zcAttribute* pAttr = nullptr;
    int nPos = 0;
    int nLen = 0;

    bool HasMatch() const { return nEntry >= 0 && pNode; }
    /// Forgets the match (the document changed, a search failed, a check-out was refused).
    void Reset() { *this = zsFindPosition(); }
    /// The next Find starts at the top of entry `entry`.
    void StartAtEntry(int entry)
    {
        Reset();
        nEntry = entry;
    }
};

enum class zeFindResult
{
    Found,
    NotFound,
    Error  // the expression does not compile or the engine gave up: sError says why
};

struct zsFindOutcome
{
    zeFindResult eResult = zeFindResult::NotFound;
    bool bWrapped = false;  // found only after going past the last entry to the first
    std::wstring sError;
};

/// The next match of `text` after the position (after an empty match, one character further),
/// through the following entries and then from the first entry round to the one it started in.
/// Found: the position is the match. Not found or failed: the position is reset, so the next
/// Find starts at the top of the list. `ctx` keeps its switches and restrictions; its start
/// point is set here.
zsFindOutcome zFindNext(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                        zsFindPosition& pos);

/// The searched text at the position: the text node's text or the attribute's value as shown.
std::wstring zGetPositionText(const zsFindPosition& pos);

/// The text with the match at [pos, pos + len) replaced: the replacement as typed, or with a
/// regular expression its groups ("$1", "\1") filled in from that match. False with `error`
/// set when the text there no longer matches `findText` under the context's switches, or the
/// expression fails.
bool ReplaceInText(const std::wstring& text, int pos, int len, const std::wstring& findText,
                   const std::wstring& replaceText, zsSearchContext& ctx, std::wstring& out, int& replLen,
                   std::wstring& error);

enum class zeReplaceResult
{
    Replaced,
    NoMatch,  // nothing at the position matches (any more): find first
    Refused,  // the entry could not be checked out; the position is reset
    Failed    // the expression failed or the value was refused: `error` says why
};

/// Replaces the match at the position in entry `entries[pos.nEntry]`: checks the entry out
/// (zRequestModify), changes the text under the document's write lock, marks the entry changed
/// and announces it (a changed lemma sign re-sorts the entry). Replaced: the position covers
/// the replacement, so the next Find continues after it.
zeReplaceResult ReplaceOne(zcDocument* doc, const std::vector<zcEntry*>& entries, const std::wstring& findText,
                           const std::wstring& replaceText, zsSearchContext& ctx, zsFindPosition& pos,
                           std::wstring& error);
