#pragma once
// Search-index words: how one field value or one entry's text becomes scored index words for the
// published database, and the line splitter of the multi-line index settings.
#include <set>
#include <string>
#include <vector>

struct SOnlineExportOptions;
class zcAttribute;
class zcDocument;
class zcNode;

/// One index word of one entry.
struct zsIndexWord
{
    std::wstring sWord;
    unsigned nEntry = 0;       ///< node ID of the entry
    unsigned nScore = 0;       ///< relevance, at most 100
    int nTitle = 0;            ///< title ID
    unsigned nSubelement = 0;  ///< node ID of the field's node, 0 for the entry as a whole

    /// Entry ascending, score descending, title, subelement, then word (zeStrcmp); numbers unsigned.
    bool operator<(const zsIndexWord& other) const;
    bool operator==(const zsIndexWord& other) const
    {
        return sWord == other.sWord && nEntry == other.nEntry && nScore == other.nScore && nTitle == other.nTitle &&
               nSubelement == other.nSubelement;
    }
};

/// Adds the index words of `text` to `words` (see the steps in indexwords.cpp). `fieldMode` is on
/// for one field value (`field` its node, `attr` its attribute, both optional) and off for the
/// entry's whole text. Words below options.MinScorePercent are not added. Stop words are compared
/// exactly; the headword field (element 4, attribute 1) keeps them.
void zGenerateIndexWords(zcDocument* doc, zcNode* entry, int title, zcNode* field, const zcAttribute* attr,
                         std::wstring text, std::set<zsIndexWord>& words, const SOnlineExportOptions& options,
                         const std::set<std::wstring>& stopWords, bool fieldMode);

/// Appends the lines of `text` (CR, LF, CR LF or LF CR breaks) to `lines`, leaving out empty
/// lines and any line `lines` already holds (exact comparison), in first-occurrence order.
void zGetLines(std::wstring text, std::vector<std::wstring>& lines);
