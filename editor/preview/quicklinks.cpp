/*
 * Turns the stored quick link text into parallel lists of labels and targets, then writes them as
 * a bracketed row of HTML links. Parsing drops incomplete pairs, so the writer can index both
 * lists with one counter.
 */
#include "editor/preview/quicklinks.h"

#include "quendle/export/entrylinks.h"
#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{
std::wstring Trim(const std::wstring& s)
{
    const wchar_t* blanks = L" \t\r\n";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::wstring::npos)
        return std::wstring();
    const size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

std::wstring Before(const std::wstring& s, wchar_t c)
{
    const size_t p = s.find(c);
    return p == std::wstring::npos ? s : s.substr(0, p);
}
} // namespace

zsQuickLinks zParseAlphabetQuicklinks(const std::wstring& stored)
{
    zcLog::LogStr("Lang: ParseAlphabetQuicklinks");
    zsQuickLinks links;
    std::wstring text = stored;
    std::wstring segment = Before(text, L'|');
    // Each round cuts the text behind its first bar, so the loop ends. A segment of blanks is not
    // empty: it is logged as invalid and parsing goes on.
    while (!segment.empty()) {
        // Splitting at the last "=" lets a label contain one: "a=b=c" gives label "a=b" and target
        // "c". Without any "=" the label stays empty and the pair is rejected.
        const size_t eq = segment.rfind(L'=');
        std::wstring label = eq == std::wstring::npos ? std::wstring() : segment.substr(0, eq);
        std::wstring target = eq == std::wstring::npos ? segment : segment.substr(eq + 1);
        label = Trim(label);
        target = Trim(target);
        if (!label.empty() && !target.empty()) {
            links.aLabels.push_back(label);
            links.aTargets.push_back(target);
        } else {
            moLogError("Invalid quicklink pair: (%s,%s)", zToUTF8(label).c_str(), zToUTF8(target).c_str());
        }
        const size_t bar = text.find(L'|');
        text = bar == std::wstring::npos ? std::wstring() : text.substr(bar + 1);
        segment = Before(text, L'|');
    }
    return links;
}

void zAppendAlphabetQuicklinksHTML(std::string& out, const zsQuickLinks& links, int width, bool twoSectionView)
{
    if (links.aLabels.empty())
        return;
    out += "<span style=\"font-size:0.7em\">";
    out += "[";
    std::string spacer;
    // The order of the tests matters: a two-section view 900 wide still gets the space, one 700
    // wide gets none.
    if (width > 800)
        spacer = " ";
    else if (twoSectionView || width < 390)
        spacer.clear();
    else if (width < 460)
        spacer = "\xE2\x80\x86";
    else
        spacer = " ";
    for (size_t i = 0; i < links.aLabels.size(); ++i) {
        out += "<a href=\"" + zEntrySearchLinkURL(links.aTargets[i]) + "\"><font color=\"#000000\">" +
               spacer + zToUTF8(zEscapeHTMLChars(links.aLabels[i])) + spacer + "</font></a>";
        if (i + 1 < links.aLabels.size() && width > 340)
            out += "|";
    }
    out += "]";
    out += "</span>";
}
