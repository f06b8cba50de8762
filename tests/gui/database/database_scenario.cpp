// The editor started for real with File > Save As > Database (ODBC) sent through its menu command
// after start-up; the prompt is answered from outside (the script types into it). The environment
// says what must come of it:
// - ZD_DATABASE_EXPECT=saved: the SQLite file ZD_DATABASE_FILE holds the document under the
//   prefix ZD_DATABASE_PREFIX and the database driver is current;
// - ZD_DATABASE_EXPECT=refused: nothing was written and the native file stays current.
// Each check prints one "PASS:" or "FAIL:" line, and "NOTE: entries <n>" tells the script how many
// entries the document holds.
#include <wx/app.h>
#include <wx/menu.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/database/odbc.h"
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

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

/// The File menu's Save As item of the database driver; 0 when the menu has none.
int DatabaseSaveAsItem(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    if (!bar || !g_pIORegistry)
        return 0;
    for (int id = ID_IO_SAVEAS_FIRST; id <= ID_IO_SAVEAS_LAST; ++id)
        if (bar->FindItem(id) && g_pIORegistry->GetIOType(id - ID_IO_SAVEAS_FIRST) == zStringToGUID(ODBC_GUID_TEXT))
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
    const int id = DatabaseSaveAsItem(frame);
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

class CDatabaseScenarioApp : public CScenarioApp
{
    void Started() override
    {
        CallAfter([this] {
            CFrameWindow* f = GetFrame();
            m_nStatus = f && SaveAsDatabase(f) ? 0 : 1;
            CloseFrame();
        });
    }
    int ExitStatus(int loopStatus) override { return m_nStatus; }

    int m_nStatus = 1;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CDatabaseScenarioApp)
