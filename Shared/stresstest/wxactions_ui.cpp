#include "Shared/stresstest/wxactions_ui.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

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

int zcActionRandomText::Do()
{
    auto* field = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxTextCtrl) : nullptr;
    if (!field || !field->IsShownOnScreen() || !field->IsEnabled() || m_sCharacters.empty())
        return 0;
    const int length = m_nMin + (m_nMax > m_nMin ? std::rand() % (m_nMax - m_nMin + 1) : 0);
    std::wstring text;
    for (int i = 0; i < length; ++i)
        text += m_sCharacters[static_cast<size_t>(std::rand()) % m_sCharacters.size()];
    field->SetValue(wxString(text));
    return 0;
}

int zcActionRandomChoiceSelect::Do()
{
    auto* choice = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxChoice) : nullptr;
    if (!choice || !choice->IsShownOnScreen() || !choice->IsEnabled() || choice->GetCount() == 0)
        return 0;
    const int item = std::rand() % static_cast<int>(choice->GetCount());
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, m_nID);
    event.SetEventObject(choice);
    event.SetInt(item);
    event.SetString(choice->GetString(static_cast<unsigned>(item)));
    choice->GetEventHandler()->ProcessEvent(event);
    return 0;
}
