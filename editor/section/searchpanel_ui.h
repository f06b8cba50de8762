#pragma once
// The F3 panel of a section window: the search box with its options (case, whole word, regular
// expression, use filters), the field restriction, the quick sets, and the HTML view of the
// results page. The search itself runs in the section window (CSection::DoSearch).
#include <wx/panel.h>
#include <wx/string.h>

#include "editor/section/sectionsearch.h"

class CFieldList;
class CHtmlProvider;
class CSearchBox;
class CSection;
class wxButton;
class wxCheckBox;
class wxMenu;

class CSearch : public wxPanel
{
public:
    CSearch(CSection* section, wxWindow* parent);
    ~CSearch() override;

    /// The search box's text; empty without one.
    wxString GetSearchText() const;
    void SetSearchText(const wxString& text);
    /// Focuses the search box with its text selected (the F3 tab became current).
    void OnSelected();
    /// The fields the field list lets the search look at.
    zsSearchFields GetFields() const;
    /// The results view, made on first use (the search tab shown or a search run) and filled with
    /// the section's results page; null only when no view could be made.
    CHtmlProvider* GetResultsView();
    CFieldList* GetFieldList() const { return m_pFieldList; }
    CSearchBox* GetSearchBox() const { return m_pSearchBox; }
    /// Sets the option check boxes from the section's options.
    void UpdateFromOptions();

private:
    void Init();
    void OnTextEnter(wxCommandEvent& event);
    void OnSearchButton(wxCommandEvent& event);
    void OnOption(wxCommandEvent& event);
    void OnSearchUseFilters(wxCommandEvent& event);
    void OnHelpTip(wxCommandEvent& event);
    void OnShortcuts(wxCommandEvent& event);
    void OnShortcut(wxCommandEvent& event);
    void OnFields(wxCommandEvent& event);

    CSection* m_pSection;
    CSearchBox* m_pSearchBox = nullptr;
    wxButton* m_pSearchButton = nullptr;
    wxCheckBox* m_pCase = nullptr;
    wxCheckBox* m_pWholeWord = nullptr;
    wxCheckBox* m_pRegEx = nullptr;
    wxCheckBox* m_pUseFilters = nullptr;
    CFieldList* m_pFieldList = nullptr;
    wxButton* m_pFieldsButton = nullptr;
    CHtmlProvider* m_pResults = nullptr;
    wxPanel* m_pResultsPanel = nullptr;
    bool m_bFieldListShown = false;

    wxDECLARE_EVENT_TABLE();
};

/// The "?" buttons' quick help on regular expressions (lines separated by line feeds).
wxString zRegexQuickHelpText();

/// Appends the 27 quick-set items with ids firstID to firstID + 26.
void FillInSearchQuicksetsMenu(wxMenu* menu, int firstID);
