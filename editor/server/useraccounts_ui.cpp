/*
 * Shows a document's user accounts in a dialog and applies each change to the document at once.
 * The dialog works out whether anything may be edited, owns the two switches for user management,
 * and passes the read-only state to the page with the account list and the privilege check list.
 * On the page, the selected row number leads to the user object, and the buttons and ticks are
 * refreshed from that object. A handler checks the read-only state and the selection, asks the
 * user where needed, changes the account under the document's write lock, and then marks the
 * document as changed.
 */
#include "editor/server/useraccounts_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

#include <algorithm>

#include "Shared/controls/controlmap_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/nodesetup.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/text/windowtext_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/path.h"

namespace
{
wxString T(const char* key)
{
    return zTranslate(key);
}

/// A column header: the catalogue text without a trailing ":".
wxString Header(const char* key)
{
    wxString s = T(key);
    if (s.EndsWith(":"))
        s.RemoveLast();
    return s;
}

wxFont ListFont()
{
    // Without a configured face name or a positive size the normal system font is used;
    // wxNORMAL_FONT is tested because it can be null while wxWidgets is not initialised.
    const SUIConfigItem item = g_Options.GetUIConfig(UI_ID_DEFAULT);
    if (item.sFont.empty() || item.fSize <= 0)
        return wxNORMAL_FONT ? *wxNORMAL_FONT : wxFont();
    return wxFont(wxFontInfo(static_cast<double>(item.fSize)).FaceName(item.sFont).Family(wxFONTFAMILY_DEFAULT));
}

void Info(wxWindow* parent, const char* key)
{
    zMessageBox(T(key), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, parent);
}

bool Confirm(wxWindow* parent, const char* key)
{
    // No is the default button, and anything other than Yes counts as a refusal, so closing the
    // box changes nothing.
    return zMessageBox(T(key), T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent) == wxYES;
}

wxString DataImage(const wchar_t* relative)
{
    return zPathCombineW(g_sDataPath, relative);
}

void SetIconFrom(wxTopLevelWindow* window, const wchar_t* name)
{
    // An image that cannot be loaded is passed over silently, and the window keeps the icon it
    // had.
    if (const wxBitmap bitmap = zLoadNamedImage(name, 16); bitmap.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        window->SetIcon(icon);
    }
}
}  // namespace

// ---- the accounts page -------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CUsers, wxPanel)
    EVT_LIST_ITEM_SELECTED(CUsers::ID_LIST, CUsers::OnSelectedChange)
    EVT_LIST_ITEM_DESELECTED(CUsers::ID_LIST, CUsers::OnDeselected)
    EVT_BUTTON(CUsers::ID_ADD, CUsers::OnUsersAdd)
    EVT_BUTTON(CUsers::ID_EDIT, CUsers::OnUsersEdit)
    EVT_BUTTON(CUsers::ID_DELETE, CUsers::OnUsersRem)
    EVT_BUTTON(CUsers::ID_PURGE, CUsers::OnUsersPurge)
    EVT_BUTTON(CUsers::ID_PASSWORD, CUsers::OnUsersPass)
    EVT_CHECKLISTBOX(CUsers::ID_PRIVILEGES, CUsers::OnPriv)
    EVT_BUTTON(CUsers::ID_ALL, CUsers::OnAll)
    EVT_BUTTON(CUsers::ID_NONE, CUsers::OnNone)
wxEND_EVENT_TABLE()

