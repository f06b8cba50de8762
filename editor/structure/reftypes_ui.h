#pragma once
// The cross-reference types window (modeless; the frame keeps one): the types in order with
// their IDs, and the label sets with each type's single and plural output label. Every change
// goes into the structure definition at once (reftypes.h). Not in the reader.
#include <wx/dialog.h>

class CTextCtrl;
class wxButton;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class zcDocument;
class zcDTD;
class zcEvent;

class CDlgRefTypes : public wxDialog
{
public:
    CDlgRefTypes(zcDocument* doc, wxWindow* parent, const wxSize& size);
    ~CDlgRefTypes() override;

    enum
    {
        ID_TYPES = 6699,
        ID_LABELSETS,
        ID_LIST_SINGLE,
        ID_LIST_PLURAL,
        ID_TEXT_SINGLE,
        ID_TEXT_PLURAL,
        ID_ADD,
        ID_RENAME,
        ID_REMOVE,
        ID_MOVEUP,
        ID_MOVEDOWN,
        ID_ADDLS,
        ID_CLONELS,
        ID_RENAMELS,
        ID_REMOVELS,
    };

    wxListCtrl* GetTypeList() const { return m_pRList; }
    wxChoice* GetLabelSetChoice() const { return m_pLSChoice; }
    wxListCtrl* GetSingleList() const { return m_pLSSList; }
    wxListCtrl* GetPluralList() const { return m_pLSPList; }
    CTextCtrl* GetSingleText() const { return m_pLabelSText; }
    CTextCtrl* GetPluralText() const { return m_pLabelPText; }

private:
    void FillTypeList();
    /// The dialog's minimum size is what its controls need, and it grows to that size when smaller.
    void KeepControlsWhole();
    void RebuildLabelSetList();
    void RefreshLabelSetR();
    void OnRefSelectionChanged();
    void SelectType(int row);
    void DoGetNewLabelValue(wxListCtrl* list, long row);
    void OnList(wxListEvent& event);
    void OnChoiceLS(wxCommandEvent& event);
    void OnListLSS(wxListEvent& event);
    void OnListLSP(wxListEvent& event);
    void OnListItemActivated(wxListEvent& event);
    void OnLabelSChange(wxCommandEvent& event);
    void OnLabelPChange(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDn(wxCommandEvent& event);
    void OnAddLS(wxCommandEvent& event);
    void OnDupLS(wxCommandEvent& event);
    void OnRenLS(wxCommandEvent& event);
    void OnRemLS(wxCommandEvent& event);
    static void OnEvent(zcEvent* event, void* listener, void* sender, void* data);

    zcDocument* m_pDoc;
    zcDTD* m_pDTD;
    wxListCtrl* m_pRList = nullptr;
    wxChoice* m_pLSChoice = nullptr;
    wxListCtrl* m_pLSSList = nullptr;
    wxListCtrl* m_pLSPList = nullptr;
    CTextCtrl* m_pLabelSText = nullptr;
    CTextCtrl* m_pLabelPText = nullptr;
    int m_nRSelectedRefType = -1;
    int m_nSelectedLSS = -1;
    int m_nSelectedLSP = -1;
    bool m_bSettingText = false;

    wxDECLARE_EVENT_TABLE();
};
