// Two editors on one PostgreSQL database as two users; ZD_TWO_ROLE says which run this is, and the
// files in ZD_TWO_WORK pass the turns between them (twoeditors.sh starts the runs).
// - "setup": the sample opened from the command line gets the accounts Admin (who may lock the
//   document) and Bob (who may not) and is written to the data source ZD_TWO_SOURCE.
// - "bob": opened as Bob from the command line; checks out the first entry of the first section,
//   as an edit does ("bob: holds"). Once the file "locked" is there, the toolbar's Update (the
//   driver's next check) shows the maintenance warning naming Admin, answered with OK
//   ("bob: warned", screenshot).
// - "admin": opened as Admin; the entry Bob holds is refused with a message naming Bob
//   (screenshot). Dictionary > Lock shows the window of users still logged on listing Bob
//   (screenshot); Force logoff is clicked and its question answered Yes; the lock is taken
//   ("admin: locked"), and the preview shows the lock notice. Once the file "unlock" is there,
//   Dictionary > Lock again gives it back and the notice goes.
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/database/odbc.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_TWO_SHOTS"));
const fs::path kWork = Env("ZD_TWO_WORK");

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

/// Lets events run until the file `name` of the work folder is there (four minutes at most: the
/// other editor starts meanwhile, slowly on a loaded machine).
bool WaitForFile(const char* name)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!fs::exists(kWork / name) && std::chrono::steady_clock::now() < until)
        Settle(10);
    return fs::exists(kWork / name);
}

zcEntry* FirstEntry()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    zcLanguage* section = dict && dict->GetNumSections() > 0 ? dict->GetLanguage(0) : nullptr;
    return section && section->GetNumEntries() > 0 ? section->GetEntry(0) : nullptr;
}

zcODBC* Driver() { return dynamic_cast<zcODBC*>(zApp()->GetCurrentIO()); }

bool OpenedAs(const wchar_t* name)
{
    const zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    return Check(Driver() && zIsDatabaseDocument(g_pDoc, Driver()) && user && user->GetName() == name,
                 "the database document is open as " + zToUTF8(name));
}

/// Answers message boxes as a person does: a shot of the first, then Yes where there is one, else OK.
class CAnswer : public DialogDriver
{
public:
    explicit CAnswer(const wxString& shot)
        : DialogDriver([this](wxDialog* d) {
              if (!m_sShot.empty()) {
                  m_bShot = ShotOfDisplay(d, kShots, m_sShot);
                  m_sShot.clear();
              }
              ClickWindow(ButtonOf(d, ButtonOf(d, wxID_YES) ? wxID_YES : wxID_OK));
          }),
          m_sShot(shot)
    {
    }
    bool Said(const wxString& text) const
    {
        for (wxString seen : m_aTexts) {
            seen.Replace("\n", " ");  // a long text is wrapped to the box's width
            if (seen.Contains(text))
                return true;
        }
        return false;
    }
    wxString m_sShot;
    bool m_bShot = false;
};

/// A hand on the lock's window of users still logged on (not modal: the driver shows it while it
/// reads the users once a second): notes the users it lists, takes its shot and clicks Force logoff.
class CLockWindowHand : public wxTimer
{
public:
    CLockWindowHand() { Start(100); }
    void Notify() override
    {
        if (m_bClicked)
            return;
        wxDialog* window = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = wxDynamicCast(w, wxDialog); d && !d->IsModal() && d->IsShownOnScreen() &&
                                                      d->GetTitle() == "Request Lock: Users Still Logged In")
                window = d;
        if (!window)
            return;
        wxListBox* list = nullptr;
        wxButton* force = nullptr;
        for (wxWindow* child : window->GetChildren()) {
            if (auto* l = wxDynamicCast(child, wxListBox))
                list = l;
            if (auto* b = wxDynamicCast(child, wxButton); b && b->GetLabel() == "Force logoff")
                force = b;
        }
        if (!list || !force || list->GetCount() == 0 || ++m_nSeen < 3)
            return;  // settled on screen with its list filled first
        for (unsigned i = 0; i < list->GetCount(); ++i)
            m_sUsers += (m_sUsers.empty() ? "" : ",") + list->GetString(i);
        m_bShot = ShotOfDisplay(window, kShots, "twoeditors-lockwindow.png");
        m_bClicked = true;
        ClickCentreNoWait(force);
    }
    wxString m_sUsers;
    bool m_bClicked = false, m_bShot = false;

