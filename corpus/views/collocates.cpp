#include "corpus/views/collocates.h"

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "Shared/corpus/search.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

std::wstring Lower(std::wstring word)
{
    for (wchar_t& c : word)
        c = zToLower(c);
    return word;
}

using Counts = zCollocateCounts::value_type;

// The words by count, highest first, equal counts in code-unit order; at most `keep` of them.
std::vector<zsCollocate> Rank(const Counts& counts, size_t keep = SIZE_MAX)
{
    std::vector<const Counts::value_type*> entries;
    entries.reserve(counts.size());
    for (const auto& entry : counts)
        if (entry.second != 0)
            entries.push_back(&entry);
    const auto before = [](const Counts::value_type* a, const Counts::value_type* b) {
        if (a->second != b->second)
            return a->second > b->second;
        return zCompareUTF16Order(a->first, b->first) < 0;
    };
    const size_t n = std::min(keep, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n), entries.end(), before);
    std::vector<zsCollocate> ranked;
    ranked.reserve(n);
    for (size_t i = 0; i < n; ++i)
        ranked.push_back({entries[i]->first, entries[i]->second});
    return ranked;
}

}  // namespace

zsCollocateWords zCollocateWordsOf(const std::wstring& left, const std::wstring& right)
{
    zsCollocateWords words;
    for (size_t n = 0; n < 3; ++n) {
        words.before[n] = Lower(zGetNthWordFromEnd(left, n + 1));
        words.after[n] = Lower(zGetNthWord(right, n + 1));
    }
    return words;
}

int zcCollocates::Slot(int position)
{
    if (position >= -3 && position <= -1)
        return -position - 1;
    if (position >= 1 && position <= 3)
        return position + 2;
    return -1;
}

void zcCollocates::ClearCollocates()
{
    for (auto& ranked : m_aRanked)
        ranked.clear();
    m_nRowLimit = kDefaultRowLimit;
}

void zcCollocates::AddTo(zCollocateCounts& counts, const zsCollocateWords& r, bool multiWord)
{
    for (size_t n = 0; n < 3; ++n) {
        ++counts[n][r.before[n]];
        ++counts[n + 3][r.after[n]];
    }
    if (!multiWord)
        return;
    const std::wstring& b1 = r.before[0];
    const std::wstring& b2 = r.before[1];
    const std::wstring& b3 = r.before[2];
    if (!b2.empty()) {
        ++counts[0][b2 + L' ' + b1];
        if (!b3.empty())
            ++counts[0][b3 + L' ' + b2 + L' ' + b1];
    }
    const std::wstring& a1 = r.after[0];
    const std::wstring& a2 = r.after[1];
    const std::wstring& a3 = r.after[2];
    if (!a2.empty()) {
        ++counts[3][a1 + L' ' + a2];
        if (!a3.empty())
            ++counts[3][a1 + L' ' + a2 + L' ' + a3];
    }
}

void zcCollocates::RankFrom(const zCollocateCounts& counts, unsigned rowLimit, bool onlyShown)
{
    m_nRowLimit = rowLimit;
    for (size_t n = 0; n < 6; ++n)
        m_aRanked[n] = Rank(counts[n], onlyShown ? rowLimit : SIZE_MAX);
}

void zcCollocates::Count(const std::vector<zsCollocateWords>& results, unsigned rowLimit, bool multiWord,
                         const std::atomic<bool>* cancel)
{
    ClearCollocates();
    m_nRowLimit = rowLimit;
    zCollocateCounts counts;
    size_t seen = 0;
    for (const zsCollocateWords& r : results) {
        if (cancel && ++seen % 4096 == 0 && cancel->load())
            return;
        AddTo(counts, r, multiWord);
    }
    RankFrom(counts, rowLimit);
}

unsigned zcCollocates::GetNumRows() const
{
    size_t most = 0;
    for (const auto& ranked : m_aRanked)
        most = std::max(most, ranked.size());
    return static_cast<unsigned>(std::min<size_t>(most, m_nRowLimit));
}

std::wstring zcCollocates::GetCollocate(unsigned row, int position) const
{
    const std::vector<zsCollocate>& ranked = GetRanked(position);
    return row < ranked.size() ? ranked[row].m_sWord : std::wstring();
}

