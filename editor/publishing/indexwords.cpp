#include "editor/publishing/indexwords.h"

#include <algorithm>
#include <map>

#include "editor/publishing/onlineoptions.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/wordcounter.h"

bool zsIndexWord::operator<(const zsIndexWord& o) const
{
    if (nEntry != o.nEntry)
        return nEntry < o.nEntry;
    if (nScore != o.nScore)
        return nScore > o.nScore;
    if (nTitle != o.nTitle)
        return (unsigned)nTitle < (unsigned)o.nTitle;
    if (nSubelement != o.nSubelement)
        return nSubelement < o.nSubelement;
    // The order of zeStrcmp (code units), compared here: index words are short, and a set of
    // them compares words far more often than anything else.
    const size_t n = std::min(sWord.size(), o.sWord.size());
    for (size_t i = 0; i < n; ++i)
        if (sWord[i] != o.sWord[i])
            return sWord[i] < o.sWord[i];
    return sWord.size() < o.sWord.size();
}

namespace {

// (Searched for in one plain pass first: a search for the pair stops at every single blank.)
void CollapseDoubleSpaces(std::wstring& text)
{
    if (std::adjacent_find(text.begin(), text.end(), [](wchar_t a, wchar_t b) { return a == L' ' && b == L' '; }) !=
        text.end())
        zStrReplaceW(text, L"  ", L" ");
}

// (One plain pass: a search for any of several characters looks each character up in them.)
bool HasParenthesis(const std::wstring& text)
{
    return std::find_if(text.begin(), text.end(), [](wchar_t c) { return c == L'(' || c == L')'; }) != text.end();
}

// Drops every character inside parentheses; an unbalanced ")" drops what follows until a "("
// brings the depth back to 0.
void RemoveParentheses(std::wstring& text)
{
    if (!HasParenthesis(text))
        return;
    std::wstring out;
    out.reserve(text.size());
    int depth = 0;
    for (wchar_t c : text) {
        if (c == L'(')
            ++depth;
        else if (c == L')')
            --depth;
        else if (depth == 0)
            out += c;
    }
    text.swap(out);
}

// Every pair in key order, each on the result of the ones before. A key whose first character is
// not in the text (nor brought in by an earlier replacement) cannot match, so its pass is skipped.
// True when a pair brought in a character that lower-casing changes.
bool ApplyReplacements(std::wstring& text, const std::map<std::wstring, std::wstring>& replacements)
{
    if (replacements.empty() || text.empty())
        return false;
    // The characters seen: ASCII by table, the others in a sorted list.
    bool ascii[128] = {};
    std::vector<wchar_t> others;
    auto mark = [&](std::wstring_view chars) {
        for (wchar_t c : chars) {
            if ((unsigned)c < 128) {
                ascii[c] = true;
                continue;
            }
            auto it = std::lower_bound(others.begin(), others.end(), c);
            if (it == others.end() || *it != c)
                others.insert(it, c);
        }
    };
    auto seen = [&](wchar_t c) {
        return (unsigned)c < 128 ? ascii[c] : std::binary_search(others.begin(), others.end(), c);
    };
    mark(text);
    bool replaced = false;  // with capitals
    for (const auto& [from, to] : replacements) {
        if (from.empty() || !seen(from[0]))
            continue;
        if (zStrReplaceW(text, from, to)) {
            mark(to);
            if (!replaced)
                for (wchar_t c : to)
                    replaced = replaced || zToLower(c) != c;
        }
    }
    return replaced;
}

// The score-100, count and hyphen-part words.
class zcAdder
{
public:
    zcAdder(zcIndexWords& words, unsigned entry, int title, unsigned minScore)
        : m_Words(words), m_nEntry(entry), m_nTitle(title), m_nMin(minScore)
    {
    }
    void Add(std::wstring_view word, unsigned score, unsigned subelement)
    {
        if (score >= m_nMin)
            m_Words.Add(word, m_nEntry, score, m_nTitle, subelement);
    }
    // Every non-empty part of a word holding "-".
    void AddParts(std::wstring_view word, unsigned score)
    {
        if (score < m_nMin || word.find(L'-') == std::wstring_view::npos)
            return;
        for (size_t start = 0; start <= word.size();) {
            size_t end = word.find(L'-', start);
            if (end == std::wstring_view::npos)
                end = word.size();
            if (end > start)
                Add(word.substr(start, end - start), score, 0);
            start = end + 1;
        }
    }

private:
    zcIndexWords& m_Words;
    unsigned m_nEntry;
    int m_nTitle;
    unsigned m_nMin;
};

// One counter for every text of the thread: counting allocates only while it grows.
zcTextWordCounts& Counts()
{
    thread_local zcTextWordCounts counts;
    return counts;
}

}  // namespace

