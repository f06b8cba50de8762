#pragma once
// The numbering dialog of an attribute style: its levels (one per depth), each a numbering scheme
// and three show conditions, chosen from the 17 schemes with their samples. It edits a copy; the
// caller writes GetLevels back unless the dialog was cancelled.
#include <wx/dialog.h>

#include <vector>

#include "quendle/model/numbering.h"

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class zcAttribute;
class zcDocument;
class zcElement;
class zcStyles;

class CDlgNumberingStyle : public wxDialog
{
public:
    enum
    {
        ID_LEVELS = 9199,
        ID_SCHEMES = 9200,
        ID_ADD = 9201,
        ID_REPLACE = 9202,
        ID_REMOVE = 9203,
        ID_SHOW = 9204,
        ID_ALWAYS = 9205,
        ID_BREADTH = 9206,
        ID_DEPTH = 9207,
    };

    CDlgNumberingStyle(zcDocument* doc, wxWindow* parent, zcElement* elem, zcAttribute* attr, zcStyles* set);
    const std::vector<zcAutoNumber>& GetLevels() const { return m_aLevels; }
    wxListCtrl* GetLevelList() const { return m_pLevels; }
    wxListCtrl* GetSchemeList() const { return m_pSchemes; }

private:
    void OnListLevels(wxListEvent& event);
    void OnListSchemes(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnCheckAlways(wxCommandEvent& event);
    void OnCheckBreadth(wxCommandEvent& event);
    void OnCheckDepth(wxCommandEvent& event);
    void UpdateControls();
    void InsertLevelRow(int row);

    std::vector<zcAutoNumber> m_aLevels;
    wxListCtrl* m_pLevels = nullptr;
    wxListCtrl* m_pSchemes = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pReplace = nullptr;
    wxButton* m_pRemove = nullptr;
    wxStaticText* m_pShow = nullptr;
    wxCheckBox* m_pAlways = nullptr;
    wxCheckBox* m_pBreadth = nullptr;
    wxCheckBox* m_pDepth = nullptr;
    int m_nSelectedLevel = -1;
    int m_nSelectedScheme = -1;

    wxDECLARE_EVENT_TABLE();
};
