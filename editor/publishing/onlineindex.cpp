/*
 * Does the text work behind the search tables that needs no document. The functions keep no state
 * between calls; COnlineExporter::WriteIndexes ties them together. It fetches the stop words and
 * field rules first, then wraps a field's style in the two markers, renders the entry and has
 * zOnlineMarkedTexts pick the field's texts out again. Those texts are either split into words for
 * index rows or normalised for the full-text tables.
 */
#include "editor/publishing/onlineindex.h"

#include "editor/publishing/onlinesql.h"
#include "quendle/text/format.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

// The end marker has to begin with a less-than sign, because zOnlineMarkedTexts ends a text at the
// first one it meets.
const wchar_t* const kOnlineFieldStart = L"<__SpecialTag__>";
const wchar_t* const kOnlineFieldEnd = L"</__SpecialTag__>";

zcStopWords zOnlineStopWords(const std::wstring& setting)
{
    std::vector<std::wstring> tokens;
    zStrTok(setting, tokens, L",", L'"');
    zcStopWords out;
    for (std::wstring& t : tokens)
        if (!t.empty())
            out.insert(std::move(t));
    return out;
}

// For example "It's 5 cm" becomes " it__ s___ cm__ ": the apostrophe and the digit turn into
// blanks, then each short word is padded to four characters. An empty text comes out as one blank,
// not as an empty string.
std::wstring zNormaliseFullText(std::wstring text)
{
    zMakeLower(text);
    text = L" " + text + L" ";
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n' || c == L',' || c == L'.')
            c = L' ';
    // Commas and dots are blanks by now, so a hyphen in front of one goes too, while the hyphen
    // inside "re-do" stays.
    zStrReplaceW(text, L"- ", L" ");
    // The remaining characters are each replaced on their own, so one pass does them all.
    static const std::wstring kBlanks = L"+=*^/\";:&0123456789%#@'(){}[]|_";
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\u00B7')
            continue;
        // The underscore is among these characters, so every underscore in the result comes from
        // the padding below.
        out += kBlanks.find(c) == std::wstring::npos ? c : L' ';
    }
    // A replacement uses up the blank after a short word, so a neighbour right after it is
    // reached by the second round.
    for (int round = 0; round < 2; ++round) {
        // In " a b c " the first round pads a and c, since the match on a has used up the blank
        // before b; the second round pads b. A padded word has four characters and is not matched
        // again.
        out = zRegReplace(out, L" ([^ ]) ", L" \\1___ ");
        out = zRegReplace(out, L" ([^ ][^ ]) ", L" \\1__ ");
        out = zRegReplace(out, L" ([^ ][^ ][^ ]) ", L" \\1_ ");
    }
    // One replacement pass only shortens a long run (four blanks become two), so it repeats until
    // nothing is left to replace.
    while (zStrReplaceW(out, L"  ", L" ") > 0) {
    }
    return out;
}

zsOnlineIndexRules zOnlineIndexRules(const std::wstring& databaseName, const std::wstring& markerA,
                                     const std::wstring& markerB)
{
    zsOnlineIndexRules rules;
    auto add = [&](const wchar_t* spec) {
        zsOnlineIndexField f;
        f.sSpec = spec;
        f.sElement = zStrBeforeFirst(f.sSpec, L"/");
        f.sAttribute = zStrAfterFirst(f.sSpec, L"/");
        // By default a field's number is its place in the list, which runs on when both markers
        // match.
        f.nNumber = (int)rules.aFields.size();
        rules.aFields.push_back(std::move(f));
    };
    if (!markerA.empty() && databaseName.find(markerA) != std::wstring::npos)
        for (const wchar_t* spec : {L"A572_Mwenyi/Translation", L"A573_Nkoya/Translation", L"A574_Lungu/Translation",
                                    L"A575_Lenje/Translation", L"A576_Nilamba/Translation", L"A578_Luba/Translation",
                                    L"A580_Ha/Translation", L"A581_Shambala/Translation", L"A930_Punu/Translation",
                                    L"French/Translation", L"Swahili/Translation"})
            add(spec);
    if (!markerB.empty() && databaseName.find(markerB) != std::wstring::npos) {
        rules.asExtraElements.push_back(L"Samestelling");
        for (const wchar_t* spec : {L"Definisie", L"SitaatGrp", L"Uitdrukking", L"Etiket", L"Etimologie", L"Lemma/Lemma",
                                    L"Samestelling", L"DefinisieConv"})
            add(spec);
        // With only markerB matching, Samestelling stands at index 6 but its "j" rows carry 5, the
        // number Lemma/Lemma already has, so both are split whole. DefinisieConv, at index 7,
        // shares 0 with Definisie.
        for (zsOnlineIndexField& f : rules.aFields) {
            if (f.sSpec == L"Samestelling") {
                f.nNumber = 5;
                f.aReplacements = {{L"`", L""}, {L"'", L""}};
            } else if (f.sSpec == L"DefinisieConv") {
                f.nNumber = 0;
            }
        }
    }
    return rules;
}

std::string zOnlineIndexRow(const std::wstring& word, long long entryID, unsigned score, long long titleID,
                            long long last)
{
    std::string row = "('";
    row += zSQLString(word);
    row += "',";
    row += std::to_string(entryID);
    row += ',';
    row += std::to_string(score);
    row += ',';
    row += std::to_string(titleID);
    row += ',';
    row += std::to_string(last);
    row += ')';
    return row;
}

std::vector<std::wstring> zOnlineMarkedTexts(const std::wstring& rendered)
{
    std::vector<std::wstring> out;
    const std::wstring start = kOnlineFieldStart, end = kOnlineFieldEnd;
    size_t pos = 0;
    while ((pos = rendered.find(start, pos)) != std::wstring::npos) {
        const size_t from = pos + start.size();
        size_t stop = from;
        // A text counts only if the end marker is the first tag after it: a field with other
        // markup inside is passed over, and of two nested start markers only the inner text can be
        // kept.
        while (stop < rendered.size() && rendered[stop] != L'<')
            ++stop;
        if (stop > from && rendered.compare(stop, end.size(), end) == 0)
            out.push_back(rendered.substr(from, stop - from));
        // Resumes at the tag that ended the text, which may itself be the next start marker.
        pos = stop;
    }
    return out;
}