private:
    int m_nSeen = 0;
};

void Setup()
{
    zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr;
    if (!Check(users != nullptr, "the sample is open"))
        return;
    Check(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") != nullptr, "the account Admin is added");
    zcUser* bob = users->AddUser(L"Bob", L"secret", L"Bob", L"An editor");
    if (!Check(bob != nullptr, "the account Bob is added"))
        return;
    bob->RemovePrivilege(200);
    Check(users->Logon(L"Admin", L"Vortu"), "Admin is logged on");
    zcODBC writer;
    writer.SetDoc(g_pDoc);
    Check(writer.SaveAs(zFromUTF8(Env("ZD_TWO_SOURCE"))) == 1, "the dictionary is written to the database");
    g_pDoc->ClearDirty();
    Check(true, "the database is set up");
}

void Bob(CFrameWindow* frame)
{
    if (!OpenedAs(L"Bob"))
        return;
    zcEntry* entry = FirstEntry();
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!Check(entry && zRequestModify(entry, status, true), "Bob checks the first entry out, as an edit does"))
        return;
    Say("bob: holds");
    if (!Check(WaitForFile("locked"), "the other editor took the maintenance lock"))
        return;
    CAnswer answer("twoeditors-maintenance.png");
    MenuCommand(frame, ID_REFRESH_FROM_SOURCE);
    SettleUntil([&] { return answer.Said("locked for maintenance (by user: Admin)") && !TopModal(); }, 3000);
    Check(answer.Said("locked for maintenance (by user: Admin)"),
          "the next check (the toolbar's Update) shows the maintenance warning naming Admin");
    Check(answer.m_bShot, "the screenshot of the warning was taken");
    Check(Driver() && !Driver()->CheckDocLock(), "Bob does not hold the lock");
    Say("bob: warned");
}

void Admin(CFrameWindow* frame)
{
    if (!OpenedAs(L"Admin"))
        return;
    zcODBC* odbc = Driver();
    zcEntry* entry = FirstEntry();
    {
        CAnswer answer("twoeditors-refused.png");
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        Check(entry && !zRequestModify(entry, status, true), "the entry Bob holds cannot be checked out");
        const wxString said = wxString("The entry \"") + wxString(entry ? entry->GetLemmaSign() : L"") +
                              "\" is checked out by Bob since ";
        SettleUntil([&] { return answer.Said(said) && !TopModal(); }, 3000);
        Check(answer.Said(said), "the refusal's message names the entry and Bob");
        Check(answer.m_bShot, "the screenshot of the refusal was taken");
    }
    {
        CLockWindowHand hand;
        CAnswer answer("twoeditors-forcelogoff.png");
        MenuCommand(frame, ID_DICT_LOCK);
        Check(hand.m_bClicked && hand.m_sUsers == "Bob",
              "Dictionary > Lock shows the users still logged on: " + hand.m_sUsers.utf8_string());
        Check(hand.m_bShot, "the screenshot of the lock's window was taken");
        Check(answer.Said("genuinely stale logons"), "Force logoff asks first, answered Yes");
    }
    Check(odbc->CheckDocLock(), "the lock is taken once Bob is logged off");
    // The preview says so while the lock is set.
    CSection* section = Section(0);
    CHtmlProvider* view = section ? section->GetPreviewView() : nullptr;
    const wxString notice = "String(document.body.innerText.indexOf('[Database lock is set]')>=0)";
    Check(view && view->SupportsScripts() && WaitFor([&] { return Script(view, notice) == "true"; }),
          "the preview shows the database lock notice");
    Settle(20);
    Check(ShotOfDisplay(frame, kShots, "twoeditors-locked.png"), "the screenshot of the locked document was taken");
    Say("admin: locked");
    if (!Check(WaitForFile("unlock"), "the other editor saw the warning"))
        return;
    MenuCommand(frame, ID_DICT_LOCK);
    Check(!odbc->CheckDocLock(), "Dictionary > Lock again gives the lock back");
    Check(view && WaitFor([&] { return Script(view, notice) == "false"; }), "and the lock notice goes");
}

class CTwoEditorsApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string role = Env("ZD_TWO_ROLE");
        if (role == "setup")
            return Setup();
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zApp()->SetNoUserInteraction(false);
        if (role == "bob")
            Bob(frame);
        else
            Admin(frame);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CTwoEditorsApp)
