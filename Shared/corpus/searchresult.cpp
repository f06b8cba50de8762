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
    const uint64_t prefix[2] = {Prefix(result.sSortKey, 0), Prefix(result.sSortKey, 8)};
    Entry e{{prefix[0], prefix[1]}, std::make_unique<zsCorpusResult>(std::move(result))};
    const zsCorpusResult& r = *e.pResult;
    // The first element the new one sorts before: in the first block whose last element it sorts
    // before, else at the very end.
    auto before = [&](const Entry& x) { return !After(r, prefix, x); };
    auto block = std::partition_point(m_aBlocks.begin(), m_aBlocks.end(),
                                      [&](const auto& b) { return !before(b.back()); });
    if (block == m_aBlocks.end()) {
        if (m_aBlocks.empty() || m_aBlocks.back().size() >= kBlock)
            m_aBlocks.emplace_back();
        m_aBlocks.back().push_back(std::move(e));
    } else {
        auto at = std::partition_point(block->begin(), block->end(), [&](const Entry& x) { return !before(x); });
        block->insert(at, std::move(e));
        if (block->size() > 2 * kBlock) {
            std::vector<Entry> tail(std::make_move_iterator(block->begin() + kBlock),
                                    std::make_move_iterator(block->end()));
            block->resize(kBlock);
            m_aBlocks.insert(block + 1, std::move(tail));
        }
    }
    ++m_nSize;
}

void zcSortedResults::InsertRuns(std::vector<std::vector<zsCorpusResult>> runs)
{
    size_t total = 0;
    for (const auto& run : runs)
        total += run.size();
    if (total == 0)
        return;
    // A few results among many: each by its place costs less than rewriting every block.
    if (total * 16 < m_nSize) {
        for (auto& run : runs)
            for (zsCorpusResult& r : run)
                Insert(std::move(r));
        return;
    }
    auto before = [&](const Entry& a, const Entry& b) { return !After(*a.pResult, a.nPrefix, b); };
    // The runs as one: merged pairwise, an earlier run's results before the later ones they equal.
    std::vector<Entry> entries;
    entries.reserve(total);
    std::vector<size_t> bounds{0};
    for (auto& run : runs) {
        if (run.empty())
            continue;
        for (zsCorpusResult& r : run) {
            const uint64_t p0 = Prefix(r.sSortKey, 0), p1 = Prefix(r.sSortKey, 8);
            entries.push_back(Entry{{p0, p1}, std::make_unique<zsCorpusResult>(std::move(r))});
        }
        std::vector<zsCorpusResult>().swap(run);  // the moved-from records, freed at once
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
    // Blocks wholly before the first new result stay as they are; every later block takes the new
    // results that sort before its last one, merged in after the results they equal.
    auto first = std::partition_point(m_aBlocks.begin(), m_aBlocks.end(),
                                      [&](const auto& b) { return !before(entries.front(), b.back()); });
    std::vector<std::vector<Entry>> blocks;
    blocks.reserve(m_aBlocks.size() + total / kBlock + 2);
    std::move(m_aBlocks.begin(), first, std::back_inserter(blocks));
    size_t j = 0;
    for (auto block = first; block != m_aBlocks.end(); ++block) {
        size_t k = j;
        while (k < entries.size() && before(entries[k], block->back()))
            ++k;
        if (k == j) {
            blocks.push_back(std::move(*block));
            continue;
        }
        std::vector<Entry> merged;
        merged.reserve(block->size() + (k - j));
        // std::merge takes from the block on ties: results held stay before the ones they equal.
        std::merge(std::make_move_iterator(block->begin()), std::make_move_iterator(block->end()),
                   std::make_move_iterator(entries.begin() + ptrdiff_t(j)),
                   std::make_move_iterator(entries.begin() + ptrdiff_t(k)), std::back_inserter(merged), before);
        j = k;
        if (merged.size() <= 2 * kBlock) {
            blocks.push_back(std::move(merged));
            continue;
        }
        for (size_t at = 0; at < merged.size(); at += kBlock)
            blocks.emplace_back(std::make_move_iterator(merged.begin() + ptrdiff_t(at)),
                                std::make_move_iterator(merged.begin() + ptrdiff_t(std::min(merged.size(), at + kBlock))));
    }
    for (; j < entries.size(); ++j) {
        if (blocks.empty() || blocks.back().size() >= kBlock)
            blocks.emplace_back();
        blocks.back().push_back(std::move(entries[j]));
    }
    m_aBlocks = std::move(blocks);
    m_nSize += total;
}

const zsCorpusResult* zcSortedResults::At(size_t row) const
{
    if (row >= m_nSize)
        return nullptr;
    for (const auto& block : m_aBlocks) {
        if (row < block.size())
            return block[row].pResult.get();
        row -= block.size();
    }
    return nullptr;
}

void zcSortedResults::Resort(std::vector<int32_t> order)
{
    std::vector<std::unique_ptr<zsCorpusResult>> held;
    held.reserve(m_nSize);
    for (std::vector<Entry>& block : m_aBlocks)
        for (Entry& e : block)
            held.push_back(std::move(e.pResult));
    m_aBlocks.clear();
    m_nSize = 0;
    m_aOrder = std::move(order);
    for (std::unique_ptr<zsCorpusResult>& r : held) {
        zRekeyCorpusResult(*r, m_aOrder);
        Insert(std::move(*r));
    }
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
