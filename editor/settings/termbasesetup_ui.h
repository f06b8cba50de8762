#pragma once
// The dialog that adds languages to a termbase: the languages to add (each picked in the
// language chooser) and the per-term fields each gets.
#include <map>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "Shared/controls/controlmap_ui.h"

class wxButton;
class wxCheckListBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class zcDocument;
struct zsTermbaseSetup;

/// The languages list with its four buttons and the per-term field list; edits the set-up in place.
class CPanelLanguages : public wxPanel
{
public:
    CPanelLanguages(zsTermbaseSetup* setup, wxWindow* parent);

    /// The selected rows of the languages list, ascending.
    void GetSelectedLanguages(std::vector<int>& out) const;
    const zcUIControlMap& GetControls() const { return m_Controls; }
    wxListCtrl* GetLanguageList() const { return m_pLanguages; }

private:
    void basicOnAdd(wxCommandEvent& event);
    void OnDel(wxCommandEvent& event);
    void OnMoveU(wxCommandEvent& event);
    void OnMoveD(wxCommandEvent& event);
    void OnFields(wxCommandEvent& event);
    void OnLanguagesItemSelected(wxListEvent& event);
    void OnLanguagesItemDeselected(wxListEvent& event);
    void Move(int by);
    void SetRow(long row);
    void EnableButtons();

    zsTermbaseSetup* m_pSetup;
    wxListCtrl* m_pLanguages = nullptr;
    wxCheckListBox* m_pFields = nullptr;
    wxButton* m_pDel = nullptr;
    wxButton* m_pMoveU = nullptr;
    wxButton* m_pMoveD = nullptr;
    zcUIControlMap m_Controls;
};

/// Dictionary > Properties' "Add additional languages to existing termbase": the dialog, then the
/// set-up on the document with a progress display; a refusal is told in a message box.
void TermbaseAddAdditionalLanguages(zcDocument* doc);
