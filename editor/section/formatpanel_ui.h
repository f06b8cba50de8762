#pragma once
// The F4 panel of a section window: the attribute the entry list is sorted by, the label sets
// shown for lists and references, and the display switches of the preview and the results page.
// Every change is the section's at once; the settings themselves live in the section window.
#include <wx/panel.h>

class CSection;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class zcAttrList;
struct zsFormatSettings;

class CFormat : public wxPanel
{
public:
    /// An empty panel; the section's reference label set is made a valid one already.
    CFormat(CSection* section, wxWindow* parent);

    /// Makes the controls (once), showing the section's settings and structure as they are now.
    void Build();
    bool IsBuilt() const { return m_pSortBy != nullptr; }

    /// Refills the sort-by choice from the structure definition (nothing selected).
    void RefreshSortBy();
    /// Refills the lists list and selects its first row.
    void RebuildLists();
    /// Refills the reference label sets; an index below -1 keeps the stored one.
    void RebuildReferenceLabelSets(int index);
    /// Sets the timestamps and user-names check boxes from the section's settings.
    void UpdateFromSettings();
    zcAttrList* GetSelectedList() const;
    wxChoice* GetSortByChoice() const { return m_pSortBy; }
    wxCheckBox* GetReferencesBox() const { return m_pReferences; }

private:
    void OnSortBy(wxCommandEvent& event);
    void OnFormatReferenceLabelSet(wxCommandEvent& event);
    void OnFormatLists(wxListEvent& event);
    void OnFormatLabelSets(wxListEvent& event);
    void OnFormatEntities(wxCommandEvent& event);
    void OnFormatFrequency(wxCommandEvent& event);
    void OnFormatReferences(wxCommandEvent& event);
    void OnFormatExpandTildes(wxCommandEvent& event);
    void OnFormatTimestamps(wxCommandEvent& event);
    void OnFormatUsernames(wxCommandEvent& event);
    /// Stores one switch of the section's settings and lets the section follow.
    void SetSwitch(bool zsFormatSettings::*member, bool on, bool tildes);

    CSection* m_pSection;
    wxChoice* m_pSortBy = nullptr;
    wxChoice* m_pReferenceLabelSet = nullptr;
    wxCheckBox* m_pReferences = nullptr;
    wxCheckBox* m_pFrequency = nullptr;
    wxCheckBox* m_pEntities = nullptr;
    wxCheckBox* m_pTimestamps = nullptr;
    wxCheckBox* m_pTildes = nullptr;
    wxCheckBox* m_pUsernames = nullptr;
    wxListCtrl* m_pLists = nullptr;
    wxListCtrl* m_pLabelSets = nullptr;
    int m_nSelectedList = -1;
    int m_nSelectedLabelSet = -1;

    wxDECLARE_EVENT_TABLE();
};
