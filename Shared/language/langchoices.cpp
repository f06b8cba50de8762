/*
 * Builds the language selector's texts: one pass merges two name lists of the database into the
 * choice, and a separate function words the panel's explanation.
 */
#include "Shared/language/langchoices.h"

#include "quendle/intl/languagedb.h"
#include "quendle/text/strings.h"

zcEvent Evt_LangSelector_Changed(L"Evt_LangSelector_Changed", true);

std::vector<std::wstring> zLanguageChoiceNames(const zcLanguageDatabase& db)
{
    std::vector<std::wstring> names;
    auto kept = db.m_paGrandFatherList.begin();
    const auto keptEnd = db.m_paGrandFatherList.end();
    for (const auto& [name, record] : db.m_paLanguageList) {
        if (!record.sDeprecated.empty())
            continue;
        // The iterator keeps its place between languages, so a kept tag is looked at once.
        // Languages B and D with kept tags A, C and E give A, B, C, D, E, provided both lists
        // iterate in zeStrcmp order.
        for (; kept != keptEnd && zeStrcmp(kept->first.c_str(), name.c_str()) <= 0; ++kept)
            if (kept->second.sDeprecated.empty())
                names.push_back(kept->first);
        names.push_back(name);
    }
    for (; kept != keptEnd; ++kept)
        if (kept->second.sDeprecated.empty())
            names.push_back(kept->first);
    return names;
}

std::wstring zLanguagePanelInfo(const std::wstring& name, const std::wstring& code, bool rightToLeft)
{
    if (name.empty())
        return {};
    // Without a code there is no matched language, so rightToLeft is ignored here.
    if (code.empty())
        return L"No exact match in language database\r\n" + name;
    std::wstring text = L"Using selection from the language database:\r\n" + name + L"\r\n" + code;
    if (rightToLeft)
        text += L"\r\n(Right-to-left)";
    return text;
}
