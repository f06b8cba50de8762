#pragma once
// The word list of a corpus: every word of every text counted (zcWordCounter) and listed most
// frequent first, words of equal count in UTF-16 code-unit order (zCompareUTF16Order); and its
// file, one "word,count" line per word in list order, UTF-8. A count never holds a comma, so a
// reader splits a line at its last comma.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quendle/text/wordcounter.h"

class CCorpus;
class zcProgress;

struct zsWordlistEntry
{
    std::wstring m_sWord;
    uint64_t m_nCount = 0;
    bool operator==(const zsWordlistEntry& o) const { return m_sWord == o.m_sWord && m_nCount == o.m_nCount; }
};
using zWordlist = std::vector<zsWordlistEntry>;

/// True when a comes before b in a word list: the higher count first, then zCompareUTF16Order.
bool zWordlistOrder(const zsWordlistEntry& a, const zsWordlistEntry& b);
/// The same order for a word and its count held elsewhere.
bool zWordlistCountOrder(uint64_t countA, std::wstring_view a, uint64_t countB, std::wstring_view b);

/// Fills list (emptied first) with every word counted at least minCount times, in list order.
/// With a progress display it shows "Sorting ..." as it goes; false, with the list empty, when the
/// user cancels there. An empty count gives true and an empty list.
bool zConvertToSortedWordlist(const zcWordCounter::Counts& counts, zWordlist& list, zcProgress* progress,
                              uint64_t minCount);

/// Counts the words of every text of the corpus (read as the search reads them: converted copies,
/// encodings, encrypted texts) and fills list (emptied first) with those counted at least minCount
/// times. False, with the list empty, without a corpus, without texts, when no word was counted
/// (every file missing or unreadable: such texts are skipped), or when the user cancelled the
/// progress display. No dialog of its own.
bool zGenerateWordlist(CCorpus* corpus, zWordlist& list, uint64_t minCount, zcProgress* progress = nullptr);

/// The word-list file's bytes.
std::string zFormatWordlist(const zWordlist& list);
/// Appends one line of that file: the word in UTF-8, a comma, the count, a line feed.
void zAppendWordlistLine(std::string& out, std::wstring_view word, uint64_t count);
/// Writes the word-list file atomically (written aside, then renamed into place); false when it
/// cannot be written (an existing file then stays as it was).
bool zSaveWordlist(const zWordlist& list, const std::wstring& path);
