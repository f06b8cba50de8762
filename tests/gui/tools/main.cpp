// Window check of the interface-language switch, the Tools and Help commands and a watched folder,
// run inside the editor itself: the editor's application object starts as usual, then the check
// drives the frame through its menu commands and reads the menus back. ZD_TOOLS_CHECK chooses the
// run: "switch" switches to the catalogue ZD_TOOLS_CATALOG, drives the commands and imports from
// a watched folder under ZD_TOOLS_WORK; "remembered" checks that a new start comes up in that
// language.
#include <wx/menu.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Shared/localisation/catalogs.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/options/appoptions.h"
#include "editor/shell/commandids.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "Shared/about/about_ui.h"
#include "Shared/about/help_ui.h"
#include "Shared/characters/charhelper_ui.h"
#include "editor/shell/uilanguage.h"
#include "editor/shell/watchfolders.h"
#include "quendle/base/globals.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/text/utf.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace
{
using namespace zdgui;

int g_nPluginCalls = 0;

std::string U(const wxString& s) { return std::string(s.utf8_str()); }

wxString Label(wxMenuBar* bar, int id)
{
    wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
    return item ? item->GetItemLabelText() : wxString("<missing>");
}

// Windows of the help kind that are not about to be destroyed, whose title starts with `title`.
int HelpWindows(const wxString& title)
{
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* help = dynamic_cast<wxDialog*>(w);
            help && (dynamic_cast<CDlgHelp*>(w) || dynamic_cast<CDlgAbout*>(w)) &&
            !wxTheApp->IsScheduledForDestruction(w) && help->GetTitle().StartsWith(title))
            ++n;
    return n;
}

