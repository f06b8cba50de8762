#pragma once
// A panel for naming a language by typing its name or by choosing it in a language selector: the
// typed name is searched in the language database, the matches are listed, an exact match is
// chosen in the selector, and the resulting tag is shown with an explanation. The owner reads
// m_strCode (and m_strName) after its dialog ends with OK.
#include <wx/panel.h>

class CZDLangSelector;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;
class zcEvent;

class CPanelLangSelector : public wxPanel
{
public:
    explicit CPanelLangSelector(wxWindow* parent);
    ~CPanelLangSelector() override;

    wxTextCtrl* m_pNameCtrl = nullptr;
    wxTextCtrl* m_pCodeCtrl = nullptr;
    CZDLangSelector* m_pLangSelector = nullptr;
    wxListCtrl* m_pMatchList = nullptr;
    wxStaticText* m_pInfoText = nullptr;
    bool m_bUpdating = false;
    /// The results.
    wxString m_strName;
    wxString m_strCode;

private:
    void lsOnName(wxCommandEvent& event);
    void lsOnList(wxListEvent& event);
    void lsOnEvt(void* sender);
    /// Runs `work` with m_bUpdating set.
    template <class F>
    void Updating(F&& work);
    wxDECLARE_EVENT_TABLE();
};
