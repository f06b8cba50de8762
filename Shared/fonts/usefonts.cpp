/*
 * Keeps the optional font rules for single attributes: LoadUseFonts parses Fonts.txt into
 * g_aUseFonts, and zFindUseFont searches that list on each call. Names are compared exactly,
 * including case.
 */
#include "Shared/fonts/usefonts.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

std::vector<SUseFont> g_aUseFonts;

void LoadUseFonts()
{
    std::wstring path = g_sAppPath;
    zStrPathAppend(path, L"Fonts.txt");
    if (!zFileExists(path)) {
        moLog("Optional Fonts.txt not found (this is not critical)");
        return;
    }
    moLog("Loading optional Fonts.txt that allows different fonts to be used under Attributes (F1)");
    int bomKind = 0;
    zTEXT_HANDLE h = zOpenTextFile(path, bomKind, zENCODING_NONE);
    if (!h)
        return;
    std::vector<SUseFont> rules;
    zcTextFileLineReader reader(h, bomKind, zENCODING_NONE);
    std::wstring line;
    std::vector<std::wstring> fields;
    while (reader.ReadLineIntoStr(line)) {
        if (zStrTok(line, fields, L",", L'"') == 3)
            rules.push_back({fields[0], fields[1], fields[2]});
    }
    zCloseTextFile(h);
    // The rules are gathered apart and moved in at the end, so the early returns above leave the
    // earlier ones intact.
    g_aUseFonts = std::move(rules);
}

std::wstring zFindUseFont(const std::wstring& language, const std::wstring& element, const std::wstring& attribute)
{
    std::wstring font;
    for (const SUseFont& rule : g_aUseFonts) {
        if (rule.sLanguage != language)
            continue;
        // For "entry|lang" the bar is at 5: characters 0 to 4 must equal the element, and
        // everything from 6 on the attribute.
        const std::size_t bar = rule.sElementAttribute.find(L'|');
        if (bar == std::wstring::npos)
            continue;
        // The loop goes on after a hit, which lets a later rule replace an earlier one.
        if (rule.sElementAttribute.compare(0, bar, element) == 0
            && rule.sElementAttribute.compare(bar + 1, std::wstring::npos, attribute) == 0)
            font = rule.sFont;
    }
    return font;
}
