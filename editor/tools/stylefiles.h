#pragma once
// Style sets as text files, so that they can be carried between documents whose structures share
// element and attribute names but not IDs. A file holds one block per set and ends in "$":
//   $STYLES
//   [set name]
//   <element ID>,<attribute ID>,<element>|<attribute> or <element> or -,<style text as one CSV field>
//   $ORDER
//   Element|Attribute|PCDATA,"<element>","<item name or pcdata>",<1 shown, 0 hidden>
// Line breaks of a style text are written as the marker "%%__newline__%%". Reading keys on names;
// the IDs are for information. UTF-8 without byte-order mark. Window-free.
#include <string>
#include <vector>

class zcDocument;
class zcStyles;

/// The line-break marker inside a style line's style text.
inline constexpr const wchar_t* zSTYLE_FILE_NEWLINE = L"%%__newline__%%";

/// One set's block, from "$STYLES" to its last order line, each line ended by "\n" (UTF-8).
std::string zStyleSetFileBlock(const zcStyles& set);
/// The blocks of `sets` in order, then "$\n".
std::string zStyleFileText(const std::vector<const zcStyles*>& sets);
/// Every set of the document, in set order.
std::vector<const zcStyles*> zAllStyleSets(const zcDocument& doc);

/// Writes `text` to `path` aside and renames it into place, so a failed save leaves the old file.
/// False, with `error` saying why, when the file cannot be written.
bool zWriteStyleFile(const std::wstring& path, const std::string& text, std::wstring& error);

/// What a load did.
struct zsStyleLoadResult
{
    bool bLoaded = false;          ///< false: refused, nothing changed (see sError)
    std::wstring sError;
    int nSets = 0;                 ///< style-set headers applied
    int nStyles = 0;               ///< style lines applied
    int nOrderItems = 0;           ///< order lines applied
    int nSkipped = 0;              ///< lines skipped (names the structure lacks, malformed lines)
    std::vector<std::wstring> aSkipped;  ///< the first 20 of them: "line N: reason"
};

/// Applies a style file's bytes to the document. The whole text is checked first: text that is
/// not UTF-8 or has no "$STYLES" line is refused and the document is left as it was. Then, line by
/// line: a header "[N]" takes the first set named N in place when it is the document's first set;
/// another set named N is replaced by a copy of the first set named N; no set named N gets such a
/// copy added. Style lines set (or create) the named element's or attribute's style; order lines
/// set an item's shown flag and move it to the end of its element's items, so the listed items
/// end in file order after those the file leaves out. Lines naming what the structure lacks are
/// skipped and counted; reading stops at "$".
zsStyleLoadResult zApplyStyleFileText(zcDocument* doc, const std::string& bytes);

/// Reads the whole file and applies it as zApplyStyleFileText does; a file that cannot be read is
/// refused with its reason.
zsStyleLoadResult zLoadStyleFile(zcDocument* doc, const std::wstring& path);

/// The user's report of a load: refusal reason, or the counts and the skipped lines (the first 20
/// and how many in all).
std::wstring zStyleLoadReport(const zsStyleLoadResult& result);
