#include "Shared/corpus/searchresult.h"

#include <algorithm>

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
