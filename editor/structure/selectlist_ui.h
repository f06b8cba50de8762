#pragma once
// The list chooser: a modal dialog in which the user picks one of the document's lists or asks
// for a new one. It only chooses; the caller attaches, creates or adds a mask.
#include <wx/dialog.h>

#include "quendle/model/modeldefs.h"

class wxListCtrl;
class wxListEvent;
class zcDocument;

/// After ShowModal returned anything but wxID_CANCEL, GetSelectedListID is the chosen list's ID,
/// or 0 when a new list is wanted (the preselected first row).
class CDlgSelectList : public wxDialog
{
public:
    static constexpr int ID_LIST = 8999;

    CDlgSelectList(zcDocument* doc, wxWindow* parent);
    moID GetSelectedListID() const { return m_nSelectedListID; }
    wxListCtrl* GetList() const { return m_pList; }

private:
    void OnListSelected(wxListEvent& event);

    zcDocument* m_pDoc = nullptr;
    moID m_nSelectedListID = 0;
    wxListCtrl* m_pList = nullptr;

    wxDECLARE_EVENT_TABLE();
};
