/*
 * Counts words in two ways, both walking the text with zNextWord. zcWordCounter copies each new
 * word into a hash map that grows over several texts, and builds the ordered map from it only on
 * request. Text in pieces passes through m_sCarry, which holds the unfinished tail until the next
 * piece or CountWordsEnd. zcTextWordCounts takes one text at a time and keeps views into it.
 */
#include "quendle/text/wordcounter.h"

#include <algorithm>

#include "quendle/text/strings.h"

void zcWordCounter::CountWords(std::wstring_view text, bool joined)
{
    size_t length = 0;
    for (size_t pos = zNextWord(text, 0, length, joined); pos != std::wstring_view::npos;
         pos = zNextWord(text, pos + length, length, joined)) {
        Add(text.substr(pos, length));
    }
}

void zcWordCounter::Add(std::wstring_view word)
{
    auto it = m_Hashed.find(word);
    if (it == m_Hashed.end())
        m_Hashed.emplace(std::wstring(word), 1u);
    else
        ++it->second;
    ++m_nTotal;
    m_bOrdered = false;
}

const zcWordCounter::Counts& zcWordCounter::GetMapWordCount() const
{
    if (!m_bOrdered) {
        // The assignment replaces the old contents, so iterators kept from an earlier call become
        // invalid.
        m_Counts = Counts(m_Hashed.begin(), m_Hashed.end());
        m_bOrdered = true;
    }
    return m_Counts;
}

void zcWordCounter::CountWordsStart(bool joined)
{
    m_bJoined = joined;
    m_sCarry.clear();
}

void zcWordCounter::CountWordsNext(const wchar_t* chars, size_t count)
{
    if (!chars || count == 0)
        return;
    std::wstring_view piece(chars, count);
    if (m_sCarry.empty()) {
        const size_t cut = zLastWordBoundary(piece);
        CountWords(piece.substr(0, cut), m_bJoined);
        m_sCarry.assign(piece.substr(cut));
        return;
    }
    m_sCarry.append(piece);
    const size_t cut = zLastWordBoundary(m_sCarry);
    CountWords(std::wstring_view(m_sCarry).substr(0, cut), m_bJoined);
    // Erased only after counting, because the views being counted point into m_sCarry.
    m_sCarry.erase(0, cut);
}

void zcWordCounter::CountWordsEnd()
{
    CountWords(m_sCarry, m_bJoined);
    m_sCarry.clear();
}

void zcWordCounter::Clear()
{
    m_Hashed.clear();
    m_Counts.clear();
    m_bOrdered = true;
    m_nTotal = 0;
    m_sCarry.clear();
}

void zcTextWordCounts::Count(std::wstring_view text, bool joined)
{
    m_aWords.clear();
    m_nTotal = 0;
    // A word takes at least one character and one separator: at most half the slots fill.
    size_t slots = 16;
    // A power of two lets the mask replace a modulo: 40 characters give 64 slots and mask 63.
    while (slots < text.size() + 1)
        slots *= 2;
    if (m_aSlots.size() < slots)
        m_aSlots.resize(slots);
    // The table may be larger from an earlier text; the mask confines probing to this part.
    std::fill(m_aSlots.begin(), m_aSlots.begin() + (std::ptrdiff_t)slots, 0u);
    const size_t mask = slots - 1;
    const std::hash<std::wstring_view> hash;
    size_t length = 0;
    for (size_t pos = zNextWord(text, 0, length, joined); pos != std::wstring_view::npos;
         pos = zNextWord(text, pos + length, length, joined)) {
        const std::wstring_view word = text.substr(pos, length);
        ++m_nTotal;
        // Linear probing, wrapping at the mask; it ends because free slots remain.
        for (size_t i = hash(word) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = m_aSlots[i];
            if (slot == 0) {
                m_aWords.push_back({word, 1});
                m_aSlots[i] = (uint32_t)m_aWords.size();
                break;
            }
            if (m_aWords[slot - 1].sWord == word) {
                ++m_aWords[slot - 1].nCount;
                break;
            }
        }
    }
}
