/*
 * Lets the user edit a document's structure: which child elements each element type permits, with
 * what constraint and order, and the element types themselves. Init builds the controls, and
 * SetDialog supplies the dialog and lists that the Do... methods work on. A selection handler
 * stores a row number, a command handler passes it to a function that changes the document, and
 * the list rows are then patched or rebuilt to match. Row numbers double as indexes into the DTD
 * or the selected element's children, so lists and model must keep the same order. SelectElement
 * and RebuildElementLists change the current element, on which the child controls depend.
 */
#include "editor/structure/structuretab_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include "Shared/controls/listwidth_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/structure/childrelations.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/outputorder_ui.h"
#include "editor/structure/sortingconfig_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/format.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// Writes the name to two logs: with a "func," prefix to the usage log, as in
// "func,CStructure::OnAddChild", and unchanged to the general log. The temporary string lives
// until zLogUsage returns, so its c_str() stays valid for the call.
void LogHandler(const char* name)
{
    zLogUsage((std::string("func,") + name).c_str());
    zcLog::LogStr(name);
}

// One table serves both the constructor and the destructor, so an event added here is subscribed
// and unsubscribed together. They all go to the same handler, OnDTDEvent.
constexpr zcEvent* kDTDEvents[] = {&Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                                   &Evt_ElementAttributeRenamed,  &Evt_ElementAdded,
                                   &Evt_ElementRenamed,           &Evt_ElementDeleted,
                                   &Evt_ElementsReordered};

}  // namespace

// EVT_MENU_RANGE catches every id numerically between its two ends, so the order of the ids in the
// enum matters: an id moved out of that span no longer reaches OnAttrCommand.
// ID_MENU_TOGGLE_READONLY has an entry of its own for the same handler.
wxBEGIN_EVENT_TABLE(CStructure, wxScrolled<wxPanel>)
    EVT_BUTTON(CStructure::ID_CHILD_ADD, CStructure::OnAddChild)
    EVT_BUTTON(CStructure::ID_CHILD_REMOVE, CStructure::OnRemChild)
    EVT_BUTTON(CStructure::ID_CHILD_MOVEUP, CStructure::OnElementMoveUp)
    EVT_BUTTON(CStructure::ID_CHILD_MOVEDOWN, CStructure::OnElementMoveDn)
    EVT_CHECKBOX(CStructure::ID_MOVE_IN_DOCUMENT, CStructure::OnMoveInDocument)
    EVT_CHOICE(CStructure::ID_CONSTRAINT, CStructure::OnConstraint)
    EVT_CHECKBOX(CStructure::ID_ALLOW_TEXT, CStructure::OnCheckPCDATA)
    EVT_CHOICE(CStructure::ID_ELEM_DIRECTION, CStructure::OnElemDirection)
    EVT_CHECKBOX(CStructure::ID_XREF_TARGET, CStructure::OnCheckRefTarget)
    EVT_CHECKBOX(CStructure::ID_XREF_DISPLAY, CStructure::OnCheckRefDisplay)
    EVT_LIST_ITEM_SELECTED(CStructure::ID_CHILD_LIST, CStructure::OnListChild)
    EVT_LIST_ITEM_SELECTED(CStructure::ID_ALL_ELEMENTS, CStructure::OnListAllElements)
    EVT_LIST_ITEM_RIGHT_CLICK(CStructure::ID_CHILD_LIST, CStructure::OnListRightClickChildRelations)
    EVT_MENU_RANGE(CStructure::ID_MENU_COPY_CHILDREN, CStructure::ID_MENU_ATTR_NEW_ID, CStructure::OnAttrCommand)
    EVT_MENU(CStructure::ID_MENU_TOGGLE_READONLY, CStructure::OnAttrCommand)
    EVT_LIST_ITEM_SELECTED(CStructure::ID_ATTR_LIST, CStructure::OnListAttr)
    EVT_LIST_ITEM_RIGHT_CLICK(CStructure::ID_ATTR_LIST, CStructure::OnListAttrRightClick)
    EVT_BUTTON(CStructure::ID_ATTR_ADD, CStructure::OnAttrAdd)
    EVT_BUTTON(CStructure::ID_ATTR_DELETE, CStructure::OnAttrDel)
    EVT_BUTTON(CStructure::ID_ATTR_RENAME, CStructure::OnAttrRename)
    EVT_BUTTON(CStructure::ID_ATTR_MOVEUP, CStructure::OnAttrMoveUp)
    EVT_BUTTON(CStructure::ID_ATTR_MOVEDOWN, CStructure::OnAttrMoveDn)
#ifndef ZD_READER
    EVT_BUTTON(CStructure::ID_ATTR_LIST_ATTACH, CStructure::OnAttrAttachList)
    EVT_BUTTON(CStructure::ID_ATTR_LIST_DETACH, CStructure::OnAttrDetachList)
#endif
    EVT_CHOICE(CStructure::ID_ATTR_DIRECTION, CStructure::OnAttrDirection)
    EVT_CHOICE(CStructure::ID_ATTR_TYPE, CStructure::OnAttrType)
    EVT_CHOICE(CStructure::ID_ATTR_DEFAULT_TYPE, CStructure::OnAttrDefaultType)
    EVT_TEXT(CStructure::ID_ATTR_DEFAULT, CStructure::OnAttrDefault)
wxEND_EVENT_TABLE()

CStructure::CStructure(wxWindow* parent)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL)
{
    // wxScrolled does not scroll until it has a non-zero rate; here one step is 8 pixels each way.
    // The size of the scrolled area comes later, from FitInside in Init.
    SetScrollRate(8, 8);
    // The subscription lasts from construction to destruction and does not depend on Init.
    for (zcEvent* evt : kDTDEvents)
        evt->AddHandler(this, &CStructure::OnDTDEvent);
}

