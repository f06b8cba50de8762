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

// Whether a ranks before b: the higher count first, equal counts in code-unit order.
bool RanksBefore(const zsCollocate& a, const zsCollocate& b)
{
    if (a.m_nCount != b.m_nCount)
        return a.m_nCount > b.m_nCount;
    return zCompareUTF16Order(a.m_sWord, b.m_sWord) < 0;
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
    counts.Add(r, multiWord);
}

void zcCollocates::RankFrom(const zCollocateCounts& counts, unsigned rowLimit, bool onlyShown)
{
    m_nRowLimit = rowLimit;
    for (size_t n = 0; n < 6; ++n)
        m_aRanked[n] = counts.Ranked(n, onlyShown ? rowLimit : SIZE_MAX);
}

size_t zcCollocateCounts::TripleHash::operator()(const Triple& t) const
{
    const uint64_t h = (uint64_t(t.a) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(t.b) * 0xC2B2AE3D27D4EB4Full) ^
                       (uint64_t(t.c) * 0x165667B19E3779F9ull);
    return size_t(h ^ (h >> 29));
}

uint32_t zcCollocateCounts::Intern(const std::wstring& word)
{
    auto found = m_Ids.find(word);
    if (found == m_Ids.end()) {
        found = m_Ids.emplace(word, static_cast<uint32_t>(m_Words.size())).first;
        m_Words.push_back(&found->first);
        for (auto& slot : m_Single)
            slot.push_back(0);
    }
    return found->second;
}

void zcCollocateCounts::Add(const zsCollocateWords& r, bool multiWord)
{
    uint32_t before[3], after[3];
    for (size_t n = 0; n < 3; ++n) {
        before[n] = Intern(r.before[n]);
        after[n] = Intern(r.after[n]);
        ++m_Single[n][before[n]];
        ++m_Single[n + 3][after[n]];
    }
    if (!multiWord)
        return;
    // A word is never empty once a farther one is there, and holds no space: the numbers in reading
    // order name each joined text once.
    if (!r.before[1].empty()) {
        ++m_Pairs[0][uint64_t(before[1]) << 32 | before[0]];
        if (!r.before[2].empty())
            ++m_Triples[0][Triple{before[2], before[1], before[0]}];
    }
    if (!r.after[1].empty()) {
        ++m_Pairs[1][uint64_t(after[0]) << 32 | after[1]];
        if (!r.after[2].empty())
            ++m_Triples[1][Triple{after[0], after[1], after[2]}];
    }
}

std::wstring zcCollocateCounts::Joined(const uint32_t* ids, size_t n) const
{
    std::wstring text = *m_Words[ids[0]];
    for (size_t i = 1; i < n; ++i) {
        text += L' ';
        text += *m_Words[ids[i]];
    }
    return text;
}

std::vector<zsCollocate> zcCollocateCounts::Ranked(size_t slot, size_t keep) const
{
    // The entries as (count, what) without their texts: the texts are made only for the entries
    // whose count reaches the keep-th highest.
    struct Entry
    {
        uint64_t count;
        uint32_t ids[3];
        uint32_t words;
    };
    if (keep == 0)
        return {};
    std::vector<Entry> entries;
    const std::vector<uint64_t>& single = m_Single[slot];
    for (size_t id = 0; id < single.size(); ++id)
        if (single[id] != 0)
            entries.push_back({single[id], {uint32_t(id), 0, 0}, 1});
    if (slot == 0 || slot == 3) {
        const size_t side = slot == 0 ? 0 : 1;
        for (const auto& [key, count] : m_Pairs[side])
            entries.push_back({count, {uint32_t(key >> 32), uint32_t(key), 0}, 2});
        for (const auto& [key, count] : m_Triples[side])
            entries.push_back({count, {key.a, key.b, key.c}, 3});
    }
    if (keep < entries.size()) {
        auto nth = entries.begin() + static_cast<std::ptrdiff_t>(keep - 1);
        std::nth_element(entries.begin(), nth, entries.end(),
                         [](const Entry& a, const Entry& b) { return a.count > b.count; });
        const uint64_t least = nth->count;
        entries.erase(std::partition(entries.begin(), entries.end(), [&](const Entry& e) { return e.count >= least; }),
                      entries.end());
    }
    std::vector<zsCollocate> ranked;
    ranked.reserve(entries.size());
    for (const Entry& e : entries)
        ranked.push_back({Joined(e.ids, e.words), e.count});
    const size_t n = std::min(keep, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n), ranked.end(), RanksBefore);
    ranked.resize(n);
    return ranked;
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

// Adds the words of the contexts to counts; false when cancelled on the way. taken, when given,
// grows by the records added, every few thousand.
bool AddContexts(const std::vector<const zsCorpusResult*>& records, zCollocateCounts& counts, bool multiWord,
                 const std::atomic<bool>* cancel, std::atomic<uint64_t>* taken = nullptr)
{
    constexpr size_t kStride = 4096;
    size_t seen = 0;
    for (const zsCorpusResult* r : records) {
        if (++seen % kStride == 0) {
            if (cancel && cancel->load())
                return false;
            if (taken)
                *taken += kStride;
        }
        zcCollocates::AddTo(counts, zCollocateWordsOf(r->GetLeft(), r->GetRight()), multiWord);
    }
    if (taken)
        *taken += seen % kStride;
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
        if (AddContexts(records, m_Counts, multiWord, &m_bCancel, &m_nTaken))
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
