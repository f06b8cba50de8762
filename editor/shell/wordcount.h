#pragma once
// Word counts of a dictionary and their HTML reports.
//
// A scope is the whole dictionary (scope 0) or, when the dictionary has two or more sections,
// one language section (scopes 1 and up, in section order). Each scope holds the words of its
// data tree (text nodes plus the display text of every attribute that is not an integer), the
// words of its text nodes alone, per-element and per-attribute tables, and the words of its
// entries as formatted for display. Words are counted with zCountWords. Callers hold the
// document's read lock. Nothing here throws.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class zcAttribute;
class zcDocument;
class zcElement;
class zcEntry;
class zcLanguage;
class zcNode;
class zcProgress;

/// The counts of one scope.
struct zsWordCount
{
    uint64_t m_nWords = 0;      ///< text nodes and non-integer attributes of the tree
    uint64_t m_nTextWords = 0;  ///< text nodes only
    /// Words of the text nodes directly below an element of the type.
    std::map<zcElement*, uint64_t> m_ElementWords;
    /// Words of an attribute (the attribute knows its owning element type).
    std::map<zcAttribute*, uint64_t> m_AttributeWords;
    uint64_t m_nFormattedWords = 0;  ///< words of the entries as formatted for display
    std::wstring m_sSectionName;     ///< the section's name; empty for scope 0 or when unnamed
};

/// Adds the words of the node's subtree: a text node adds to the totals and to its parent's
/// element type; an element node adds the display text (items joined by ",") of each attribute
/// whose type is not integer. Error nodes add nothing; their children are still walked.
void zStatsCountTextWords(zsWordCount& wc, zcNode* node);

/// The text of an entry as formatted for display; the caller's formatter.
using zfnEntryText = std::function<std::wstring(zcEntry* entry)>;

/// Adds the formatted words of every entry of the section to `words`. With a progress display it
/// is prepared with the title, "-" and the number of entries, and updated with "j/n" whenever it
/// asks for an update. False when the user cancelled (words then holds a partial sum).
bool zCountFormattedWords(zcLanguage* section, const zfnEntryText& entryText, zcProgress* progress,
                          const std::wstring& progressTitle, uint64_t& words);

/// Counts the whole document into `scopes` (replaced). `formatted` is asked for each section
/// whose formatted text can be counted (null: none can); it adds to the count it is given and
/// returns false when the user cancelled, which ends the count with false. A document without
/// a dictionary gives false and no scopes.
using zfnFormattedSectionCount = std::function<bool(zcLanguage* section, uint64_t& words)>;
bool zCountDocumentWords(zcDocument* doc, const zfnFormattedSectionCount& formatted,
                         std::vector<zsWordCount>& scopes);

/// The whole-document report (UTF-8 HTML): `head` (the page head up to and including "<body>"),
/// the totals per scope, then the per-field counts per scope, then "</body></html>". Numbers
/// carry thousands separators. Element rows are ordered by element name, attribute rows by
/// element name then attribute index.
std::string zBuildWordCountReport(const std::string& head, const std::vector<zsWordCount>& scopes);

/// One row of the tagged-entries report: an entry's formatted word count and its friendly name.
struct zsTaggedWordCountRow
{
    uint64_t nWords = 0;
    std::wstring sEntry;
};

/// The name of an entry in the tagged report: its lemma sign, and its homonym number after a
/// space when it has one above zero.
std::wstring zWordCountEntryName(zcEntry* entry);

/// The rows of one section of the tagged report: each ID of `ids` (ascending) that names an entry
/// of `section` which can be loaded, sorted by the section's lemma order (ties by ID), with the
/// words of its formatted text. The progress display (may be null) is prepared with the title,
/// "-" and the number of IDs and updated with "j/n" when it asks for an update. False when the
/// user cancelled (rows then holds nothing). `load` answers whether an entry could be loaded.
bool zCollectTaggedWordCounts(zcLanguage* section, const std::set<uint32_t>& ids, const zfnEntryText& entryText,
                              const std::function<bool(zcEntry*)>& load, zcProgress* progress,
                              const std::wstring& progressTitle, std::vector<zsTaggedWordCountRow>& rows);

/// The tagged-entries report (UTF-8 HTML): one table per section (rows in the given order), each
/// closed by its total under `totalLabel`. Numbers are plain decimal.
std::string zBuildTaggedWordCountReport(const std::string& head,
                                        const std::vector<std::vector<zsTaggedWordCountRow>>& sections,
                                        const std::wstring& totalLabel);

/// The head of both reports: the programs' shared page head with the title "-", its text and
/// background colours taken from the current document's style set (black on white without one).
std::string zWordCountPageHead();
