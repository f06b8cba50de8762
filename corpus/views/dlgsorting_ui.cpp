/*
 * Shows the corpus's sort keys as list rows whose numbers are also positions in the sort order, so
 * a selected row can be handed straight to zMoveCorpusSortKey. A button press goes through
 * MoveSelected, which changes the order under the corpus lock, has the searches re-sorted and then
 * rebuilds the list from the corpus. The dialog keeps no copy of the order, so FillList must run
 * again after a change.
 */
#include "corpus/views/dlgsorting_ui.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "Shared/corpus/configure.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/resultcells.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/log.h"

CDlgSorting::CDlgSorting(wxWindow* parent, CCorpus* corpus)
    : wxDialog(parent, wxID_ANY, "Sorting", wxDefaultPosition, wxSize(392, 336),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      m_pCorpus(corpus)
{
    wxASSERT_MSG(m_pCorpus != nullptr, "m_pCorpus!=NULL");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* moves = new wxBoxSizer(wxHORIZONTAL);
    moves->Add(new wxButton(this, ID_MOVE_UP, wxString(zTranslate("CORPUS_SORT_MOVE_UP"))), 1, wxALL, 1);
    moves->Add(new wxButton(this, ID_MOVE_DOWN, wxString(zTranslate("CORPUS_SORT_MOVE_DOWN"))), 1, wxALL, 1);
    sizer->Add(moves, 0, wxALL, 1);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, 1);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxButton(this, wxID_CANCEL, wxString(zTranslate("DIALOG_CLOSE"))), 0, wxALIGN_CENTER | wxALL, 1);
    sizer->Add(bottom, 0, wxALIGN_CENTER | wxALL, 1);
    SetSizer(sizer);
    Bind(wxEVT_BUTTON, &CDlgSorting::OnMoveUp, this, ID_MOVE_UP);
    Bind(wxEVT_BUTTON, &CDlgSorting::OnMoveDown, this, ID_MOVE_DOWN);
    Bind(wxEVT_BUTTON, &CDlgSorting::OnCloseButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgSorting::OnClose, this);
    FillList();
    CentreOnParent(wxBOTH);
}

void CDlgSorting::FillList()
{
    m_pList->ClearAll();
    m_pList->InsertColumn(0, wxString(zTranslate("GENERIC_SORTBY")), wxLIST_FORMAT_LEFT);
    std::vector<int32_t> order;
    {
        zcCorpusLocker lock(*m_pCorpus);
        // Copied under the lock, so that the lock is not held while the key names are looked up
        // and the rows inserted.
        order = m_pCorpus->GetSortOrder();
    }
    for (size_t i = 0; i < order.size(); ++i)
        m_pList->InsertItem(long(i), zGetCorpusSortKeyName(unsigned(order[i])));
    m_pList->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

void CDlgSorting::MoveSelected(bool up)
{
    const long selected = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (selected < 0)
        return;
    int moved = -1;
    {
        zcCorpusLocker lock(*m_pCorpus);
        moved = zMoveCorpusSortKey(m_pCorpus->GetSortOrder(), int(selected), up);
    }
    // A negative result means that nothing moved, so neither the re-sort nor the rebuild runs and
    // the selection stays as it is.
    if (moved < 0)
        return;
    moLog("CDlgSorting: key %ld moved to %d", selected, moved);
    {
        // Every search is paused only while its results are re-sorted.
        wxBusyInfo busy("Applying sort order changes to corpus results...");
        zResortCorpusSearches(*m_pCorpus);
    }
    // Rebuilding removes the old rows and the selection with them. Selecting the key again at its
    // new position lets repeated clicks carry the same key further.
    FillList();
    m_pList->SetItemState(moved, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CDlgSorting::OnMoveUp(wxCommandEvent&)
{
    MoveSelected(true);
}

void CDlgSorting::OnMoveDown(wxCommandEvent&)
{
    MoveSelected(false);
}

void CDlgSorting::OnCloseButton(wxCommandEvent&)
{
    // The event is not skipped, so the dialog's default handling of wxID_CANCEL does not run as
    // well.
    Hide();
}

void CDlgSorting::OnClose(wxCloseEvent& event)
{
    // The toolkit's own handling hides a modeless dialog.
    event.Skip();
}