const std::vector<zsCollocate>& zcCollocates::GetRanked(int position) const
{
    static const std::vector<zsCollocate> s_None;
    const int slot = Slot(position);
    return slot < 0 ? s_None : m_aRanked[static_cast<size_t>(slot)];
}

namespace {

// The search's results from sequence number `from` on, taken under its results lock as the
// records it keeps (their contexts are read afterwards, without the lock); total receives the
// number of results.
std::vector<const zsCorpusResult*> ContextsOf(CCorpusSearch* search, int64_t* lockedMicroseconds, size_t from = 0,
                                              size_t* total = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<const zsCorpusResult*> records = search->GetResultRecords(from, total);
    if (lockedMicroseconds)
        *lockedMicroseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    return records;
}

// Adds the words of the contexts to counts; false when cancelled on the way.
bool AddContexts(const std::vector<const zsCorpusResult*>& records, zCollocateCounts& counts, bool multiWord,
                 const std::atomic<bool>* cancel)
{
    size_t seen = 0;
    for (const zsCorpusResult* r : records) {
        if (cancel && ++seen % 4096 == 0 && cancel->load())
            return false;
        zcCollocates::AddTo(counts, zCollocateWordsOf(r->GetLeft(), r->GetRight()), multiWord);
    }
    return true;
}

}  // namespace

void zUpdateCollocatesFromSearch(zcCollocates* collocates, CCorpusSearch* search, unsigned rowLimit, bool multiWord,
                                 int64_t* lockedMicroseconds)
{
    if (!collocates || !search)
        return;
    // Under the lock only the records are listed; words are taken from them afterwards.
    const std::vector<const zsCorpusResult*> records = ContextsOf(search, lockedMicroseconds);
    zCollocateCounts counts;
    AddContexts(records, counts, multiWord, nullptr);
    collocates->ClearCollocates();
    collocates->RankFrom(counts, rowLimit);
}

zcCollocatesRecount::zcCollocatesRecount()
{
    // A search going away waits for the count that reads it (on the deleting thread, before the
    // search is taken apart).
    m_hSearchDestroyed = g_SigCorpusSearchDestroyed.Connect([this](CCorpusSearch* search) {
        if (search && search == m_pCounted)
            Cancel();
    });
}

zcCollocatesRecount::~zcCollocatesRecount()
{
    g_SigCorpusSearchDestroyed.Disconnect(m_hSearchDestroyed);
    Cancel();
}

void zcCollocatesRecount::Cancel()
{
    if (!m_Thread.joinable())
        return;
    m_bCancel = true;
    m_Thread.join();
    m_Result = zcCollocates();
    m_Counts = zCollocateCounts();
    m_pCounted = nullptr;
    m_nCounted = 0;
}

bool zcCollocatesRecount::Start(CCorpusSearch* search, unsigned rowLimit, bool multiWord)
{
    if (!search || m_Thread.joinable())
        return false;
    if (search != m_pCounted || multiWord != m_bMultiWord) {
        m_Counts = zCollocateCounts();
        m_pCounted = search;
        m_bMultiWord = multiWord;
        m_nCounted = 0;
    }
    m_bDone = false;
    m_bCancel = false;
    // The records are listed on the counting thread too: a long search has many. They are read
    // while the search lives, which a deletion of the search waits for (the constructor's slot).
    m_Thread = std::thread([this, search, from = m_nCounted, rowLimit, multiWord] {
        size_t total = 0;
        const std::vector<const zsCorpusResult*> records = ContextsOf(search, nullptr, from, &total);
        m_nCounted = total;
        m_Result = zcCollocates();  // the lists handed back by the last TakeResult, freed here
        if (AddContexts(records, m_Counts, multiWord, &m_bCancel))
            m_Result.RankFrom(m_Counts, rowLimit, true);
        m_bDone = true;
    });
    return true;
}

bool zcCollocatesRecount::TakeResult(zcCollocates& collocates)
{
    if (!m_Thread.joinable() || !m_bDone.load())
        return false;
    m_Thread.join();
    std::swap(collocates, m_Result);  // what collocates held is freed by the next count's thread
    return true;
}
