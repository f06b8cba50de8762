/*
 * Turns texts into sequences of weights, one sequence per level, and orders texts by the first
 * level whose sequences differ, then by code point. SSortTable collects a level's entries and
 * forms; AddTable copies it and flattens it into one weight vector per character, so a level
 * edited afterwards has no effect. Cmp and GetSortKey both draw on LevelKey and must change
 * together to keep agreeing.
 */
#include "quendle/sort/sorttable.h"

#include <algorithm>

bool zcSortTable::SSortTable::InsertCharacter(unsigned position, const std::wstring& representative,
                                              const std::vector<std::wstring>& members)
{
    for (const auto& m : members)
        if (m.size() != 1)
            return false;
    if (position > m_aEntries.size())
        position = unsigned(m_aEntries.size());
    m_aEntries.insert(m_aEntries.begin() + position, SEntry{representative, members});
    return true;
}

void zcSortTable::SSortTable::AddCharacterForm(char32_t character, int form)
{
    // A form of -1 would give weight 0, which stands for "not listed", so negative forms are
    // dropped.
    if (form >= 0)
        m_mapForms[character] = form;
}

void zcSortTable::SSortTable::AddCharacterForm(const std::wstring& character, int form)
{
    if (!character.empty())
        AddCharacterForm(char32_t(character[0]), form);
}

void zcSortTable::AddTable(const SSortTable& level)
{
    const size_t index = m_aLevels.size();
    m_aLevels.push_back(level);
    std::map<char32_t, uint32_t> map;
    for (size_t pos = 0; pos < level.m_aEntries.size(); ++pos)
        for (const auto& m : level.m_aEntries[pos].asMembers)
            map.emplace(char32_t(m[0]), uint32_t(pos + 1));  // the first entry of a member wins
    // Forms overrule members: a character in the first entry (weight 1) that also has form 2 ends
    // with weight 3.
    for (const auto& [ch, form] : level.m_mapForms)
        map[ch] = uint32_t(form) + 1;
    // LevelKey indexes by level without a check, so characters known from earlier levels need a
    // slot here even when this level does not list them.
    for (auto& [ch, weights] : m_mapWeights)
        weights.resize(index + 1, 0);
    for (const auto& [ch, w] : map) {
        auto& weights = m_mapWeights[ch];
        weights.resize(index + 1, 0);
        weights[index] = w;
        if (index == 0)
            m_nPrimaryMax = std::max(m_nPrimaryMax, w);
    }
}

void zcSortTable::Clear()
{
    m_aLevels.clear();
    m_mapWeights.clear();
    m_setIgnored.clear();
    m_nPrimaryMax = 0;
}

void zcSortTable::AddIgnoredCharacter(char32_t character)
{
    m_setIgnored.insert(character);
}

// A character takes part in level L when L lists it, or when it is a letter of the first
// level (or unknown to every level: then it sorts after the alphabet by code point). A
// character known only to other levels (punctuation, say) is skipped at L.
void zcSortTable::LevelKey(const wchar_t* text, unsigned level, std::vector<uint32_t>& out) const
{
    if (!text)
        return;
    for (const wchar_t* p = text; *p; ++p) {
        const char32_t c = char32_t(*p);
        if (!m_setIgnored.empty() && m_setIgnored.count(c))
            continue;
        auto it = m_mapWeights.find(c);
        if (it == m_mapWeights.end()) {
            // With m_nPrimaryMax 26, an unknown character of code 33 gets 26 + 1 + 33 = 60. On
            // later levels it holds its place with 0.
            out.push_back(level == 0 ? m_nPrimaryMax + 1 + uint32_t(c) : 0);
            continue;
        }
        const std::vector<uint32_t>& w = it->second;
        // The 0 keeps marks in their place: a mark of weight 2 on the first or on the second of
        // two letters gives {2, 0} or {0, 2}, where leaving it out would give {2} for both.
        if (w[level] != 0)
            out.push_back(w[level]);
        else if (w[0] != 0)
            out.push_back(0);  // a letter without a mark at this level
    }
}

static int CmpCodePoints(const wchar_t* a, const wchar_t* b)
{
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; ++a, ++b) {
        const uint32_t ca = uint32_t(*a), cb = uint32_t(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

int zcSortTable::Cmp(const wchar_t* a, const wchar_t* b) const
{
    std::vector<uint32_t> ka, kb;
    for (unsigned level = 0; level < m_aLevels.size(); ++level) {
        ka.clear();
        kb.clear();
        LevelKey(a, level, ka);
        LevelKey(b, level, kb);
        if (ka != kb)
            return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end()) ? -1 : 1;
    }
    return CmpCodePoints(a, b);
}

// Highest byte first, so memcmp orders units as numbers: 1 is 00 00 00 01 and sorts below 256,
// which is 00 00 01 00.
static void AppendUnit(std::string& key, uint32_t v)
{
    key.push_back(char(v >> 24));
    key.push_back(char((v >> 16) & 0xFF));
    key.push_back(char((v >> 8) & 0xFF));
    key.push_back(char(v & 0xFF));
}

std::string zcSortTable::GetSortKey(const wchar_t* text) const
{
    std::string key;
    std::vector<uint32_t> k;
    for (unsigned level = 0; level < m_aLevels.size(); ++level) {
        k.clear();
        LevelKey(text, level, k);
        // Adding 1 turns the placeholder weight 0 into 1, which stays above the separator, so a
        // sequence that is a prefix of another sorts first, as in Cmp.
        for (uint32_t w : k)
            AppendUnit(key, w + 1);
        AppendUnit(key, 0);  // level separator: sorts below every weight
    }
    // Repeats the tie-break of Cmp; ignored characters count here too.
    if (text)
        for (const wchar_t* p = text; *p; ++p)
            AppendUnit(key, uint32_t(*p) + 1);
    AppendUnit(key, 0);
    return key;
}
