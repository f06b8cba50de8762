// The editor started for real with File > Save As > Database (ODBC) sent through its menu command
// after start-up; the prompt is answered from outside (the script types into it). The environment
// says what must come of it:
// - ZD_DATABASE_EXPECT=saved: the SQLite file ZD_DATABASE_FILE holds the document under the
//   prefix ZD_DATABASE_PREFIX and the database driver is current;
// - ZD_DATABASE_EXPECT=refused: nothing was written and the native file stays current;
// - ZD_DATABASE_EXPECT=opened: File > Open > Database (ODBC) instead; the prompt and the log-on
//   dialog are answered from outside, then the database document is current with the logged-on
//   account, every section window lists the entries of its section (ZD_DATABASE_ENTRIES in
//   all) and F5's Advanced menu greys the node actions not safe on a database; shot into
//   ZD_DATABASE_SHOTS.
// Each check prints one "PASS:" or "FAIL:" line, and "NOTE: entries <n>" tells the script how many
// entries the document holds.
#include <wx/app.h>
#include <wx/menu.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/database/odbc.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/filtering/nodeactions.h"
#include "editor/section/section_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

/// The File menu's Save As (or Open) item of the database driver; 0 when the menu has none.
int DatabaseItem(CFrameWindow* frame, int first, int last)
{
    wxMenuBar* bar = frame->GetMenuBar();
    if (!bar || !g_pIORegistry)
        return 0;
    for (int id = first; id <= last; ++id)
        if (bar->FindItem(id) && g_pIORegistry->GetIOType(id - first) == zStringToGUID(ODBC_GUID_TEXT))
            return id;
    return 0;
}

long Entries()
{
    long n = 0;
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    for (int s = 0; dict && s < dict->GetNumSections(); ++s)
        n += dict->GetLanguage(s)->GetNumEntries();
    return n;
}

bool SaveAsDatabase(CFrameWindow* frame)
{
    const fs::path file = Env("ZD_DATABASE_FILE");
    const std::string expect = Env("ZD_DATABASE_EXPECT");
    bool ok = Check(!zNoUserInteraction(), "a user is there");
    const int id = DatabaseItem(frame, ID_IO_SAVEAS_FIRST, ID_IO_SAVEAS_LAST);
    ok &= Check(id != 0, "File > Save As lists Database (ODBC)");
    ok &= Check(g_pDoc && g_pDoc->GetUserManager()->GetNumUsers() == 0, "the document has no users");
    if (!ok)
        return false;
    std::printf("NOTE: entries %ld\n", Entries());
    std::fprintf(stderr, "DIALOG: the database prompt opens\n");
    std::fflush(stdout);
    std::fflush(stderr);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    zcIO* io = zApp()->GetCurrentIO();
    if (expect == "saved") {
        const std::wstring datasource = file.wstring() + L"|" + fs::path(Env("ZD_DATABASE_PREFIX")).wstring();
        ok &= Check(fs::is_regular_file(file), "the SQLite file named in the prompt was written");
        ok &= Check(io && io->GetDatasourceType() == zStringToGUID(ODBC_GUID_TEXT), "the database driver is current");
        ok &= Check(io && zIsDatabaseDocument(g_pDoc, io), "the document counts as a database document");
        ok &= Check(frame->GetDatasourceName() == datasource, "the data source is the file and the prefix");
        ok &= Check(g_pDoc && !g_pDoc->IsDirty(), "the document is marked saved");
        zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
        ok &= Check(user && user->GetName() == L"Admin", "the first account is logged on");
    } else {
        ok &= Check(!fs::exists(file), "no SQLite file was written");
        ok &= Check(io && io->GetDatasourceType() == zZedraFileGUID(), "the native file stays current");
    }
    return ok;
}

bool OpenDatabase(CFrameWindow* frame)
{
    const fs::path file = Env("ZD_DATABASE_FILE");
    const long expected = std::stol("0" + Env("ZD_DATABASE_ENTRIES"));
    const int id = DatabaseItem(frame, ID_IO_OPEN_FIRST, ID_IO_OPEN_LAST);
    bool ok = Check(id != 0, "File > Open lists Database (ODBC)");
    if (!ok)
        return false;
    std::fprintf(stderr, "DIALOG: the database prompt opens\n");
    std::fflush(stderr);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    zcIO* io = zApp()->GetCurrentIO();
    const std::wstring datasource = file.wstring() + L"|" + fs::path(Env("ZD_DATABASE_PREFIX")).wstring();
    ok &= Check(io && zIsDatabaseDocument(g_pDoc, io), "the database document is current");
    ok &= Check(frame->GetDatasourceName() == datasource, "the data source is the file and the prefix");
    zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    ok &= Check(user && user->GetName() == L"Admin", "Admin is logged on through the log-on dialog");
    std::printf("NOTE: entries %ld\n", Entries());
    ok &= Check(expected > 0 && Entries() == expected, "the entry list holds every entry written by Save As");
    const std::vector<CSectionWindow*> windows = frame->GetSectionWindowList();
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    ok &= Check(dict && dict->GetNumSections() == 2 && windows.size() == 2, "both sections have their window");
    for (size_t i = 0; dict && i < windows.size(); ++i) {
        auto* section = dynamic_cast<CSection*>(windows[i]);
        const int s = section ? section->GetSectionIndex() : -1;
        const zcLanguage* language = s >= 0 ? dict->GetLanguage(s) : nullptr;
        const long rows = section && section->GetEntryList() ? section->GetEntryList()->GetItemCount() : -1;
        ok &= Check(language && language->GetNumEntries() > 0 && rows == language->GetNumEntries(),
                    "section window " + std::to_string(i + 1) + " lists the entries of its section");
    }
    // The F5 panel's Advanced menu greys the filter node actions that are not safe on a database;
    // the others stay available to Admin.
    if (auto* first = windows.empty() ? nullptr : dynamic_cast<CSection*>(windows[0]); first && first->GetFilterPanel()) {
        std::unique_ptr<wxMenu> menu(first->GetFilterPanel()->BuildAdvancedMenu());
        const std::vector<zsFilterNodeAction>& actions = zGetFilterNodeActions();
        int unsafe = 0;
        bool greyed = true, others = true;
        for (size_t i = 0; i < actions.size(); ++i) {
            wxMenuItem* item = menu->FindItem(CFilter::ID_FILTER_ACTION + static_cast<int>(i));
            if (!item)
                greyed = others = false;
            else if (actions[i].bNotNetworkReady)
                ++unsafe, greyed &= !item->IsEnabled();
            else
                others &= item->IsEnabled();
        }
        ok &= Check(unsafe > 0 && greyed, "F5's Advanced menu greys the " + std::to_string(unsafe) +
                                              " node actions not safe on a database");
        ok &= Check(others, "and leaves the other node actions available");
    } else {
        ok &= Check(false, "the first section window has its filter panel");
    }
    ok &= Check(ShotOfDisplay(frame, wxString(Env("ZD_DATABASE_SHOTS")), "database-opened.png"), "the screenshot was taken");
    return ok;
}

class CDatabaseScenarioApp : public CScenarioApp
{
    void Started() override
    {
        CallAfter([this] {
            CFrameWindow* f = GetFrame();
            if (Env("ZD_DATABASE_EXPECT") == "opened")
                m_nStatus = f && OpenDatabase(f) ? 0 : 1;
            else
                m_nStatus = f && SaveAsDatabase(f) ? 0 : 1;
            CloseFrame();
        });
    }
    int ExitStatus(int loopStatus) override { return m_nStatus; }

    int m_nStatus = 1;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CDatabaseScenarioApp)
