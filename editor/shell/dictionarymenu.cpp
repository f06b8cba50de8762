/*
 * Computes dialog sizes and the alphabet ruler's data without needing a window. zRulerCounts walks
 * a section, reduces each lemma sign to a key with zRulerKeyLetter and tallies the keys; zRulerCSV
 * then turns the tally into text. No state is kept between calls, so the map and the total passed
 * to zRulerCSV must come from the same count, or the shares will not add up to 100.
 */
#include "editor/shell/dictionarymenu.h"

#include <algorithm>

#include "quendle/model/dictionary.h"
#include "quendle/model/filter.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"

zsDialogSize zDialogSizeFromFrame(int frameWidth, int frameHeight, int num, int den, int minWidth,
                                  int minHeight)
{
    zsDialogSize s;
    if (den <= 0)
        return {minWidth, minHeight};
    // Multiplies before dividing: two thirds of a 1000 pixel frame is 2 * 1000 / 3 = 666, while 2
    // / 3 on its own would be 0.
    s.nWidth = std::max(minWidth, num * frameWidth / den);
    s.nHeight = std::max(minHeight, num * frameHeight / den);
    return s;
}

namespace {

// Accented letters the ruler counts under their base letter.
struct zsFold
{
    const wchar_t* pFrom;
    wchar_t cTo;
};
const zsFold kFolds[] = {
    {L"\u00C0\u00C1\u00C2\u00C4\u00E0\u00E1\u00E2\u00E4", L'A'},
    {L"\u00C8\u00C9\u00CA\u00CB\u00E8\u00E9\u00EA\u00EB", L'E'},
    {L"\u00CC\u00CD\u00CE\u00CF\u00EC\u00ED\u00EE\u00EF", L'I'},
    {L"\u00D2\u00D3\u00D4\u00D6\u00F2\u00F3\u00F4\u00F6", L'O'},
    {L"\u00D9\u00DA\u00DB\u00DC\u00F9\u00FA\u00FB\u00FC", L'U'},
    {L"\u0160\u0161", L'S'},
    {L"\u1E12\u1E13", L'D'},
    {L"\u1E3C\u1E3D", L'L'},
    {L"\u1E44\u1E45\u1E4A\u1E4B", L'N'},
    {L"\u1E70\u1E71", L'T'},
};

}  // namespace

wchar_t zRulerKeyLetter(const std::wstring& lemma)
{
    // Characters that give no key are passed over, so "-ed" counts under E and "3D" under D.
    for (wchar_t c : lemma) {
        if (c >= L'A' && c <= L'Z')
            return c;
        if (c >= L'a' && c <= L'z')
            return static_cast<wchar_t>(c - L'a' + L'A');
        for (const zsFold& f : kFolds)
            if (wcschr(f.pFrom, c))
                return f.cTo;
    }
    return L'-';
}

std::map<wchar_t, int> zRulerCounts(zcLanguage* section, zcFilter* filter, int& counted)
{
    std::map<wchar_t, int> counts;
    counted = 0;
    if (!section)
        return counts;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* entry = section->GetEntry(i);
        // Entries left out here are missing from `counted` as well, so the shares relate to the
        // filtered entries and not to the whole section.
        if (!entry || (filter && !filter->Pass(entry)))
            continue;
        const wchar_t* lemma = entry->GetLemmaSign();
        // An entry without a lemma sign is still counted, under '-'.
        ++counts[zRulerKeyLetter(lemma ? lemma : L"")];
        ++counted;
    }
    return counts;
}

std::string zRulerCSV(const std::map<wchar_t, int>& counts, int counted)
{
    std::string out;
    for (const auto& [letter, count] : counts) {
        // With 1 entry of 4 under A the share is 25 and the line reads "A,25.000000,1".
        double share = counted > 0 ? (float)count * 100 / counted : 0.0;
        char line[64];
        snprintf(line, sizeof line, "%c,%f,%d\n", (char)letter, share, count);
        out += line;
    }
    return out;
}

std::wstring zRulerDefaultFileName(const std::wstring& base, const std::wstring& language,
                                   int sectionNumber, int numSections, bool filtered)
{
    std::wstring name = base;
    if (numSections <= 1)
        name += zStrFormat(L" (%ls)", language.c_str());
    else
        name += zStrFormat(L" %d (%ls)", sectionNumber, language.c_str());
    if (filtered)
        name += L" (Filter applied)";
    name += L".csv";
    // Runs last so that the language name, which comes from the dictionary, is covered too.
    return zMakeValidFilename(name);
}