void Command(CFrameWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

void ToolPlugin() { ++g_nPluginCalls; }

void CheckSwitch(CFrameWindow* frame, const std::wstring& catalog)
{
    wxMenuBar* bar = frame->GetMenuBar();
    Check(Label(bar, ID_VIEW_STATUSBAR) == "Status bar", "English status-bar item before the switch: " +
                                                           U(Label(bar, ID_VIEW_STATUSBAR)));
    Check(zSwitchInterfaceLanguage(g_LocEngine, catalog), "switch to the test catalogue");
    Check(Label(bar, ID_VIEW_STATUSBAR) == "Barre-T", "status-bar item relabelled: " + U(Label(bar, ID_VIEW_STATUSBAR)));
    wxMenuItem* status = bar->FindItem(ID_VIEW_STATUSBAR);
    Check(status && status->GetHelp() == "Aide-T", "status-bar help text relabelled");
    Check(bar->GetMenuLabelText(2) == "Vue-T", "View menu title relabelled: " + U(bar->GetMenuLabelText(2)));
    Check(Label(bar, ID_TOOLS_WORDCOUNT) == "Compte-T", "word count relabelled: " + U(Label(bar, ID_TOOLS_WORDCOUNT)));
    Check(Label(bar, ID_TOOLS_WORDCOUNT_TAGGED) == "Compte-T (Tagged)", "tagged word count relabelled");
    Check(Label(bar, ID_HELP_ABOUT) == "A propos de Zedra-T", "About names the new application name: " +
                                                                U(Label(bar, ID_HELP_ABOUT)));
    Check(frame->GetTitle().StartsWith("Zedra-T"), "title starts with the new name: " + U(frame->GetTitle()));

    // Replace-as-you-type: the switch flips the option and the check mark, twice back again.
    const bool rayt = g_Options.m_bEnableRAYT;
    Command(frame, ID_TOOLS_RAYT);
    Check(g_Options.m_bEnableRAYT != rayt && bar->IsChecked(ID_TOOLS_RAYT) == g_Options.m_bEnableRAYT,
          "replace-as-you-type switched");
    Command(frame, ID_TOOLS_RAYT);
    Check(g_Options.m_bEnableRAYT == rayt && bar->IsChecked(ID_TOOLS_RAYT) == rayt, "replace-as-you-type back");

    // The help page of the replacement table, then a help page replacing it: one help window.
    Command(frame, ID_TOOLS_RAYTHELP);
    const wxString helpTitle = g_LocEngine.FindTranslation("RAYT_HELP_TITLE");
    Check(HelpWindows(helpTitle) == 1, "replace-as-you-type help window shown");
    frame->ShowHelp(L"/nonexistent/help.html");
    Check(HelpWindows(helpTitle) == 0 && HelpWindows(wxMenuItem::GetLabelText(g_LocEngine.FindTranslation("MENU_HELP"))) == 1,
          "a new help page replaces the help window");

    // About twice leaves one About window.
    Command(frame, ID_HELP_ABOUT);
    Command(frame, ID_HELP_ABOUT);
    Check(HelpWindows(g_LocEngine.FindTranslation("ABOUT_TITLE")) == 1, "About twice leaves one About window");

    // The character tool twice leaves one character helper, with the page for no text.
    Command(frame, ID_TOOLS_CHARACTER);
    Command(frame, ID_TOOLS_CHARACTER);
    int helpers = 0;
    CDlgCharacterHelper* helper = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* h = dynamic_cast<CDlgCharacterHelper*>(w); h && !wxTheApp->IsScheduledForDestruction(w))
            ++helpers, helper = h;
    Check(helpers == 1 && helper && helper->IsShown() && helper->GetPage().find("<p>\n</body>") != std::string::npos,
          "the character tool twice leaves one character helper");

    // Word count of the open sample dictionary in the popup.
    Check(zApp()->GetCurrentDoc() != nullptr, "the sample dictionary is open");
    Command(frame, ID_TOOLS_WORDCOUNT);
    Check(g_pPopup && g_pPopup->GetTitle() == "Word count", "word count shown in the popup");

    // The built-in tools in the table's order (no stress tests, no options switched on).
    const char* const builtInLabels[] = {"1. zdCorpus",
                                         "2. Launch zdCorpus (linked)",
                                         "3. Install extensions/spellcheckers",
                                         "4. Get extensions/spellcheckers",
                                         "5. Show installed extensions/spellcheckers",
                                         "6. Lua",
                                         "7. Lua entry script",
                                         "8. Open ODBC configuration file",
                                         "9. Copy entry as JSON (structured)",
                                         "0. Import JSON [beta]",
                                         "Import JSON BATCH each file into new section [beta]",
                                         "Generate a report of before/after/between styling with Lua smart-styling "
                                         "accounted for. [beta]",
                                         "Auto-sort elements",
                                         "[Advanced] Convert attribute to PCDATA [beta]",
                                         "Split field",
                                         "List missing character glyphs",
                                         "Auto-link sound/image/video files",
                                         "Copy field",
                                         "[Experimental] Cross-reference resolver",
                                         "[Advanced] Delete selected section",
                                         "[Advanced] Edit section",
                                         "[Advanced] Add a new section",
                                         "[Advanced] Section editor",
                                         "[Experimental] XML bulk regex replace (all)",
                                         "[Experimental] XML bulk regex replace (entry)",
                                         "Load styles",
                                         "Save styles",
                                         "Save current styleset",
                                         "Reset cache(s) (i.e. clear ODBC local-cache entry copies)",
                                         "Tag shared headwords",
                                         "WORD2HTML 2023 [beta]",
                                         "[Advanced] Create dynamic-ref-tree smartref elements",
                                         "Open document folder",
                                         "Open application log folder",
                                         "Take screenshot",
                                         "Start zdServer",
                                         "Stop zdServer",
                                         "Start zdCorpus Linked-Mode server",
                                         "Stop zdCorpus Linked-Mode server",
                                         "Automatically substitute hex entities with their Unicode characters",
                                         "Toolbox import [Tlingit]"};
    int row = 0;
    for (const char* expected : builtInLabels)
    {
        const wxString label = Label(bar, ID_TOOLS_PLUGIN_FIRST + row++);
        Check(label == expected, "built-in tool " + std::to_string(row) + ": " + U(label) + ", expected " + expected);
    }
    Check(!bar->FindItem(ID_TOOLS_PLUGIN_FIRST + row), "no built-in tool after the Toolbox analysis");
    // The rows the table gives an icon carry it in the menu (zdCorpus, extensions, Lua, ODBC, JSON,
    // sort, the folders); the others none.
    for (int icon : {0, 1, 2, 5, 6, 7, 8, 12, 32, 33})
    {
        const wxMenuItem* item = bar->FindItem(ID_TOOLS_PLUGIN_FIRST + icon);
        Check(item && item->GetBitmap().IsOk() && item->GetBitmap().GetWidth() > 0,
              "built-in tool " + std::to_string(icon + 1) + " has its icon");
    }
    for (int plain : {3, 4, 9, 11, 16, 34})
    {
        const wxMenuItem* item = bar->FindItem(ID_TOOLS_PLUGIN_FIRST + plain);
        Check(item && !item->GetBitmap().IsOk(), "built-in tool " + std::to_string(plain + 1) + " has no icon");
    }
    // The ODBC item creates the user's data-source file private and empty and hands it to the
    // desktop's opener (a stand-in that notes what it was given).
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // run.sh names the file through ODBCINI, as unixODBC reads it (else it is the account's).
    const std::string odbcIni = std::getenv("ODBCINI") ? std::getenv("ODBCINI") : home + "/.odbc.ini";
    CFakeOpener opener;
    std::filesystem::remove(odbcIni);
    Command(frame, ID_TOOLS_PLUGIN_FIRST + 7);
    std::error_code ec;
    Check(std::filesystem::exists(odbcIni) && std::filesystem::file_size(odbcIni, ec) == 0,
          "the ODBC item created an empty " + odbcIni);
    Check((std::filesystem::status(odbcIni, ec).permissions() & std::filesystem::perms::all) ==
              (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write),
          "the ODBC file is the owner's only");
    auto openedHolds = [&](const std::string& text) {
        for (const std::string& o : opener.Opened())
            if (o.find(text) != std::string::npos)
                return true;
        return false;
    };
    WaitUntil([&] { return openedHolds(odbcIni); }, "the ODBC file handed to the opener");
    // The log folder item opens a folder under the logs.
    Command(frame, ID_TOOLS_PLUGIN_FIRST + 33);
    const std::string logFolder = std::filesystem::path(zToUTF8(g_sLogFilename)).parent_path().string();
    Check(!logFolder.empty(), "the run has a log file");
    WaitUntil([&] { return !logFolder.empty() && openedHolds(logFolder); }, "the log folder " + logFolder + " handed to the opener");

    // A tool plug-in appears in the Tools menu after the built-in tools, runs from it and goes
    // again.
    int builtIn = 0;
    while (bar->FindItem(ID_TOOLS_PLUGIN_FIRST + builtIn))
        ++builtIn;
    const int item = ID_TOOLS_PLUGIN_FIRST + builtIn;
    zGUID guid;
    zCreateGUID(guid);
    Check(g_pPluginRegistry && g_pPluginRegistry->RegisterToolPlugin(guid, L"Check & count", L"-", ToolPlugin),
          "tool plug-in registered");
    const wxString prefix = builtIn < 9 ? wxString::Format("%d. ", builtIn + 1) : builtIn == 9 ? wxString("0. ") : wxString();
    Check(Label(bar, item) == prefix + "Check & count",
          "tool plug-in item: " + U(Label(bar, item)));
    Command(frame, item);
    Check(g_nPluginCalls == 1, "tool plug-in ran from its item");
    if (g_pPluginRegistry)
        g_pPluginRegistry->UnregisterPlugin(guid);
    Check(!bar->FindItem(item), "tool plug-in item removed");
}