CStructure::~CStructure()
{
    // The event objects are not owned by the panel. A handler left behind would be called on a
    // destroyed panel, so each one added in the constructor is taken off here.
    for (zcEvent* evt : kDTDEvents)
        evt->RemoveHandler(this, &CStructure::OnDTDEvent);
}

// Call this once, before any method that touches a control, because each call creates a new set of
// child windows. A null document is accepted and leaves m_pDTD null, which later code tests before
// it looks up elements.
void CStructure::Init(zcDocument* doc)
{
    m_pDoc = doc;
    m_pDTD = doc ? doc->GetDTD() : nullptr;
    // This is a snapshot used to enable and disable controls. Handlers that change the document
    // ask zMayEditStructure again at that moment, so a right lost since Init is still noticed.
    m_bMayEdit = zMayEditStructure(doc);

    // The child box.
    m_pChildBox = new wxStaticBox(this, wxID_ANY, T("DTD_CHILD_ALL_ELEMENTS"));
    m_Controls.Add(L"staticbox_children", m_pChildBox);
    auto* childBox = new wxStaticBoxSizer(m_pChildBox, wxVERTICAL);
    // The controls are children of the static box, not of the panel. Command and list events
    // travel up through the parents, so they still arrive at the panel's event table.
    m_pChildList = new wxListCtrl(m_pChildBox, ID_CHILD_LIST, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pChildList->InsertColumn(0, T("DTD_CHILD_HEADING_ELEMENT"), wxLIST_FORMAT_LEFT, 140);
    m_pChildList->InsertColumn(1, T("DTD_CHILD_HEADING_CONSTRAINT"), wxLIST_FORMAT_LEFT, 140);
    m_pChildAdd = new wxButton(m_pChildBox, ID_CHILD_ADD, T("DTD_CHILD_ADD"));
    m_pChildRemove = new wxButton(m_pChildBox, ID_CHILD_REMOVE, T("DTD_CHILD_REMOVE"));
    m_pAllElements = new wxListCtrl(m_pChildBox, ID_ALL_ELEMENTS, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pAllElements->InsertColumn(0, T("DTD_CHILD_HEADING_ELEMENTS"), wxLIST_FORMAT_LEFT, 180);
    m_pChildList->SetFont(zStructureListFont());
    m_pAllElements->SetFont(zStructureListFont());
    m_pChildList->SetMinSize(wxSize(200, 130));
    m_pAllElements->SetMinSize(wxSize(160, 130));
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(m_pChildList, 1, wxEXPAND | wxALL, 3);
    auto* addRemove = new wxBoxSizer(wxVERTICAL);
    addRemove->Add(m_pChildAdd, 0, wxEXPAND | wxBOTTOM, 3);
    addRemove->Add(m_pChildRemove, 0, wxEXPAND);
    lists->Add(addRemove, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    lists->Add(m_pAllElements, 1, wxEXPAND | wxALL, 3);
    childBox->Add(lists, 1, wxEXPAND);

    m_pChildUp = new wxButton(m_pChildBox, ID_CHILD_MOVEUP, T("DTD_CHILD_MOVE_UP"));
    m_pChildDown = new wxButton(m_pChildBox, ID_CHILD_MOVEDOWN, T("DTD_CHILD_MOVE_DOWN"));
    m_pMoveInDocument = new wxCheckBox(m_pChildBox, ID_MOVE_IN_DOCUMENT, "Move in document");
    // Starts the tick box from the member that MoveChild reads, so the two agree before the first
    // click. SetValue raises no event.
    m_pMoveInDocument->SetValue(m_bMoveInDocument);
    m_pConstraint = new wxChoice(m_pChildBox, ID_CONSTRAINT);
    // OnListChild and OnConstraint use the position in this choice directly as the constraint
    // value. That works only while CHILD_ONE is 0 and the names are appended in enum order without
    // gaps.
    for (int c = CHILD_ONE; c <= CHILD_ZEROORONE; ++c)
        m_pConstraint->Append(wxString(zGetDTDChildRelationName(c)));
    m_pAllowText = new wxCheckBox(m_pChildBox, ID_ALLOW_TEXT, "Allow text (PCDATA)");
    m_pDirection = new wxChoice(m_pChildBox, ID_ELEM_DIRECTION);
    // The position is what counts here: zDirectionChoice yields one to select, and OnElemDirection
    // hands the chosen one to zSetElementDirection. Reordering these three entries would change
    // what gets stored.
    m_pDirection->Append("Inherit");
    m_pDirection->Append("Left-to-right");
    m_pDirection->Append("Right-to-left");
    // These names must match the keys written to m_Tooltips at the end of Init, since tooltips are
    // paired with controls by name.
    m_Controls.Add(L"child_moveup", m_pChildUp);
    m_Controls.Add(L"child_movedn", m_pChildDown);
    m_Controls.Add(L"child_moveindocument", m_pMoveInDocument);
    auto* controls = new wxBoxSizer(wxHORIZONTAL);
    controls->Add(m_pChildUp, 0, wxALL, 3);
    controls->Add(m_pChildDown, 0, wxALL, 3);
    controls->Add(m_pMoveInDocument, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    auto* properties = new wxBoxSizer(wxHORIZONTAL);
    properties->Add(new wxStaticText(m_pChildBox, wxID_ANY, T("DTD_CHILD_CONSTRAINT")), 0,
                    wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
    properties->Add(m_pConstraint, 0, wxALL, 3);
    properties->Add(m_pAllowText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    properties->Add(m_pDirection, 0, wxALL, 3);
    childBox->Add(controls, 0, wxEXPAND);
    childBox->Add(properties, 0, wxEXPAND);

    // The attribute box: every control starts disabled; selecting an attribute enables them.
    m_pAttrBox = new wxStaticBox(this, wxID_ANY, T("DTD_ATTRIBUTES"));
    auto* attrStatic = m_pAttrBox;
    m_Controls.Add(L"staticbox_attributes", attrStatic);
    auto* attrBox = new wxStaticBoxSizer(attrStatic, wxVERTICAL);
    m_pAttributes = new wxListCtrl(attrStatic, ID_ATTR_LIST, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pAttributes->InsertColumn(0, T("DTD_ATTRIBUTE_HEADING_ATTRIBUTE"), wxLIST_FORMAT_LEFT, 120);
    m_pAttributes->InsertColumn(1, T("DTD_ATTRIBUTE_HEADING_DATATYPE"), wxLIST_FORMAT_LEFT, 160);
    m_pAttributes->InsertColumn(2, T("DTD_ATTRIBUTE_HEADING_TYPE"));
    m_pAttributes->InsertColumn(3, T("DTD_ATTRIBUTE_HEADING_DEFAULT"));
    m_pAttributes->InsertColumn(4, "List");
    m_pAttributes->InsertColumn(5, T("DTD_ATTRIBUTE_HEADING_INTERNAL_ID"));
    m_pAttributes->InsertColumn(6, T("Flags"));
    auto* attrButtons = new wxBoxSizer(wxVERTICAL);
    // Two columns with gaps of 2 pixels. The seven buttons below fill four rows, the last with one
    // button; a ZD_READER build has five buttons and three rows.
    auto* attrButtonGrid = new wxGridSizer(2, 2, 2);
    const std::pair<int, wxString> buttons[] = {
        {ID_ATTR_ADD, T("DTD_ATTRIBUTE_ADD")},          {ID_ATTR_DELETE, T("DTD_ATTRIBUTE_DELETE")},
        {ID_ATTR_RENAME, T("DTD_ATTRIBUTE_RENAME")},    {ID_ATTR_MOVEUP, T("DTD_ATTRIBUTE_MOVE_UP")},
        {ID_ATTR_MOVEDOWN, T("DTD_ATTRIBUTE_MOVE_DOWN")},
#ifndef ZD_READER
        {ID_ATTR_LIST_ATTACH, "List ..."},              {ID_ATTR_LIST_DETACH, "Unattach list"},
#endif
    };
    for (const auto& [id, label] : buttons) {
        auto* b = new wxButton(attrStatic, id, label);
        attrButtonGrid->Add(b, 0, wxEXPAND);
        // Each button is kept under its command id, so it can be found again without a member of
        // its own.
        m_AttrButtons[id] = b;
    }
    attrButtons->Add(attrButtonGrid, 0, wxEXPAND);
    attrButtons->Add(new wxStaticText(attrStatic, wxID_ANY, "Attr. Direction:"), 0, wxTOP, 4);
    m_pAttrDirection = new wxChoice(attrStatic, ID_ATTR_DIRECTION);
    m_pAttrDirection->Append("Inherit");
    m_pAttrDirection->Append("Left-to-right");
    m_pAttrDirection->Append("Right-to-left");
    attrButtons->Add(m_pAttrDirection, 0, wxEXPAND);
#ifndef ZD_READER
    // A ZD_READER build never creates these two tick boxes, so code that uses their pointers has
    // to allow for that.
    attrButtons->Add(new wxStaticLine(attrStatic), 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    m_pXrefTarget = new wxCheckBox(attrStatic, ID_XREF_TARGET, "XRef target");
    m_pXrefDisplay = new wxCheckBox(attrStatic, ID_XREF_DISPLAY, "XRef display");
    attrButtons->Add(m_pXrefTarget);
    attrButtons->Add(m_pXrefDisplay);
#endif
    auto* attrRow = new wxBoxSizer(wxHORIZONTAL);
    attrRow->Add(m_pAttributes, 1, wxEXPAND | wxALL, 3);
    attrRow->Add(attrButtons, 0, wxALL, 3);
    attrBox->Add(attrRow, 1, wxEXPAND);
    m_pDataType = new wxChoice(attrStatic, ID_ATTR_TYPE);
    // Position 0 stands for ATTR_CDATA and the rest follow in enum order, so a position converts
    // to a type by adding ATTR_CDATA.
    for (int type = ATTR_CDATA; type <= ATTR_LUASCRIPT; ++type)
        m_pDataType->Append(wxString(zGetAttributeDataTypeName(type)));
    m_pDefaultType = new wxChoice(attrStatic, ID_ATTR_DEFAULT_TYPE);
    // These entries follow zDefaultTypeOrder and not the enum values, so a selected position has
    // to be translated back through that same order.
    for (int type : zDefaultTypeOrder())
        m_pDefaultType->Append(wxString(zGetAttrDefaultTypeString(type)));
    m_pDefaultValue = new CTextCtrl(attrStatic, ID_ATTR_DEFAULT, false);
    m_pAttributes->SetFont(zStructureListFont());
    m_pAttributes->SetMinSize(wxSize(200, 100));
    zFitListColumns(m_pAttributes);
    // A wrap sizer moves controls that no longer fit onto a further line, so a narrow panel still
    // shows the whole row.
    auto* typeRow = new wxWrapSizer(wxHORIZONTAL);
    typeRow->Add(new wxStaticText(attrStatic, wxID_ANY, T("DTD_ATTRIBUTE_DATATYPE")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 3);
    typeRow->Add(m_pDataType, 0, wxALL, 3);
    typeRow->Add(new wxStaticText(attrStatic, wxID_ANY, T("DTD_ATTRIBUTE_TYPE")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 3);
    typeRow->Add(m_pDefaultType, 0, wxALL, 3);
    typeRow->Add(new wxStaticText(attrStatic, wxID_ANY, T("DTD_ATTRIBUTE_DEFAULT")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 3);
    typeRow->Add(m_pDefaultValue, 0, wxALL, 3);
    attrBox->Add(typeRow, 0, wxEXPAND);
    // Needs all the attribute controls to exist, so it comes after the last of them has been
    // created.
    UpdateAttributeControls();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(childBox, 1, wxEXPAND | wxALL, 3);
    top->Add(attrBox, 1, wxEXPAND | wxALL, 3);
    SetSizer(top);
    // Sets the scrollable area from the sizer's minimum size without resizing the panel itself, so
    // scrollbars appear when the panel is smaller than its contents.
    FitInside();

    // These controls act on a selected element or child, and nothing is selected yet.
    // SelectElement and UpdateChildControls enable them later.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pChildAdd, m_pChildRemove, m_pChildUp, m_pChildDown,
                                                        m_pConstraint, m_pAllowText})
        w->Disable();
    // The direction choice and the move option depend just on the right to edit at this point.
    // Using the direction choice with no element selected does nothing, because OnElemDirection
    // returns early.
    m_pDirection->Enable(m_bMayEdit);
    m_pMoveInDocument->Enable(m_bMayEdit);

    const std::wstring move =
        L"Use these to specify desired relative order of child elements (under the selected element) for their order "
        L"in the actual document data (and Tree View). Untick 'Move in document' to change DTD only and prevent "
        L"changing existing cases. Note for 'Allow PCDATA' elements, this order is ignored and free ordering allowed "
        L"in Tree View. Note also that output ordering can be changed independently in the styles (except for PCDATA "
        L"parents, in which case the freely defined data order is used in the output too).";
    m_Tooltips[L"child_moveup"] = move;
    m_Tooltips[L"child_movedn"] = move;
    m_Tooltips[L"child_moveindocument"] =
        L"If unticked, 'Move up' and 'Move down' will affect the DTD only and not existing cases within the document "
        L"data (though this could result in order validation errors in existing data). If you have mixed child "
        L"ordering in the data (e.g. A,B,A) then leaving it ticked may break mixed ordering cases (e.g. make it "
        L"A,A,B), but is usually otherwise safe. If unsure, make a backup of your document first, and use "
        L"Compare/Merge to see what this changes.";
    // Has to follow the last m_Controls.Add and the last m_Tooltips entry, since it pairs up the
    // two collections as they stand at the time of the call.
    zApplyControlTooltipsByName(m_Controls, m_Tooltips);
}

// Stores the pointers without copying what they point to. Give the dialog and the element list
// together: methods that use the list test just the dialog pointer. The output order may be null,
// and its users check for that.
void CStructure::SetDialog(CDlgDTD* dlg, wxListCtrl* elementList, COutputOrder* outputOrder)
{
    m_pDlg = dlg;
    m_pElementList = elementList;
    m_pOutputOrder = outputOrder;
}

// The row must equal the element's index in the DTD, because a selected row is later passed
// straight to GetElement. Elements that may not be anyone's child are greyed, and
// UpdateChildControls and OnAddChild refuse them too. A null element adds no row.
void CStructure::InsertAllElementsRow(int row, zcElement* elem)
{
    if (!elem)
        return;
    const long at = m_pAllElements->InsertItem(row, wxString(elem->GetName()));
    m_pAllElements->SetItemData(at, static_cast<long>(elem->GetID()));
    if (elem->GetFlags() & ELEMENTFLAG_NOCHILD)
        m_pAllElements->SetItemTextColour(at, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

// Makes an element current, or clears the panel when given null. It returns early if the element
// is already current, and then the new row is not stored either. Callers that move the current
// element must therefore set m_nElement themselves, and a forced refresh needs m_pElement cleared
// first.
void CStructure::SelectElement(int row, zcElement* elem)
{
    if (elem == m_pElement)
        return;
    m_nElement = row;
    m_pElement = elem;
    m_pAllowText->Enable(elem != nullptr && m_bMayEdit);
    // Reads m_pElement and m_nElement, so both must be set before this call.
    RefreshChildList();
    m_pAllowText->SetValue(elem && elem->AllowsPCDATA());
    m_pDirection->Enable(elem != nullptr && m_bMayEdit);
    m_pDirection->SetSelection(zDirectionChoice(elem));
    m_pChildBox->SetLabel(elem ? T("DTD_CHILD_ALL_ELEMENTS") + " [" + wxString(elem->GetName()) + "]"
                               : T("DTD_CHILD_ALL_ELEMENTS"));
    // Selecting the first row raises the list's selection event, and OnListChild then sets
    // m_nChild to 0 and updates the buttons. An element without children keeps the -1 left by
    // RefreshChildList.
    if (elem && elem->GetNumChildren() > 0)
        m_pChildList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    RebuildAttributeList();
}

// Shows the child relation with index `relation` at list position `row`. The relation must already
// be in the element, as its name, constraint and flags are read from there. A relation without an
// element shows "?", and a read-only one is grey.
void CStructure::InsertChildRow(int row, int relation)
{
    if (!m_pElement)
        return;
    const zcChildRelation rel = m_pElement->GetChild(static_cast<unsigned>(relation));
    const long at = m_pChildList->InsertItem(row, rel.pElement ? wxString(rel.pElement->GetName()) : wxString("?"));
    m_pChildList->SetItem(at, 1, wxString(zGetDTDChildRelationName(rel.eConstraint)));
    m_pChildList->SetItemTextColour(at, wxSystemSettings::GetColour((rel.nFlags & CHILDFLAG_READONLY)
                                                                        ? wxSYS_COLOUR_GRAYTEXT
                                                                        : wxSYS_COLOUR_WINDOWTEXT));
}

// Refills the child list from the current element and drops the child selection. The row chosen in
// the list of all elements is kept, so Add may be enabled again straight away.
void CStructure::RefreshChildList()
{
    m_nChild = -1;
    m_pChildList->DeleteAllItems();
    m_pConstraint->SetSelection(wxNOT_FOUND);
    // Everything goes off first; UpdateChildControls at the end turns back on what applies.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pChildUp, m_pChildDown, m_pConstraint, m_pChildAdd,
                                                        m_pChildRemove})
        w->Disable();
    if (m_nElement >= 0 && m_pElement)
        for (unsigned i = 0; i < m_pElement->GetNumChildren(); ++i)
            InsertChildRow(static_cast<int>(i), static_cast<int>(i));
    UpdateChildControls();
}

// Works out each button's state from the current selection, so call it after a change to m_nChild,
// m_nAllElements or the number of children. The range tests cover -1 for no selection as well as
// an index past the end.
void CStructure::UpdateChildControls()
{
    const bool shown = m_pElement != nullptr && m_bMayEdit;
    const int count = m_pElement ? static_cast<int>(m_pElement->GetNumChildren()) : 0;
    const bool readOnly = m_pElement && m_nChild >= 0 && m_nChild < count &&
                          (m_pElement->GetChildFlags(static_cast<unsigned>(m_nChild)) & CHILDFLAG_READONLY);
    // With three children, row 0 allows just Down, row 1 both directions and row 2 just Up. A
    // single child allows neither. The read-only flag does not stop a move, but it blocks changing
    // the constraint and removal.
    m_pChildUp->Enable(shown && m_nChild > 0 && m_nChild < count);
    m_pChildDown->Enable(shown && m_nChild >= 0 && m_nChild < count - 1);
    m_pConstraint->Enable(shown && m_nChild >= 0 && m_nChild < count && !readOnly);
    m_pChildRemove->Enable(shown && m_nChild >= 0 && m_nChild < count && !readOnly);
    zcElement* candidate = m_pDTD && m_nAllElements >= 0 ? m_pDTD->GetElement(static_cast<unsigned>(m_nAllElements))
                                                         : nullptr;
    // Two different flags matter: the parent may lock its list of children, and the candidate may
    // be barred from being a child. `shown` is tested first, which guarantees that m_pElement is
    // not null when its flags are read.
    m_pChildAdd->Enable(shown && !(m_pElement->GetFlags() & ELEMENTFLAG_LOCKCHILDREN) && candidate &&
                        !(candidate->GetFlags() & ELEMENTFLAG_NOCHILD));
    UpdateAttributeControls();
}

// The list row is used as the child index. SetSelection raises no choice event, so showing the
// constraint here does not run OnConstraint and change the document.
void CStructure::OnListChild(wxListEvent& event)
{
    m_nChild = static_cast<int>(event.GetIndex());
    if (m_pElement && m_nChild >= 0 && m_nChild < static_cast<int>(m_pElement->GetNumChildren()))
        m_pConstraint->SetSelection(m_pElement->GetChild(static_cast<unsigned>(m_nChild)).eConstraint);
    else
        m_pConstraint->SetSelection(wxNOT_FOUND);
    UpdateChildControls();
}

void CStructure::OnListAllElements(wxListEvent& event)
{
    m_nAllElements = static_cast<int>(event.GetIndex());
    UpdateChildControls();
}

// Call this after a change was turned down. It tells the two causes apart by asking for the edit
// right again: without it the message is about privileges, otherwise it blames an entry checked
// out by another user.
void CStructure::SayRefused(const wxString& what)
{
    moLog("CStructure: %s refused", what.utf8_str().data());
    if (!zMayEditStructure(m_pDoc))
        zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    else
        zMessageBox(what + ": another user has an affected entry checked out; nothing was changed.",
                    T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
}

void CStructure::OnAddChild(wxCommandEvent&)
{
    LogHandler("CStructure::OnAddChild");
    if (!m_pElement || m_nAllElements < 0 || !m_pDTD)
        return;
    // The list shows the elements in DTD order, so the selected row is also the element's index.
    zcElement* child = m_pDTD->GetElement(static_cast<unsigned>(m_nAllElements));
    if (!child || (child->GetFlags() & ELEMENTFLAG_NOCHILD))
        return;
    if (!zMayEditStructure(m_pDoc)) {
        SayRefused("Adding a permitted child");
        return;
    }
    const int index = zAddChildRelation(m_pDoc, m_pElement, child, this);
    if (index < 0)
        return;  // a repeated child of an element with a text attribute: nothing, as intended
    // The returned index is the new relation's place among the children, and it serves as the list
    // row too.
    InsertChildRow(index, index);
    // Selecting the row raises the event that runs OnListChild, which sets m_nChild and the
    // buttons. That is why neither is set here.
    m_pChildList->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pChildList->EnsureVisible(index);
    if (m_pOutputOrder)
        m_pOutputOrder->RefreshChildList();
    if (m_pDlg)
        m_pDlg->OnElementSelectionChanged();
}

void CStructure::OnRemChild(wxCommandEvent&)
{
    LogHandler("CStructure::OnRemChild");
    if (!m_pElement || m_nChild < 0)
        return;
    if (!zRemoveChildRelation(m_pDoc, m_pElement, m_nChild, this)) {
        // A message comes from here just when the edit right is missing. After any other failure
        // the method returns with list and selection unchanged.
        if (!zMayEditStructure(m_pDoc))
            SayRefused("Removing a permitted child");
        return;
    }
    m_pChildList->DeleteItem(m_nChild);
    if (m_pOutputOrder)
        m_pOutputOrder->RefreshChildList();
    const int count = static_cast<int>(m_pElement->GetNumChildren());
    // The selection stays on the same row, which now holds the next child, or steps back when the
    // last row went. With three children, removing row 2 leaves a count of 2 and selects row 1;
    // removing row 0 keeps row 0. Removing an only child gives -1.
    if (m_nChild >= count)
        m_nChild = count - 1;
    if (m_nChild >= 0) {
        m_pChildList->SetItemState(m_nChild, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pChildList->EnsureVisible(m_nChild);
    }
    // Needed for the empty case: with no row left to select, no selection event comes to update
    // the buttons.
    UpdateChildControls();
    if (m_pDlg)
        m_pDlg->OnElementSelectionChanged();
}

// Moves the selected child one place. The model changes first, then the list is patched from it.
// Callers make sure that there is a neighbour in the given direction.
void CStructure::MoveChild(bool up)
{
    if (!m_pElement || m_nChild < 0)
        return;
    const int row = m_nChild;
    const zsChildMove move = zMoveChildRelation(m_pDoc, m_pElement, row, up, m_bMoveInDocument, this);
    // A negative row means that nothing moved. The user is told when entries were refused or the
    // edit right is missing; otherwise the method ends silently.
    if (move.nRow < 0) {
        if (!move.aRefused.empty() || !zMayEditStructure(m_pDoc))
            SayRefused("Moving a permitted child");
        return;
    }
    // Set by hand, because the row stays selected while its number changes.
    m_nChild = move.nRow;
    // The neighbour's row goes and comes back on the other side, so the moved row keeps its selection.
    m_pChildList->DeleteItem(move.nRow);
    // Example: in A, B, C, moving C up gives row 2 and nRow 1, and the model becomes A, C, B.
    // Deleting row 1 takes B out, and inserting relation 2 at row 2 puts B back after C. Moving A
    // down from row 0 works the same way, with B reinserted at row 0.
    InsertChildRow(row, row);
    m_pChildList->EnsureVisible(move.nRow);
    // After a move up, the row above is shown as well, so the user sees which child the next move
    // would pass.
    if (up && move.nRow > 0)
        m_pChildList->EnsureVisible(move.nRow - 1);
    UpdateChildControls();
}

void CStructure::OnElementMoveUp(wxCommandEvent&)
{
    LogHandler("CStructure::OnElementMoveUp");
    // Excludes both no selection, which is -1, and the top row, which has nothing above it.
    if (m_nChild > 0)
        MoveChild(true);
}

void CStructure::OnElementMoveDn(wxCommandEvent&)
{
    LogHandler("CStructure::OnElementMoveDn");
    if (m_pElement && m_nChild >= 0 && m_nChild < static_cast<int>(m_pElement->GetNumChildren()) - 1)
        MoveChild(false);
}

void CStructure::OnMoveInDocument(wxCommandEvent& event)
{
    LogHandler("CStructure::OnMoveInDocument");
    // Changes no data by itself; the flag is handed to zMoveChildRelation at the next move.
    m_bMoveInDocument = event.IsChecked();
}

// Stores the new constraint, then may offer to add the child to existing data. The constraint is
// already changed when the question appears, so answering No keeps it and just leaves the data
// alone.
void CStructure::OnConstraint(wxCommandEvent& event)
{
    LogHandler("CStructure::OnConstraint");
    if (m_nElement < 0 || m_nChild < 0 || !m_pElement)
        return;
    // The position in the choice is the constraint value itself. The range check also rejects
    // wxNOT_FOUND, which is -1.
    const int choice = event.GetSelection();
    if (choice < CHILD_ONE || choice > CHILD_ZEROORONE)
        return;
    bool changed = false;
    // Two results come back: the return value says whether to ask about adding the child, and
    // `changed` says whether the constraint was altered. If both are false, nothing happened and
    // the row needs no update.
    const bool ask =
        zSetChildConstraint(m_pDoc, m_pElement, m_nChild, static_cast<zeChildRelationConstraint>(choice), changed);
    if (!changed && !ask) {
        if (!zMayEditStructure(m_pDoc))
            SayRefused("Changing a constraint");
        return;
    }
    m_pChildList->SetItem(m_nChild, 1, wxString(zGetDTDChildRelationName(choice)));
    if (!ask)
        return;
    zcElement* child = m_pElement->GetChildElement(static_cast<unsigned>(m_nChild));
    if (!child)
        return;
    const std::wstring question = zStrFormat(
        L"The constraint change you have made requires a [%ls] to always be present under a [%ls].\nWould you like to "
        L"automatically add this child in all existing cases where it is not currently present?",
        child->GetName(), m_pElement->GetName());
    // No is the default button, since Yes writes to existing entries throughout the document.
    if (zMessageBox(wxString(question), T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) !=
        wxYES)
        return;
    wxBusyCursor busy;
    // The busy cursor above lasts until the method returns, so it also covers this pass over the
    // document.
    const zsAutoAdd added = zAutoAddRequiredChild(m_pDoc, m_pElement, child);
    if (!added.aRefused.empty())
        SayRefused("Adding the required child");
}

void CStructure::OnCheckPCDATA(wxCommandEvent& event)
{
    LogHandler("CStructure::OnCheckPCDATA");
    if (!m_pElement)
        return;
    if (!zSetElementAllowsText(m_pDoc, m_pElement, event.IsChecked(), this)) {
        // The box has already flipped by the time this handler runs. After a refusal it is set
        // back from the element, so that it shows the stored state.
        m_pAllowText->SetValue(m_pElement->AllowsPCDATA());
        SayRefused("Allowing text");
        return;
    }
    if (m_pOutputOrder)
        m_pOutputOrder->RefreshChildList();
}

void CStructure::OnElemDirection(wxCommandEvent& event)
{
    LogHandler("CStructure::OnElemDirection");
    if (!m_pElement)
        return;
    if (!zMayEditStructure(m_pDoc)) {
        // Puts the choice back to the stored direction, as the control already shows the rejected
        // one.
        m_pDirection->SetSelection(zDirectionChoice(m_pElement));
        SayRefused("Changing the direction");
        return;
    }
    zSetElementDirection(m_pDoc, m_pElement, event.GetSelection());
}

void CStructure::OnListRightClickChildRelations(wxListEvent&)
{
    LogHandler("CStructure::OnListRightClickChildRelations");
    if (!m_pElement)
        return;
    wxMenu menu;
    menu.Append(ID_MENU_SYNC_ORDER, "Synchronize output order in styles",
                "Set styles ordering to be the same as the order in this list of allowed child elements");
    menu.Append(ID_MENU_SYNC_ORDER_ALL, "Synchronize output order in styles for ALL elements",
                "Set styles ordering to be the same as the order in this list of allowed child elements for ALL "
                "elements in the DTD");
    menu.Append(ID_MENU_COPY_CHILDREN, "Copy child element list", "Copy list of allowed child elements to system clipboard");
    menu.Append(ID_MENU_REMOVE_DUPLICATES, "[beta] Remove duplicate allowed child elements",
                "[beta] Remove duplicate allowed child elements");
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, "Cancel");
    // Fewer than two children have no order to synchronize. The entry for all elements stays
    // enabled, because it does not depend on this element alone.
    menu.Enable(ID_MENU_SYNC_ORDER, m_pElement->GetNumChildren() > 1);
    // PopupMenu returns once the menu is closed, so a menu on the stack lives long enough.
    m_pChildList->PopupMenu(&menu);
}

// ---- element operations ----------------------------------------------------------------------

void CStructure::DoElementAdd(wxCommandEvent&)
{
    // Asks for a name, checks it, adds the element type and selects its new row. The panel's event
    // table has no entry for this or the other Do... methods, so they are reached by a direct
    // call.
    LogHandler("CStructure::DoElementAdd");
    if (!zMayEditStructure(m_pDoc)) {
        SayRefused("Adding an element type");
        return;
    }
    std::wstring name;
    if (!moGetTextFromUser(name, T("DTD_ELEMENT_NAME"), T("DTD_ELEMENT_NAME_TITLE"), wxString(), nullptr))
        return;
    moLog(L"CDlgDTD::OnElementAdd(%ls)", name.c_str());
    const zsElementNameCheck check = zCheckElementName(m_pDTD, name, nullptr);
    // Invalid characters bring a warning but do not stop the method. The name stored below is
    // check.sName, not the text as typed.
    if (check.nInvalidAt)
        moLogVisibleWarningStr(zInvalidElementNameWarning(check.nInvalidAt, name));
    if (check.eResult == zsElementNameCheck::Reserved)
        return;
    if (check.eResult == zsElementNameCheck::InUse) {
        zMessageBox(T("DTD_MESSAGE_NAME_IN_USE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    zcElement* elem = zDTDAddElement(m_pDoc, check.sName);
    if (!elem || !m_pDlg)
        return;
    // The new element is taken to be the last in the DTD: if there are now five elements, its row
    // is 4.
    const int row = static_cast<int>(m_pDTD->GetNumElements()) - 1;
    m_pDlg->InsertElementRow(row, elem);
    m_pDlg->SelectRow(row);
}

// Deletes the current element type after a confirmation that states how often it is used, then
// selects a nearby row. Elements flagged as undeletable and the one with ELEMID_ENTRY are turned
// down first.
void CStructure::DoElementRemove(wxCommandEvent&)
{
    LogHandler("CStructure::DoElementRemove");
    moLog("CDlgDTD::OnElementRemove(%d)", m_nElement);
    if (m_nElement < 0 || !m_pElement || !m_pDlg)
        return;
    if ((m_pElement->GetFlags() & ELEMENTFLAG_NODELETE) || m_pElement->GetID() == ELEMID_ENTRY) {
        zMessageBox(T("DTD_ELEMENT_CANNOT_DELETE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (!zMayEditStructure(m_pDoc)) {
        SayRefused("Removing an element type");
        return;
    }
    const int count = zCountElementOccurrences(m_pDoc, m_pElement);
    wxString text;
    // With no occurrences the user sees just the final question and a warning icon. One occurrence
    // adds the singular text, two or more the text with the number, and both of these use the
    // error icon.
    if (count == 1)
        text = T("DTD_ELEMENT_DELETE_WARN_ONE") + "\n\n";
    else if (count >= 2)
        text = wxString(zTranslateWith("DTD_ELEMENT_DELETE_WARN_MULTIPLE", std::to_wstring(count))) + "\n\n";
    text += T("DTD_ELEMENT_DELETE_WARN_ARE_YOU_SURE") + "\n[" + wxString(m_pElement->GetName()) + "]\n\n";
    if (zMessageBox(text, T("MESSAGETITLE_WARNING"),
                    wxYES_NO | wxNO_DEFAULT | (count > 0 ? wxICON_ERROR : wxICON_WARNING), this) != wxYES)
        return;
    wxBusyCursor busy;
    zcElement* elem = m_pElement;
    // Kept in a local because RebuildElementLists resets m_nElement to -1, and the old row is
    // needed afterwards to choose the next selection.
    const int row = m_nElement;
    const zsElementRemoval removal = zDTDRemoveElement(m_pDoc, elem, this);
    if (!removal.bRemoved) {
        SayRefused("Removing an element type");
        return;
    }
    RebuildElementLists(nullptr);
    const int rows = m_pElementList->GetItemCount();
    // Stays on the same row if there still is one, otherwise takes the last. Deleting row 4 of
    // five leaves four rows and selects row 3. If no rows are left the result is -1 and nothing is
    // selected.
    const int select = row < rows ? row : rows - 1;
    if (select >= 0)
        m_pDlg->SelectRow(select);
}

void CStructure::DoElementRename(wxCommandEvent&)
{
    LogHandler("CStructure::DoElementRename");
    if (m_nElement < 0 || !m_pElement || !m_pDlg)
        return;
    moLog("CDlgDTD::OnElementRename(%d)", m_nElement);
    if (!zMayEditStructure(m_pDoc)) {
        SayRefused("Renaming an element type");
        return;
    }
    std::wstring name;
    if (!moGetTextFromUser(name, T("DTD_ELEMENT_RENAME_MSG"), T("DTD_ELEMENT_RENAME_TITLE"),
                           wxString(m_pElement->GetName()), this))
        return;
    // The element being renamed is passed along, where DoElementAdd passes null, so the check can
    // report an unchanged name separately. Such a name ends the method without a message.
    const zsElementNameCheck check = zCheckElementName(m_pDTD, name, m_pElement);
    if (check.nInvalidAt)
        moLogVisibleWarningStr(zInvalidElementNameWarning(check.nInvalidAt, name));
    if (check.eResult == zsElementNameCheck::Unchanged || check.eResult == zsElementNameCheck::Reserved)
        return;
    if (check.eResult == zsElementNameCheck::InUse) {
        zMessageBox(T("DTD_MESSAGE_NAME_IN_USE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (!zDTDRenameElement(m_pDoc, m_pElement, check.sName, this))
        return;
    // Both element lists use the same row numbers, so a single index updates the two of them.
    m_pElementList->SetItemText(m_nElement, wxString(check.sName));
    m_pAllElements->SetItemText(m_nElement, wxString(check.sName));
    // An element can be permitted as its own child. In that case its name also appears in the
    // child list on display and has to change there.
    const int self = m_pElement->GetChildIndexByID(m_pElement->GetID());
    if (self >= 0)
        m_pChildList->SetItemText(self, wxString(check.sName));
}

void CStructure::DoElemMoveU(wxCommandEvent&)
{
    LogHandler("CStructure::DoElemMoveU");
    if (!m_pElement || !m_pDlg)
        return;
    const int row = m_nElement;
    // Returns the element's new index, or a negative value if it did not move, in which case the
    // lists stay as they are.
    const int to = zDTDMoveElement(m_pDoc, row, true, this);
    if (to < 0)
        return;
    // The neighbour, now at `row`, is inserted again there; the moved element's row keeps its selection.
    m_pElementList->DeleteItem(to);
    m_pAllElements->DeleteItem(to);
    // Both lists lost the neighbour's row above, and this one call to the dialog is relied on to
    // restore it in both.
    m_pDlg->InsertElementRow(row, m_pDTD->GetElement(static_cast<unsigned>(row)));
    // Must be set here: the current element is the same as before, so SelectElement would return
    // early and leave the old row number in place.
    m_nElement = to;
    m_pDlg->SelectRow(to);
    if (to > 0)
        m_pElementList->EnsureVisible(to - 1);
}

void CStructure::DoElemMoveD(wxCommandEvent&)
{
    LogHandler("CStructure::DoElemMoveD");
    if (!m_pElement || !m_pDlg)
        return;
    const int row = m_nElement;
    const int to = zDTDMoveElement(m_pDoc, row, false, this);
    if (to < 0)
        return;
    // Example: with A, B, C and A moved down, row is 0 and `to` is 1, and the DTD is now B, A, C.
    // Deleting row 1 removes B, and B is inserted again at row 0, so A's own row is never removed.
    m_pElementList->DeleteItem(to);
    m_pAllElements->DeleteItem(to);
    m_pDlg->InsertElementRow(row, m_pDTD->GetElement(static_cast<unsigned>(row)));
    m_nElement = to;
    m_pDlg->SelectRow(to);
}

// Sorts the element types by a sort method picked from the document. Cancelling, making no choice
// or picking a method without a sort leaves the order untouched.
void CStructure::DoSortElements(wxCommandEvent&)
{
    LogHandler("CStructure::DoSortElements");
    if (!zMayEditStructure(m_pDoc)) {
        SayRefused("Sorting the element types");
        return;
    }
    CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::kModeMethods, -1,
                                 zTranslate("DTD_LISTS_LISTITEMS_SORT_SELECT_HELP").c_str());
    if (chooser.ShowModal() != wxID_OK || chooser.GetChoice() < 0)
        return;
    zcSortMethod* method = m_pDoc->GetSortMethod(static_cast<unsigned>(chooser.GetChoice()));
    if (!method || !method->GetSort())
        return;
    wxBusyCursor busy;
    // Remembers the element by pointer because sorting changes its row, and RebuildElementLists
    // clears m_pElement before it looks for the element again.
    zcElement* selected = m_pElement;
    if (zDTDSortElements(m_pDoc, method->GetSort(), this))
        RebuildElementLists(selected);
}

// Refills both element lists from the DTD and selects the given element. Needs the dialog and list
// from SetDialog. Pass null when the former element no longer exists.
void CStructure::RebuildElementLists(zcElement* select)
{
    m_pDlg->ResetSelection();
    m_pElementList->DeleteAllItems();
    m_pAllElements->DeleteAllItems();
    // Cleared before RefreshChildList so that the child list comes out empty. It also makes sure
    // that selecting the same element again is not skipped by the early return in SelectElement.
    m_pElement = nullptr;
    m_nElement = -1;
    m_nAllElements = -1;
    RefreshChildList();
    int row = -1;
    // A null DTD ends the loop at once and leaves the lists empty.
    for (unsigned i = 0; m_pDTD && i < m_pDTD->GetNumElements(); ++i) {
        m_pDlg->InsertElementRow(static_cast<int>(i), m_pDTD->GetElement(i));
        if (select && m_pDTD->GetElement(i) == select)
            row = static_cast<int>(i);
    }
    // Comes after the loop, so that the rows are in place when the columns are fitted.
    zFitListColumns(m_pDlg->GetElementList(), zeLastColumn::Heading);
    // If the element was not found or none was asked for, no row gets selected, so the dialog is
    // told of the empty selection directly.
    if (row >= 0)
        m_pDlg->SelectRow(row);
    else
        m_pDlg->OnElementSelectionChanged();
}
