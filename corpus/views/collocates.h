#pragma once
// zcCollocates: the words next to the matches of a corpus search, counted per position (the
// first, second and third word before the match and after it), each position's words ranked by
// count, equal counts in UTF-16 code-unit order. Words are white-space tokens (punctuation kept),
// lower-cased character by character; position 1 on either side may also count the two and three
// words next to the match taken together, joined by single spaces in reading order. Counts are
// 64-bit. One thread at a time (zcCollocatesRecount counts on a thread of its own).
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "quendle/base/signal.h"

class CCorpusSearch;

struct zsCollocate
{
    std::wstring m_sWord;
    uint64_t m_nCount = 0;
    bool operator==(const zsCollocate& o) const { return m_sWord == o.m_sWord && m_nCount == o.m_nCount; }
};

/// The words of one result that collocates count: the last three of its left context (index 0 the
/// nearest to the match) and the first three of its right context; "" where the context has fewer.
struct zsCollocateWords
{
    std::array<std::wstring, 3> before;
    std::array<std::wstring, 3> after;
};

/// The words zUpdateCollocatesFromSearch takes from one result's contexts.
zsCollocateWords zCollocateWordsOf(const std::wstring& left, const std::wstring& right);

/// Running counts of the six positions (-3..-1 as 0..2, 1..3 as 3..5). Each word's text is kept
/// once, its counts by its number; the two- and three-word collocates are counted by their words'
/// numbers and joined only when ranked.
class zcCollocateCounts
{
public:
    zcCollocateCounts() = default;
    zcCollocateCounts(zcCollocateCounts&&) = default;
    zcCollocateCounts& operator=(zcCollocateCounts&&) = default;
    zcCollocateCounts(const zcCollocateCounts&) = delete;  // the numbers point into the word table
    zcCollocateCounts& operator=(const zcCollocateCounts&) = delete;

    /// Adds one result's words, as zcCollocates::Count counts them.
    void Add(const zsCollocateWords& words, bool multiWord);
    /// The words of slot (0..5) by count, highest first, equal counts in UTF-16 code-unit order; at
    /// most `keep` of them.
    std::vector<zsCollocate> Ranked(size_t slot, size_t keep) const;

private:
    struct Triple
    {
        uint32_t a, b, c;
        bool operator==(const Triple& o) const { return a == o.a && b == o.b && c == o.c; }
    };
    struct TripleHash
    {
        size_t operator()(const Triple& t) const;
    };
    uint32_t Intern(const std::wstring& word);
    std::wstring Joined(const uint32_t* ids, size_t n) const;

    std::unordered_map<std::wstring, uint32_t> m_Ids;
    std::vector<const std::wstring*> m_Words;  // by number, into m_Ids
    std::array<std::vector<uint64_t>, 6> m_Single;  // per slot, by word number
    // Two and three words next to the match, in reading order: [0] before it, [1] after it.
    std::array<std::unordered_map<uint64_t, uint64_t>, 2> m_Pairs;
    std::array<std::unordered_map<Triple, uint64_t, TripleHash>, 2> m_Triples;
};
using zCollocateCounts = zcCollocateCounts;

class zcCollocates
{
public:
    static constexpr unsigned kDefaultRowLimit = 100;

    /// Empties every position and sets the row limit back to 100.
    void ClearCollocates();
    /// Counts the words anew (what was counted before is dropped); the row limit becomes rowLimit.
    /// The empty word is counted like any other where a context is too short. When cancel is given
    /// and becomes set, the count stops early and leaves the positions empty.
    void Count(const std::vector<zsCollocateWords>& results, unsigned rowLimit, bool multiWord,
               const std::atomic<bool>* cancel = nullptr);

    /// The largest position's number of words, at most the row limit.
    unsigned GetNumRows() const;
    /// The word at place row (0 the most frequent) of a position (-3 to -1 before the match, 1 to 3
    /// after); "" for position 0, a position outside -3..3 or a place beyond the list.
    std::wstring GetCollocate(unsigned row, int position) const;
    /// The ranked words of a position; empty for one outside -3..3 or 0.
    const std::vector<zsCollocate>& GetRanked(int position) const;
    unsigned GetRowLimit() const { return m_nRowLimit; }

    /// Adds one result's words to running counts, as Count counts them.
    static void AddTo(zCollocateCounts& counts, const zsCollocateWords& words, bool multiWord);
    /// Ranks running counts into the positions (what was there before is dropped); onlyShown keeps
    /// the first rowLimit words of each.
    void RankFrom(const zCollocateCounts& counts, unsigned rowLimit, bool onlyShown = false);

private:
    // Positions -3..-1 and 1..3 as 0..5.
    static int Slot(int position);

    std::array<std::vector<zsCollocate>, 6> m_aRanked;
    unsigned m_nRowLimit = kDefaultRowLimit;
};

/// Recounts the collocates from every result the search has found: their contexts are copied in
/// one pass under the search's results lock (so its worker waits for the copy only), their words
/// taken and counted after it is released. Nothing without
/// collocates or search. lockedMicroseconds, when given, receives how long the lock was held.
void zUpdateCollocatesFromSearch(zcCollocates* collocates, CCorpusSearch* search, unsigned rowLimit, bool multiWord,
                                 int64_t* lockedMicroseconds = nullptr);

/// The recount of a search's collocates while it runs, on a thread of its own: the calling thread
/// waits only for the copy of the contexts of the results not counted yet (under the search's
/// results lock; the search may be dropped once Start returns), and the thread adds their words to
/// the running counts and ranks them. A search's results only grow while it runs (each has its
/// sequence number, 0 to the count less 1), so each count equals the first rowLimit words of each
/// position of zUpdateCollocatesFromSearch's at the time of its Start (the words beyond are not
/// ranked); another search (told apart by address) or another multi-word setting starts the counts
/// afresh.
/// One count at a time; Start, TakeResult, Cancel and destruction on one thread.
class zcCollocatesRecount
{
public:
    zcCollocatesRecount();
    /// Stops a running count and waits for its thread.
    ~zcCollocatesRecount();
    zcCollocatesRecount(const zcCollocatesRecount&) = delete;
    zcCollocatesRecount& operator=(const zcCollocatesRecount&) = delete;

    /// Starts copying the contexts of the search's results not counted yet and counting them, on
    /// a thread of its own; false, doing nothing, without a search or while a count started
    /// earlier has not been taken. Deleting the search stops the count (as Cancel).
    bool Start(CCorpusSearch* search, unsigned rowLimit, bool multiWord);
    /// Stops a running count and drops it with the running counts (waits for its thread; the next
    /// Start counts every result); nothing when none runs.
    void Cancel();
    /// A count was started and has not been taken yet.
    bool IsBusy() const { return m_Thread.joinable(); }
    /// When the started count has finished: moves it into collocates and returns true (once per
    /// count); false while it runs or when none was started.
    bool TakeResult(zcCollocates& collocates);
    /// How many results its counts have taken in since it was made (any thread): it grows while a
    /// count runs, a few thousand at a time, which tells a long count that goes on from one that
    /// stalls.
    uint64_t GetResultsTaken() const { return m_nTaken.load(); }

private:
    std::thread m_Thread;
    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bCancel{false};
    std::atomic<uint64_t> m_nTaken{0};
    zcCollocates m_Result;
    // What has been counted: of which search, with which setting, the results below which sequence.
    zCollocateCounts m_Counts;
    const CCorpusSearch* m_pCounted = nullptr;
    bool m_bMultiWord = false;
    size_t m_nCounted = 0;
    zcSignalHandle m_hSearchDestroyed = 0;
};