bool CUsers::Init(wxWindow* parent, zcDocument* doc, bool readOnly)
{
    // The page object is constructed without a window and gets one here, so no control may be
    // created before this call succeeds.
    if (!Create(parent, wxID_ANY))
        return false;
    m_pDoc = doc;
    // May stay null; Selected() then returns null and the account handlers leave early.
    m_pUsers = doc ? doc->GetUserManager() : nullptr;
    m_bReadOnly = readOnly;

    // Single selection matters, because m_nSelected holds one row and every account action works
    // on that one.
    m_pList = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->SetFont(ListFont());
    m_pList->InsertColumn(0, Header("USERINFO_NAME"), wxLIST_FORMAT_LEFT, 100);
    m_pList->InsertColumn(1, Header("USERINFO_FULLNAME"), wxLIST_FORMAT_LEFT, 140);
    m_pList->InsertColumn(2, Header("USERINFO_DESCRIPTION"), wxLIST_FORMAT_LEFT, 160);
    m_pList->InsertColumn(3, T("USERS_STATUS"), wxLIST_FORMAT_LEFT, 100);
    m_pList->InsertColumn(4, T("USERS_ID"), wxLIST_FORMAT_LEFT, 60);

    m_pAdd = new wxButton(this, ID_ADD, T("USERS_ADD"));
    m_pEdit = new wxButton(this, ID_EDIT, T("USERS_EDIT"));
    m_pDelete = new wxButton(this, ID_DELETE, T("USERS_DELETE"));
    m_pPurge = new wxButton(this, ID_PURGE, T("USERS_PURGE"));
    m_pPassword = new wxButton(this, ID_PASSWORD, T("USERS_PASSWORD"));
    zApplyButtonImages({{ID_ADD, L"UserAdd.png"},
                        {ID_EDIT, L"UserEdit.png"},
                        {ID_DELETE, L"UserDelete.png"},
                        {ID_PURGE, L"UserPurge.png"},
                        {ID_PASSWORD, L"UserPassword.png"}},
                       {{ID_ADD, m_pAdd},
                        {ID_EDIT, m_pEdit},
                        {ID_DELETE, m_pDelete},
                        {ID_PURGE, m_pPurge},
                        {ID_PASSWORD, m_pPassword}});

    auto* privBox = new wxStaticBoxSizer(wxVERTICAL, this, T("USERS_PRIVILEGES"));
    // The controls inside the frame are children of the static box rather than of the page, as
    // wxWidgets recommends for wxStaticBoxSizer.
    m_pPrivileges = new wxCheckListBox(privBox->GetStaticBox(), ID_PRIVILEGES);
    m_pAll = new wxButton(privBox->GetStaticBox(), ID_ALL, T("USERS_PRIVILIGES_ALL"));
    m_pNone = new wxButton(privBox->GetStaticBox(), ID_NONE, T("USERS_PRIVILIGES_NONE"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {m_pAdd, m_pEdit, m_pDelete, m_pPurge, m_pPassword})
        buttons->Add(b, 0, wxRIGHT, 4);
    auto* privButtons = new wxBoxSizer(wxHORIZONTAL);
    privButtons->Add(m_pAll, 0, wxRIGHT, 4);
    privButtons->Add(m_pNone, 0);
    privBox->Add(m_pPrivileges, 1, wxEXPAND | wxALL, 2);
    privBox->Add(privButtons, 0, wxALL, 2);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pList, 1, wxEXPAND | wxBOTTOM, 4);
    left->Add(buttons, 0);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 3, wxEXPAND | wxALL, 5);
    sizer->Add(privBox, 2, wxEXPAND | wxALL, 5);
    SetSizer(sizer);

    // The check list is filled in the order of m_aItems and neither is rearranged afterwards, so
    // position i in the box is always item i. OnPriv and UpdatePrivileges depend on this.
    m_aItems = zBuildPrivilegeItems(doc);
    for (size_t i = 0; i < m_aItems.size(); ++i) {
        m_pPrivileges->Append(m_aItems[i].sLabel);
        if (!m_aItems[i].bGeneral)
            moLog("ADD:%u,%u,%u", unsigned(m_aItems[i].elemID), unsigned(m_aItems[i].attrID),
                               m_aItems[i].nLevel);
    }
    // Rows are inserted in the user manager's order, which makes the row number equal to the
    // user's index. Selected() relies on that, so sorting the list or skipping a user here would
    // make the buttons act on the wrong account.
    for (unsigned i = 0; m_pUsers && i < m_pUsers->GetNumUsers(); ++i) {
        const long row = m_pList->InsertItem(long(i), wxString());
        FillRow(row, m_pUsers->GetUser(i));
    }
    UpdateButtons();
    UpdatePrivileges();
    return true;
}

