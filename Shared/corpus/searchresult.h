#pragma once
// Corpus search results: the record of one match and the sorted list a search keeps them in.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Shared/corpus/resultorder.h"
#include "quendle/runtime/handles.h"

class zcLanguage;

/// One match: its context window once, in UTF-8, with the match's place in it.
struct zsCorpusResult
{
    std::string sWindow;
    uint32_t nMatchOffset = 0;  // bytes
    uint32_t nMatchLength = 0;  // bytes
    zHANDLE hText = 0;
    /// Results the list held when this one was made (unchanged by re-sorting).
    int32_t nSequence = 0;
    bool bRTL = false;
    /// The text's stored file path, shared by its results.
    std::shared_ptr<const std::wstring> pSource;
    /// Its sort value (key 9), shared the same way; the sort values' pSource points into it.
    std::shared_ptr<const std::string> pSourceKey;
    /// Without a section language: the sort values as one key (zMakeCorpusSortKey) and no
    /// pSortValues; with one: the values (shared by copies of the record).
    std::string sSortKey;
    std::shared_ptr<const zsCorpusSortValues> pSortValues;

    const std::wstring& GetSource() const;

    std::wstring GetLeft() const;
    std::wstring GetMatch() const;
    std::wstring GetRight() const;
};

/// Makes a result's sort key (one made without a language, sSortKey not empty) again for order;
/// a result without one is left as it is.
void zRekeyCorpusResult(zsCorpusResult& result, const std::vector<int32_t>& order);

/// True when a sorts after b or equal to it: by their sort keys when both have one, else by their
/// sort values under order.
bool zCorpusResultAfterOrEqual(const zsCorpusResult& a, const zsCorpusResult& b, const std::vector<int32_t>& order,
                               zcLanguage* language);

/// The indexes of results in their sorted order, equal results in the order they come; for results
/// that all have a sort key (made without a section language).
std::vector<uint32_t> zCorpusSortedOrderByKey(const std::vector<zsCorpusResult>& results);

/// A result beside the first 16 bytes of its sort key, big-endian (zeros beyond the key's end), and
/// where its key lies, so that keys are compared without a visit to the record. Made anew when the
/// key changes or the record moves.
struct zsCorpusSortEntry
{
    uint64_t nPrefix[2];
    const char* pKey;
    size_t nKeySize;
    zsCorpusResult* pResult;
};

/// The entry of a result (the result is not copied).
zsCorpusSortEntry zCorpusSortEntry(zsCorpusResult& result);

/// Results found one after another, ready to join a list: the records where they were made (moved
/// with their chunk, never one by one) and, in aSorted, those of them that are to join, in the
/// list's order, equal ones in the order found.
struct zsCorpusRun
{
    std::vector<std::vector<zsCorpusResult>> aChunks;
    std::vector<zsCorpusSortEntry> aSorted;
};

/// Results kept sorted by a sort order: a new result goes after every result it equals. Without a
/// section language results compare by their sort keys alone (a result without one as an empty
/// key); with one by their sort values. Blocks of at most a few thousand records keep insertion
/// cheap at any size. Not locked: its owner holds one lock around every read and every Publish.
/// Only one thread changes the list; that thread prepares a join (PrepareRuns) while others go on
/// reading the list as it was, and the join then takes its place in constant time (Publish). The
/// records stay where they are until the list goes and only Resort changes them (their sort keys),
/// so a join copies only the blocks it adds to, and a record's context may be read without the
/// owner's lock while the list lives.
class zcSortedResults
{
    using Entry = zsCorpusSortEntry;
    using Block = std::vector<Entry>;

public:
    /// Runs joined into a copy of the list's index, not yet seen by its readers; after Publish it
    /// holds what the list showed before (freed with it, so outside the owner's lock).
    class zcJoin
    {
    public:
        bool IsEmpty() const { return m_aRuns.empty(); }

