#pragma once
// The structure dialog's Styles tab: the document's style sets, the element and attribute rows of
// the structure definition, and a notebook that edits the selected row's style in the chosen set:
// the general page (font, size, character switches, colours, surrounding and group texts,
// numbering), the paragraph, border and advanced pages. Every change goes into the style at once
// and is announced with zStyleChanged. Without the structure right or with the edit gate closed
// (the reader) the page shows the styles and its editing controls stay disabled and refuse.
#include <wx/colour.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "editor/structure/styleedit.h"

class CStylesAdvanced;
class CStylesBorders;
class CStylesIndents;
class CTextCtrl;
class wxButton;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxTextCtrl;
class zcDocument;
class zcElement;
class zcEvent;
class zcStyle;
class zcStyles;

/// The toolkit's colour from `zDarkenColour`'s channels and back.
void zDarkenColour(wxColour& colour, int amount);

class CStyles : public wxPanel
{
public:
    enum
    {
        ID_LIST_STYLESETS = 9905,
        ID_EDIT_STYLESETS = 9906,
        ID_LIST_STYLES = 9907,
        ID_FONT = 9908,
        ID_FONTSIZE = 9909,
        ID_BOLD = 9910,
        ID_ITALICS = 9911,
        ID_UNDERLINE = 9912,
        ID_SUPERSCRIPT = 9913,
        ID_SUBSCRIPT = 9914,
        ID_SMALLCAPS = 9915,
        ID_CAPS = 9916,
        ID_NUMBERING = 9917,
        ID_BEFOREI = 9918,
        ID_AFTERI = 9919,
        ID_BEFOREO = 9920,
        ID_AFTERO = 9921,
        ID_COLOURF = 9922,
        ID_COLOURB = 9923,
        ID_PICK_COLOURF = 9924,
        ID_PICK_COLOURB = 9925,
        ID_CLEAR_COLOURF = 9926,
        ID_CLEAR_COLOURB = 9927,
        ID_BEFOREG = 9928,
        ID_AFTERG = 9929,
        ID_BETWEEN = 9930,
        ID_NEXT_SMARTSTYLE = 9959,
        ID_PREV_SMARTSTYLE = 9960,
    };

    /// A page of the notebook `parent`; follows the structure and style-set events.
    explicit CStyles(wxWindow* parent);
    ~CStyles() override;
    /// Takes the document, builds the controls and the sub-pages, fills the lists.
    void Init(zcDocument* doc);
    /// Shows the element's rows (nothing for null or the element already handed over).
    void SelectElement(zcElement* elem);

    /// The row's style in the current set, repairing a missing one (with its warning); null for
    /// no row, no set, or a missing style of a document that may not be edited.
    zcStyle* GetStyle(int row);
    /// The selected row, -1 for none.
    int GetSelectedRow() const { return m_nStyle; }
    zcDocument* GetDocument() const { return m_pDoc; }
    zcStyles* GetStyleSet() const { return m_pStyles; }
    /// Whether the page may change the document (fixed for its life).
    bool MayEdit() const { return m_bMayEdit; }
    /// Tells the user a change was refused and shows the stored values again.
    void SayRefused();
    /// The rows of the styles list.
    const std::vector<zsStyleRow>& GetRows() const { return m_aRows; }
    wxListCtrl* GetStyleSetList() const { return m_pListStyleSets; }
    wxListCtrl* GetStylesList() const { return m_pListStyles; }
    wxNotebook* GetNotebook() const { return m_pNotebook; }
    wxTextCtrl* GetSignpost() const { return m_pSignpost; }
    /// Selects (and focuses) a row of a list, running its selection handling.
    void SelectStyleSetRow(int row);
    void SelectStyleRow(int row);

