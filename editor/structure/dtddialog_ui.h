#pragma once
// The structure dialog: the document's element types in a list on the left and a notebook of
// tabs on the right. Opened with tab 0 it edits the structure (title "DTD_TITLE", all seven tabs,
// the element buttons and the element menu); with any other tab it edits styles ("STYLES_TITLE",
// the three style tabs, tab 1 the styles tab, no element buttons), the list then choosing the
// element whose styles are shown. Every change goes into the document at once; the dialog has a
// Close button and no Cancel. Without the structure right or with the edit gate closed (the
// reader) it shows everything and changes nothing: its changing controls stay disabled and its
// commands are refused.
#include <wx/dialog.h>
#include <wx/font.h>

#include <map>
#include <string>

#include "Shared/controls/controlmap_ui.h"

class CEntities;
class CLists;
class CMasks;
class COutputOrder;
class CSpecial;
class CStructure;
class CStyles;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class zcDocument;
class zcDTD;
class zcElement;

/// The font of the default user-interface item (its face and point size) for the dialog's lists;
/// the toolkit's default font while the item names none.
wxFont zStructureListFont();

class CDlgDTD : public wxDialog
{
public:
    enum
    {
        ID_ELEMENT_ADD = 7049,
        ID_ELEMENT_RENAME = 7050,
        ID_ELEMENT_REMOVE = 7051,
        ID_ELEMENT_MOVEUP = 7052,
        ID_ELEMENT_MOVEDOWN = 7053,
        ID_ELEMENTS_SORT = 7054,
        ID_ELEMENTS_COPY = 7060,
        ID_ELEMENTS_COPY_FULL = 7061,
        ID_ELEMENT_NEWID = 7109,
        ID_ELEMENT_SETID = 7110,
        ID_ELEMENT_LIST = 7148,
        ID_NOTEBOOK = 7149,
    };

    /// `initialTab` 0: structure mode; otherwise styles mode, the pages counted from the
    /// output-order tab. `preselect` (or null) is selected in the element list.
    CDlgDTD(wxWindow* parent, zcDocument* doc, const wxSize& size, unsigned initialTab, zcElement* preselect);
    ~CDlgDTD() override;

    bool IsStructureMode() const { return m_nInitialTab == 0; }
    /// Whether the dialog may change the document (fixed for its life).
    bool MayEdit() const { return m_bMayEdit; }
    zcDocument* GetDocument() const { return m_pDoc; }
    wxListCtrl* GetElementList() const { return m_pList; }
    wxNotebook* GetNotebook() const { return m_pNotebook; }
    CStructure* GetStructurePanel() const { return m_pStructure; }
    int GetSelectedRow() const { return m_nSelected; }
    zcElement* GetSelectedElement() const { return m_pSelected; }
    const zcUIControlMap& GetControls() const { return m_Controls; }

    /// Inserts the element as row `row` of the element list and of the Structure tab's list of
    /// all elements.
    void InsertElementRow(int row, zcElement* elem);
    /// Selects (and focuses) the row, which runs the selection handling, and scrolls it into view.
    void SelectRow(int row);
    /// Forgets the selected row and element (the lists are about to be filled again).
    void ResetSelection()
    {
        m_nSelected = -1;
        m_pSelected = nullptr;
    }
    /// Hands the selected element to the tabs and updates the buttons and row colours.
    void OnElementSelectionChanged();

private:
    /// Makes the dialog's least size what its pages need (within the screen), growing it to that.
    void FitToPages();
    void OnListSelect(wxListEvent& event);
    void OnListDeselect(wxListEvent& event);
    void OnListElemRightClick(wxListEvent& event);
    void OnElementAdd(wxCommandEvent& event);
    void OnElementRename(wxCommandEvent& event);
    void OnElementRemove(wxCommandEvent& event);
    void OnElemMoveU(wxCommandEvent& event);
    void OnElemMoveD(wxCommandEvent& event);
    void OnSortElements(wxCommandEvent& event);
    void OnDTDEditorCommand(wxCommandEvent& event);
    void OnElemCommand(wxCommandEvent& event);
    void UpdateButtons();
    void ColourRows();

    zcDocument* m_pDoc;
    zcDTD* m_pDTD;
    unsigned m_nInitialTab;
    bool m_bMayEdit;
    CStructure* m_pStructure = nullptr;
    CLists* m_pLists = nullptr;
    CSpecial* m_pSpecial = nullptr;
    CEntities* m_pEntities = nullptr;
    COutputOrder* m_pOutputOrder = nullptr;
    CStyles* m_pStyles = nullptr;
    CMasks* m_pMasks = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    int m_nSelected = -1;
    zcElement* m_pSelected = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pRename = nullptr;
    wxButton* m_pRemove = nullptr;
    wxButton* m_pMoveUp = nullptr;
    wxButton* m_pMoveDown = nullptr;
    wxButton* m_pSort = nullptr;
    zcUIControlMap m_Controls;
    std::map<std::wstring, std::wstring> m_Tooltips;

    wxDECLARE_EVENT_TABLE();
};