void zcIndexWords::Add(std::wstring_view word, unsigned entry, unsigned score, int title, unsigned subelement)
{
    if (m_nSize == m_aWords.size())
        m_aWords.emplace_back();
    zsIndexWord& w = m_aWords[m_nSize++];
    w.sWord.assign(word);  // keeps the memory of the word that stood here before
    w.nEntry = entry;
    w.nScore = score;
    w.nTitle = title;
    w.nSubelement = subelement;
    m_bSorted = false;
}

namespace {

// Code units i, i + 1 and i + 2 of the word in 21 bits each, in the order of their (signed)
// wchar_t values: a missing unit is 0 (a shorter word comes first), a unit is its value + 2. A
// value outside 0 to 0x1FFFFC stands as 1 or 0x1FFFFF, and no unit after it counts: such keys
// only ever tie where the words may differ.
uint64_t Units(const std::wstring& word, size_t i, bool& exact)
{
    uint64_t key = 0;
    for (size_t k = i; k < i + 3; ++k) {
        uint64_t unit = 0;
        if (exact && k < word.size()) {
            const int64_t v = (int64_t)word[k];
            if (v < 0 || v > 0x1FFFFC) {
                unit = v < 0 ? 1 : 0x1FFFFF;
                exact = false;
            } else {
                unit = (uint64_t)v + 2;
            }
        }
        key = key << 21 | unit;
    }
    return key;
}

}  // namespace

zcIndexWords::zsKey zcIndexWords::KeyOf(uint32_t i) const
{
    const zsIndexWord& w = m_aWords[i];
    zsKey k;
    k.nHigh = (uint64_t)w.nEntry << 32 | (uint32_t)~w.nScore;
    k.nMiddle = (uint64_t)(uint32_t)w.nTitle << 32 | w.nSubelement;
    // The first six code units: ordered as the words, but not all ties are equal words.
    bool exact = true;
    k.nWord1 = Units(w.sWord, 0, exact);
    k.nWord2 = Units(w.sWord, 3, exact);
    k.nIndex = i;
    return k;
}

std::span<const zsIndexWord> zcIndexWords::Sorted()
{
    if (!m_bSorted) {
        // Keys holding the numbers and the words' beginnings are sorted, not the words (moving a
        // word moves its string; comparing one reads it), then the words go over to the other list
        // in that order, each once, by swapping: both lists keep their strings' memory for reuse.
        m_aOrder.resize(m_nSize);
        for (uint32_t i = 0; i < (uint32_t)m_nSize; ++i)
            m_aOrder[i] = KeyOf(i);
        std::sort(m_aOrder.begin(), m_aOrder.end(), [&](const zsKey& a, const zsKey& b) {
            if (a.nHigh != b.nHigh)
                return a.nHigh < b.nHigh;
            if (a.nMiddle != b.nMiddle)
                return a.nMiddle < b.nMiddle;
            if (a.nWord1 != b.nWord1)
                return a.nWord1 < b.nWord1;
            if (a.nWord2 != b.nWord2)
                return a.nWord2 < b.nWord2;
            return m_aWords[a.nIndex] < m_aWords[b.nIndex];
        });
        if (m_aSorted.size() < m_aWords.size())
            m_aSorted.resize(m_aWords.size());
        size_t n = 0;
        for (const zsKey& k : m_aOrder)
            if (n == 0 || !(m_aSorted[n - 1] == m_aWords[k.nIndex]))
                std::swap(m_aSorted[n++], m_aWords[k.nIndex]);
        m_aWords.swap(m_aSorted);
        m_nSize = n;
        m_bSorted = true;
    }
    return {m_aWords.data(), m_nSize};
}

