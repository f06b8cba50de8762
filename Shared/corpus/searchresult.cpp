#include "Shared/corpus/searchresult.h"

#include <algorithm>
#include <iterator>

#include "quendle/text/utf.h"

namespace {
constexpr size_t kBlock = 512;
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
    uint64_t p = 0;
    for (size_t i = at; i < at + 8; ++i)
        p = (p << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
    return p;
}

} // namespace

std::vector<uint32_t> zCorpusSortedOrderByKey(const std::vector<zsCorpusResult>& results)
{
    // The first 16 bytes of each key beside its index decide most comparisons without a visit to
    // the key itself.
    struct Item
    {
        uint64_t p0, p1;
        uint32_t index;
    };
    std::vector<Item> items(results.size());
    for (uint32_t i = 0; i < items.size(); ++i)
        items[i] = {Prefix(results[i].sSortKey, 0), Prefix(results[i].sSortKey, 8), i};
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.p0 != b.p0)
            return a.p0 < b.p0;
        if (a.p1 != b.p1)
            return a.p1 < b.p1;
        const int c = results[a.index].sSortKey.compare(results[b.index].sSortKey);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].index;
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

bool zcSortedResults::After(const zsCorpusResult& a, const zsCorpusResult& b) const
{
    return zCorpusResultAfterOrEqual(a, b, m_aOrder, m_pLanguage);
}

bool zcSortedResults::After(const zsCorpusResult& a, const uint64_t* prefixA, const Entry& b) const
{
    // Keys that differ in their first 16 bytes are decided without visiting the other record.
    if (!a.sSortKey.empty() && !b.pResult->sSortKey.empty()) {
        if (prefixA[0] != b.nPrefix[0])
            return prefixA[0] > b.nPrefix[0];
        if (prefixA[1] != b.nPrefix[1])
            return prefixA[1] > b.nPrefix[1];
    }
    return After(a, *b.pResult);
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
    std::stable_sort(run.begin(), run.end(),
                     [&](const zsCorpusResult& a, const zsCorpusResult& b) { return !After(a, b); });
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
    zcJoin join;
    for (auto& run : runs)
        if (!run.empty())
            join.m_aRuns.push_back(std::move(run));  // the records keep their place from here on
    if (join.m_aRuns.empty())
        return join;
    auto before = [&](const Entry& a, const Entry& b) { return !After(*a.pResult, a.nPrefix, b); };
    // The runs as one: merged pairwise, an earlier run's results before the later ones they equal.
    std::vector<Entry> entries;
    std::vector<size_t> bounds{0};
    for (auto& run : join.m_aRuns) {
        for (zsCorpusResult& r : run)
            entries.push_back(Entry{{Prefix(r.sSortKey, 0), Prefix(r.sSortKey, 8)}, &r});
        bounds.push_back(entries.size());
    }
    while (bounds.size() > 2) {
        std::vector<size_t> next{0};
        for (size_t r = 0; r + 2 < bounds.size(); r += 2) {
            std::inplace_merge(entries.begin() + ptrdiff_t(bounds[r]), entries.begin() + ptrdiff_t(bounds[r + 1]),
                               entries.begin() + ptrdiff_t(bounds[r + 2]), before);
            next.push_back(bounds[r + 2]);
        }
        if (next.back() != bounds.back())
            next.push_back(bounds.back());
        bounds = std::move(next);
    }
    // Blocks no new result falls into are shared with the list as it is; each block that takes
    // new results (those that sort before its last one) is merged anew, the results it held
    // before the new ones they equal.
    std::vector<std::shared_ptr<const Block>>& blocks = join.m_aBlocks;
    blocks.reserve(m_aBlocks.size() + entries.size() / kBlock + 2);
    size_t j = 0, from = 0;
    while (j < entries.size()) {
        const auto into = std::partition_point(m_aBlocks.begin() + ptrdiff_t(from), m_aBlocks.end(),
                                               [&](const auto& b) { return !before(entries[j], b->back()); });
        blocks.insert(blocks.end(), m_aBlocks.begin() + ptrdiff_t(from), into);
        from = size_t(into - m_aBlocks.begin());
        if (into == m_aBlocks.end())
            break;
        const Block& held = **into;
        size_t k = j;
        while (k < entries.size() && before(entries[k], held.back()))
            ++k;
        Block merged;
        merged.reserve(held.size() + (k - j));
        // std::merge takes from the block on ties: results held stay before the ones they equal.
        std::merge(held.begin(), held.end(), entries.begin() + ptrdiff_t(j), entries.begin() + ptrdiff_t(k),
                   std::back_inserter(merged), before);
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
    blocks.insert(blocks.end(), m_aBlocks.begin() + ptrdiff_t(from), m_aBlocks.end());
    if (j < entries.size()) {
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
    join.m_aStarts = BlockStarts(blocks);
    join.m_nSize = m_nSize + entries.size();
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
        e.nPrefix[0] = Prefix(e.pResult->sSortKey, 0);
        e.nPrefix[1] = Prefix(e.pResult->sSortKey, 8);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return !After(*a.pResult, a.nPrefix, b); });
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
