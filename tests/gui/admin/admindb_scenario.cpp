// Tools > Administration on a PostgreSQL dictionary damaged with psql (admindb.sh): opened as Admin
// from the command line, the window's Analyse reports a duplicate ID, a wrong homonym number and an
// invalid cross-reference (screenshot); Repair takes the maintenance lock, mends them and gives the
// lock back; Analyse again finds 0; File > Save writes the repair ("admin: saved").
#include <wx/button.h>

#include <cstdio>
#include <string>

#include "editor/database/dbadmin_ui.h"
#include "editor/database/odbc.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_ADMIN_SHOTS"));

CDlgAdmin* Admin() { return dynamic_cast<CDlgAdmin*>(wxWindow::FindWindowByName("DlgAdmin")); }

/// The number after `key` on the window's page; -1 when the page has none.
int Count(const std::string& page, const std::string& key)
{
    const size_t at = page.find(key);
    return at == std::string::npos ? -1 : std::atoi(page.c_str() + at + key.size());
}

class CAdminDatabaseApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        auto* odbc = dynamic_cast<zcODBC*>(zApp()->GetCurrentIO());
        const zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
        if (!Check(frame && odbc && user && user->GetName() == L"Admin", "the damaged database is open as Admin"))
            return;
        zApp()->SetNoUserInteraction(false);
        // The steps run inside the loop of the box the damaged database's open shows at start-up,
        // which stays up under them: the warnings of the run wait behind it (boxes never stack)
        // and, once the steps are over, are only logged.
        struct CUnattendedAtEnd
        {
            ~CUnattendedAtEnd() { zApp()->SetNoUserInteraction(true); }
        } unattendedAtEnd;
        // Any question on the way (check-outs, the lock) is answered Yes, a message OK.
        DialogDriver answer([](wxDialog* d) { ClickWindow(ButtonOf(d, ButtonOf(d, wxID_YES) ? wxID_YES : wxID_OK)); });
        MenuCommand(frame, ID_TOOLS_ADMIN);
        Settle(30);
        CDlgAdmin* d = Admin();
        if (!Check(d && d->IsShownOnScreen(), "Tools > Administration shows the window"))
            return;
        // Small load batches: the two nodes sharing an ID come in different batches (the load
        // keeps both either way and lists the second among its load errors).
        odbc->SetBatchSize(2);
        const std::string errors = "Total number of errors found: ";
        ClickCentre(d->FindWindow(ID_ADMIN_ANALYSE));
        SettleUntil([&] { return Count(d->GetPage(), errors) >= 0; }, 3000);
        const std::string& page = d->GetPage();
        std::printf("NOTE: %d errors, %d duplicate pairs, %d homonym problems, %d invalid references\n",
                    Count(page, errors), Count(page, "Duplicate ID pairs found: "),
                    Count(page, "Problems with homonym numbers: "), Count(page, "Invalid cross-references: "));
        Check(Count(page, "Duplicate ID pairs found: ") >= 1 && Count(page, "Problems with homonym numbers: ") >= 1 &&
                  Count(page, "Invalid cross-references: ") >= 1,
              "Analyse finds the duplicate ID, the wrong homonym number and the invalid reference made with psql");
        d->Update();
        Settle(10);
        Check(ShotOfDisplay(d, kShots, "admindb-analysis.png"), "the screenshot of the analysis was taken");

        ClickCentre(d->FindWindow(ID_ADMIN_REPAIR));
        SettleUntil([&] { return d->GetPage().find("<p>Done.") != std::string::npos; }, 3000);
        Check(d->GetPage().find("<p>Done.") != std::string::npos, "Repair shows its report");
        Check(!odbc->CheckDocLock(), "Repair gave the maintenance lock back");
        ClickCentre(d->FindWindow(ID_ADMIN_ANALYSE));
        SettleUntil([&] { return Count(d->GetPage(), errors) >= 0; }, 3000);
        Check(Count(d->GetPage(), errors) == 0, "Analyse after Repair finds 0 errors");
        d->Update();
        Settle(10);
        Check(ShotOfDisplay(d, kShots, "admindb-repaired.png"), "the screenshot after the repair was taken");
        ClickCentre(d->FindWindow(wxID_OK));
        SettleUntil([&] { return !d->IsShown(); });

        MenuCommand(frame, ID_FILE_SAVE);
        Settle(20);
        Check(g_pDoc && !g_pDoc->IsDirty(), "File > Save wrote the repair");
        std::printf("admin: saved\n");
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CAdminDatabaseApp)
