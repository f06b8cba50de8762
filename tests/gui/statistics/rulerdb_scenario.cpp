// The ruler tool on a dictionary held in the run's PostgreSQL test server, opened by an editor
// that does not hold the document lock. Roles (ZD_RULER_ROLE):
// - "setup": the sample opened from the command line gets the account Admin and is written to
//   the database (ZD_RULER_SOURCE);
// - "open": the editor opened on the database as Admin: Dictionary > Ruler tool shows the
//   comparison page, but the Configure tab is read-only (percentage field and Import disabled,
//   Export available, the reason said) and the tool stores nothing in the document;
// - "unlock": the same editor takes the lock through Dictionary > Lock, opens the tool (editable
//   now), then gives the lock back through the menu while the tool stays open: a percentage typed
//   afterwards changes nothing, the field turns disabled and the tab says why.
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "Shared/localisation/translate.h"
#include "editor/database/odbc.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/statistics/rulers.h"
#include "editor/statistics/rulertool_ui.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace {
using namespace zdgui;

void Setup()
{
    zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr;
    if (!Check(users != nullptr, "the sample is open"))
        return;
    Check(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") != nullptr, "the account Admin is added");
    Check(users->Logon(L"Admin", L"Vortu"), "Admin is logged on");
    zcODBC writer;
    writer.SetDoc(g_pDoc);
    Check(writer.SaveAs(zFromUTF8(Env("ZD_RULER_SOURCE"))) == 1, "the dictionary is written to the database");
    g_pDoc->ClearDirty();
}

bool Shows(wxWindow* window, const wxString& text)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* t = dynamic_cast<wxStaticText*>(child); t && t->IsShown()) {
            wxString label = t->GetLabel();  // wrapped: its line breaks were blanks
            label.Replace("\n", " ");
            if (label.Contains(text))
                return true;
        }
        if (Shows(child, text))
            return true;
    }
    return false;
}

void Open(CFrameWindow* frame)
{
    zcIO* io = zApp()->GetCurrentIO();
    if (!Check(g_pDoc && io && io->GetDatasource().find(L"zdpg") != std::wstring::npos, "the database dictionary is open"))
        return;
    Check(!io->CheckDocLock(), "this editor does not hold the document lock");
    const zcBlock* before = g_pDoc->GetBlockByID(zRulersBlockID(), 0);
    MenuCommand(frame, ID_DICT_RULER);
    CDlgRulerTool* tool = nullptr;
    if (!WaitUntil([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* t = dynamic_cast<CDlgRulerTool*>(w); t && t->IsShownOnScreen())
                    tool = t;
            return tool != nullptr;
        }, "the ruler tool"))
        return;
    Check(!tool->CanEdit(), "the rulers are read-only here");
    Check(tool->GetPage().find("<img") != std::string::npos, "the Ruler tab still shows the comparison");
    tool->GetNotebook()->SetSelection(1);
    wxListCtrl* letters = tool->GetLetterList();
    WaitUntil([&] { return letters->IsShownOnScreen() && letters->GetItemCount() > 1; }, "the letter list");
    Check(ClickRow(letters, 1), "a letter is clicked");
    Settle(5);
    Check(!tool->GetPercentField()->IsEnabled(), "the percentage field stays disabled");
    Check(!tool->FindWindow(ID_RULER_IMPORT)->IsEnabled() && tool->FindWindow(ID_RULER_EXPORT)->IsEnabled(),
          "Import is disabled, Export is not");
    Check(Shows(tool, wxString(zTranslate("RULER_READONLY_LOCK"))), "the tab says why");
    Check(g_pDoc->GetBlockByID(zRulersBlockID(), 0) == before && !g_pDoc->IsDirty(),
          "the tool stored nothing in the document");
    if (wxWindow* close = tool->FindWindow(wxID_OK))
        ClickCentre(close);
    WaitUntil([&] { return !tool->IsShown(); }, "the tool to close");
}

CDlgRulerTool* OpenTool(CFrameWindow* frame)
{
    MenuCommand(frame, ID_DICT_RULER);
    CDlgRulerTool* tool = nullptr;
    WaitUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* t = dynamic_cast<CDlgRulerTool*>(w); t && t->IsShownOnScreen())
                tool = t;
        return tool != nullptr;
    }, "the ruler tool");
    return tool;
}

void Unlock(CFrameWindow* frame)
{
    zcIO* io = zApp()->GetCurrentIO();
    if (!Check(g_pDoc && io && !io->CheckDocLock(), "the database dictionary is open without the lock"))
        return;
    Check(MenuBarCommand(frame, ID_DICT_LOCK) && io->CheckDocLock(), "Dictionary > Lock takes the lock");
    CDlgRulerTool* tool = OpenTool(frame);
    if (!tool)
        return;
    Check(tool->CanEdit(), "with the lock the rulers can be changed");
    if (!Check(ClickNotebookTab(tool->GetNotebook(), 1), "the Configure tab is shown"))
        return;
    wxListCtrl* letters = tool->GetLetterList();
    WaitUntil([&] { return letters->IsShownOnScreen() && letters->GetItemCount() > 2; }, "the letter list");
    Check(ClickRow(letters, 1), "a letter is clicked");
    wxTextCtrl* percent = tool->GetPercentField();
    WaitUntil([&] { return percent->IsEnabled(); }, "the percentage field enabled");
    Check(!g_pDoc->IsDirty(), "nothing changed yet");
    const wxString shown = letters->GetItemText(1, 1);
    const zcBlock* before = g_pDoc->GetBlockByID(zRulersBlockID(), 0);
    // The lock given back while the tool stays open.
    Check(MenuBarCommand(frame, ID_DICT_LOCK) && !io->CheckDocLock(), "Dictionary > Lock gives the lock back");
    FocusByClick(percent, wxPoint(5, 5));
    Key('A', wxMOD_CONTROL);
    XdoType("9", 20, 5);
    Settle(5);
    Check(letters->GetItemText(1, 1) == shown, "the typed percentage is not taken: " + letters->GetItemText(1, 1).ToStdString());
    Check(!tool->CanEdit() && !percent->IsEnabled(), "the percentage field turns disabled");
    Check(!tool->FindWindow(ID_RULER_IMPORT)->IsEnabled(), "Import turns disabled");
    Check(Shows(tool, wxString(zTranslate("RULER_READONLY_LOCK"))), "the tab says why");
    Check(g_pDoc->GetBlockByID(zRulersBlockID(), 0) == before && !g_pDoc->IsDirty(),
          "the tool stored nothing in the document after the lock was given back");
    Check(ClickRow(letters, 2), "another letter is clicked");
    Settle(5);
    Check(!percent->IsEnabled(), "the percentage field stays disabled");
    if (wxWindow* close = tool->FindWindow(wxID_OK))
        ClickCentre(close);
    WaitUntil([&] { return !tool->IsShown(); }, "the tool to close");
}

class CRulerDbApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Env("ZD_RULER_ROLE") == "setup") {
            Setup();
            Check(true, "the database is set up");
            return;
        }
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zApp()->SetNoUserInteraction(false);
        if (Env("ZD_RULER_ROLE") == "unlock")
            Unlock(frame);
        else
            Open(frame);
        zApp()->SetNoUserInteraction(true);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CRulerDbApp)
