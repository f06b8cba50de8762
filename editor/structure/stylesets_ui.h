#pragma once
// The style sets dialog: clones (or, in a document without one, creates) a style set under a name
// asked for, renames, deletes after a question and reorders the document's style sets. Every
// button is a finished change of the document; there is no Cancel.
#include <wx/dialog.h>

class wxButton;
class wxListCtrl;
class wxListEvent;
class zcDocument;

class CDlgStyleSets : public wxDialog
{
public:
    enum
    {
        ID_LIST = 10599,
        ID_CLONE = 10600,
        ID_RENAME = 10601,
        ID_DELETE = 10602,
        ID_MOVEUP = 10603,
        ID_MOVEDOWN = 10604,
    };

    CDlgStyleSets(zcDocument* doc, wxWindow* parent);
    wxListCtrl* GetList() const { return m_pList; }
    int GetSelected() const { return m_nSelected; }

private:
    void OnListStyleSets(wxListEvent& event);
    void OnAddStyleSet(wxCommandEvent& event);
    void OnRenStyleSet(wxCommandEvent& event);
    void OnDelStyleSet(wxCommandEvent& event);
    void OnStyleSetMoveU(wxCommandEvent& event);
    void OnStyleSetMoveD(wxCommandEvent& event);
    void UpdateControlStates();
    void SelectRow(int row);
    void Refused();

    zcDocument* m_pDoc;
    wxListCtrl* m_pList = nullptr;
    int m_nSelected = -1;
    wxButton* m_pButtonClone = nullptr;
    wxButton* m_pButtonRename = nullptr;
    wxButton* m_pButtonDelete = nullptr;
    wxButton* m_pButtonMoveUp = nullptr;
    wxButton* m_pButtonMoveDown = nullptr;

    wxDECLARE_EVENT_TABLE();
};
