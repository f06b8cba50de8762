// The stress tester's link and layout actions: a link of the window's preview page clicked, one of
// the section's link commands sent (or, one time in two, a batch action of the entry list run on
// the selected entry), and a random stored size of the section windows' layout written.
#include <algorithm>

#include "Shared/htmlview/htmlparser.h"
#include "Shared/options/options.h"
#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/layoutsetting.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/section/section_ui.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/utf.h"

namespace
{

zcStressRandom& Random()
{
    return zStressTests().Random;
}

// The section's link commands (raw literals: they are link commands, not catalogue keys). The
// preview's print command is left out: its dialog is the
// desktop's own, which the run's dialog answers cannot reach.
std::vector<std::wstring> SectionCommands()
{
    std::vector<std::wstring> commands = {LR"(STATS_LUA)",
                                          LR"(STATS_DOC_MEMORY_USAGE)",
                                          LR"(STATS_DOC_FONTS)",
                                          LR"(STATS_CHILDPARENT)",
                                          LR"(STATS_FIELD_DISTRIBUTION)",
                                          LR"(STATS_ENTITIES)",
                                          LR"(STATS_RULER_TOOL)",
                                          LR"(SEARCH_AS_FILTER_HIDE)",
                                          LR"(SEARCH_AS_FILTER)",
                                          LR"(SEARCH_TAG_ALL)",
                                          LR"(SEARCH_UNTAG_ALL)",
                                          LR"(SEARCH_SHOW_FIELDS)",
                                          LR"(COMMAND/layout/toggle_columns_mode)",
                                          LR"(COMMAND/preview_area/toggle_multiple_style_sets_columns_view)",
                                          LR"(COMMAND/preview_area/toggle_spellchecking)",
                                          LR"(COMMAND/preview_area/ToggleDuplicateFinder)",
                                          LR"(COMMAND/preview_area/config_menu)",
                                          LR"(COMMAND/preview_area/ShowDocumentInfo)"};
    for (int i = 0; i <= 26; ++i)
        commands.push_back(LR"(FILTER_PARSEERRORTYPE:)" + std::to_wstring(i));
    return commands;
}

// One of the link commands as a "zedra://" link of the program's own, or a batch action of the
// entry list's menu on the selected entry (moving, re-parsing, scripts).
void SectionCommand(CSection* w)
{
    if (!w)
        return;
    if (Random().Below(2) == 0) {
        static const std::vector<std::wstring> commands = SectionCommands();
        const std::wstring& command = commands[static_cast<size_t>(Random().Below(static_cast<int>(commands.size())))];
        moLog(L"SectionCmd:%ls", command.c_str());
        w->RunProgramLink(L"zedra://" + command + L"/");
        return;
    }
    static const wchar_t* const kActions[] = {L"MoveToSection", L"ReparseXML", L"XMLtoXMLMultipass", L"LuaEntryStr",
                                              L"XMLRegexReplace"};
    if (!w->GetSelectedEntry())
        return;
    const wchar_t* action = kActions[Random().Below(static_cast<int>(std::size(kActions)))];
    moLog(L"[DO:SECTIONCMD:%ls:Section=%d,EntryID=%u[%ls]]", action, w->GetSectionIndex(),
          static_cast<unsigned>(w->GetSelectedEntry()->GetID()), w->GetSelectedEntry()->GetLemmaSignL().c_str());
    w->ApplyActionToEntries(action, L"selected");
}

// A random link of the window's last preview page, clicked. Only the program's own links are
// followed: a link to the web would start the desktop's browser.
void PreviewClick(CSection* w)
{
    if (!w)
        return;
    const std::wstring page = zFromUTF8(w->GetPreviewPage());
    zcLinkParser parser;
    parser.Reset();
    parser.Parse(page.c_str(), page.size());
    parser.Finish();
    std::vector<std::wstring> links;
    for (const std::wstring& link : parser.m_asLinks)
        if (std::find(links.begin(), links.end(), link) == links.end())
            links.push_back(link);
    moLog("LINKS:%d", static_cast<int>(links.size()));
    if (links.empty())
        return;
    const std::wstring& link = links[static_cast<size_t>(Random().Below(static_cast<int>(links.size())))];
    if (link.rfind(L"zedra://", 0) != 0) {
        moLog(L"CLICK_LINK:%ls (not the program's own: not followed)", link.c_str());
        return;
    }
    moLog(L"CLICK_LINK:%ls", link.c_str());
    w->OnLinkClicked(link);
}

// The stored layout sizes as they were before the run first changed one.
struct SavedSetting
{
    std::wstring sKey;
    std::wstring sValue;
};
std::vector<SavedSetting> g_aSaved;

void ChangeOption()
{
    moLog("zcMonkey::ChangeOption");
    zcOptions* options = zGetOptions();
    if (!options)
        return;
    const zsStressLayoutSetting s = zStressRandomLayoutSetting(Random());
    if (std::none_of(g_aSaved.begin(), g_aSaved.end(), [&s](const SavedSetting& k) { return k.sKey == s.sKey; })) {
        g_aSaved.push_back({s.sKey, options->GetValue(kStressLayoutGroup, s.sKey, L"")});
    }
    if (s.bInteger) {
        moLog(L"ChangeOption:%ls=%ld", s.sKey.c_str(), s.nValue);
        options->SetInt(kStressLayoutGroup, s.sKey, static_cast<int>(s.nValue));
    } else {
        moLog(L"ChangeOption:%ls=%.4f", s.sKey.c_str(), s.dValue);
        options->SetDouble(kStressLayoutGroup, s.sKey, s.dValue);
    }
}

}  // namespace

void zMonkeyRestoreLayoutSettings()
{
    zcOptions* options = zGetOptions();
    for (const SavedSetting& s : g_aSaved)
        if (options)
            options->SetString(kStressLayoutGroup, s.sKey, s.sValue);
    g_aSaved.clear();
}

bool zMonkeyLinkAction(zcMonkeyRun& run, int id)
{
    if (zMonkeyActionBody(id) != zeMonkeyBody::Links)
        return false;
    switch (id) {
    case SA_SECTIONCMD:
        SectionCommand(run.Window());
        break;
    case SA_PREVIEWCLICK:
        PreviewClick(run.Window());
        break;
    case SA_CHANGEOPTION:
        ChangeOption();
        break;
    default:
        return false;
    }
    return true;
}
