/*
 * Carries out single stress-test steps on dialog controls. Each Do looks its control up by id when
 * it runs, leaves quietly if the control cannot be used, and otherwise changes it; the result is 0
 * in either case. Where the wxWidgets setter sends no event of its own, the action builds one and
 * processes it, so the dialog's handlers run before Do returns.
 */
#include "Shared/stresstest/wxactions_ui.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cstdlib>

int zcAction_wxListCtrlRandomSelect::Do()
{
    auto* list = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxListCtrl) : nullptr;
    // The item count also guards the remainder below against a division by zero.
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
    // With 3 pages, m_nPage 2 opens the last one, while -1 or 5 draws from 0 to 2.
    const int page = m_nPage >= 0 && m_nPage < count ? m_nPage : std::rand() % count;
    book->SetSelection(static_cast<size_t>(page));
    return 0;
}

int zcActionRandomText::Do()
{
    auto* field = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxTextCtrl) : nullptr;
    if (!field || !field->IsShownOnScreen() || !field->IsEnabled() || m_sCharacters.empty())
        return 0;
    field->SetValue(wxString(zStressRandomJumble(m_sCharacters, m_nMin, m_nMax)));
    return 0;
}

int zcActionRandomChoiceSelect::Do()
{
    auto* choice = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxChoice) : nullptr;
    if (!choice || !choice->IsShownOnScreen() || !choice->IsEnabled() || choice->GetCount() == 0)
        return 0;
    const int item = std::rand() % static_cast<int>(choice->GetCount());
    choice->SetSelection(item);
    // SetSelection on a wxChoice raises no event, so the index and string that handlers read are
    // filled in here.
    wxCommandEvent event(wxEVT_CHOICE, m_nID);
    event.SetEventObject(choice);
    event.SetInt(item);
    event.SetString(choice->GetString(static_cast<unsigned>(item)));
    choice->GetEventHandler()->ProcessEvent(event);
    return 0;
}

int zcActionToggleCheckbox::Do()
{
    auto* box = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxCheckBox) : nullptr;
    if (!box || !box->IsShownOnScreen() || !box->IsEnabled())
        return 0;
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, m_nID);
    event.SetEventObject(box);
    // Read after the toggle, so handlers get the new state.
    event.SetInt(box->GetValue() ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
    return 0;
}

int zcActionPressButton::Do()
{
    auto* button = m_pParent ? wxDynamicCast(m_pParent->FindWindow(m_nID), wxButton) : nullptr;
    if (!button || !button->IsShownOnScreen() || !button->IsEnabled())
        return 0;
    wxCommandEvent event(wxEVT_BUTTON, m_nID);
    event.SetEventObject(button);
    // Handlers run inside this call; one that shows a modal dialog holds Do until that dialog
    // closes.
    button->GetEventHandler()->ProcessEvent(event);
    return 0;
}
