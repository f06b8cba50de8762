#include "Shared/corpus/searchresult.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <thread>

#include "quendle/text/utf.h"

namespace {
constexpr size_t kBlock = 512;
// New results from which a join is made in parts side by side, and the parts at most.
constexpr size_t kParallelJoin = 65536;
constexpr size_t kJoinParts = 4;
}

std::wstring zsCorpusResult::GetLeft() const
{
    return zFromUTF8(std::string_view(sWindow).substr(0, nMatchOffset));
}

std::wstring zsCorpusResult::GetMatch() const
{
    return zFromUTF8(std::string_view(sWindow).substr(nMatchOffset, nMatchLength));
}

std::wstring zsCorpusResult::GetRight() const
{
    return zFromUTF8(std::string_view(sWindow).substr(std::min<size_t>(sWindow.size(), nMatchOffset + nMatchLength)));
}

const std::wstring& zsCorpusResult::GetSource() const
{
    static const std::wstring none;
    return pSource ? *pSource : none;
}

zcSortedResults::zcSortedResults(std::vector<int32_t> order, zcLanguage* language)
    : m_aOrder(std::move(order)), m_pLanguage(language)
{
}

namespace {

// Eight bytes of a sort key from at, big-endian, so that they order as those bytes do.
uint64_t Prefix(const std::string& key, size_t at)
{
    if (key.size() >= at + 8) {
        uint64_t p;
        std::memcpy(&p, key.data() + at, 8);
        return __builtin_bswap64(p);
    }
    uint64_t p = 0;
    for (size_t i = at; i < at + 8; ++i)
        p = (p << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
    return p;
}

// Sort keys of two entries compared: negative, 0 or positive.
inline int CompareKeys(const zsCorpusSortEntry& a, const zsCorpusSortEntry& b)
{
    if (a.nPrefix[0] != b.nPrefix[0])
        return a.nPrefix[0] < b.nPrefix[0] ? -1 : 1;
    if (a.nPrefix[1] != b.nPrefix[1])
        return a.nPrefix[1] < b.nPrefix[1] ? -1 : 1;
    // The first 16 bytes are equal; a shorter key's prefix was padded, so it compares whole.
    const size_t from = a.nKeySize >= 16 && b.nKeySize >= 16 ? 16 : 0;
    return std::string_view(a.pKey + from, a.nKeySize - from).compare(std::string_view(b.pKey + from, b.nKeySize - from));
}

} // namespace

zsCorpusSortEntry zCorpusSortEntry(zsCorpusResult& result)
{
    return zsCorpusSortEntry{{Prefix(result.sSortKey, 0), Prefix(result.sSortKey, 8)},
                             result.sSortKey.data(),
                             result.sSortKey.size(),
                             &result};
}

std::vector<uint32_t> zCorpusSortedOrderByKey(const std::vector<zsCorpusResult>& results)
{
    std::vector<zsCorpusSortEntry> entries(results.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = zCorpusSortEntry(const_cast<zsCorpusResult&>(results[i]));
    // Equal keys in the order of the records, which is the order of their addresses.
    std::sort(entries.begin(), entries.end(), [](const zsCorpusSortEntry& a, const zsCorpusSortEntry& b) {
        const int c = CompareKeys(a, b);
        return c != 0 ? c < 0 : a.pResult < b.pResult;
    });
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = uint32_t(entries[i].pResult - results.data());
    return order;
}

bool zCorpusResultAfterOrEqual(const zsCorpusResult& a, const zsCorpusResult& b, const std::vector<int32_t>& order,
                               zcLanguage* language)
{
    if (!a.sSortKey.empty() && !b.sSortKey.empty())
        return a.sSortKey.compare(b.sSortKey) >= 0;
    static const zsCorpusSortValues none;
    return zCorpusResultSortsAfterOrEqual(order, a.pSortValues ? *a.pSortValues : none,
                                          b.pSortValues ? *b.pSortValues : none, language);
}

bool zcSortedResults::Before(const Entry& a, const Entry& b) const
{
    if (!m_pLanguage)
        return CompareKeys(a, b) < 0;
    return !zCorpusResultAfterOrEqual(*a.pResult, *b.pResult, m_aOrder, m_pLanguage);
}

void zcSortedResults::MergeRuns(std::vector<Entry>& entries, std::vector<size_t> bounds) const
{
    while (bounds.size() > 2) {
        std::vector<size_t> next{0};
        for (size_t r = 0; r + 2 < bounds.size(); r += 2) {
            MergeSorted(entries, bounds[r], bounds[r + 1], bounds[r + 2]);
            next.push_back(bounds[r + 2]);
        }
        if (next.back() != bounds.back())
            next.push_back(bounds.back());
        bounds = std::move(next);
    }
}

void zcSortedResults::MergeSorted(std::vector<Entry>& entries, size_t from, size_t mid, size_t to) const
{
    if (from == mid || mid == to || !Before(entries[mid], entries[mid - 1]))
        return;  // already in order (the common case of runs that follow each other)
    std::inplace_merge(entries.begin() + ptrdiff_t(from), entries.begin() + ptrdiff_t(mid),
                       entries.begin() + ptrdiff_t(to), [this](const Entry& a, const Entry& b) { return Before(a, b); });
}

void zcSortedResults::Insert(zsCorpusResult result)
{
    std::vector<std::vector<zsCorpusResult>> runs(1);
    runs[0].push_back(std::move(result));
    InsertRuns(std::move(runs));
}

void zcSortedResults::InsertRuns(std::vector<std::vector<zsCorpusResult>> runs)
{
    zcJoin join = PrepareRuns(std::move(runs));
    Publish(join);
}

void zcSortedResults::SortRun(std::vector<zsCorpusResult>& run) const
{
    zsCorpusRun sorted;
    sorted.aChunks.push_back(std::move(run));
    SortRun(sorted);
    std::vector<zsCorpusResult> out;
    out.reserve(sorted.aSorted.size());
    for (const Entry& e : sorted.aSorted)
        out.push_back(std::move(*e.pResult));
    run = std::move(out);
}

void zcSortedResults::SortRun(zsCorpusRun& run) const
{
    std::vector<Entry>& entries = run.aSorted;
    entries.clear();
    size_t total = 0;
    for (const auto& chunk : run.aChunks)
        total += chunk.size();
    entries.reserve(total);
    std::vector<size_t> bounds{0};
    for (auto& chunk : run.aChunks) {
        const auto from = entries.end() - entries.begin();
        for (zsCorpusResult& r : chunk)
            entries.push_back(zCorpusSortEntry(r));
        if (m_pLanguage) {
            std::stable_sort(entries.begin() + from, entries.end(),
                             [this](const Entry& a, const Entry& b) { return Before(a, b); });
        } else {
            // Within a chunk the order found is the order of the records' addresses.
            std::sort(entries.begin() + from, entries.end(), [](const Entry& a, const Entry& b) {
                const int c = CompareKeys(a, b);
                return c != 0 ? c < 0 : a.pResult < b.pResult;
            });
        }
        bounds.push_back(entries.size());
    }
    // The chunks' sorted entries merged pairwise, an earlier chunk's before the later ones they equal.
    MergeRuns(entries, std::move(bounds));
}

void zcSortedResults::AppendRun(zsCorpusRun& run, zsCorpusRun later) const
{
    const size_t mid = run.aSorted.size();
    run.aSorted.insert(run.aSorted.end(), later.aSorted.begin(), later.aSorted.end());
    MergeSorted(run.aSorted, 0, mid, run.aSorted.size());
    for (auto& chunk : later.aChunks)
        run.aChunks.push_back(std::move(chunk));  // moved whole: the records keep their place
}

namespace {

// The rows at which the blocks begin.
template <class Blocks>
std::vector<size_t> BlockStarts(const Blocks& blocks)
{
    std::vector<size_t> starts;
    starts.reserve(blocks.size());
    size_t row = 0;
    for (const auto& block : blocks) {
        starts.push_back(row);
        row += block->size();
    }
    return starts;
}

} // namespace

zcSortedResults::zcJoin zcSortedResults::PrepareRuns(std::vector<std::vector<zsCorpusResult>> runs) const
{
    std::vector<zsCorpusRun> found;
    for (auto& records : runs) {
        if (records.empty())
            continue;
        zsCorpusRun& run = found.emplace_back();
        run.aChunks.push_back(std::move(records));
        run.aSorted.reserve(run.aChunks[0].size());
        for (zsCorpusResult& r : run.aChunks[0])
            run.aSorted.push_back(zCorpusSortEntry(r));
    }
    return PrepareRuns(std::move(found));
}

void zcSortedResults::JoinBlocks(const std::vector<Entry>& entries, size_t blockFrom, size_t blockTo, bool last,
                                 std::vector<std::shared_ptr<const Block>>& blocks) const
{
    // Blocks no new result falls into are shared with the list as it is; each block that takes
    // new results (those that sort before its last one) is merged anew, the results it held
    // before the new ones they equal.
    auto before = [this](const Entry& a, const Entry& b) { return Before(a, b); };
    const auto end = m_aBlocks.begin() + ptrdiff_t(blockTo);
    size_t j = 0, from = blockFrom;
    while (j < entries.size()) {
        const auto into = std::partition_point(m_aBlocks.begin() + ptrdiff_t(from), end,
                                               [&](const auto& b) { return !before(entries[j], b->back()); });
        blocks.insert(blocks.end(), m_aBlocks.begin() + ptrdiff_t(from), into);
        from = size_t(into - m_aBlocks.begin());
        if (into == end)
            break;
        const Block& held = **into;
        size_t k = j;
        while (k < entries.size() && before(entries[k], held.back()))
            ++k;
        Block merged;
        merged.reserve(held.size() + (k - j));
        if ((k - j) * 16 < held.size()) {
            // A few new results (single inserts, small batches): each placed by a binary search
            // after the held results it equals, the held ones between copied as they are.
            auto h = held.begin();
            for (size_t x = j; x < k; ++x) {
                const auto at = std::upper_bound(h, held.end(), entries[x], before);
                merged.insert(merged.end(), h, at);
                merged.push_back(entries[x]);
                h = at;
            }
            merged.insert(merged.end(), h, held.end());
        } else {
            // std::merge takes from the block on ties: results held stay before the ones they equal.
            std::merge(held.begin(), held.end(), entries.begin() + ptrdiff_t(j), entries.begin() + ptrdiff_t(k),
                       std::back_inserter(merged), before);
        }
        j = k;
        ++from;
        if (merged.size() <= 2 * kBlock) {
            blocks.push_back(std::make_shared<const Block>(std::move(merged)));
            continue;
        }
        for (size_t at = 0; at < merged.size(); at += kBlock)
            blocks.push_back(std::make_shared<const Block>(merged.begin() + ptrdiff_t(at),
                                                           merged.begin() + ptrdiff_t(std::min(merged.size(), at + kBlock))));
    }
    blocks.insert(blocks.end(), m_aBlocks.begin() + ptrdiff_t(from), end);
    if (!last || j == entries.size())
        return;
    // The rest sort after every result held: the last block filled up, then new ones.
    std::shared_ptr<Block> tail;
    if (!blocks.empty() && blocks.back()->size() < kBlock) {
        tail = std::make_shared<Block>(*blocks.back());
        blocks.pop_back();
    }
    for (; j < entries.size(); ++j) {
        if (!tail || tail->size() >= kBlock) {
            if (tail)
                blocks.push_back(std::move(tail));
            tail = std::make_shared<Block>();
            tail->reserve(kBlock);
        }
        tail->push_back(entries[j]);
    }
    blocks.push_back(std::move(tail));
}

zcSortedResults::zcJoin zcSortedResults::PrepareRuns(std::vector<zsCorpusRun> runs) const
{
    zcJoin join;
    size_t total = 0;
    for (const zsCorpusRun& run : runs)
        total += run.aSorted.size();
    if (total == 0)
        return join;
    std::vector<const std::vector<Entry>*> sorted;
    for (zsCorpusRun& run : runs) {
        for (auto& chunk : run.aChunks)
            if (!chunk.empty())
                join.m_aRuns.push_back(std::move(chunk));  // the records keep their place from here on
        if (!run.aSorted.empty())
            sorted.push_back(&run.aSorted);
    }
    // A large join is made in parts side by side: the held blocks cut into ranges, each range
    // with the new results that fall into it (equal results always fall into the same one).
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = total >= kParallelJoin && m_aBlocks.size() >= 64
                             ? std::min({cores, kJoinParts, m_aBlocks.size() / 16})
                             : 1;
    std::vector<size_t> blockCut(parts + 1);
    for (size_t g = 0; g <= parts; ++g)
        blockCut[g] = g * m_aBlocks.size() / parts;
    // cuts[r][g]: where run r's part g begins.
    std::vector<std::vector<size_t>> cuts(sorted.size(), std::vector<size_t>(parts + 1));
    for (size_t r = 0; r < sorted.size(); ++r) {
        const std::vector<Entry>& run = *sorted[r];
        cuts[r][parts] = run.size();
        for (size_t g = 1; g < parts; ++g) {
            const Entry& last = m_aBlocks[blockCut[g] - 1]->back();
            cuts[r][g] = size_t(std::partition_point(run.begin() + ptrdiff_t(cuts[r][g - 1]), run.end(),
                                                     [&](const Entry& e) { return Before(e, last); }) -
                                run.begin());
        }
    }
    std::vector<std::vector<std::shared_ptr<const Block>>> made(parts);
    auto MakePart = [&](size_t g) {
        // The runs' results of this part as one: merged pairwise, an earlier run's results before
        // the later ones they equal.
        std::vector<Entry> entries;
        std::vector<size_t> bounds{0};
        for (size_t r = 0; r < sorted.size(); ++r) {
            if (cuts[r][g + 1] == cuts[r][g])
                continue;
            entries.insert(entries.end(), sorted[r]->begin() + ptrdiff_t(cuts[r][g]),
                           sorted[r]->begin() + ptrdiff_t(cuts[r][g + 1]));
            bounds.push_back(entries.size());
        }
        MergeRuns(entries, std::move(bounds));
        made[g].reserve(blockCut[g + 1] - blockCut[g] + entries.size() / kBlock + 2);
        JoinBlocks(entries, blockCut[g], blockCut[g + 1], g + 1 == parts, made[g]);
    };
    std::vector<std::thread> helpers;
    for (size_t g = 1; g < parts; ++g)
        helpers.emplace_back(MakePart, g);
    MakePart(0);
    for (std::thread& t : helpers)
        t.join();
    std::vector<std::shared_ptr<const Block>>& blocks = join.m_aBlocks;
    if (parts == 1) {
        blocks = std::move(made[0]);
    } else {
        size_t count = 0;
        for (const auto& m : made)
            count += m.size();
        blocks.reserve(count);
        for (auto& m : made)
            blocks.insert(blocks.end(), std::make_move_iterator(m.begin()), std::make_move_iterator(m.end()));
    }
    join.m_aStarts = BlockStarts(blocks);
    join.m_nSize = m_nSize + total;
    return join;
}

void zcSortedResults::Publish(zcJoin& join)
{
    if (join.m_aRuns.empty())
        return;
    m_aBlocks.swap(join.m_aBlocks);
    m_aStarts.swap(join.m_aStarts);
    std::swap(m_nSize, join.m_nSize);
    for (auto& run : join.m_aRuns)
        m_aStore.push_back(std::move(run));
    join.m_aRuns.clear();
}

const zsCorpusResult* zcSortedResults::At(size_t row) const
{
    if (row >= m_nSize)
        return nullptr;
    const size_t block = size_t(std::upper_bound(m_aStarts.begin(), m_aStarts.end(), row) - m_aStarts.begin()) - 1;
    return (*m_aBlocks[block])[row - m_aStarts[block]].pResult;
}

void zcSortedResults::Resort(std::vector<int32_t> order)
{
    std::vector<Entry> entries;
    entries.reserve(m_nSize);
    for (const auto& block : m_aBlocks)
        entries.insert(entries.end(), block->begin(), block->end());
    m_aOrder = std::move(order);
    for (Entry& e : entries) {
        zRekeyCorpusResult(*e.pResult, m_aOrder);
        e = zCorpusSortEntry(*e.pResult);
    }
    std::stable_sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) { return Before(a, b); });
    m_aBlocks.clear();
    for (size_t at = 0; at < entries.size(); at += kBlock)
        m_aBlocks.push_back(std::make_shared<const Block>(entries.begin() + ptrdiff_t(at),
                                                          entries.begin() + ptrdiff_t(std::min(entries.size(), at + kBlock))));
    m_aStarts = BlockStarts(m_aBlocks);
}

void zRekeyCorpusResult(zsCorpusResult& r, const std::vector<int32_t>& order)
{
    if (r.sSortKey.empty())
        return;
    // A key made without a language, from the folded window.
    const std::string source = r.pSourceKey ? *r.pSourceKey : std::string();
    if (!zMakeFoldedCorpusSortKey(r.sWindow, r.nMatchOffset, r.nMatchLength, source, order, r.sSortKey)) {
        zsCorpusSortValues values = zMakeCorpusSortValues(r.GetLeft(), r.GetMatch(), r.GetRight(), std::wstring(), true);
        values.pSource = &source;
        r.sSortKey = zMakeCorpusSortKey(values, order);
    }
}
