#pragma once
// A row of drop-down choices for a language tag: language, script, region and, when the language
// has several, variant. The lists come from the language database, which also builds the tag from
// the chosen names. Every change is announced through Evt_LangSelector_Changed with the control as
// sender.
#include <wx/panel.h>

#include <wx/odcombo.h>

class wxBoxSizer;

/// A read-only drop-down list drawn by the toolkit itself: it stays quick with the thousands of
/// languages of the database, where the platform's own drop-down measures every row at every layout.
using zLangChoice = wxOwnerDrawnComboBox;

class CZDLangSelector : public wxPanel
{
public:
    /// `disableInsteadOfHide` keeps the script and region choices in the row and only disables
    /// them while no language is chosen. The initial language is selected without an event.
    CZDLangSelector(wxWindow* parent, wxWindowID id, const wxString& initialLanguage, bool disableInsteadOfHide);
    ~CZDLangSelector() override;

    /// The chosen language's name; empty when none is chosen.
    wxString GetLanguageName() const;
    /// The tag the database makes of the chosen names; empty when no language is chosen.
    wxString GetSelectedLanguageCode() const;
    /// Selects the language item of that name (unchanged when there is none), then brings the
    /// other choices in line and announces the change.
    void SelectByName(const wxString& name);
    /// Selects nothing in language, script and region, hides (or disables) script and region,
    /// drops the variant choice and announces the change.
    void ClearLanguageSelection();
    /// Brings script, region and variant in line with the chosen language; announces the change
    /// once the control is laid out.
    void ProcessLangSelectionChanged();

    zLangChoice* GetLanguageChoice() const { return m_pLanguage; }
    zLangChoice* GetScriptChoice() const { return m_pScript; }
    zLangChoice* GetRegionChoice() const { return m_pRegion; }
    zLangChoice* GetVariantChoice() const { return m_pVariant; }

private:
    void OnLangSelectionChanged(wxCommandEvent& event);
    void OnScriptChanged(wxCommandEvent& event);
    void OnRegionChanged(wxCommandEvent& event);
    void ShowScriptAndRegion(bool show);
    void DropVariant();
    void Announce();

    wxBoxSizer* m_pRow = nullptr;
    zLangChoice* m_pLanguage = nullptr;
    zLangChoice* m_pScript = nullptr;
    zLangChoice* m_pRegion = nullptr;
    zLangChoice* m_pVariant = nullptr;
    bool m_bDisableInsteadOfHide = false;
    wxDECLARE_EVENT_TABLE();
};
