#pragma once
// The user accounts dialog: the two switches of user management and a page with the account list,
// the account commands and the privilege check list of the selected account.
#include <wx/dialog.h>
#include <wx/panel.h>

#include <vector>

#include "editor/server/useraccounts.h"

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class zcDocument;
class zcUser;
class zcUserManager;

/// The accounts page: one row per account in the manager's order, Add, Edit, Delete (or
/// Undelete), Purge and Password, and the privileges of the selected account. Read-only pages
/// show everything and change nothing.
class CUsers : public wxPanel
{
public:
    enum
    {
        ID_LIST = 10879,
        ID_ADD = 10880,
        ID_EDIT = 10881,
        ID_DELETE = 10882,
        ID_PURGE = 10883,
        ID_PASSWORD = 10884,
        ID_PRIVILEGES = 10885,
        ID_ALL = 10886,
        ID_NONE = 10887,
    };

    CUsers() = default;
    /// Builds the page in `parent` and fills its lists.
    bool Init(wxWindow* parent, zcDocument* doc, bool readOnly);
    /// Enables the privilege controls and sets their ticks for the selected account.
    void UpdatePrivileges();

    wxListCtrl* GetAccountList() const { return m_pList; }
    wxCheckListBox* GetPrivilegeList() const { return m_pPrivileges; }
    long GetSelectedAccount() const { return m_nSelected; }
    const std::vector<zsPrivilegeItem>& GetPrivilegeItems() const { return m_aItems; }

private:
    void OnSelectedChange(wxListEvent& event);
    void OnDeselected(wxListEvent& event);
    void OnUsersAdd(wxCommandEvent& event);
    void OnUsersEdit(wxCommandEvent& event);
    void OnUsersRem(wxCommandEvent& event);
    void OnUsersPurge(wxCommandEvent& event);
    void OnUsersPass(wxCommandEvent& event);
    void OnPriv(wxCommandEvent& event);
    void OnAll(wxCommandEvent& event);
    void OnNone(wxCommandEvent& event);

    zcUser* Selected() const;
    void FillRow(long row, const zcUser* user);
    void Select(long row);
    void UpdateButtons();
    void MarkChanged();

    zcDocument* m_pDoc = nullptr;
    zcUserManager* m_pUsers = nullptr;
    bool m_bReadOnly = false;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pEdit = nullptr;
    wxButton* m_pDelete = nullptr;
    wxButton* m_pPurge = nullptr;
    wxButton* m_pPassword = nullptr;
    wxCheckListBox* m_pPrivileges = nullptr;
    wxButton* m_pAll = nullptr;
    wxButton* m_pNone = nullptr;
    long m_nSelected = -1;
    std::vector<zsPrivilegeItem> m_aItems;

    wxDECLARE_EVENT_TABLE();
};

/// The modal accounts dialog of a document: "enable user management", "allow opening without
/// logging on" and the accounts page. Without privilege 200 (while the document has active
/// users), in the reader and while the edit gate is closed it is read-only; the switches are also
/// fixed for documents held by a database or a server.
class CDlgUsers : public wxDialog
{
public:
    enum
    {
        ID_ENABLE = 10888,
        ID_ALLOW = 10889,
        ID_NOTEBOOK = 10890,
    };

    CDlgUsers(zcDocument* doc, wxWindow* parent, const wxSize& size);
    ~CDlgUsers() override;

    /// Switches user management on (saving into a new database asks this).
    void ForceEnableUserManagement();
    bool IsReadOnly() const { return m_bReadOnly; }
    CUsers* GetUsersPage() const { return m_pPage; }

private:
    void OnEnable(wxCommandEvent& event);
    void OnAllow(wxCommandEvent& event);
    void OnEnableChange();

    zcDocument* m_pDoc = nullptr;
    zcUserManager* m_pUsers = nullptr;
    bool m_bReadOnly = false;
    wxCheckBox* m_pEnable = nullptr;
    wxCheckBox* m_pAllow = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    CUsers* m_pPage = nullptr;

    wxDECLARE_EVENT_TABLE();
};