    void AddAllStyleSets();
    void AddAllStyles();
    void UpdateEnabledStates();
    void UpdateCurrentStyleSignpost();
    void UpdateColourButtons();

private:
    void OnGlobalEvent(zcEvent* evt);
    void OnListStyleSets(wxListEvent& event);
    void OnEditStyleSets(wxCommandEvent& event);
    void OnListStyles(wxListEvent& event);
    void OnChoiceFont(wxCommandEvent& event);
    void OnChoiceFontSize(wxCommandEvent& event);
    void OnChoiceBold(wxCommandEvent& event);
    void OnChoiceItalics(wxCommandEvent& event);
    void OnChoiceUnderline(wxCommandEvent& event);
    void OnChoiceSuperscript(wxCommandEvent& event);
    void OnChoiceSubscript(wxCommandEvent& event);
    void OnChoiceSmallCaps(wxCommandEvent& event);
    void OnChoiceCaps(wxCommandEvent& event);
    void OnEditNumbering(wxCommandEvent& event);
    void OnTextBeforeI(wxCommandEvent& event);
    void OnTextAfterI(wxCommandEvent& event);
    void OnTextBeforeO(wxCommandEvent& event);
    void OnTextAfterO(wxCommandEvent& event);
    void OnTextColourF(wxCommandEvent& event);
    void OnTextColourB(wxCommandEvent& event);
    void OnPickColourF(wxCommandEvent& event);
    void OnPickColourB(wxCommandEvent& event);
    void OnClearColourF(wxCommandEvent& event);
    void OnClearColourB(wxCommandEvent& event);
    void OnTextBeforeG(wxCommandEvent& event);
    void OnTextAfterG(wxCommandEvent& event);
    void OnTextBetween(wxCommandEvent& event);
    void OnNextSmartStyle(wxCommandEvent& event);
    void OnPreviousSmartStyle(wxCommandEvent& event);

    void FillControls();
    void SelectRowKeepingAttributes(int row);
    /// A character choice: writes the chosen item's value through `set`.
    void WriteChoice(wxCommandEvent& event, zeStyleChoice kind, void (*set)(zcStyle&, int));
    /// A text field: writes its whole text into `member`.
    void WriteText(wxCommandEvent& event, std::wstring zcStyle::*member);
    void WriteColour(wxCommandEvent& event, bool fore);
    void PickColour(wxTextCtrl* field);
    void StepSmartStyle(bool forward);

    zcDocument* m_pDoc = nullptr;
    zcStyles* m_pStyles = nullptr;
    zcElement* m_pSelectedElement = nullptr;
    std::vector<zsStyleRow> m_aRows;
    int m_nStyleSet = -1;
    int m_nStyle = -1;
    bool m_bUpdating = false;
    bool m_bMayEdit = false;
    wxColour m_colDefault;

    wxTextCtrl* m_pSignpost = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    CStylesIndents* m_pIndents = nullptr;
    CStylesBorders* m_pBorders = nullptr;
    CStylesAdvanced* m_pAdvanced = nullptr;
    wxListCtrl* m_pListStyleSets = nullptr;
    wxListCtrl* m_pListStyles = nullptr;
    wxButton* m_pEditStyleSets = nullptr;
    wxChoice* m_pFont = nullptr;
    wxChoice* m_pFontSize = nullptr;
    wxChoice* m_pBold = nullptr;
    wxChoice* m_pItalics = nullptr;
    wxChoice* m_pUnderline = nullptr;
    wxChoice* m_pSuperscript = nullptr;
    wxChoice* m_pSubscript = nullptr;
    wxChoice* m_pSmallCaps = nullptr;
    wxChoice* m_pCaps = nullptr;
    wxButton* m_pNumbering = nullptr;
    CTextCtrl* m_pBeforeI = nullptr;
    CTextCtrl* m_pAfterI = nullptr;
    CTextCtrl* m_pBeforeO = nullptr;
    CTextCtrl* m_pAfterO = nullptr;
    wxTextCtrl* m_pColourF = nullptr;
    wxTextCtrl* m_pColourB = nullptr;
    wxButton* m_pPickColourF = nullptr;
    wxButton* m_pPickColourB = nullptr;
    wxButton* m_pClearColourF = nullptr;
    wxButton* m_pClearColourB = nullptr;
    CTextCtrl* m_pBeforeG = nullptr;
    CTextCtrl* m_pAfterG = nullptr;
    CTextCtrl* m_pBetween = nullptr;

    wxDECLARE_EVENT_TABLE();
};
