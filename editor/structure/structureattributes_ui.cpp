// The Structure tab's attribute half: the attribute list, its buttons and choices, the XRef
// boxes, and the attribute list's right-click menu with the advanced commands (which also run the
// child list's menu commands).
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Shared/controls/listwidth_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/structure.h"
#include "Shared/folders/appfolders.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "Shared/text/clipboard.h"
#include "editor/structure/childrelations.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/outputorder_ui.h"
#include "editor/structure/selectlist_ui.h"
#include "editor/structure/specialtypes.h"
#include "editor/structure/structuretab_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dtdtext.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/format.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// Writes the handler's name to both logs. In the usage log it carries a prefix, for example
// "func,CStructure::OnAttrAdd".
void LogHandler(const char* name)
{
    zLogUsage((std::string("func,") + name).c_str());
    zcLog::LogStr(name);
}

// No is the default button, and anything but an explicit Yes counts as a refusal.
bool Confirm(const wxString& text, wxWindow* parent)
{
    return zMessageBox(text, T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, parent) == wxYES;
}

/// The advanced commands' warning; skipped without user interaction.
bool ConfirmDangerous(const wxString& text)
{
    // An unattended run counts as agreement, unlike in Confirm, which has no such shortcut.
    // Commands started that way therefore go ahead without a question.
    if (zApp()->GetNoUserInteraction())
        return true;
    return zMessageBox(text, T("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT, nullptr) == wxYES;
}

// True when running from the source tree, or when the DeveloperTools option is set, which is off
// by default. The result decides what zAttributeIDItems is asked to offer in the right-click menu.
bool DeveloperMode()
{
    return zIsRunningFromSourceTree() || zGetOptions()->GetBool(L"/App", L"DeveloperTools", false);
}

}  // namespace

// m_nAttribute is both the list row and the attribute's index in the element, so the two orders
// must stay equal. Negative values are caught before the cast, where -1 would turn into a huge
// unsigned index. The upper end is not tested here, so code that removes a row has to reset or
// correct m_nAttribute.
zcAttribute* CStructure::GetSelectedAttribute() const
{
    if (m_nElement < 0 || m_nAttribute < 0 || !m_pElement)
        return nullptr;
    return m_pElement->GetAttribute(static_cast<unsigned>(m_nAttribute));
}

// Empties the list and the controls first, then inserts one row per attribute in element order.
// With no element shown, the box keeps its plain title, the list stays empty and the controls are
// updated for having no attribute.
void CStructure::RebuildAttributeList()
{
    // The change handlers return early while this flag is set, so clearing the controls is not
    // taken for the user's input and written to an attribute.
    m_bUpdating = true;
    m_pAttributes->DeleteAllItems();
    // Reset along with the rows. The old index would otherwise pick an attribute of the newly
    // shown element that the user has not selected.
    m_nAttribute = -1;
    m_pAttrBox->SetLabel(m_pElement ? T("DTD_ATTRIBUTES") + " [" + wxString(m_pElement->GetName()) + "]"
                                    : T("DTD_ATTRIBUTES"));
    m_pDefaultValue->ChangeValue(wxString());
    m_pDataType->SetSelection(wxNOT_FOUND);
    m_pDefaultType->SetSelection(wxNOT_FOUND);
    m_pAttrDirection->SetSelection(0);
    // The cross-reference boxes may be absent, and the target box stands for both: where it
    // exists, the display box is taken to exist too.
    if (m_pXrefTarget) {
        m_pXrefTarget->SetValue(false);
        m_pXrefDisplay->SetValue(false);
    }
    m_bUpdating = false;
    for (unsigned i = 0; m_pElement && i < m_pElement->GetNumAttributes(); ++i)
        InsertAttributeRow(static_cast<int>(i), m_pElement->GetAttribute(i));
    zFitListColumns(m_pAttributes);
    UpdateAttributeControls();
}

void CStructure::InsertAttributeRow(int row, zcAttribute* attr)
{
    if (!attr)
        return;
    const long at = m_pAttributes->InsertItem(row, wxString(attr->GetName()));
    UpdateAttributeRow(static_cast<int>(at), attr);
}

// Fills the columns after the name. Column 0 is set when the row is inserted and again by the
// rename event, so a caller that changes the name cannot rely on this method to show it.
void CStructure::UpdateAttributeRow(int row, zcAttribute* attr)
{
    if (!attr || row < 0 || row >= m_pAttributes->GetItemCount())
        return;
    m_pAttributes->SetItem(row, 1, wxString(zGetAttributeDataTypeName(attr->GetType())));
    m_pAttributes->SetItem(row, 2, wxString(zGetAttrDefaultTypeString(attr->GetDefaultType())));
    m_pAttributes->SetItem(row, 3, wxString(attr->GetDefault()));
    m_pAttributes->SetItem(row, 4, attr->GetList() ? wxString(attr->GetList()->GetName()) : wxString());
    m_pAttributes->SetItem(row, 5, wxString(zAttributeIDText(attr)));
    m_pAttributes->SetItem(row, 6, wxString(GetAttributeFlagsAsString(attr)));
    // The colour is set on each update, in both directions, so a row that stops being grey goes
    // back to the normal text colour.
    m_pAttributes->SetItemTextColour(row, wxSystemSettings::GetColour(zIsAttributeRowGrey(m_pElement, attr)
                                                                          ? wxSYS_COLOUR_GRAYTEXT
                                                                          : wxSYS_COLOUR_WINDOWTEXT));
}

// Copies the selected attribute into the controls below the list. With no selection the text is
// emptied, the type choices show nothing and the boxes are unticked, which is how OnDTDEvent
// clears them after a deletion.
void CStructure::ShowSelectedAttribute()
{
    zcAttribute* attr = GetSelectedAttribute();
    m_bUpdating = true;
    m_pDefaultValue->ChangeValue(attr ? wxString(attr->GetDefault()) : wxString());
    // The data type's number is used directly as the position in the choice, so the entries must
    // stand in the order of the type numbers. The default type has an order of its own and goes
    // through zDefaultTypeChoiceIndex.
    m_pDataType->SetSelection(attr ? static_cast<int>(attr->GetType()) : wxNOT_FOUND);
    m_pDefaultType->SetSelection(attr ? zDefaultTypeChoiceIndex(attr->GetDefaultType()) : wxNOT_FOUND);
    m_pAttrDirection->SetSelection(zAttributeDirectionChoice(attr));
    if (m_pXrefTarget) {
        // The cross-reference target and display types, found by their numbers.
        m_pXrefTarget->SetValue(attr && zIsSpecialFieldSelected(m_pDoc, -1, SPECIAL_REFTARGET, m_pElement, attr));
        m_pXrefDisplay->SetValue(attr && zIsSpecialFieldSelected(m_pDoc, -1, SPECIAL_REFDISPLAY, m_pElement, attr));
    }
    m_bUpdating = false;
    UpdateAttributeControls();
}

// Works out from the element, the selected attribute and the edit right which controls are usable.
// It changes no values, so it has to be called after each step that alters the selection, the
// attribute's position, its list or its type.
void CStructure::UpdateAttributeControls()
{
    if (!m_pAttributes)
        return;
    // The former value is put back at the end rather than false, so a caller that is itself
    // updating keeps its guard.
    const bool wasUpdating = m_bUpdating;
    m_bUpdating = true;
    const zsAttributeControls c = zGetAttributeControls(m_pElement, GetSelectedAttribute(), m_bMayEdit);
    const std::pair<int, bool> buttons[] = {
        {ID_ATTR_ADD, c.bAdd},         {ID_ATTR_DELETE, c.bDelete},         {ID_ATTR_RENAME, c.bRename},
        {ID_ATTR_MOVEUP, c.bMoveUp},   {ID_ATTR_MOVEDOWN, c.bMoveDown},     {ID_ATTR_LIST_ATTACH, c.bAttachList},
        {ID_ATTR_LIST_DETACH, c.bDetachList},
    };
    // A button that was not registered in m_AttrButtons is passed over.
    for (const auto& [id, on] : buttons)
        if (auto it = m_AttrButtons.find(id); it != m_AttrButtons.end())
            it->second->Enable(on);
    m_pDefaultType->Enable(c.bDefaultType);
    m_pDefaultValue->Enable(c.bDefaultText);
    m_pDataType->Enable(c.bDataType);
    m_pAttrDirection->Enable(c.bDirection);
    if (m_pXrefTarget) {
        m_pXrefTarget->Enable(c.bDirection);
        m_pXrefDisplay->Enable(c.bDirection);
    }
    m_bUpdating = wasUpdating;
}

// The selection event is where m_nAttribute normally gets its value. Code that selects a row
// through SetItemState, as after adding or deleting, relies on this handler to set the index and
// fill the controls.
void CStructure::OnListAttr(wxListEvent& event)
{
    m_nAttribute = static_cast<int>(event.GetIndex());
    moLog("OnListAttr(%d)", m_nAttribute);
    ShowSelectedAttribute();
}

void CStructure::OnAttrAdd(wxCommandEvent&)
{
    LogHandler("CStructure::OnAttrAdd");
    moLog("OnAttrAdd(%d)", m_nElement);
    if (m_nElement < 0 || !m_pElement)
        return;
    // Tested before the prompt, so that nobody types a name that is then refused.
    if (!zMayEditStructure(m_pDoc)) {
        SayRefused("Adding an attribute");
        return;
    }
    std::wstring entered;
    if (!moGetTextFromUser(entered, T("DTD_ATTRIBUTE_ENTER_NAME"), T("DTD_ATTRIBUTE_ENTER_NAME_TITLE"), wxString(),
                           this))
        return;
    const zsElementNameCheck check = zCheckAttributeName(m_pElement, entered, nullptr);
    // Invalid characters lead to a warning, not to a stop. From here on the name in use is
    // check.sName and not the text that was entered.
    if (check.nInvalidAt)
        moLogVisibleWarningStr(zInvalidElementNameWarning(check.nInvalidAt, entered));
    // A reserved name ends the command with no further message from here, while a name in use gets
    // its own message box.
    if (check.eResult == zsElementNameCheck::Reserved)
        return;
    if (check.eResult == zsElementNameCheck::InUse) {
        zMessageBox(T("DTD_MESSAGE_NAME_IN_USE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The name "id" is allowed and merely warned about.
    if (zIsIdAttributeName(check.sName))
        moLogVisibleWarningStr(
            L"WARNING: The attribute name 'id' is special, and creating an attribute of name 'id' may cause problems.");
    wxBusyCursor busy;
    zcAttribute* attr = zDTDAddAttribute(m_pDoc, m_pElement, check.sName);
    if (!attr) {
        SayRefused("Adding an attribute");
        return;
    }
    if (m_pOutputOrder)
        m_pOutputOrder->RefreshChildList();
    // Taken before the insertion, so it is the index of the new last row: with three attributes,
    // rows 0 to 2 exist and the new one becomes 3. This fits the row and index rule as long as the
    // new attribute is the element's last.
    const int row = m_pAttributes->GetItemCount();
    InsertAttributeRow(row, attr);
    // Selecting the row raises the list's selection event, and OnListAttr then makes the new
    // attribute the current one.
    m_pAttributes->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pAttributes->EnsureVisible(row);
}

void CStructure::OnAttrDel(wxCommandEvent&)
{
    LogHandler("CStructure::OnAttrDel");
    moLog("CDlgDTD::OnAttrDel(%d,%d)", m_nElement, m_nAttribute);
    zcAttribute* attr = GetSelectedAttribute();
    // A read-only attribute is never deleted (its button is disabled).
    if (!attr || attr->TestFlag(ATTRFLAG_READONLY))
        return;
    if (!Confirm(T("DTD_ATTRIBUTE_DELETE_ARE_YOU_SURE"), this))
        return;
    // Kept because the deletion event resets m_nAttribute to -1 before the next selection is
    // worked out.
    const int row = m_nAttribute;
    wxBusyCursor busy;
    // The row goes through the deletion event (OnDTDEvent).
    if (!zDTDDeleteAttribute(m_pDoc, m_pElement, attr)) {
        SayRefused("Deleting an attribute");
        return;
    }
    if (m_pOutputOrder)
        m_pOutputOrder->RefreshChildList();
    const int count = m_pAttributes->GetItemCount();
    // The row that moved up into the gap is selected, or the new last row when the last one went.
    // Deleting row 2 of three leaves two rows, so row 1 is selected; deleting row 0 selects row 0
    // again. When the only row goes, the result is -1 and nothing is selected.
    const int select = row < count ? row : count - 1;
    if (select >= 0) {
        m_pAttributes->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                    wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pAttributes->EnsureVisible(select);
    }
}

void CStructure::OnAttrRename(wxCommandEvent&)
{
    LogHandler("CStructure::OnAttrRename");
    moLog("CDlgDTD::OnAttrRename(%d,%d)", m_nElement, m_nAttribute);
    zcAttribute* attr = GetSelectedAttribute();
    if (!attr)
        return;
    if (!zMayEditStructure(m_pDoc)) {
        SayRefused("Renaming an attribute");
        return;
    }
    std::wstring entered;
    if (!moGetTextFromUser(entered, T("DTD_ATTRIBUTE_RENAME_MSG"), T("DTD_ATTRIBUTE_RENAME_TITLE"),
                           wxString(attr->GetName()), this))
        return;
    // The attribute itself is passed along, where adding passes null. The check can then report
    // Unchanged for its own name, and the rename ends quietly.
    const zsElementNameCheck check = zCheckAttributeName(m_pElement, entered, attr);
    if (check.nInvalidAt)
        moLogVisibleWarningStr(zInvalidElementNameWarning(check.nInvalidAt, entered));
    if (check.eResult == zsElementNameCheck::Unchanged || check.eResult == zsElementNameCheck::Reserved)
        return;
    if (check.eResult == zsElementNameCheck::InUse) {
        zMessageBox(T("DTD_MESSAGE_NAME_IN_USE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The row and the output order follow the rename event (OnDTDEvent).
    if (!zDTDRenameAttribute(m_pDoc, m_pElement, attr, check.sName))
        SayRefused("Renaming an attribute");
}

// Moves the attribute one place in the document first and then mirrors the result in the list. A
// negative result means that nothing was moved, so the rows and the selection are left as they
// were.
void CStructure::MoveAttribute(bool up)
{
    const int index = m_nAttribute;
    if (!m_pElement || index < 0)
        return;
    wxBusyCursor busy;
    const int to = zDTDMoveAttribute(m_pDoc, m_pElement, index, up);
    if (to < 0) {
        SayRefused("Moving an attribute");
        return;
    }
    // The neighbour's row goes and comes back on the other side; the moved row keeps its selection.
    m_nAttribute = to;
    // With rows A, B, C and C moved up, index is 2 and to is 1. Deleting row 1 takes B out and
    // lets C slide to row 1; attribute 2 is now B and is inserted at row 2, giving A, C, B. Moving
    // A down works alike: row 1 goes, and B comes back at row 0. The document has to be changed
    // already, since the inserted row is read from it.
    m_pAttributes->DeleteItem(to);
    InsertAttributeRow(index, m_pElement->GetAttribute(static_cast<unsigned>(index)));
    m_pAttributes->EnsureVisible(to);
    if (m_pOutputOrder)
        m_pOutputOrder->RefreshChildList();
    UpdateAttributeControls();
}

void CStructure::OnAttrMoveUp(wxCommandEvent&)
{
    LogHandler("CStructure::OnAttrMoveUp");
    // The first attribute has no neighbour above, so the command is dropped before it could be
    // reported as refused.
    if (m_nAttribute > 0)
        MoveAttribute(true);
}

void CStructure::OnAttrMoveDn(wxCommandEvent&)
{
    LogHandler("CStructure::OnAttrMoveDn");
    // The last attribute cannot go further down: of three attributes, indexes 0 and 1 pass and 2
    // does not.
    if (m_pElement && m_nAttribute >= 0 && m_nAttribute < static_cast<int>(m_pElement->GetNumAttributes()) - 1)
        MoveAttribute(false);
}

void CStructure::OnAttrAttachList(wxCommandEvent&)
{
    LogHandler("CStructure::OnAttrAttachList");
    zcAttribute* attr = GetSelectedAttribute();
    if (!attr)
        return;
    CDlgSelectList chooser(m_pDoc, this);
    // Leaving the dialog with Cancel changes nothing; any other result attaches the list whose ID
    // the dialog holds.
    if (chooser.ShowModal() == wxID_CANCEL)
        return;
    if (!zDTDAttachList(m_pDoc, m_pElement, attr, chooser.GetSelectedListID())) {
        SayRefused("Attaching a list");
        return;
    }
    UpdateAttributeRow(m_nAttribute, attr);
    UpdateAttributeControls();
}

void CStructure::OnAttrDetachList(wxCommandEvent&)
{
    LogHandler("CStructure::OnAttrDetachList");
    zcAttribute* attr = GetSelectedAttribute();
    // An attribute whose type is a list type cannot do without its list, so detaching applies to a
    // list attached to an attribute of another type.
    if (!attr || !attr->GetList() || attr->IsListType())
        return;
    if (!zDTDDetachList(m_pDoc, m_pElement, attr)) {
        SayRefused("Detaching a list");
        return;
    }
    UpdateAttributeRow(m_nAttribute, attr);
    UpdateAttributeControls();
}

void CStructure::OnAttrDirection(wxCommandEvent& event)
{
    LogHandler("CStructure::OnAttrDirection");
    zcAttribute* attr = GetSelectedAttribute();
    if (m_bUpdating || !attr)
        return;
    // The position in the choice is passed on as the direction itself: 1 is left to right, 2 is
    // right to left, and 0 inherits. Reordering the entries would change what gets stored.
    const int row = event.GetSelection();
    zcLog::LogStr(row == 1 ? "LTR" : row == 2 ? "RTL" : "INHERIT", true);
    if (!zDTDSetAttributeDirection(m_pDoc, m_pElement, attr, row)) {
        if (!zMayEditStructure(m_pDoc)) {
            m_pAttrDirection->SetSelection(zAttributeDirectionChoice(attr));
            SayRefused("Changing the direction");
        }
        return;
    }
    UpdateAttributeRow(m_nAttribute, attr);
}

// Returns true when the attribute has the wanted type at the end, also when it had it from the
// start. OnAttrDefaultType depends on this, as it goes on just when the type fits. For an
// attribute, each false return leaves the type unchanged and sets the choice back to it, because
// the control may already show the user's new pick.
bool CStructure::ChangeAttributeTypeD(zcAttribute* attr, int type)
{
    LogHandler("CStructure::ChangeAttributeTypeD");
    if (!attr)
        return false;
    // No question is asked when there is nothing to change, so setting a default type on an
    // attribute that already fits does not bring up the type warning.
    if (static_cast<int>(attr->GetType()) == type)
        return true;
    const auto restore = [&] {
        m_bUpdating = true;
        m_pDataType->SetSelection(static_cast<int>(attr->GetType()));
        m_bUpdating = false;
    };
    if (!zMayEditStructure(m_pDoc)) {
        restore();
        SayRefused("Changing the data type");
        return false;
    }
    // A list type needs its list before the values that it cannot hold can be counted.
    moID listID = 0;
    if (zTypeChangeNeedsList(attr, type)) {
        CDlgSelectList chooser(m_pDoc, this);
        if (chooser.ShowModal() == wxID_CANCEL) {
            restore();
            return false;
        }
        listID = chooser.GetSelectedListID();
    }
    // Counted before the question so that the user sees the number. For a type that needs no list,
    // the list ID stays 0. A count of zero leaves the losses sentence out, but the general warning
    // is still shown.
    const int lost = zCountTypeChangeLosses(m_pDoc, m_pElement, attr, type, listID);
    wxString question = T("DTD_ATTRIBUTE_CHANGETYPE_WARN");
    if (lost > 0)
        question += "\n\n" + wxString(zTranslateWith("DTD_ATTRIBUTE_CHANGETYPE_LOSSES", std::to_wstring(lost)));
    question += "\n\n" + T("DTD_ATTRIBUTE_CHANGETYPE_CONTINUE");
    if (!Confirm(question, this)) {
        restore();
        return false;
    }
    bool ok = false;
    {
        // The inner block ends the wait window and the busy cursor before a refusal is reported.
        wxBusyInfo wait(T("GENERIC_PLEASEWAIT"), this);
        wxBusyCursor busy;
        ok = zDTDChangeAttributeType(m_pDoc, m_pElement, attr, type, listID);
    }
    if (!ok) {
        restore();
        SayRefused("Changing the data type");
        return false;
    }
    // The controls are read back from the attribute instead of being set from the request, so they
    // also show a default type or default value that the type change has altered.
    m_bUpdating = true;
    UpdateAttributeRow(m_nAttribute, attr);
    m_pDataType->SetSelection(static_cast<int>(attr->GetType()));
    m_pDefaultType->SetSelection(zDefaultTypeChoiceIndex(attr->GetDefaultType()));
    m_pDefaultValue->ChangeValue(wxString(attr->GetDefault()));
    m_bUpdating = false;
    UpdateAttributeControls();
    return true;
}

void CStructure::OnAttrType(wxCommandEvent& event)
{
    LogHandler("CStructure::OnAttrType");
    zcAttribute* attr = GetSelectedAttribute();
    // Picking the type that the attribute already has is ignored. A refused or cancelled change
    // needs nothing more here, since ChangeAttributeTypeD puts the choice back itself.
    if (m_bUpdating || !attr || event.GetSelection() == static_cast<int>(attr->GetType()))
        return;
    ChangeAttributeTypeD(attr, event.GetSelection());
}

void CStructure::OnAttrDefaultType(wxCommandEvent& event)
{
    LogHandler("CStructure::OnAttrDefaultType");
    zcAttribute* attr = GetSelectedAttribute();
    const int choice = event.GetSelection();
    if (m_bUpdating || !attr || choice < 0 || choice >= static_cast<int>(zDefaultTypeOrder().size()))
        return;
    // The choice's position is translated through zDefaultTypeOrder, and zDefaultTypeChoiceIndex
    // is used for the way back. The position is not the stored value, so the range test above has
    // to come first.
    const int value = zDefaultTypeOrder()[static_cast<size_t>(choice)];
    if (value == attr->GetDefaultType())
        return;
    // Used on each path that gives up after this point. The attribute is still unchanged in its
    // default type, so reading it back shows the former entry.
    const auto restore = [&] {
        m_bUpdating = true;
        m_pDefaultType->SetSelection(zDefaultTypeChoiceIndex(attr->GetDefaultType()));
        m_bUpdating = false;
    };
    if (!zMayEditStructure(m_pDoc)) {
        restore();
        SayRefused("Changing the default type");
        return;
    }
    // Some default types need the user's consent, others a certain data type first. The type
    // change asks its own question, and declining it also gives up the new default type. The data
    // type has to fit before zDTDSetDefaultType is called.
    switch (zDefaultTypeChangeNeeds(value)) {
    case zeDefaultTypeNeed::ConfirmFixed:
        if (!Confirm(T("DTD_ATTRIBUTE_FIXED_WARN"), this))
            return restore();
        break;
    case zeDefaultTypeNeed::ConfirmAutonumber:
        if (!Confirm(T("DTD_ATTRIBUTE_AUTONUMBER_WARN"), this))
            return restore();
        break;
    case zeDefaultTypeNeed::TypeText:
        if (!ChangeAttributeTypeD(attr, ATTR_CDATA))
            return restore();
        break;
    case zeDefaultTypeNeed::TypeInteger:
        if (!ChangeAttributeTypeD(attr, ATTR_NDATA))
            return restore();
        break;
    case zeDefaultTypeNeed::Nothing:
        break;
    }
    wxBusyCursor busy;
    if (!zDTDSetDefaultType(m_pDoc, m_pElement, attr, value)) {
        restore();
        SayRefused("Changing the default type");
        return;
    }
    m_bUpdating = true;
    UpdateAttributeRow(m_nAttribute, attr);
    m_pDefaultType->SetSelection(zDefaultTypeChoiceIndex(attr->GetDefaultType()));
    m_pDefaultValue->ChangeValue(wxString(attr->GetDefault()));
    // The data type is shown again as well, because one of the cases above may have changed it.
    m_pDataType->SetSelection(static_cast<int>(attr->GetType()));
    m_bUpdating = false;
    UpdateAttributeControls();
}

void CStructure::OnAttrDefault(wxCommandEvent& event)
{
    // Tested before logging, so text that the tab puts into the box itself leaves no entry in the
    // log.
    if (m_bUpdating)
        return;
    LogHandler("CStructure::OnAttrDefault");
    moLog(L"CDlgDTD::OnAttrDefault: %ls", event.GetString().wc_str());
    zcAttribute* attr = GetSelectedAttribute();
    if (!attr)
        return;
    if (!zDTDSetAttributeDefault(m_pDoc, m_pElement, attr, event.GetString().ToStdWstring())) {
        m_bUpdating = true;
        // ChangeValue raises no text event, so putting the stored default back does not start this
        // handler again.
        m_pDefaultValue->ChangeValue(wxString(attr->GetDefault()));
        m_bUpdating = false;
        SayRefused("Changing the default value");
        return;
    }
    // Just the list's default column follows. The text box is left as the user typed it, because
    // rewriting it during typing would disturb the caret.
    m_pAttributes->SetItem(m_nAttribute, 3, wxString(attr->GetDefault()));
}

void CStructure::OnCheckRefTarget(wxCommandEvent& event)
{
    LogHandler("CStructure::OnCheckRefTarget");
    zcAttribute* attr = GetSelectedAttribute();
    if (m_bUpdating || !attr)
        return;
    // Section -1 is enough, as this role belongs to the document and zSetSpecialField does not
    // look at the section for it. Ticking and unticking take the same path, with the box's new
    // state as the wanted one.
    if (!zSetSpecialField(m_pDoc, -1, SPECIAL_REFTARGET, m_pElement, attr, event.IsChecked(), this)) {
        m_pXrefTarget->SetValue(!event.IsChecked());
        SayRefused("Changing the cross-reference target");
    }
}

void CStructure::OnCheckRefDisplay(wxCommandEvent& event)
{
    LogHandler("CStructure::OnCheckRefDisplay");
    zcAttribute* attr = GetSelectedAttribute();
    if (m_bUpdating || !attr)
        return;
    if (!zSetSpecialField(m_pDoc, -1, SPECIAL_REFDISPLAY, m_pElement, attr, event.IsChecked(), this)) {
        // The box already shows the new state, so a refusal is undone by setting the opposite.
        // Setting it from code raises no check box event.
        m_pXrefDisplay->SetValue(!event.IsChecked());
        SayRefused("Changing the cross-reference display");
    }
}

// A static callback that gets the tab as owner. What data holds depends on the event: for a
// deletion it is the row number packed into the pointer, for a rename it is the attribute itself.
// Reading one as the other would be invalid, so the event has to be compared first.
void CStructure::OnDTDEvent(zcEvent* evt, void* owner, void*, void* data)
{
    auto* self = static_cast<CStructure*>(owner);
    if (evt == &Evt_ElementAttributeDeleted) {
        const auto row = static_cast<long>(reinterpret_cast<intptr_t>(data));
        if (row >= 0 && row < self->m_pAttributes->GetItemCount())
            self->m_pAttributes->DeleteItem(row);
        // The index is dropped before the controls are refreshed, so ShowSelectedAttribute finds
        // no attribute and clears them. OnAttrDel then selects a neighbouring row.
        self->m_nAttribute = -1;
        self->ShowSelectedAttribute();
    } else if (evt == &Evt_ElementAttributeRenamed) {
        if (self->m_pOutputOrder)
            self->m_pOutputOrder->RefreshChildList();
        auto* attr = static_cast<zcAttribute*>(data);
        // The attribute is searched for in the shown element to find its row. If it belongs to
        // another element, no row is touched.
        for (unsigned i = 0; self->m_pElement && i < self->m_pElement->GetNumAttributes(); ++i)
            if (self->m_pElement->GetAttribute(i) == attr)
                self->m_pAttributes->SetItemText(static_cast<long>(i), wxString(attr->GetName()));
    }
}

// ---- the attribute list's menu and the advanced commands ------------------------------------

void CStructure::OnListAttrRightClick(wxListEvent&)
{
    LogHandler("CStructure::OnListAttrRightClick");
    if (!m_pElement)
        return;
    zcAttribute* attr = GetSelectedAttribute();
    // The helper is pushed onto this window for as long as the menu lives. Each path past this
    // point must reach the removal and deletion at the end, so the test for a missing element
    // comes before it.
    auto* helper = new zcMenuHelper();
    PushEventHandler(helper);
    {
        wxMenu menu;
        const bool hasAttributes = m_pElement->GetNumAttributes() > 0;
        if (hasAttributes) {
            menu.Append(ID_MENU_COPY_ATTRIBUTES, "Copy attribute list", "Copy attribute list to system clipboard");
            menu.AppendSeparator();
        }
        if (attr) {
            menu.Append(ID_MENU_TOGGLE_READONLY,
                        "[Experimental][Advanced] Toggle attribute read-only flag that prevents DTD changes [Make "
                        "backups first if you try changing this]");
            menu.AppendSeparator();
            // The flag items call the controller's named interface with the attribute's reference.
            zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
            const std::wstring ref = zAttributeToReference(m_pDoc, attr);
            const std::wstring doc = zDocumentToHandleText(m_pDoc);
            std::vector<zsCommandNode> nodes;
            zsCommandNode clear(controller, "AttributeSetFlags", L"[Advanced] Clear attribute flags");
            // The arguments go in the order of attribute reference, value and document handle.
            // Both texts are made when the menu is built, so they describe the attribute selected
            // at that moment.
            clear.m_aVariantArgs = {zcVariant(ref), zcVariant(0), zcVariant(doc)};
            clear.m_bVariantCall = true;
            zsCommandNode nof1(controller, "AttributeToggleFlag",
                               L"[Experimental][Advanced] Toggle attribute NOF1 flag that causes attribute to not "
                               L"appear under Attributes F1/F2 by default");
            nof1.m_aVariantArgs = {zcVariant(ref), zcVariant(4), zcVariant(doc)};
            nof1.m_bVariantCall = true;
            nodes.push_back(clear);
            nodes.push_back(nof1);
            zCreateCommandMenuItems2(&menu, nodes, helper);
            menu.AppendSeparator();
        }
        const std::vector<zsAttributeIDItem> idItems = zAttributeIDItems(m_pElement, attr, DeveloperMode());
        for (const zsAttributeIDItem& item : idItems)
            menu.Append(item.nCommand, wxString(item.sLabel));
        if (!idItems.empty() || hasAttributes) {
            menu.AppendSeparator();
            menu.Append(wxID_CANCEL, "Cancel");
            // The menu is shown when there are ID items or attributes to act on. Without user
            // interaction it is built but not opened, because PopupMenu would wait for somebody to
            // close it.
            if (!zApp()->GetNoUserInteraction())
                m_pAttributes->PopupMenu(&menu);
        }
    }
    // The menu has gone out of scope by now, so it is destroyed before the helper that its items
    // were created with. The helper must be taken off the window before it is deleted, or the
    // window would keep a dangling handler.
    RemoveEventHandler(helper);
    delete helper;
}

void CStructure::OnAttrCommand(wxCommandEvent& event)
{
    LogHandler("CStructure::OnAttrCommand");
    RunAttributeCommand(event.GetId());
}

// Works in two stages. The switch handles the commands that concern the element or the whole DTD,
// and each of those returns from there; what is left needs a selected attribute. It takes a plain
// command number, so it does not depend on a menu event.
void CStructure::RunAttributeCommand(int id)
{
    if (!m_pElement)
        return;
    const wxString dangerous = T("GENERIC_CONFIRM_DANGEROUS");
    switch (id) {
    case ID_MENU_COPY_CHILDREN:
        zCopyTextToClipboard(zAllowedChildElementsListText(m_pElement));
        return;
    case ID_MENU_COPY_ATTRIBUTES:
        zCopyTextToClipboard(zAttributeListText(m_pElement));
        return;
    case ID_MENU_REMOVE_DUPLICATES:
        if (!ConfirmDangerous("This functionality is beta, and for advanced users - it is suggested you make sure you "
                              "have a backup of your work before trying this out. This will remove duplicate allowed "
                              "child elements from the list.\r\n\r\n" +
                              dangerous))
            return;
        // A false result has two meanings. With the edit right there was nothing to remove, and
        // the command ends quietly; without it, the refusal is reported.
        if (zRemoveDuplicateChildElements(m_pDoc, m_pElement))
            RefreshChildList();
        else if (!zMayEditStructure(m_pDoc))
            SayRefused("Removing duplicate children");
        return;
    case ID_MENU_SYNC_ORDER:
    case ID_MENU_SYNC_ORDER_ALL: {
        const wxString text =
            dangerous +
            "\r\n\r\nThis will try set the 'output order' of child elements to be the same as their ordering in this "
            "list.\r\n\r\nNote this won't necessarily work properly for cases where there are 'out of ordering' "
            "children, i.e. multiple instances of the same child element (eg. \"A,B,A\").\r\n\r\nIt's also important "
            "to remain aware here that in the 'output orders', unlike in the actual DTD, the elements may be "
            "intermingled with attributes (due to the output order system that allows transforming the order on "
            "generating the output), e.g. \"Attr1,ChildElem1,Attr2,ChildElem2\" - if so, this function may leave some "
            "undesired orderings of child elements relative to attributes; these can only be resolved manually as "
            "this function cannot automatically know the correct desired ordering. The function tries to leave "
            "attribute ordering intact, but this isn't always possible.\r\n\r\nIf unsure, save a backup of your file "
            "before proceeding, and then verify that changes made were useful.";
        if (!ConfirmDangerous(text))
            return;
        bool changed = false;
        if (id == ID_MENU_SYNC_ORDER) {
            changed = zSyncOutputOrderWithChildren(m_pDoc, m_pElement);
        } else {
            for (unsigned i = 0; m_pDTD && i < m_pDTD->GetNumElements(); ++i) {
                zcElement* elem = m_pDTD->GetElement(i);
                // Special elements are skipped before any synchronising is tried, and elements
                // that needed no change are passed over. Each changed element is named in a
                // visible warning, since the tab shows just one element at a time.
                if (zIsSpecialElement(elem->GetID()) || !zSyncOutputOrderWithChildren(m_pDoc, elem))
                    continue;
                changed = true;
                moLogVisibleWarningStr(zStrFormat(L"Changes made for: %ls", elem->GetName()));
            }
        }
        // The output order view is refreshed once, after the loop. As with removing duplicates, no
        // change is reported as a refusal just when the edit right is missing.
        if (changed && m_pOutputOrder)
            m_pOutputOrder->RefreshChildList();
        else if (!changed && !zMayEditStructure(m_pDoc))
            SayRefused("Synchronising the output order");
        return;
    }
    default:
        break;
    }
    zcAttribute* attr = GetSelectedAttribute();
    // Besides the read-only toggle, the commands from ID_MENU_ATTR_ID_FIRST to ID_MENU_ATTR_NEW_ID
    // are accepted. The upper end asks for a generated ID, and the numbers below it each stand for
    // a fixed one. Anything else is dropped before the warning appears.
    if (!attr || (id != ID_MENU_TOGGLE_READONLY && (id < ID_MENU_ATTR_ID_FIRST || id > ID_MENU_ATTR_NEW_ID)))
        return;
    if (!ConfirmDangerous(dangerous))
        return;
    bool done = false;
    if (id == ID_MENU_TOGGLE_READONLY) {
        zcLog::LogStr("DO:Attr_ToggleReadOnly", true);
        done = zDTDToggleAttributeReadOnly(m_pDoc, attr);
    } else if (id == ID_MENU_ATTR_NEW_ID) {
        done = zDTDGenerateAttributeID(m_pDoc, m_pElement, attr) != 0;
    } else {
        // The wanted ID is encoded in the command number: ID_MENU_ATTR_ID_FIRST + 5 asks for ID 5.
        // The menu items have to be numbered the same way.
        const moID target = static_cast<moID>(id - ID_MENU_ATTR_ID_FIRST);
        // The attribute already has this ID. Returning here keeps that from being reported as a
        // refused change.
        if (attr->GetID() == target)
            return;
        done = zDTDSetAttributeID(m_pDoc, m_pElement, attr, target);
    }
    if (!done) {
        SayRefused("Changing the attribute");
        return;
    }
    // Every row: an ID change may have moved another attribute of the element to a fresh ID.
    for (unsigned i = 0; i < m_pElement->GetNumAttributes(); ++i)
        UpdateAttributeRow(static_cast<int>(i), m_pElement->GetAttribute(i));
    // The read-only flag and the ID may both bear on what is allowed, so the buttons are worked
    // out again once the rows are up to date.
    UpdateAttributeControls();
}
