/*
 * Computes a four-character phonetic code and two weighted edit distances. Both distances fill a
 * table row by row and keep only the rows the next one looks back on; the variant with
 * transpositions needs one row more.
 */
#include "Shared/text/distance.h"

#include "quendle/text/strings.h"

#include <algorithm>
#include <vector>

namespace
{
const wchar_t kSoundexDigits[] = L"01230120022455012623010202";

bool IsAsciiUpper(wchar_t c)
{
    return c >= L'A' && c <= L'Z';
}
} // namespace

std::wstring zSoundex(const std::wstring& word)
{
    const std::wstring upper = zStrToUpper(word);
    std::wstring code;
    wchar_t previousLetter = 0;
    for (size_t i = 0; i < upper.size() && code.size() < 4; ++i)
    {
        const wchar_t c = upper[i];
        if (c == L',')
            break;
        if (i == 0)
        {
            // Kept as a letter, so the first digit is never equal to it: "Pfister" gives P, then 1
            // for "f", 2 for "s" and 3 for "t", hence "P123". It also makes code.back() valid
            // below.
            code.push_back(c);
            previousLetter = c;
            continue;
        }
        if (!IsAsciiUpper(c))
            continue;
        if (c == previousLetter)
            continue;
        previousLetter = c;
        const wchar_t digit = kSoundexDigits[c - L'A'];
        // Compared with the last digit kept, not the last letter: in "Tymczak" the "c", "z" and
        // "k" all map to 2 and add it once, giving "T52" and, padded, "T520".
        if (digit != L'0' && digit != code.back())
            code.push_back(digit);
    }
    if (code.empty())
        return code;
    code.resize(4, L'0');
    return code;
}

unsigned zLevenshteinDistance(const std::wstring& first, const std::wstring& second,
                              unsigned costFirst, unsigned costSecond, unsigned costSubstitute)
{
    const size_t n = second.size();
    std::vector<unsigned> previous(n + 1), current(n + 1);
    // Row zero is the cost of adding the first j characters to an empty text.
    for (size_t j = 0; j <= n; ++j)
        previous[j] = static_cast<unsigned>(j) * costSecond;
    for (const wchar_t c : first)
    {
        current[0] = previous[0] + costFirst;
        for (size_t j = 1; j <= n; ++j)
        {
            const unsigned diagonal = previous[j - 1] + (c == second[j - 1] ? 0u : costSubstitute);
            // The cheapest of keeping or substituting, adding and dropping. With unit costs "cat"
            // to "cut" ends at 1.
            current[j] = std::min({diagonal, current[j - 1] + costSecond, previous[j] + costFirst});
        }
        // The finished row becomes previous, which is why the result is read there, also when
        // first is empty.
        std::swap(previous, current);
    }
    return previous[n];
}

int zLevenshteinDistance(const std::wstring& s, const std::wstring& t, int costFirst,
                         int costSecond, int costSubstitute, int costTranspose)
{
    // Three rolling rows (i - 2, i - 1, i) keep the memory linear in the second text's length.
    const size_t m = s.size(), n = t.size();
    std::vector<int> beforePrevious(n + 1), previous(n + 1), current(n + 1);
    for (size_t j = 0; j <= n; ++j)
        previous[j] = static_cast<int>(j) * costSecond;
    for (size_t i = 1; i <= m; ++i)
    {
        current[0] = static_cast<int>(i) * costFirst;
        for (size_t j = 1; j <= n; ++j)
        {
            int best = previous[j - 1] + (s[i - 1] == t[j - 1] ? 0 : costSubstitute);
            best = std::min(best, current[j - 1] + costSecond);
            best = std::min(best, previous[j] + costFirst);
            // For "ab" to "ba" with unit costs this takes beforePrevious[0] + 1 = 1, where the
            // other edits need 2.
            if (i >= 2 && j >= 2 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
                best = std::min(best, beforePrevious[j - 2] + costTranspose);
            current[j] = best;
        }
        // The order matters: row i - 1 moves to beforePrevious, then row i to previous, leaving
        // the oldest row to be overwritten.
        std::swap(beforePrevious, previous);
        std::swap(previous, current);
    }
    return previous[n];
}