void zGenerateIndexWords(zcDocument* doc, zcNode* entry, int title, zcNode* field, const zcAttribute* attr,
                         std::wstring text, zcIndexWords& words, const SOnlineExportOptions& options,
                         const zcStopWords& stopWords, bool fieldMode)
{
    if (text.empty())
        return;
    if (field) {
        zExpandTilde(text, field);
        if (doc && doc->GetDTD())
            text = zExpandEntities(doc->GetDTD(), text);
    }
    const unsigned sub = (fieldMode && field && field != entry) ? (unsigned)field->GetID() : 0;
    zcAdder add(words, entry ? (unsigned)entry->GetID() : 0, title, options.MinScorePercent);

    if (text.find(L'%') != std::wstring::npos) {
        for (const wchar_t* code : {L"%i", L"%b", L"%u", L"%s", L"%l", L"%I", L"%B"})
            zStrReplaceW(text, code, L"");
        zStrReplaceW(text, L"%n", L" ");
    }
    if (fieldMode) {
        zStrReplaceW(text, L"+", L"");
        zStrReplaceW(text, L"\u00b7", L"");
    } else {
        zStrReplaceW(text, L"+", L" ");
    }
    zStrTrim(text);
    CollapseDoubleSpaces(text);

    if (fieldMode) {
        if (HasParenthesis(text))
            add.Add(text, 100, sub);
        for (const std::wstring& pattern : options.HeadwordRegexSplitters) {
            if (pattern.empty())
                continue;
            for (const zcMatch& match : zRegSearch(text, pattern)) {
                for (unsigned i = 0; i < match.GetNumSubmatches(); ++i) {
                    std::wstring part = match.GetSubmatch(i).GetStrW();
                    zStrTrim(part);
                    if (!part.empty() && part != text)
                        add.Add(part, 100, sub);
                }
            }
        }
    }

    RemoveParentheses(text);
    zStrTrim(text);
    CollapseDoubleSpaces(text);
    zMakeLower(text);
    zStrTrim(text);
    // The field value before prefixes and suffixes come off (entry texts do not need it).
    const std::wstring cleaned = fieldMode ? text : std::wstring();

    if (fieldMode && !text.empty()) {
        add.Add(text, 100, sub);
        zcTextWordCounts& counter = Counts();
        counter.Count(text, true);
        const uint64_t total = counter.GetTotalNumWords();
        if (total > 1) {
            counter.ForEachCount([&](std::wstring_view word, uint64_t count) {
                const double ratio = (double)count / (double)total;
                add.Add(word, 90 + (unsigned)(5.0 * ratio), 0);
                add.AddParts(word, 90 + (unsigned)(4.0 * ratio));
            });
        }
    }

    for (const std::wstring& prefix : options.Prefixes)
        if (!prefix.empty() && zStrStartsWithW(text, prefix))
            text.erase(0, prefix.size());
    for (const std::wstring& suffix : options.Suffixes)
        if (!suffix.empty() && text.size() >= suffix.size() && zStrEndsWith(text, suffix))
            text.erase(text.size() - suffix.size());
    if (fieldMode && !text.empty() && text != cleaned)
        add.Add(text, 100, sub);

    // The text is lower case already: only a replacement can bring in capitals (lower-casing goes
    // character by character).
    if (ApplyReplacements(text, options.Replacements))
        zMakeLower(text);
    zStrTrim(text);

    zcTextWordCounts& counter = Counts();
    counter.Count(text, true);
    const uint64_t total = counter.GetTotalNumWords();
    if (total == 0)
        return;
    const bool headword = field && field->GetElement() && field->GetElement()->GetID() == 4 && attr && attr->GetID() == 1;
    const bool stopping = !headword && !stopWords.empty();
    counter.ForEachCount([&](std::wstring_view word, uint64_t count) {
        if (stopping && stopWords.find(word) != stopWords.end())
            return;
        const double m = double(std::min<uint64_t>(count, 10));
        const double ratio = (double)count / (double)total;
        add.Add(word, 50 + (unsigned)(m / 10.0 * 35.0 + std::min(5.0, 20.0 * ratio)), 0);
        add.AddParts(word, 50 + (unsigned)(m / 10.0 * 30.0 + std::min(4.0, 18.0 * ratio)));
    });
}

void zGetLines(std::wstring text, std::vector<std::wstring>& lines)
{
    zStrReplaceW(text, L"\n\r", L"\r");
    zStrReplaceW(text, L"\r\n", L"\r");
    zStrReplaceW(text, L"\n", L"\r");
    std::vector<std::wstring> pieces;
    zStrTokW(text, pieces, L"\r");
    for (const std::wstring& piece : pieces)
        if (!piece.empty() && std::find(lines.begin(), lines.end(), piece) == lines.end())
            lines.push_back(piece);
}
