#pragma once
// The structure dialog's Structure tab: the selected element's permitted children beside the list
// of all element types, the child buttons, "Move in document", the constraint, "Allow text
// (PCDATA)" and the element's direction; below them the attribute box, which edits the selected
// element's attribute types, with its right-click menu of advanced commands. The element
// operations behind the dialog's buttons live here too, because they keep this tab's lists in step.
#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <map>
#include <string>

#include "Shared/controls/controlmap_ui.h"

class CDlgDTD;
class COutputOrder;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticBox;
class wxTextCtrl;
class zcAttribute;
class zcEvent;
class zcDocument;
class zcDTD;
class zcElement;

/// Scrolls when the dialog is smaller than its controls need.
class CStructure : public wxScrolled<wxPanel>
{
public:
    enum
    {
        ID_CHILD_ADD = 7056,
        ID_CHILD_REMOVE = 7057,
        ID_CHILD_MOVEUP = 7058,
        ID_CHILD_MOVEDOWN = 7059,
        ID_CHILD_LIST = 7062,
        ID_ALL_ELEMENTS = 7063,
        ID_ATTR_LIST = 7064,
        ID_MOVE_IN_DOCUMENT = 7065,
        ID_CONSTRAINT = 7066,
        ID_ATTR_ADD = 7067,
        ID_ATTR_DELETE = 7068,
        ID_ATTR_RENAME = 7069,
        ID_ATTR_MOVEUP = 7070,
        ID_ATTR_MOVEDOWN = 7071,
        ID_ATTR_LIST_ATTACH = 7072,
        ID_ATTR_LIST_DETACH = 7073,
        ID_ALLOW_TEXT = 7074,
        ID_ELEM_DIRECTION = 7075,
        ID_ATTR_DIRECTION = 7076,
        ID_XREF_TARGET = 7077,
        ID_XREF_DISPLAY = 7078,
        ID_ATTR_TYPE = 7079,
        ID_ATTR_DEFAULT_TYPE = 7080,
        ID_ATTR_DEFAULT = 7081,
        ID_MENU_COPY_CHILDREN = 7082,
        ID_MENU_REMOVE_DUPLICATES = 7083,
        ID_MENU_SYNC_ORDER = 7084,
        ID_MENU_SYNC_ORDER_ALL = 7085,
        ID_MENU_COPY_ATTRIBUTES = 7086,
        ID_MENU_ATTR_ID_FIRST = 7087,  ///< 7087 + n gives the attribute ID n (0 to 20)
        ID_MENU_ATTR_NEW_ID = 7108,
        ID_MENU_TOGGLE_READONLY = 7111,
    };

    explicit CStructure(wxWindow* parent);
    ~CStructure() override;
    /// Takes the document and builds the controls.
    void Init(zcDocument* doc);
    /// The dialog's output-order panel (or null), element list and the dialog itself.
    void SetDialog(CDlgDTD* dlg, wxListCtrl* elementList, COutputOrder* outputOrder);
    void InsertAllElementsRow(int row, zcElement* elem);
    /// Makes the element (row `row` of the element lists) the one shown.
    void SelectElement(int row, zcElement* elem);
    zcElement* GetElement() const { return m_pElement; }
    wxListCtrl* GetChildList() const { return m_pChildList; }
    wxListCtrl* GetAllElementsList() const { return m_pAllElements; }
    const zcUIControlMap& GetControls() const { return m_Controls; }

    // The element operations behind the dialog's buttons.
    void DoElementAdd(wxCommandEvent& event);
    void DoElementRemove(wxCommandEvent& event);
    void DoElementRename(wxCommandEvent& event);
    void DoElemMoveU(wxCommandEvent& event);
    void DoElemMoveD(wxCommandEvent& event);
    void DoSortElements(wxCommandEvent& event);