zcUser* CUsers::Selected() const
{
    // The row number serves directly as the index into the user manager. The test for a negative
    // row has to come before the cast, since -1 would turn into a huge unsigned index.
    return m_pUsers && m_nSelected >= 0 ? m_pUsers->GetUser(unsigned(m_nSelected)) : nullptr;
}

void CUsers::FillRow(long row, const zcUser* user)
{
    // The row must already exist: this only sets the texts of its cells, and so serves both for
    // new rows and for refreshing one after an edit.
    if (!user)
        return;
    m_pList->SetItem(row, 0, user->GetName());
    m_pList->SetItem(row, 1, user->GetFullname());
    m_pList->SetItem(row, 2, user->GetDescription());
    m_pList->SetItem(row, 3, user->IsDeleted() ? T("USER_STATUS_DELETED") : wxString());
    m_pList->SetItem(row, 4, wxString::Format("%u", unsigned(user->GetID())));
}

void CUsers::Select(long row)
{
    // The member is set directly, so the refresh at the end does not depend on a list event
    // arriving. A negative row clears just the member and leaves the list's own highlight alone.
    m_nSelected = row;
    if (row >= 0) {
        m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pList->EnsureVisible(row);
    }
    UpdateButtons();
    UpdatePrivileges();
}

void CUsers::UpdateButtons()
{
    const zcUser* user = Selected();
    // Adding needs no selected account, unlike the other four buttons.
    m_pAdd->Enable(!m_bReadOnly);
    for (wxButton* b : {m_pEdit, m_pDelete, m_pPurge, m_pPassword})
        b->Enable(!m_bReadOnly && user);
    // One button serves both directions, so its caption has to follow the state of the selected
    // account.
    m_pDelete->SetLabel(user && user->IsDeleted() ? T("USERS_UNDELETE") : T("USERS_DELETE"));
}

void CUsers::UpdatePrivileges()
{
    const zcUser* user = Selected();
    // A deleted account still shows its ticks, but they cannot be changed until it is undeleted.
    const bool enable = !m_bReadOnly && user && !user->IsDeleted();
    m_pPrivileges->Enable(enable);
    m_pAll->Enable(enable);
    m_pNone->Enable(enable);
    // Check() called from code raises no check list event, so this loop does not run OnPriv.
    // Without a selected user every row comes out unticked.
    for (size_t i = 0; i < m_aItems.size(); ++i)
        m_pPrivileges->Check(unsigned(i), zIsPrivilegeItemTicked(m_aItems[i], user));
}

void CUsers::MarkChanged()
{
    // Needs a document. The callers ensure this, since they get here only with a user manager,
    // which comes from the document. They call it after their write lock's block has ended.
    m_pDoc->m_bUsersChanged = true;
    m_pDoc->SetDirty();
}

void CUsers::OnSelectedChange(wxListEvent& event)
{
    m_nSelected = event.GetIndex();
    UpdateButtons();
    UpdatePrivileges();
}

void CUsers::OnDeselected(wxListEvent&)
{
    // Moving from one row to another can also produce a deselect event. The selection is dropped
    // only when the list really has no selected row, so a newly chosen row is not lost.
    if (m_pList->GetSelectedItemCount() == 0) {
        m_nSelected = -1;
        UpdateButtons();
        UpdatePrivileges();
    }
}

void CUsers::OnPriv(wxCommandEvent& event)
{
    zcUser* user = Selected();
    const int index = event.GetInt();
    // The index comes from the event and is checked against m_aItems before it is used to pick an
    // item.
    if (m_bReadOnly || !user || index < 0 || size_t(index) >= m_aItems.size())
        return;
    // The box has already switched the tick when this event arrives, so IsChecked gives the state
    // the user wants, not the old one.
    const bool on = m_pPrivileges->IsChecked(unsigned(index));
    moLog("OnPrivileges(%d %s)", index, on ? "ON" : "OFF");
    const zsPrivilegeItem& item = m_aItems[size_t(index)];
    if (!item.bGeneral)
        moLog("CHECK:[%d],%u,%u,%u,%s", index, unsigned(item.elemID), unsigned(item.attrID),
                           item.nLevel, on ? "on" : "off");
    bool done = false;
    {
        // The lock covers just the change to the account; the tick and the dirty mark are dealt
        // with after it is released.
        zcDocumentWriteLock lock(m_pDoc);
        done = zTickPrivilegeItem(*m_pUsers, *user, item, on);
    }
    // A refusal occurs only when the current user unticks their own administration privilege, so
    // putting the tick back to true restores the earlier state. The document is not marked as
    // changed.
    if (!done) {
        m_pPrivileges->Check(unsigned(index), true);
        return;
    }
    MarkChanged();
}