    private:
        friend class zcSortedResults;
        std::vector<std::vector<zsCorpusResult>> m_aRuns;
        std::vector<std::shared_ptr<const Block>> m_aBlocks;
        std::vector<size_t> m_aStarts;
        size_t m_nSize = 0;
    };

    zcSortedResults(std::vector<int32_t> order, zcLanguage* language);

    void Insert(zsCorpusResult result);
    /// Inserts runs of results at once, as Insert of each result in turn would: the runs in the
    /// order their results were found, each sorted (a result after those it equals; SortRun).
    void InsertRuns(std::vector<std::vector<zsCorpusResult>> runs);
    /// Sorts a run as the list orders its results, equal results in the order they come.
    void SortRun(std::vector<zsCorpusResult>& run) const;
    /// Sets run.aSorted to every record of its chunks in the list's order, equal results in the
    /// order found (the chunks' order, then each chunk's). Without a section language it reads
    /// only the order and the records, so a worker may call it while the list is read or joined.
    void SortRun(zsCorpusRun& run) const;
    /// Appends the later run (both sorted by SortRun) to run: its chunks after run's, its sorted
    /// results merged in, each after the results of run it equals. Reads what SortRun reads.
    void AppendRun(zsCorpusRun& run, zsCorpusRun later) const;
    /// InsertRuns in two steps: the join is made without changing the list (readers may read it
    /// meanwhile), in time linear in the runs and the number of blocks, plus the blocks the runs
    /// fall into. The list must not change between PrepareRuns and Publish.
    zcJoin PrepareRuns(std::vector<std::vector<zsCorpusResult>> runs) const;
    /// The same for runs of found results: each run's aSorted joins, the runs in the order their
    /// results were found; records not in aSorted are kept with the others but never shown.
    zcJoin PrepareRuns(std::vector<zsCorpusRun> runs) const;
    /// Makes a prepared join the list's content, in constant time; the join is left holding the
    /// list's former index.
    void Publish(zcJoin& join);
    /// Puts the results in the order given (a changed sort order of the corpus): results that
    /// compare equal under it keep the order they had. Their sort keys are made anew in place, so
    /// no reader may hold a record meanwhile.
    void Resort(std::vector<int32_t> order);
    size_t Size() const { return m_nSize; }
    /// The result at row (0 is first); null beyond the end.
    const zsCorpusResult* At(size_t row) const;
    /// Calls visit with every result in row order.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (const auto& block : m_aBlocks)
            for (const Entry& entry : *block)
                visit(static_cast<const zsCorpusResult&>(*entry.pResult));
    }
    const std::vector<int32_t>& GetOrder() const { return m_aOrder; }
    zcLanguage* GetLanguage() const { return m_pLanguage; }

private:
    // True when a sorts before b (b does not sort after it or equal to it).
    bool Before(const Entry& a, const Entry& b) const;
    // Joins sorted new entries into the held blocks [blockFrom, blockTo), appending the blocks
    // made to blocks; the entries after every held result are added only when last.
    void JoinBlocks(const std::vector<Entry>& entries, size_t blockFrom, size_t blockTo, bool last,
                    std::vector<std::shared_ptr<const Block>>& blocks) const;
    // Merges sorted entries [from, mid) and [mid, to), the first range's before equal ones.
    void MergeSorted(std::vector<Entry>& entries, size_t from, size_t mid, size_t to) const;
    // Merges the sorted runs entries[bounds[i], bounds[i + 1]) pairwise into one sorted run, an
    // earlier run's entries before the later ones they equal.
    void MergeRuns(std::vector<Entry>& entries, std::vector<size_t> bounds) const;

    std::vector<int32_t> m_aOrder;
    zcLanguage* m_pLanguage;
    std::vector<std::shared_ptr<const Block>> m_aBlocks;
    std::vector<size_t> m_aStarts;  // the row of each block's first result
    size_t m_nSize = 0;
    // Every record the list holds, where it was made: never moved while the list lives.
    std::deque<std::vector<zsCorpusResult>> m_aStore;
};
