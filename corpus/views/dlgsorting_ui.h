#pragma once
// CDlgSorting: the modeless dialog in which the user orders the keys the corpus sorts the results
// of its searches by. Each move up or down takes effect at once: the corpus re-sorts every search
// it holds (a running one goes on running). Closing hides the dialog; its owner deletes it.
#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class CCorpus;
class wxCloseEvent;
class wxCommandEvent;
class wxListCtrl;

class CDlgSorting : public wxDialog
{
public:
    enum : int { ID_MOVE_UP = 19049, ID_MOVE_DOWN = 19050 };

    /// corpus is not owned and must not be null; the caller shows the dialog.
    CDlgSorting(wxWindow* parent, CCorpus* corpus);

    /// Rebuilds the list from the corpus's sort order, one key name per row.
    void FillList();
    wxListCtrl* GetList() const { return m_pList; }

    /// Moves the selected key one place up or down and re-sorts; nothing without a selection or
    /// past either end.
    void MoveSelected(bool up);

private:
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);

    wxListCtrl* m_pList = nullptr;
    CCorpus* m_pCorpus;
};
