#pragma once
// The structure dialog's Output order tab: for a chosen style set and the element selected in the
// dialog, the order in which the element's children, attributes and text are written, each shown or
// hidden. Moves and the shown flag go into the set's order at once (Evt_OutputOrderChanged,
// zStyleSetsChanged). Without the structure right or with the edit gate closed the page only shows.
#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class zcDocument;
class zcElement;
class zcElementOrderItems;
class zcEvent;
class zcOrder;

class COutputOrder : public wxPanel
{
public:
    enum
    {
        ID_STYLESETS = 9899,
        ID_EDIT_STYLESETS = 9900,
        ID_CHILDREN = 9901,
        ID_MOVEUP = 9902,
        ID_MOVEDOWN = 9903,
        ID_VISIBLE = 9904,
    };

    /// A page of the notebook `parent`; follows the style-set events.
    explicit COutputOrder(wxWindow* parent);
    ~COutputOrder() override;
    /// Takes the document the dialog edits and builds the controls.
    void Init(zcDocument* doc);
    /// Shows the element's output-order items (none for null or a special element).
    void SetElement(zcElement* elem);
    /// Fills the list of the shown element's items again.
    void RefreshChildList();
    wxListCtrl* GetStyleSetList() const { return m_pStyleSetList; }
    wxListCtrl* GetChildList() const { return m_pChildList; }
    int GetSelectedItem() const { return m_nSelectedItem; }
    void AddAllStyleSets();

private:
    void OnEvent(zcEvent* evt, void* sender, void* data);
    void OnListStyleSets(wxListEvent& event);
    void OnEditStyleSets(wxCommandEvent& event);
    void OnListChildren(wxListEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnCheckVisible(wxCommandEvent& event);
    void AddOrderItemRow(int row, const zcElementOrderItems* items);
    void UpdateVisibleCheckBox();
    void FillChildList();
    void Move(bool up);
    zcElementOrderItems* Items() const;
    void SelectChildRow(int row);

    zcElement* m_pElement = nullptr;
    zcDocument* m_pDoc = nullptr;
    zcOrder* m_pOrder = nullptr;
    bool m_bMayEdit = false;
    wxListCtrl* m_pStyleSetList = nullptr;
    int m_nStyleSet = -1;
    wxButton* m_pButtonEdit = nullptr;
    wxListCtrl* m_pChildList = nullptr;
    int m_nSelectedItem = -1;
    wxButton* m_pButtonMoveUp = nullptr;
    wxButton* m_pButtonMoveDown = nullptr;
    wxCheckBox* m_pCheckVisible = nullptr;

    wxDECLARE_EVENT_TABLE();
};