void CUsers::OnAll(wxCommandEvent&)
{
    zcUser* user = Selected();
    if (m_bReadOnly || !user)
        return;
    {
        zcDocumentWriteLock lock(m_pDoc);
        zGrantAllPrivileges(*user);
    }
    // The ticks are read back from the account instead of being set blindly, so the list shows
    // what was really granted.
    UpdatePrivileges();
    MarkChanged();
}

void CUsers::OnNone(wxCommandEvent&)
{
    zcUser* user = Selected();
    if (m_bReadOnly || !user)
        return;
    {
        zcDocumentWriteLock lock(m_pDoc);
        zRevokeListedPrivileges(*m_pUsers, *user, m_aItems);
    }
    // Reading the ticks back matters here: a current user who holds administration and presses
    // this button on their own account keeps that one row ticked.
    UpdatePrivileges();
    MarkChanged();
}

void CUsers::OnUsersAdd(wxCommandEvent&)
{
    if (m_bReadOnly || !m_pUsers)
        return;
    // The order is fixed, because the results are read by position below: 0 name, 1 full name, 2
    // description, 3 password, 4 confirmation.
    std::vector<zsTextInputField> fields = {
        zsTextInputField(T("USERINFO_NAME").ToStdWstring(), L""),
        zsTextInputField(T("USERINFO_FULLNAME").ToStdWstring(), L""),
        zsTextInputField(T("USERINFO_DESCRIPTION").ToStdWstring(), L""),
        zsTextInputField(T("USERINFO_PASSWORD").ToStdWstring(), L"", true),
        zsTextInputField(T("USERINFO_PASSCONFIRM").ToStdWstring(), L"", true),
    };
    const wxString message = T("USERINFO_NEWUSER");
    const wxString title = T("USERINFO_TITLE");
    // Asks again until the values pass the check; cancelling is the way out without adding an
    // account.
    for (;;) {
        // Tested before the input dialog is opened, so a run without user interaction neither
        // shows a window nor stays in the loop.
        if (zApp()->GetNoUserInteraction() ||
            !zGetTextInputValuesFromUser(this, fields, message.wc_str(), title.wc_str(),
                                         DataImage(L"Images/CrystalProject/32x32/actions/edit_user.png")))
            return;
        // What was typed becomes the starting value of the next round, so the user does not have
        // to enter everything again after a mistake.
        for (auto& f : fields)
            f.m_strValue = f.m_strResult;
        const unsigned problems =
            zCheckNewAccount(*m_pUsers, fields[0].m_strResult, fields[3].m_strResult, fields[4].m_strResult);
        // The name and the password are reported separately, so one attempt can bring two
        // messages: a taken name with differing passwords gives 2 | 4 = 6 and shows both.
        if (problems & ACCOUNT_NAME_TAKEN)
            Info(this, "USERINFO_NAME_TAKEN");
        if (problems & ACCOUNT_PASS_MISMATCH)
            Info(this, "USERINFO_PASS_MISMATCH");
        else if ((problems & ACCOUNT_PASS_EMPTY) && !(problems & ACCOUNT_NAME_EMPTY))
            Info(this, "USERINFO_PASS_EMPTY");
        if (problems == ACCOUNT_OK)
            break;
    }
    zcUser* added = nullptr;
    {
        zcDocumentWriteLock lock(m_pDoc);
        // The creator is recorded only when the manager has active users; otherwise the account is
        // added with none.
        const zcUser* creator = m_pUsers->GetNumActiveUsers() ? m_pUsers->GetCurrentUser() : nullptr;
        added = m_pUsers->AddUser(fields[0].m_strResult, fields[3].m_strResult, fields[1].m_strResult,
                                  fields[2].m_strResult, creator);
    }
    // Without a new account there is no event, no row and no dirty mark.
    if (!added) {
        zMessageBox(T("USERINFO_ADD_FAILED"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    // Listeners are told after the write lock has been released and before the row appears in the
    // list.
    Evt_UserAdded.Trigger(added, m_pDoc);
    // The row goes at the end, which keeps row numbers and user indexes equal as long as AddUser
    // appends the account to the manager's list.
    const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxString());
    FillRow(row, added);
    Select(row);
    MarkChanged();
}

void CUsers::OnUsersEdit(wxCommandEvent&)
{
    zcUser* user = Selected();
    if (m_bReadOnly || !user)
        return;
    std::vector<zsTextInputField> fields = {
        zsTextInputField(T("USERINFO_NAME").ToStdWstring(), user->GetName()),
        zsTextInputField(T("USERINFO_FULLNAME").ToStdWstring(), user->GetFullname()),
        zsTextInputField(T("USERINFO_DESCRIPTION").ToStdWstring(), user->GetDescription()),
    };
    const wxString message = T("USERINFO_MODIFY");
    const wxString title = T("USERINFO_TITLE");
    for (;;) {
        if (zApp()->GetNoUserInteraction() ||
            !zGetTextInputValuesFromUser(this, fields, message.wc_str(), title.wc_str(),
                                         DataImage(L"Images/CrystalProject/32x32/actions/edit_user.png")))
            return;
        for (auto& f : fields)
            f.m_strValue = f.m_strResult;
        // The user is passed as self, so leaving the name as it is, or changing only the other two
        // fields, does not count as a taken name.
        const unsigned problems = zCheckAccountName(*m_pUsers, user, fields[0].m_strResult);
        if (problems & ACCOUNT_NAME_TAKEN)
            Info(this, "USERINFO_NAME_TAKEN");
        else if (problems & ACCOUNT_NAME_EMPTY)
            Info(this, "USERINFO_NAME_EMPTY");
        if (problems == ACCOUNT_OK)
            break;
    }
    {
        // The account is touched only after the loop has accepted the values, so cancelling at any
        // point leaves it as it was.
        zcDocumentWriteLock lock(m_pDoc);
        user->SetName(fields[0].m_strResult);
        user->SetFullname(fields[1].m_strResult);
        user->SetDescription(fields[2].m_strResult);
    }
    FillRow(m_nSelected, user);
    MarkChanged();
}

void CUsers::OnUsersPass(wxCommandEvent&)
{
    zcUser* user = Selected();
    if (m_bReadOnly || !user)
        return;
    std::vector<zsTextInputField> fields = {
        zsTextInputField(T("USERINFO_PASSWORD").ToStdWstring(), L"", true),
        zsTextInputField(T("USERINFO_PASSCONFIRM").ToStdWstring(), L"", true),
    };
    const wxString title = T("USERINFO_TITLE");
    for (;;) {
        if (zApp()->GetNoUserInteraction() ||
            !zGetTextInputValuesFromUser(this, fields, nullptr, title.wc_str(),
                                         DataImage(L"Images/CrystalProject/48x48/apps/password.png")))
            return;
        for (auto& f : fields)
            f.m_strValue = f.m_strResult;
        const unsigned problems = zCheckNewPassword(fields[0].m_strResult, fields[1].m_strResult);
        if (problems == ACCOUNT_OK)
            break;
        // The check returns one problem at a time, so a single message is enough: whatever is not
        // a mismatch must be an empty password.
        Info(this, (problems & ACCOUNT_PASS_MISMATCH) ? "USERINFO_PASS_MISMATCH" : "USERINFO_PASS_EMPTY");
    }
    bool hashed = false;
    {
        zcDocumentWriteLock lock(m_pDoc);
        // The iteration count comes from the document's user manager, so it is a setting of the
        // document and not of this dialog.
        hashed = user->SetPassword(fields[0].m_strResult, m_pUsers->GetHashIterations());
    }
    // On failure the handler returns before MarkChanged, so the document is not marked as changed
    // for a password that was not set.
    if (!hashed) {
        zMessageBox(T("USERINFO_ADD_FAILED"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    MarkChanged();
}

void CUsers::OnUsersRem(wxCommandEvent&)
{
    zcUser* user = Selected();
    if (m_bReadOnly || !user)
        return;
    zcLog::LogStr("CUsers::OnUsersRem");
    // The question depends on the state before the toggle: a deleted account is about to be
    // restored, a live one to be deleted.
    if (!Confirm(this, user->IsDeleted() ? "USER_UNDELETE_CONFIRM" : "USER_DELETE_CONFIRM"))
        return;
    {
        zcDocumentWriteLock lock(m_pDoc);
        // This only flips a flag on the account. User and row both stay in place, so the row
        // numbers remain valid, unlike after a purge.
        user->ToggleDeleted();
    }
    FillRow(m_nSelected, user);
    // Both refreshes are needed, because the flag decides the caption of the delete button and
    // whether the privileges can be changed.
    UpdateButtons();
    UpdatePrivileges();
    MarkChanged();
}

void CUsers::OnUsersPurge(wxCommandEvent&)
{
    zcUser* user = Selected();
    if (m_bReadOnly || !user)
        return;
    zcLog::LogStr("CUsers::OnUsersPurge");
    if (!Confirm(this, "USER_PURGE_CONFIRM"))
        return;
    // Copied because m_nSelected is reset below, and removing the row may also raise list events
    // that change it.
    const long row = m_nSelected;
    {
        zcDocumentWriteLock lock(m_pDoc);
        // The current user is logged off first, so the manager is not left with a current user
        // whose account is gone.
        if (m_pUsers->GetCurrentUser() == user)
            m_pUsers->Logoff(true);
        // The user pointer must not be used after this call.
        m_pUsers->PurgeUser(user);
    }
    // The row is removed together with the account, so the rows after it move up in step with the
    // user indexes.
    m_pList->DeleteItem(row);
    // Cleared before the refresh, which would otherwise look up the old row number and pick a
    // different account.
    m_nSelected = -1;
    UpdateButtons();
    UpdatePrivileges();
    MarkChanged();
    // The selection stays at the same position or moves to the new last row. With 5 rows, purging
    // row 1 selects row 1 again, now the following account; purging row 4 leaves 4 rows and
    // selects min(4, 3) = 3.
    const long rows = m_pList->GetItemCount();
    if (rows > 0)
        Select(std::min(row, rows - 1));
}

// ---- the dialog --------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CDlgUsers, wxDialog)
    EVT_CHECKBOX(CDlgUsers::ID_ENABLE, CDlgUsers::OnEnable)
    EVT_CHECKBOX(CDlgUsers::ID_ALLOW, CDlgUsers::OnAllow)
wxEND_EVENT_TABLE()

CDlgUsers::CDlgUsers(zcDocument* doc, wxWindow* parent, const wxSize& size)
    : wxDialog(parent, wxID_ANY, T("USERS_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pDoc = doc;
    m_pUsers = doc ? doc->GetUserManager() : nullptr;
    // Paired with zDebugContextLeave in the destructor; both must use the same name.
    zDebugContextEnter(L"DlgUsers");
    SetIconFrom(this, L"Users.png");
    // The reader changes no document; nobody changes accounts without user administration.
    m_bReadOnly = !m_pUsers || zIsEditGateClosed() || !zMayManageUsers(doc);
    // Stricter than the read-only state: in a document from a multi-user source an administrator
    // can edit accounts while both switches stay disabled.
    const bool switches = !m_bReadOnly && zMayChangeUserSwitches(doc, doc && zIsNetworkDocument(doc));

    m_pEnable = new wxCheckBox(this, ID_ENABLE, T("USERS_ENABLE"));
    m_pAllow = new wxCheckBox(this, ID_ALLOW, T("USERS_ALLOW"));
    // The boxes show the current settings even when they are disabled, so a reader can still see
    // them.
    m_pEnable->SetValue(m_pUsers && m_pUsers->IsEnabled());
    m_pAllow->SetValue(m_pUsers && m_pUsers->GetAllowOpenWithoutLogon());
    m_pEnable->Enable(switches);
    m_pAllow->Enable(switches);

    m_pNotebook = new wxNotebook(this, ID_NOTEBOOK);
    // Allocated with new because wxWidgets deletes child windows with their parent. Init makes the
    // page a child of the notebook, which has to happen before AddPage.
    m_pPage = new CUsers;
    m_pPage->Init(m_pNotebook, doc, m_bReadOnly);
    m_pNotebook->AddPage(m_pPage, T("USERS_TAB_USERS"), true);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pEnable, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    sizer->Add(m_pAllow, 0, wxALL, 5);
    sizer->Add(m_pNotebook, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    // The standard OK identifier closes the dialog without a handler of its own. There is no
    // cancel button, since changes are applied as they are made.
    auto* close = new wxButton(this, wxID_OK, T("DIALOG_CLOSE"));
    close->SetDefault();
    sizer->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);
    SetSizer(sizer);

    // GetFromWindow gives wxNOT_FOUND for a window that is on no display; the first display is
    // used then, as a negative index would be invalid.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(parent ? parent : this) == wxNOT_FOUND
                                        ? 0u
                                        : unsigned(wxDisplay::GetFromWindow(parent ? parent : this)))
                              .GetClientArea();
    // Five sixths of the usable screen, kept within limits. An area of 1920 by 1080 gives 1600 by
    // 900 and is cut to 1200 by 800; 1280 by 720 gives 1066 by 600 and is used as it is.
    zFitToMinSize(this, wxSize(std::clamp(screen.width * 5 / 6, 640, 1200), std::clamp(screen.height * 5 / 6, 440, 800)));
    CentreOnParent();
}

CDlgUsers::~CDlgUsers()
{
    zDebugContextLeave(L"DlgUsers");
}

void CDlgUsers::ForceEnableUserManagement()
{
    // Unlike OnEnable, this does not depend on the read-only state or on the checkbox being
    // enabled; only a missing user manager stops it.
    if (!m_pUsers)
        return;
    {
        zcDocumentWriteLock lock(m_pDoc);
        m_pUsers->SetEnabled(true);
    }
    // Setting the checkbox from code raises no event, so OnEnable does not run and the follow-up
    // work has to be called explicitly.
    m_pEnable->SetValue(m_pUsers->IsEnabled());
    OnEnableChange();
}

void CDlgUsers::OnEnable(wxCommandEvent& event)
{
    if (m_bReadOnly || !m_pUsers || !m_pEnable->IsEnabled())
        return;
    {
        zcDocumentWriteLock lock(m_pDoc);
        m_pUsers->SetEnabled(event.IsChecked());
    }
    // Called once the lock's block has ended, because OnEnableChange takes the document's write
    // lock itself.
    OnEnableChange();
}

void CDlgUsers::OnEnableChange()
{
    // Switching user management off removes nothing: tracking attributes that were created earlier
    // stay in the structure.
    if (m_pUsers->IsEnabled()) {
        // Stays false when the attributes already exist, so switching on a second time does not
        // announce a style change again.
        bool added = false;
        {
            zcDocumentWriteLock lock(m_pDoc);
            added = zCreateUserTrackingAttributesIfNotExist(m_pDoc);
        }
        // The structure change is announced by the attributes' creation; the styles follow.
        if (added)
            zStyleSetsChanged(m_pDoc, true, false);
    }
    // Reached in both directions, so turning user management off also leaves the document to be
    // saved.
    m_pDoc->m_bUsersChanged = true;
    m_pDoc->SetDirty();
}

void CDlgUsers::OnAllow(wxCommandEvent& event)
{
    // The same guard as in OnEnable: the switch must be open to change, not merely visible.
    if (m_bReadOnly || !m_pUsers || !m_pAllow->IsEnabled())
        return;
    zcDocumentWriteLock lock(m_pDoc);
    m_pUsers->SetAllowOpenWithoutLogon(event.IsChecked());
}
