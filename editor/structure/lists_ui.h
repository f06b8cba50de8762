#pragma once
// The structure dialog's Lists tab: the document's lists, the selected list's items and label
// sets, and the selected set's labels, in four report lists with their buttons; the items and
// labels files. Every change goes into the document at once through editor/structure/lists.h;
// the rows follow the core's list events. The reader shows the same tab and changes nothing.
#include <wx/panel.h>

class wxListCtrl;
class wxListEvent;
class wxStaticText;
class zcAttrList;
class zcDocument;
class zcDTD;
class zcEvent;
class zcLabelSet;
struct zsListChange;

class CLists : public wxPanel
{
public:
    enum
    {
        ID_LISTS = 7112,
        ID_ITEMS = 7113,
        ID_LABELSETS = 7114,
        ID_LABELS = 7115,
        ID_LIST_ADD = 7116,
        ID_LIST_RENAME = 7117,
        ID_LIST_REMOVE = 7118,
        ID_LIST_UP = 7119,
        ID_LIST_DOWN = 7120,
        ID_ITEM_ADD = 7121,
        ID_ITEM_RENAME = 7122,
        ID_ITEM_REMOVE = 7123,
        ID_ITEM_UP = 7124,
        ID_ITEM_DOWN = 7125,
        ID_ITEM_LOAD = 7126,
        ID_ITEM_SAVE = 7127,
        ID_ITEM_COPY = 7128,
        ID_ITEM_COPY_IDS = 7129,
        ID_ITEM_SORT = 7130,
        ID_LABELSET_ADD = 7131,
        ID_LABELSET_RENAME = 7132,
        ID_LABELSET_REMOVE = 7133,
        ID_LABEL_RENAME = 7134,
        ID_LABEL_LOAD = 7135,
        ID_LABEL_SAVE = 7136,
        ID_LABEL_COPY = 7137,
    };

    /// A page of the notebook `parent`; subscribes to the core's list events.
    explicit CLists(wxWindow* parent);
    ~CLists() override;
    /// Takes the document, builds the controls and selects the first list.
    void Init(zcDocument* doc);

    zcAttrList* GetSelectedList() const;
    zcLabelSet* GetSelectedLabelSet() const;
    wxListCtrl* GetListsCtrl() const { return m_pLists; }
    wxListCtrl* GetItemsCtrl() const { return m_pItems; }
    wxListCtrl* GetLabelSetsCtrl() const { return m_pLabelSets; }
    wxListCtrl* GetLabelsCtrl() const { return m_pLabels; }
    wxString GetItemsHeading() const;
    wxString GetLabelSetsHeading() const;
    wxString GetLabelsHeading() const;

    void RefreshListList();
    void RefreshLabelList();

private:
    static void EventCallback(zcEvent* evt, void* owner, void* a, void* b);
    void OnEvent(zcEvent* evt, void* a, void* b);
    void OnListSelected();
    void UpdateHeadings();
    void UpdateHeadingLabels();
    void Reselect(wxListCtrl* ctrl, long row);
    bool MayChange();
    void SayRefused(const zsListChange& change);

    void OnLists(wxListEvent& event);
    void OnItems(wxListEvent& event);
    void OnLabelSets(wxListEvent& event);
    void OnLabels(wxListEvent& event);
    void OnActivateI(wxListEvent& event);
    void OnActivateB(wxListEvent& event);
    void OnAddL(wxCommandEvent& event);
    void OnRenL(wxCommandEvent& event);
    void OnRemL(wxCommandEvent& event);
    void OnUpL(wxCommandEvent& event);
    void OnDnL(wxCommandEvent& event);
    void OnAddI(wxCommandEvent& event);
    void OnRenI(wxCommandEvent& event);
    void DoRenameI();
    void OnRemI(wxCommandEvent& event);
    void OnUpI(wxCommandEvent& event);
    void OnDnI(wxCommandEvent& event);
    void MoveItem(bool up);
    void OnSortI(wxCommandEvent& event);
    void OnLoadI(wxCommandEvent& event);
    void OnSaveI(wxCommandEvent& event);
    void OnAddS(wxCommandEvent& event);
    void OnRenS(wxCommandEvent& event);
    void OnRemS(wxCommandEvent& event);
    void OnRenB(wxCommandEvent& event);
    void DoRenameB();
    void OnCommand(wxCommandEvent& event);
    void DoCopyI(bool withIDs);
    void DoCopyB();
    void DoLoadB();
    void DoSaveB();

    zcDocument* m_pDoc = nullptr;
    zcDTD* m_pDTD = nullptr;
    int m_nList = -1;
    int m_nItem = -1;
    int m_nLabelSet = -1;
    int m_nLabel = -1;
    wxListCtrl* m_pLists = nullptr;
    wxListCtrl* m_pItems = nullptr;
    wxListCtrl* m_pLabelSets = nullptr;
    wxListCtrl* m_pLabels = nullptr;
    wxStaticText* m_pItemsHeading = nullptr;
    wxStaticText* m_pLabelSetsHeading = nullptr;
    wxStaticText* m_pLabelsHeading = nullptr;

    wxDECLARE_EVENT_TABLE();
};