    void RefreshChildList();
    void UpdateChildControls();
    /// The attribute selected in the attribute list, or null.
    zcAttribute* GetSelectedAttribute() const;
    wxListCtrl* GetAttributeList() const { return m_pAttributes; }

private:
    void InsertChildRow(int row, int relation);
    void RebuildElementLists(zcElement* select);
    void OnListChild(wxListEvent& event);
    void OnListAllElements(wxListEvent& event);
    void OnAddChild(wxCommandEvent& event);
    void OnRemChild(wxCommandEvent& event);
    void OnElementMoveUp(wxCommandEvent& event);
    void OnElementMoveDn(wxCommandEvent& event);
    void MoveChild(bool up);
    void OnMoveInDocument(wxCommandEvent& event);
    void OnConstraint(wxCommandEvent& event);
    void OnCheckPCDATA(wxCommandEvent& event);
    void OnElemDirection(wxCommandEvent& event);
    void OnCheckRefTarget(wxCommandEvent& event);
    void OnCheckRefDisplay(wxCommandEvent& event);
    void OnListRightClickChildRelations(wxListEvent& event);
    void OnAttrCommand(wxCommandEvent& event);
    void RunAttributeCommand(int id);

    // The attribute half.
    void RebuildAttributeList();
    void InsertAttributeRow(int row, zcAttribute* attr);
    void UpdateAttributeRow(int row, zcAttribute* attr);
    void ShowSelectedAttribute();
    void UpdateAttributeControls();
    /// Asks (naming the values the new type drops), chooses a list when one is needed and changes
    /// the type; true when the attribute has the new type afterwards.
    bool ChangeAttributeTypeD(zcAttribute* attr, int type);
    void OnListAttr(wxListEvent& event);
    void OnListAttrRightClick(wxListEvent& event);
    void OnAttrAdd(wxCommandEvent& event);
    void OnAttrDel(wxCommandEvent& event);
    void OnAttrRename(wxCommandEvent& event);
    void OnAttrMoveUp(wxCommandEvent& event);
    void OnAttrMoveDn(wxCommandEvent& event);
    void MoveAttribute(bool up);
    void OnAttrAttachList(wxCommandEvent& event);
    void OnAttrDetachList(wxCommandEvent& event);
    void OnAttrDirection(wxCommandEvent& event);
    void OnAttrType(wxCommandEvent& event);
    void OnAttrDefaultType(wxCommandEvent& event);
    void OnAttrDefault(wxCommandEvent& event);
    static void OnDTDEvent(zcEvent* evt, void* owner, void* sender, void* data);
    /// Tells the user that a change was refused (no right, a closed gate, a refused check-out).
    void SayRefused(const wxString& what);

    zcDocument* m_pDoc = nullptr;
    zcDTD* m_pDTD = nullptr;
    COutputOrder* m_pOutputOrder = nullptr;
    wxListCtrl* m_pElementList = nullptr;
    CDlgDTD* m_pDlg = nullptr;
    zcElement* m_pElement = nullptr;
    int m_nElement = -1;
    int m_nChild = -1;
    int m_nAllElements = -1;
    int m_nAttribute = -1;
    bool m_bUpdating = false;
    bool m_bMoveInDocument = true;
    bool m_bMayEdit = false;
    wxListCtrl* m_pChildList = nullptr;
    wxListCtrl* m_pAllElements = nullptr;
    wxListCtrl* m_pAttributes = nullptr;
    wxButton* m_pChildAdd = nullptr;
    wxButton* m_pChildRemove = nullptr;
    wxButton* m_pChildUp = nullptr;
    wxButton* m_pChildDown = nullptr;
    wxCheckBox* m_pMoveInDocument = nullptr;
    wxChoice* m_pConstraint = nullptr;
    wxCheckBox* m_pAllowText = nullptr;
    wxChoice* m_pDirection = nullptr;
    wxStaticBox* m_pChildBox = nullptr;
    wxStaticBox* m_pAttrBox = nullptr;
    std::map<int, wxButton*> m_AttrButtons;
    wxChoice* m_pAttrDirection = nullptr;
    wxCheckBox* m_pXrefTarget = nullptr;
    wxCheckBox* m_pXrefDisplay = nullptr;
    wxChoice* m_pDataType = nullptr;
    wxChoice* m_pDefaultType = nullptr;
    wxTextCtrl* m_pDefaultValue = nullptr;
    zcUIControlMap m_Controls;
    std::map<std::wstring, std::wstring> m_Tooltips;

    wxDECLARE_EVENT_TABLE();
};
