// User management and user statistics in the real editor (or, built with ZD_READER, the reader)
// under the virtual display, driven through Dictionary > User management and Dictionary > User
// statistics with real clicks, keys and answers. ZD_ACCOUNTS_SCENARIO names the run:
// - "accounts": user management switched on by a click; "lex" added through the real input
//   dialog (a mismatching confirmation first, its message answered, then right); Export and a
//   field right unticked by clicks on their boxes; Delete and Undelete answered Yes; a
//   second account purged after No, then Yes; the document saved. Without a logged-on
//   administrator the menu item is disabled and the dialog, reached by the command anyway, is
//   read-only and refuses a forced Add;
// - "refused": a start with a wrong password in the data-source text opens nothing;
// - "saved": the saved file holds "lex" with the rights set, who logs on with the password typed
//   and not with a wrong one;
// - "stats": without a change-date attribute the statistics say why they have no bars; then the
//   entries get the change dates and users stats.sh planned in ZD_ACCOUNTS_WORK/plan.tsv;
//   Dictionary > User statistics shows the charts (the page goes to stats-180.html), "14" days
//   (stats-14.html) and a cap of "500" chosen in the real choices redraw them, and Export writes
//   ZD_ACCOUNTS_WORK/stats.csv through the real save dialog (answered from outside);
// - "reader": the reader's accounts dialog is read-only and its document stays clean.
// Screenshots go to ZD_ACCOUNTS_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/nodesetup.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/server/useraccounts_ui.h"
#include "editor/server/userstats_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_ACCOUNTS_SHOTS"));
const std::string kWork = Env("ZD_ACCOUNTS_WORK");

void Shot(wxWindow* dlg, const wxString& name)
{
    dlg->Update();
    Settle(5);
    ShotOfDisplay(dlg, kShots, name);
}

/// Clicks the button `id` of the message box that is up, once it is on screen; its text must hold
/// `expected` (when given).
CStepDriver::Step Answer(int id, wxString expected = wxString())
{
    return [id, expected] {
        auto* box = dynamic_cast<zcMessageBox*>(TopModal());
        if (!box || !box->IsShownOnScreen())
            return false;
        if (!expected.empty()) {
            wxString texts;
            for (wxWindow* child : box->GetChildren())
                texts += child->GetLabel() + "\n";
            Check(texts.Contains(expected), "the message says \"" + expected.ToStdString() + "\"");
        }
        ClickCentreNoWait(box->FindWindow(id));
        return true;
    };
}

wxTextCtrl* Field(wxDialog* d, int row)
{
    return wxDynamicCast(d->FindWindow(kTextInputFirstFieldId + row), wxTextCtrl);
}

/// Types the rows of the text-input dialog that is up (empty texts are skipped), then OK.
CStepDriver::Step TypeRows(std::vector<std::string> rows)
{
    return On<CDlgTextInput>([rows](CDlgTextInput* d) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].empty() && Field(d, int(i)))
                TypeOver(Field(d, int(i)), rows[i]);
        ClickCentreNoWait(d->FindWindow(wxID_OK));
        return true;
    });
}

int ItemOf(const CUsers* page, const std::wstring& label)
{
    const auto& items = page->GetPrivilegeItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].sLabel == label)
            return int(i);
    return -1;
}

int GeneralItem(const CUsers* page, int privilege)
{
    const auto& items = page->GetPrivilegeItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].bGeneral && items[i].nPrivilegeID == privilege)
            return int(i);
    return -1;
}

/// Ticks or unticks a privilege row as a user does: a click on its check box (the row's place is
/// found by asking the list which row lies under each point of its left edge).
void ToggleByClick(wxCheckListBox* list, int row)
{
    list->EnsureVisible(row);
    Settle(5);
    int top = -1, bottom = -1;
    for (int y = 0; y < list->GetClientSize().y; ++y)
        if (list->HitTest(wxPoint(10, y)) == row) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    if (!Check(top >= 0, "row " + std::to_string(row) + " of the privilege list is on screen"))
        return;
    ClickAt(list->ClientToScreen(wxPoint(10, (top + bottom) / 2)));
    Settle(5);
}

