#pragma once
// The styles page's paragraph page: the paragraph flag, the alignment, the four indents, the space
// above and below, and the table role of the selected style. Writes at once (zStyleChanged).
#include <wx/panel.h>

class CStyles;
class wxBitmapComboBox;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class zcDocument;

class CStylesIndents : public wxPanel
{
public:
    enum
    {
        ID_PARAGRAPH = 9931,
        ID_ALIGNMENT = 9932,
        ID_BEFORE = 9933,
        ID_AFTER = 9934,
        ID_FIRSTLINE = 9935,
        ID_NESTED = 9936,
        ID_ABOVE = 9937,
        ID_BELOW = 9938,
    };

    explicit CStylesIndents(wxWindow* parent);
    void Init(zcDocument* doc, CStyles* host);
    /// Shows the host's current style (disabled fields without one).
    void StylesChanged();

private:
    void OnCheckParagraph(wxCommandEvent& event);
    void OnComboAlignment(wxCommandEvent& event);
    void OnChoiceTableType(wxCommandEvent& event);
    void OnNumber(wxCommandEvent& event);

    zcDocument* m_pDoc = nullptr;
    CStyles* m_pStylesPage = nullptr;
    bool m_bUpdating = false;
    wxCheckBox* m_pCheckParagraph = nullptr;
    wxTextCtrl* m_apNumbers[6] = {};
    wxChoice* m_pChoiceTableType = nullptr;
    wxBitmapComboBox* m_pComboAlignment = nullptr;

    wxDECLARE_EVENT_TABLE();
};
