#include "Shared/corpus/searchresult.h"

#include <algorithm>

#include "quendle/text/utf.h"

namespace {
constexpr size_t kBlock = 2048;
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

bool zcSortedResults::After(const zsCorpusResult& a, const zsCorpusResult& b) const
{
    return zCorpusResultSortsAfterOrEqual(m_aOrder, a.sortValues, b.sortValues, m_pLanguage);
}

void zcSortedResults::Insert(zsCorpusResult result)
{
    auto r = std::make_unique<zsCorpusResult>(std::move(result));
    // The first element the new one sorts before: in the first block whose last element it sorts
    // before, else at the very end.
    auto before = [&](const zsCorpusResult& x) { return !After(*r, x); };
    auto block = std::partition_point(m_aBlocks.begin(), m_aBlocks.end(),
                                      [&](const auto& b) { return !before(*b.back()); });
    if (block == m_aBlocks.end()) {
        if (m_aBlocks.empty() || m_aBlocks.back().size() >= kBlock)
            m_aBlocks.emplace_back();
        m_aBlocks.back().push_back(std::move(r));
    } else {
        auto at = std::partition_point(block->begin(), block->end(), [&](const auto& x) { return !before(*x); });
        block->insert(at, std::move(r));
        if (block->size() > 2 * kBlock) {
            std::vector<std::unique_ptr<zsCorpusResult>> tail(std::make_move_iterator(block->begin() + kBlock),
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
            return block[row].get();
        row -= block.size();
    }
    return nullptr;
}
