#pragma once
// Search-index words: how one field value or one entry's text becomes scored index words for the
// published database, and the line splitter of the multi-line index settings.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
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

/// Stop words, looked up by view.
struct zsStopWordHash
{
    using is_transparent = void;
    size_t operator()(std::wstring_view w) const { return std::hash<std::wstring_view>()(w); }
};
using zcStopWords = std::unordered_set<std::wstring, zsStopWordHash, std::equal_to<>>;

/// zcIndexWords: the index words of one entry (or more), added in any order and read in the order
/// of zsIndexWord, each word once. Clear keeps the memory (the words' text too), so one collection
/// reused over the entries of a run allocates only while it grows.
class zcIndexWords
{
public:
    void Clear()
    {
        m_nSize = 0;
        m_bSorted = true;
    }
    void Add(std::wstring_view word, unsigned entry, unsigned score, int title, unsigned subelement);
    /// The words in order, each once. Valid until the next Add or Clear.
    std::span<const zsIndexWord> Sorted();
    bool Empty() const { return m_nSize == 0; }

private:
    std::vector<zsIndexWord> m_aWords;  ///< the first m_nSize are in use
    std::vector<zsIndexWord> m_aSorted;  ///< where sorting puts them (then the lists change places)
    struct zsKey
    {
        uint64_t nHigh, nMiddle, nWord1, nWord2;
        uint32_t nIndex;
    };
    zsKey KeyOf(uint32_t i) const;
    std::vector<zsKey> m_aOrder;
    size_t m_nSize = 0;
    bool m_bSorted = true;
};

/// Adds the index words of `text` to `words` (see the steps in indexwords.cpp). `fieldMode` is on
/// for one field value (`field` its node, `attr` its attribute, both optional) and off for the
/// entry's whole text. Words below options.MinScorePercent are not added. Stop words are compared
/// exactly; the headword field (element 4, attribute 1) keeps them.
void zGenerateIndexWords(zcDocument* doc, zcNode* entry, int title, zcNode* field, const zcAttribute* attr,
                         std::wstring text, zcIndexWords& words, const SOnlineExportOptions& options,
                         const zcStopWords& stopWords, bool fieldMode);

/// Appends the lines of `text` (CR, LF, CR LF or LF CR breaks) to `lines`, leaving out empty
/// lines and any line `lines` already holds (exact comparison), in first-occurrence order.
void zGetLines(std::wstring text, std::vector<std::wstring>& lines);
