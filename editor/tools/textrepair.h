#pragma once
// The text repair tools' logic: rule files of regular-expression replacements applied to each
// entry's XML, the re-parse of text nodes that hold inline tags, the decoding of hexadecimal
// character references, and the search for headwords both sections of a bilingual dictionary
// share.
//
// Every changing tool checks each entry out before its first change (a refused entry is left as
// it was and counted), changes it under the document's write lock and ends in the post-edit
// sequence (entry marked changed and stamped, document dirty, one announcement), so that a change
// can be restored like any other edit. Nothing is removed before its replacement has been read
// without a fault. GUI thread.
#include <memory>
#include <string>
#include <vector>

class zcDocument;
class zcRegEx;
class zcEntry;
class zcLanguage;
class zcNode;
class zcProgress;

/// One replacement rule of a rule file: pattern, replacement, and the file line it came from.
struct zsRegexRule
{
    std::wstring sPattern;
    std::wstring sReplacement;
    int nLine = 0;
    /// The compiled pattern (set by the readers; compiled when used otherwise).
    std::shared_ptr<const zcRegEx> pCompiled;
};

/// Reads rule lines in file order: a line beginning with "#!exit" ends the rules; empty lines
/// and other lines beginning with "#" are skipped; any other line is "pattern_replacement" split
/// at its first underscore (a line without one is all pattern, with an empty replacement); a line
/// with an empty pattern is skipped. Every pattern is compiled: false, with `error` naming the
/// first invalid pattern's line and the engine's text, and no rule given out, when one is invalid.
bool zParseRegexRules(const std::vector<std::wstring>& lines, std::vector<zsRegexRule>& rules, std::wstring* error);

/// Reads a rule file (byte-order mark or detection, else the program's default encoding) and
/// parses its lines as zParseRegexRules. False with `error` when the file cannot be opened or a
/// pattern is invalid.
bool zReadRegexRuleFile(const std::wstring& path, std::vector<zsRegexRule>& rules, std::wstring* error);

/// The most replacements one rule makes in one entry; the rule then stops with a warning.
constexpr int kMaxRuleReplacements = 200;

/// What a repair run did, for its closing report.
struct zsTextRepairRun
{
    int nTotal = 0;           ///< entries in the work list
    int nDone = 0;            ///< entries worked through (all of them unless cancelled)
    int nChangedEntries = 0;  ///< entries changed
    int nChangedNodes = 0;    ///< nodes changed (re-parsed text nodes, decoded values)
    int nRefused = 0;         ///< entries left unchanged: check-out refused
    bool bCancelled = false;
    /// Entries whose rule result was not well-formed XML (left as they were): headword and why.
    std::vector<std::wstring> aNotWellFormed;
    /// Rules stopped at the replacement limit, each once: "Possible infinite replacement broken (p=>r)".
    std::vector<std::wstring> aWarnings;
    /// Text nodes that hold "<" but did not parse as XML (kept as text): headword and the text.
    std::vector<std::wstring> aUnparsed;
};

/// The longest text a rule may make of a working text of `length` characters (64 times it and
/// 1 Mi characters more).
size_t zRegexRuleGrowthLimit(size_t length);

/// The rules applied to the working text in order; a rule that matches is replaced again while
/// it still matches, kMaxRuleReplacements passes at most, and stops before a pass that would make
/// the text longer than zRegexRuleGrowthLimit of the text it started on (either way a warning
/// goes to `warnings`).
std::wstring zApplyRegexRules(const std::wstring& text, const std::vector<zsRegexRule>& rules,
                              std::vector<std::wstring>* warnings);

/// Applies the rules to the XML of the node's children (no node IDs). Unchanged text leaves the
/// node alone. A changed text is read into a scratch copy first: when it is not well-formed (or
/// names what the structure lacks) the node stays as it was and the entry is listed; else the
/// entry is checked out (false when refused, nothing changed) and the node's children are
/// replaced by the result. True unless the check-out was refused.
bool zXMLRegexReplaceNode(zcDocument* doc, zcNode* node, const std::vector<zsRegexRule>& rules,
                          zsTextRepairRun* run = nullptr);

/// The rules over the entries with `progress` (may be null) showing "[i/n]" and offering Cancel,
/// looked at between entries.
zsTextRepairRun zXMLRegexReplaceOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries,
                                            const std::vector<zsRegexRule>& rules, zcProgress* progress);

/// Re-parses, below `node`, every text node that holds "<" as XML in its parent's place, so that
/// inline tags left as text become elements; the walk then goes on into the new nodes. A text that
/// does not parse (strictly) stays as it is and is listed; a text without "<" is never touched.
/// False when the entry's check-out was refused (nothing changed).
bool zParseTextNodes(zcDocument* doc, zcNode* node, zsTextRepairRun* run = nullptr);

/// Decodes hexadecimal character references ("&#x..;") in the text nodes below `node` and in its
/// elements' attributes of the free-text type; references to NUL, to a surrogate or beyond
/// U+10FFFF stay as written. False when the entry's check-out was refused (nothing changed).
bool zHexEntityCollapseNode(zcDocument* doc, zcNode* node, zsTextRepairRun* run = nullptr);

/// Re-parse or hex decoding over every entry of every section, one check-out and one
/// announcement per changed entry, with `progress` (may be null) and Cancel between entries.
zsTextRepairRun zParseTextNodesOverDocument(zcDocument* doc, zcProgress* progress);
zsTextRepairRun zHexEntityCollapseOverDocument(zcDocument* doc, zcProgress* progress);

/// The entries of `first` with a headword that also stands in `second` (compared as the
/// section's entry search compares), and those matching entries of `second`, each once in
/// section order. Entries without a headword are not looked up.
struct zsSharedHeadwords
{
    std::vector<zcEntry*> aFirst;
    std::vector<zcEntry*> aSecond;
};
zsSharedHeadwords zFindSharedHeadwords(zcLanguage* first, zcLanguage* second);

/// The closing message of a repair run; `named` as for zFieldToolReport.
std::wstring zTextRepairReport(const std::wstring& tool, const zsTextRepairRun& run, size_t named = 0);