zcUserManager* Users()
{
    return g_pDoc ? g_pDoc->GetUserManager() : nullptr;
}

#ifndef ZD_READER
void Accounts(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    Check(frame->GetMenuBar()->IsEnabled(ID_DICT_USERMANAGEMENT), "without accounts, User management is enabled");
    const unsigned before = Users()->GetNumUsers();
    g_pDoc->ClearDirty();
    Drive(frame, ID_DICT_USERMANAGEMENT,
          {On<CDlgUsers>([](CDlgUsers* d) {
               Check(!d->IsReadOnly(), "nobody active: the dialog may change accounts");
               Check(!d->GetUsersPage()->FindWindow(CUsers::ID_EDIT)->IsEnabled() &&
                         d->GetUsersPage()->FindWindow(CUsers::ID_ADD)->IsEnabled(),
                     "only Add is enabled at first");
               ClickCentre(d->FindWindow(CDlgUsers::ID_ENABLE));
               Check(Users()->IsEnabled() && g_pDoc->IsDirty(), "a click on the switch turns user management on");
               ClickCentreNoWait(d->GetUsersPage()->FindWindow(CUsers::ID_ADD));
               return true;
           }),
           TypeRows({"lex", "Lexi Cographer", "night editor", "Secret1", "Secret2"}),
           Answer(wxID_OK, zTranslate("USERINFO_PASS_MISMATCH")),
           On<CDlgTextInput>([](CDlgTextInput* d) {
               Check(Field(d, 0)->GetValue() == "lex" && Field(d, 1)->GetValue() == "Lexi Cographer",
                     "the input dialog comes back with what was typed");
               TypeOver(Field(d, 4), "Secret1");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           On<CDlgUsers>([before](CDlgUsers* d) {
               CUsers* page = d->GetUsersPage();
               wxListCtrl* list = page->GetAccountList();
               const long last = list->GetItemCount() - 1;
               if (Users()->GetNumUsers() != before + 1)
                   return false;
               Check(list->GetItemText(last, 0) == "lex" && list->GetItemText(last, 1) == "Lexi Cographer" &&
                         page->GetSelectedAccount() == last,
                     "the new account is the selected last row");
               zcUser* lex = Users()->FindUserByName(L"lex");
               Check(lex && lex->CheckPassword(L"Secret1"), "with the confirmed password");
               const int exportRow = GeneralItem(page, PRIVILEGE_EXPORT);
               const int fieldRow = ItemOf(page, L"  (Edit) Lemma: Pronunciation");
               Check(exportRow >= 0 && fieldRow >= 0 && page->GetPrivilegeList()->IsChecked(unsigned(exportRow)),
                     "a new account holds every privilege");
               ToggleByClick(page->GetPrivilegeList(), exportRow);
               ToggleByClick(page->GetPrivilegeList(), fieldRow);
               Check(lex && !lex->HasPrivilege(PRIVILEGE_EXPORT) && lex->HasPrivilege(PRIVILEGE_EDITENTRIES),
                     "a click on the Export box takes that privilege away, and only that");
               const zcElement* lemma = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
               const zcAttribute* pron = lemma ? lemma->FindAttributeByName(L"Pronunciation") : nullptr;
               Check(lex && pron && !lex->HasAttrPrivileges(ELEMID_ENTRY, pron->GetID(), 1),
                     "a click on a field box takes its edit right away");
               Shot(d, "accounts-added.png");
               ClickCentreNoWait(page->FindWindow(CUsers::ID_DELETE));
               return true;
           }),
           Answer(wxID_YES, wxString(zTranslate("USER_DELETE_CONFIRM")).BeforeFirst('?')),
           On<CDlgUsers>([](CDlgUsers* d) {
               CUsers* page = d->GetUsersPage();
               const long row = page->GetSelectedAccount();
               Check(page->GetAccountList()->GetItemText(row, 3) == zTranslate("USER_STATUS_DELETED") &&
                         page->FindWindow(CUsers::ID_DELETE)->GetLabel() == zTranslate("USERS_UNDELETE") &&
                         !page->GetPrivilegeList()->IsEnabled(),
                     "Delete marks the row, relabels the button and disables the privileges");
               ClickCentreNoWait(page->FindWindow(CUsers::ID_DELETE));
               return true;
           }),
           Answer(wxID_YES, zTranslate("USER_UNDELETE_CONFIRM")),
           On<CDlgUsers>([](CDlgUsers* d) {
               CUsers* page = d->GetUsersPage();
               Check(page->GetAccountList()->GetItemText(page->GetSelectedAccount(), 3).empty() &&
                         page->GetPrivilegeList()->IsEnabled() && !Users()->FindUserByName(L"lex")->IsDeleted(),
                     "Undelete reverses both");
               ClickCentreNoWait(page->FindWindow(CUsers::ID_ADD));
               return true;
           }),
           TypeRows({"temp", "", "", "x1", "x1"}),
           On<CDlgUsers>([](CDlgUsers* d) {
               if (!Users()->FindUserByName(L"temp"))
                   return false;
               ClickCentreNoWait(d->GetUsersPage()->FindWindow(CUsers::ID_PURGE));
               return true;
           }),
           Answer(wxID_NO, zTranslate("USER_PURGE_CONFIRM")),
           On<CDlgUsers>([](CDlgUsers* d) {
               Check(Users()->FindUserByName(L"temp") != nullptr, "No keeps the account");
               ClickCentreNoWait(d->GetUsersPage()->FindWindow(CUsers::ID_PURGE));
               return true;
           }),
           Answer(wxID_YES),
           On<CDlgUsers>([](CDlgUsers* d) {
               CUsers* page = d->GetUsersPage();
               if (Users()->FindUserByName(L"temp"))
                   return false;
               const long rows = page->GetAccountList()->GetItemCount();
               Check(rows == long(Users()->GetNumUsers()) && page->GetSelectedAccount() == rows - 1,
                     "Yes purges it; the new last row is selected");
               Shot(d, "accounts-purged.png");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    Check(g_pDoc->IsDirty() && g_pDoc->m_bUsersChanged, "the changes mark the document changed");

    // Nobody is logged on while accounts are active: no user administration.
    frame->UpdatePrivilegeMenuStates();
    Check(!frame->GetMenuBar()->IsEnabled(ID_DICT_USERMANAGEMENT), "without privilege 200 the item is disabled");
    const unsigned users = Users()->GetNumUsers();
    Drive(frame, ID_DICT_USERMANAGEMENT,
          {On<CDlgUsers>([users](CDlgUsers* d) {
              Check(d->IsReadOnly() && !d->FindWindow(CDlgUsers::ID_ENABLE)->IsEnabled() &&
                        !d->GetUsersPage()->FindWindow(CUsers::ID_ADD)->IsEnabled(),
                    "the dialog reached anyway is read-only");
              wxCommandEvent forced(wxEVT_BUTTON, CUsers::ID_ADD);
              d->GetUsersPage()->ProcessWindowEvent(forced);
              Settle(10);
              Check(Users()->GetNumUsers() == users && !TopModal()->IsKindOf(wxCLASSINFO(CDlgTextInput)),
                    "a forced Add asks nothing and adds nothing");
              Shot(d, "accounts-readonly.png");
              ClickCentreNoWait(d->FindWindow(wxID_OK));
              return true;
          })});
    zApp()->SetNoUserInteraction(true);
    MenuCommand(frame, ID_FILE_SAVE);
    Settle(20);
    Check(!g_pDoc->IsDirty(), "File > Save writes the accounts");
}

void Saved()
{
    zcUserManager* users = Users();
    zcUser* lex = users ? users->FindUserByName(L"lex") : nullptr;
    Check(users && users->IsEnabled() && lex && !users->FindUserByName(L"temp"),
          "the saved file has user management on and lex, not the purged account");
    if (!lex)
        return;
    Check(lex->GetFullname() == L"Lexi Cographer" && lex->GetDescription() == L"night editor", "with lex's details");
    Check(!lex->HasPrivilege(PRIVILEGE_EXPORT) && lex->HasPrivilege(PRIVILEGE_ADMIN), "and lex's privileges");
    const zcAttribute* pron =
        g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Pronunciation");
    Check(pron && !lex->HasAttrPrivileges(ELEMID_ENTRY, pron->GetID(), 1), "and the field right taken away");
    Check(users->GetCurrentUser() == lex, "the start as lex:Secret1 logged lex on");
    users->Logoff(true);
    Check(!users->Logon(L"lex", L"secret1") && !users->GetCurrentUser(), "a wrong password is refused");
    Check(users->Logon(L"lex", L"Secret1") && users->GetCurrentUser() == lex, "lex logs on with the password");
}

/// The fixture of the statistics, made by stats.sh in ZD_ACCOUNTS_WORK/plan.tsv: a line per entry
/// ID with the text of its change date and the name of its last modifier (either may be empty,
/// entries not named keep nothing). Before the change-date attribute is added the dialog says why
/// it has no bars.
void MakeStatsFixture(CFrameWindow* frame)
{
    // Entries are read from the file on demand: all of them first. The structure changes check
    // entries out and lock for themselves; the values are set under the lock.
    if (!Check(zRequestLoadAll(nullptr, true, nullptr, nullptr) == 1, "every entry is loaded"))
        return;
    zCreateUserTrackingAttributesIfNotExist(g_pDoc);
    {
        auto* early = new CDlgUserStats(frame, g_pDoc, wxSize(800, 600));
        Check(early->GetReport().find("no attribute of the kind &quot;" +
                                      wxString(zTranslate("DTD_ATTRIBUTE_TYPE_DATECHANGED")).utf8_string() +
                                      "&quot;") != std::string::npos,
              "without a change-date attribute the statistics say why there are no bars, naming it");
        early->Destroy();
    }
    zcElement* lemma = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    const zcAttribute* changed = zAddAttribute(g_pDoc, lemma, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr);
    const zcAttribute* by = nullptr;
    for (unsigned i = 0; i < lemma->GetNumAttributes(); ++i)
        if (lemma->GetAttribute(i)->GetDefaultType() == ATTRDEF_USERCHANGED)
            by = lemma->GetAttribute(i);
    if (!Check(changed && by, "the entries have change-date and modifier attributes"))
        return;
    zcDocumentWriteLock lock(g_pDoc);
    zcUserManager* users = Users();
    users->SetHashIterations(1000);
    for (const wchar_t* name : {L"ann", L"bo", L"cy"})
        users->AddUser(name, L"pw", L"", L"");
    std::ifstream plan(kWork + "/plan.tsv");
    std::string line;
    int applied = 0, lines = 0;
    while (std::getline(plan, line)) {
        ++lines;
        const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos)
            continue;
        auto* e = dynamic_cast<zcEntry*>(g_pDoc->FindNodeByID(moID(std::stoul(line.substr(0, tab1)))));
        if (!e)
            continue;
        const std::string date = line.substr(tab1 + 1, tab2 - tab1 - 1), user = line.substr(tab2 + 1);
        if (!date.empty())
            e->SetAttributeS(changed, zFromUTF8(date).c_str());
        if (const zcUser* u = user.empty() ? nullptr : users->FindUserByName(zFromUTF8(user)))
            e->SetAttributeI(by, int(u->GetID()));
        ++applied;
    }
    Check(lines > 0 && applied == lines, "every entry of the plan got its values (" + std::to_string(applied) + " of " +
                                             std::to_string(lines) + ")");
}

void Stats(CFrameWindow* frame)
{
    MakeStatsFixture(frame);
    zApp()->SetNoUserInteraction(false);
    Drive(frame, ID_DICT_USERSTATISTICS,
          {On<CDlgUserStats>([](CDlgUserStats* d) {
               Check(d->GetNumBuilds() == 1 && d->GetReport().find("[1] TOTAL:") != std::string::npos,
                     "the report is built once when the dialog opens");
               Check(d->GetReport().find("<b>ann</b>") != std::string::npos, "with a chart per user");
               std::ofstream(kWork + "/stats-180.html", std::ios::binary) << d->GetReport();
               Shot(d, "stats-180.png");
               auto* days = wxDynamicCast(d->FindWindow(CDlgUserStats::ID_DAYS), wxChoice);
               FocusByClick(days, wxPoint(5, days->GetSize().y / 2));
               Settle(10);
               // The choice's list pops up; its items are picked by keys.
               for (int i = 0; i < 10; ++i)
                   Key(WXK_DOWN);
               Key(WXK_RETURN);
               Settle(20);
               return true;
           }),
           On<CDlgUserStats>([](CDlgUserStats* d) {
               if (d->GetDays() != 14)
                   return false;
               Check(d->GetNumBuilds() == 2, "choosing 14 days redraws once");
               std::ofstream(kWork + "/stats-14.html", std::ios::binary) << d->GetReport();
               Shot(d, "stats-14.png");
               auto* cap = wxDynamicCast(d->FindWindow(CDlgUserStats::ID_CAP), wxChoice);
               cap->SetFocus();
               cap->SetSelection(cap->FindString("500"));
               wxCommandEvent chosen(wxEVT_CHOICE, CDlgUserStats::ID_CAP);
               chosen.SetEventObject(cap);
               d->ProcessWindowEvent(chosen);
               d->ProcessWindowEvent(chosen);
               Check(d->GetCap() == 500 && d->GetNumBuilds() == 3, "a cap of 500 redraws; the same value again does not");
               // The save dialog is answered from outside: the path typed over the proposed name.
               std::ofstream(kWork + "/answer") << kWork << "/stats.csv\n"
                                                << wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).utf8_str()
                                                << "\nctrl+a\n";
               ClickCentreNoWait(d->FindWindow(CDlgUserStats::ID_EXPORT));
               return true;
           }),
           [] {
               std::ifstream csv(kWork + "/stats.csv");
               return csv.good() && csv.peek() != std::ifstream::traits_type::eof();
           },
           On<CDlgUserStats>([](CDlgUserStats* d) {
               Shot(d, "stats-500.png");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    zApp()->SetNoUserInteraction(true);
}
#else
void Reader(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    g_pDoc->ClearDirty();
    Drive(frame, ID_DICT_USERMANAGEMENT,
          {On<CDlgUsers>([](CDlgUsers* d) {
              Check(d->IsReadOnly() && !d->FindWindow(CDlgUsers::ID_ENABLE)->IsEnabled() &&
                        !d->GetUsersPage()->FindWindow(CUsers::ID_ADD)->IsEnabled(),
                    "the reader's accounts dialog is read-only");
              wxCommandEvent forced(wxEVT_CHECKBOX, CDlgUsers::ID_ENABLE);
              forced.SetInt(1);
              d->ProcessWindowEvent(forced);
              Check(!Users()->IsEnabled(), "a forced switch changes nothing");
              ClickCentreNoWait(d->FindWindow(wxID_OK));
              return true;
          })});
    zApp()->SetNoUserInteraction(true);
    Check(!g_pDoc->IsDirty(), "the reader's document stays clean");
}
#endif

class CAccountsApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string scenario = Env("ZD_ACCOUNTS_SCENARIO");
        if (scenario == "refused") {
            Check(!g_pDoc || !g_pDoc->GetDictionary(), "a wrong password opens nothing");
            Check(true, "the scenario ran to its end");
            return;
        }
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
#ifdef ZD_READER
        Reader(frame);
#else
        if (scenario == "accounts")
            Accounts(frame);
        else if (scenario == "saved")
            Saved();
        else if (scenario == "stats")
            Stats(frame);
#endif
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CAccountsApp)
