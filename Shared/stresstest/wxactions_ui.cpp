#include "Shared/stresstest/wxactions_ui.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>

#include <cstdlib>

int zcAction_wxListCtrlRandomSelect::Do()
{
    auto* list = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxListCtrl) : nullptr;
    if (!list || !list->IsShownOnScreen() || list->GetItemCount() <= 0)
        return 0;
    const long row = std::rand() % list->GetItemCount();
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(row);
    return 0;
}

int zcAction_wxNotebookSelect::Do()
{
    auto* book = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxNotebook) : nullptr;
    if (!book || book->GetPageCount() == 0)
        return 0;
    const int count = static_cast<int>(book->GetPageCount());
    const int page = m_nPage >= 0 && m_nPage < count ? m_nPage : std::rand() % count;
    book->SetSelection(static_cast<size_t>(page));
    return 0;
}
