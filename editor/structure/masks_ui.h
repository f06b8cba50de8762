#pragma once
// The masks page of the structure dialog (one of the three style tabs): the style sets, the
// selected set's masks by list name, Add (an existing list or a new one, through the list
// chooser) and Delete, and the selected mask's list items, ticked when masked. Every change goes
// into the style set at once through editor/structure/masks.h. The page returns to the document's
// current style set whenever the style sets change. The reader shows it and changes nothing.
#include <wx/panel.h>

class wxCheckListBox;
class wxButton;
class wxListCtrl;
class wxListEvent;
class zcDocument;
class zcEvent;
class zcMask;
class zcStyles;

class CMasks : public wxPanel
{
public:
    enum
    {
        ID_STYLESETS = 9962,
        ID_MASKS = 9963,
        ID_ADD = 9964,
        ID_DELETE = 9965,
        ID_ITEMS = 9966,
    };

    /// A page of the notebook `parent`; subscribes to the style-set and list events.
    explicit CMasks(wxWindow* parent);
    ~CMasks() override;
    /// Takes the document the dialog edits, builds the controls and shows its current style set.
    void Init(zcDocument* doc);

    wxListCtrl* GetStyleSetList() const { return m_pStyleSetList; }
    wxListCtrl* GetMaskList() const { return m_pMaskList; }
    wxCheckListBox* GetItems() const { return m_pCheckItems; }
    int GetStyleSet() const { return m_nStyleSet; }

    void AddAllStyleSets();
    void RefreshMaskList();
    void RefreshItems();

private:
    static void EventCallback(zcEvent* evt, void* owner, void* a, void* b);
    zcStyles* StyleSet() const;
    zcMask* SelectedMask() const;
    bool MayChange();

    void OnListStyleSets(wxListEvent& event);
    void OnListMasks(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnCheckItem(wxCommandEvent& event);

    zcDocument* m_pDoc = nullptr;
    int m_nStyleSet = -1;
    int m_nSelectedMask = -1;
    wxListCtrl* m_pStyleSetList = nullptr;
    wxListCtrl* m_pMaskList = nullptr;
    wxButton* m_pButtonAdd = nullptr;
    wxButton* m_pButtonDelete = nullptr;
    wxCheckListBox* m_pCheckItems = nullptr;

    wxDECLARE_EVENT_TABLE();
};