int Entries(zcDocument* doc)
{
    int n = 0;
    if (zcDictionary* d = doc ? doc->GetDictionary() : nullptr)
        for (int i = 0; i < d->GetNumLanguages(); ++i)
            n += d->GetLanguage(i)->GetNumEntries();
    return n;
}

// A dictionary copied into a watched folder is merged once through the frame, moved to the
// imported-files folder, and the document is saved.
void CheckWatchFolder(CFrameWindow* frame, const std::string& work, const std::string& sampleXML)
{
    namespace fs = std::filesystem;
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    const fs::path in = fs::path(work) / "watched", done = fs::path(work) / "imported";
    fs::create_directories(in);
    fs::create_directories(done);
    zcProperties* props = doc->GetProperties();
    props->SetString(L"WatchFolders", L"WatchFolders", wxString::FromUTF8(in.string()).ToStdWstring());
    props->SetString(L"WatchFolders", L"ImportFileTypes", L"*.xml");
    props->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", wxString::FromUTF8(done.string()).ToStdWstring());
    zsWatchFolderSettings settings;
    zReadWatchFolderSettings(props, settings);
    // The user's answer to the confirmation, as a previous run would have stored it.
    zWatchFolderStoreConfirmation(zWatchFolderDocumentKey(doc), zWatchFolderFingerprint(settings));

    const int before = Entries(doc);
    fs::copy_file(sampleXML, in / "more.xml");
    fs::last_write_time(in / "more.xml", fs::file_time_type::clock::now() - std::chrono::minutes(1));
    frame->WatchFolderTick(20000);
    Check(Entries(doc) == 2 * before, "watched file merged: " + std::to_string(before) + " -> " +
                                          std::to_string(Entries(doc)));
    Check(!fs::exists(in / "more.xml") && fs::exists(done / "more.xml"), "watched file moved after its import");
    Check(!doc->IsDirty(), "document saved after the import");
    frame->WatchFolderTick(20000);
    Check(Entries(doc) == 2 * before, "nothing imported a second time");
}

void CheckRemembered(CFrameWindow* frame, const std::wstring& catalog)
{
    wxMenuBar* bar = frame->GetMenuBar();
    Check(g_sCatalogFile == catalog, "the chosen catalogue is remembered");
    Check(Label(bar, ID_VIEW_STATUSBAR) == "Barre-T", "menus start in the remembered language: " +
                                                         U(Label(bar, ID_VIEW_STATUSBAR)));
}

class ToolsCheckApp : public CScenarioApp
{
    void RunSteps(CFrameWindow*) override
    {
        const char* mode = std::getenv("ZD_TOOLS_CHECK");
        const char* catalog = std::getenv("ZD_TOOLS_CATALOG");
        CFrameWindow* frame = zGetFrame();
        Check(frame && mode && catalog, "frame and check settings present");
        if (frame && mode && catalog)
        {
            const std::wstring path = wxString::FromUTF8(catalog).ToStdWstring();
            if (std::string(mode) == "switch")
            {
                CheckSwitch(frame, path);
                const char* work = std::getenv("ZD_TOOLS_WORK");
                const char* xml = std::getenv("ZD_TOOLS_SAMPLE_XML");
                Check(work && xml, "watch-folder settings present");
                if (work && xml)
                    CheckWatchFolder(frame, work, xml);
            }
            else
                CheckRemembered(frame, path);
        }
        if (!frame)
            ExitMainLoop();
    }
    int ExitStatus(int loopStatus) override
    {
        const int status = ReportFailures();
        return status ? status : loopStatus;
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(ToolsCheckApp)
