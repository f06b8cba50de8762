#pragma once
// The styles page's border page: for each side of the selected style its border style, width,
// colour and padding, around a test text rendered with the style; "apply to all" copies a change
// to the other sides. Writes at once (zStyleChanged).
#include <wx/panel.h>

class CHtmlProvider;
class CStyles;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class zcBorder;
class zcDocument;
class zcStyle;

class CStylesBorders : public wxPanel
{
public:
    /// Sides in the order of the control ids: left, right, top, bottom.
    enum { SIDE_LEFT = 0, SIDE_RIGHT = 1, SIDE_TOP = 2, SIDE_BOTTOM = 3 };
    enum
    {
        ID_FIRST = 9939,  ///< per side s: style 9939+4s, width +1, colour +2, padding +3
        ID_COLOUR_TOP = 9955,
        ID_COLOUR_BOTTOM = 9956,
        ID_COLOUR_LEFT = 9957,
        ID_COLOUR_RIGHT = 9958,
    };

    explicit CStylesBorders(wxWindow* parent);
    ~CStylesBorders() override;
    void Init(zcDocument* doc, CStyles* host);
    /// Shows the host's current style and renders the border test.
    void StylesChanged();
    void UpdatePreview();
    /// The border test page last rendered (UTF-8).
    const std::string& GetPreviewPage() const { return m_sPreviewPage; }
    wxCheckBox* GetApplyToAll() const { return m_pCheckApplyToAll; }
    wxWindow* GetPreviewWindow() const;

private:
    void OnChoiceStyle(wxCommandEvent& event);
    void OnTextWidth(wxCommandEvent& event);
    void OnTextColour(wxCommandEvent& event);
    void OnTextPadding(wxCommandEvent& event);
    void OnButtonColour(wxCommandEvent& event);
    void OnNumber(wxCommandEvent& event, bool width);
    zcStyle* Style() const;

    zcDocument* m_pDoc = nullptr;
    CStyles* m_pStylesPage = nullptr;
    bool m_bUpdating = false;
    wxTextCtrl* m_apTextWidth[4] = {};
    wxTextCtrl* m_apTextColour[4] = {};
    wxButton* m_apButtonColour[4] = {};  ///< top, bottom, left, right
    wxTextCtrl* m_apTextPadding[4] = {};
    CHtmlProvider* m_pPreview = nullptr;
    wxChoice* m_apChoiceStyle[4] = {};
    wxCheckBox* m_pCheckApplyToAll = nullptr;
    std::string m_sPreviewPage;

    wxDECLARE_EVENT_TABLE();
};

/// The border of side `side` (left, right, top, bottom) of a style.
zcBorder& zStyleBorder(zcStyle& style, int side);
