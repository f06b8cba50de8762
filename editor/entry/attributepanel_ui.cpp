/*
 * Shows an entry's attributes and text as a scrolling column of labelled edit rows and passes what
 * the user enters on to the document. Rebuild has the rows planned, matches old rows to new ones
 * by control key, lets ApplyRow reuse or create the windows, and LayoutRows place them. Event
 * handlers find their row by its window, call the edit functions under a zcEditSenderScope, and
 * report success through Edited; a refused text or choice goes back to the stored value.
 * m_bRebuilding mutes the change handlers while windows are refilled, and the deferred resets look
 * their row up again, since a rebuild may have come between.
 */
#include "editor/entry/attributepanel_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textentry.h>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/fonts/usefonts.h"
#include "Shared/localisation/translate.h"
#include "Shared/editing/stylelookup.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/entry/attributeedits.h"
#include "editor/entry/attributemedia.h"
#include "editor/entry/listpanel_ui.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/text/bidi.h"
#include "Shared/text/windowtext_ui.h"
#include "platform/filedialogs_ui.h"

namespace
{
constexpr int kFirstControlID = 8206;
// Row i's control has ID 8206 + i and its browse button 1200 more: row 3 gives 8209 and 9409. The
// two ranges stay apart up to 1200 rows.
constexpr int kBrowseIDOffset = 1200;
constexpr int kIncompleteID = 7001;
constexpr int kBrowseWidth = 69;
constexpr int kGroupedGap = 7;

zcAttribute* AttributeOf(const zsF1RowPlan& plan)
{
    zcNode* node = plan.m_pNode;
    // For a new choice box m_pNode is the parent of a child not yet made, so the attribute is
    // looked up in the DTD through the planned element.
    if (plan.m_eKind == zeF1RowKind::NewChoice) {
        zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
        zcElement* elem = doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(plan.m_nElemID) : nullptr;
        return elem ? elem->FindAttributeByID(plan.m_nAttrID) : nullptr;
    }
    zcElement* elem = node ? node->GetElement() : nullptr;
    return elem && plan.m_nAttrID ? elem->FindAttributeByID(plan.m_nAttrID) : nullptr;
}

// The text a row's control should show: a CDATA node's text, a number in the field's numbering
// style or as plain decimal, else the attribute string, with empty text for a missing attribute or
// null string. Refused edits read it again to restore the control.
wxString ValueText(const zsF1RowPlan& plan)
{
    zcAttribute* attr = AttributeOf(plan);
    if (plan.m_eKind == zeF1RowKind::CData)
        return static_cast<zcText*>(plan.m_pNode)->GetText();
    if (!attr)
        return wxString();
    if (attr->GetType() == ATTR_NDATA && plan.m_nNumberingStyle)
        return wxString(zNumberToEditText(plan.m_pNode->GetAttributeI(attr), plan.m_nNumberingStyle));
    if (attr->GetType() == ATTR_NDATA)
        return wxString::Format("%d", plan.m_pNode->GetAttributeI(attr));
    const wchar_t* s = plan.m_pNode->GetAttributeS(attr);
    return s ? wxString(s) : wxString();
}

std::wstring FieldFont(const zsF1RowPlan& plan)
{
    zcNode* node = plan.m_pNode;
    zcLanguage* section = node ? zGetNodeSection(node) : nullptr;
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    // A new text box with an element ID takes the font of the element it will create, since its
    // node is still the parent.
    const moID elemID = plan.m_eKind == zeF1RowKind::NewText && plan.m_nElemID ? plan.m_nElemID : node ? node->GetElementTypeID() : 0;
    zcElement* elem = doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(elemID) : nullptr;
    zcAttribute* attr = elem && plan.m_nAttrID ? elem->FindAttributeByID(plan.m_nAttrID) : nullptr;
    if (!section || !elem || !attr || !section->GetName())
        return L"";
    return zFindUseFont(section->GetName(), elem->GetName(), attr->GetName());
}

// wxWidgets reads a single "&" in a label as a mnemonic, so "R&D" is passed as "R&&D" to show one.
wxString DoubleAmpersands(const std::wstring& text)
{
    wxString s(text);
    s.Replace("&", "&&");
    return s;
}

bool IsRTL(const zcAttribute* attr)
{
    return attr && attr->TestFlag(ATTRFLAG_RTL);
}

/// What a right-to-left combo item shows after its direction mark, before the item.
const wchar_t* const kComboRTLLead = L"[";
} // namespace

void zApplyStyleColoursToLabel(zcDocument* doc, wxStaticText* label, moID elemID, moID attrID)
{
    if (!label)
        return;
    zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    // With colours switched off or no current styles, the system menu colours are set explicitly,
    // because a reused label may still carry style colours.
    if (!g_Options.m_bUseColoursInAttributesWindow || !styles) {
        label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
        label->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
        return;
    }
    const std::string fore = GetStyleColour(styles, static_cast<int>(elemID), attrID ? static_cast<int>(attrID) : -1,
                                            "000000", true);
    const std::string back = zGetColourB(styles);
    label->SetForegroundColour(wxColour("#" + fore));
    // Only a full six-digit colour is applied; otherwise the label keeps the background it has.
    if (back.size() == 6)
        label->SetBackgroundColour(wxColour("#" + back));
}

/// One row: what it shows and the windows that show it.
struct CAttributes1::Row
{
    zsF1RowPlan m_Plan;
    int m_nID = 0;
    wxStaticText* m_pLabel = nullptr;
    wxStaticText* m_pLineLabel = nullptr;  ///< on a line's first row: the line's label
    wxWindow* m_pControl = nullptr;  ///< edit control, or the heading text
    wxButton* m_pBrowse = nullptr;   ///< for sound, image and video attributes
    zsF1ControlKey m_Key;            ///< what m_pControl was made for
    wxFontWeight m_eLabelWeight = wxFONTWEIGHT_NORMAL;  ///< as the labels and the heading show it
    wxFontWeight m_eLineLabelWeight = wxFONTWEIGHT_NORMAL;
    wxFontWeight m_eHeadingWeight = wxFONTWEIGHT_NORMAL;
    bool m_bCreated = false;         ///< a new box whose node now exists

    // Resets the pointer after destroying, so ApplyRow can test for null and the destructor may
    // run after it without destroying twice.
    void DestroyControl()
    {
        if (m_pControl)
            m_pControl->Destroy();
        m_pControl = nullptr;
    }
    void DestroyBrowse()
    {
        if (m_pBrowse)
            m_pBrowse->Destroy();
        m_pBrowse = nullptr;
    }
    // A row owns its windows: dropping it from m_aRows is what removes them from the panel.
    ~Row()
    {
        DestroyControl();
        DestroyBrowse();
        if (m_pLabel)
            m_pLabel->Destroy();
        if (m_pLineLabel)
            m_pLineLabel->Destroy();
    }
};

CAttributes1::CAttributes1(wxWindow* parent, wxWindowID id)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL)
{
    // The row height: a one-line text field's height, at least 22 and at most 100.
    auto* probe = new CTextCtrl(this, wxID_ANY, false, "S", nullptr, wxDefaultPosition, wxDefaultSize, true);
    m_nRowHeight = std::min(100, std::max({22, probe->GetBestSize().GetHeight(), probe->GetSize().GetHeight()}));
    probe->Destroy();
    // One scroll unit is one line and there is no horizontal scrolling; ShowNodeRow divides by
    // this unit to bring a line exactly to the top.
    SetScrollRate(0, m_nRowHeight);
    Bind(wxEVT_SIZE, &CAttributes1::OnSize, this);
}

CAttributes1::~CAttributes1()
{
    m_aRows.clear();
}

void CAttributes1::LoadF1Settings(zcDocument* doc)
{
    m_pDoc = doc;
    zLoadF1Settings(m_Config, doc);
}

const zsF1RowPlan& CAttributes1::GetRowPlan(size_t i) const
{
    // An index out of range throws here, while GetRowControl and GetRowBrowseButton answer it with
    // null.
    return m_aRows.at(i)->m_Plan;
}

wxWindow* CAttributes1::GetRowControl(size_t i) const
{
    return i < m_aRows.size() ? m_aRows[i]->m_pControl : nullptr;
}

wxWindow* CAttributes1::GetRowBrowseButton(size_t i) const
{
    return i < m_aRows.size() ? m_aRows[i]->m_pBrowse : nullptr;
}

// Returns the first match, or -1; an attrID of 0 accepts a row of any attribute.
int CAttributes1::FindRow(const zcNode* node, zeF1RowKind kind, moID attrID) const
{
    for (size_t i = 0; i < m_aRows.size(); ++i) {
        const zsF1RowPlan& p = m_aRows[i]->m_Plan;
        if (p.m_pNode == node && p.m_eKind == kind && (attrID == 0 || p.m_nAttrID == attrID))
            return static_cast<int>(i);
    }
    return -1;
}

bool CAttributes1::ShowNodeRow(const zcNode* node, bool focus, moID attrID)
{
    if (!node)
        return false;
    // Headings and rows without a control are passed over, so the control used further down is not
    // null.
    auto rowOf = [this, attrID](const zcNode* n) {
        for (size_t i = 0; i < m_aRows.size(); ++i) {
            const Row& row = *m_aRows[i];
            if (row.m_Plan.m_pNode == n && row.m_Plan.m_eKind != zeF1RowKind::Heading && row.m_pControl &&
                (attrID == 0 || row.m_Plan.m_nAttrID == attrID))
                return static_cast<int>(i);
        }
        return -1;
    };
    int index = rowOf(node);
    // A text or CDATA node without a row of its own is shown by the row of its parent, but only
    // when no particular attribute was asked for.
    if (index < 0 && attrID == 0 && (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) &&
        node->GetParent())
        index = rowOf(node->GetParent());
    if (index < 0)
        return false;
    // Scrolled only when the row is not wholly visible, so that showing it moves nothing else.
    std::vector<zsF1RowPlan> plans;
    for (const auto& row : m_aRows)
        plans.push_back(row->m_Plan);
    const int top = static_cast<int>(zF1RowLines(plans)[static_cast<size_t>(index)]) * m_nRowHeight;
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxPoint shown = CalcUnscrolledPosition(wxPoint(0, 0));
    const int height = GetClientSize().GetHeight();
    if (unitY > 0 && (top < shown.y || top + m_nRowHeight > shown.y + height)) {
        Scroll(-1, top / unitY);
        // LayoutRows works out positions from the scroll offset, so it has to follow the Scroll.
        LayoutRows();
    }
    wxWindow* control = m_aRows[static_cast<size_t>(index)]->m_pControl;
    if (focus) {
        control->SetFocus();
        if (auto* text = dynamic_cast<wxTextEntryBase*>(control))
            text->SetInsertionPointEnd();
    }
    return true;
}

void CAttributes1::CreateIncompleteCheckBox(zcDocument* doc)
{
    // Made at most once, and not for TMX, XLIFF or XML documents; it stays disabled until
    // EnableIncompleteCheckBox turns it on.
    if (m_pIncomplete || !doc || zIsTMXOrXLIFFOrXMLDocument(doc))
        return;
    zcElement* entry = doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
    zcAttribute* attr = entry ? entry->FindAttributeByID(ATTRID_ENTRY_INCOMPLETE) : nullptr;
    m_pIncomplete = new wxCheckBox(this, kIncompleteID, attr ? DoubleAmpersands(attr->GetName()) : wxString("-"));
    m_pIncomplete->Disable();
    m_pIncomplete->Bind(wxEVT_CHECKBOX, &CAttributes1::OnIncomplete, this);
}

void CAttributes1::EnableIncompleteCheckBox(bool enable)
{
    if (m_pIncomplete)
        m_pIncomplete->Enable(enable);
}

void CAttributes1::OnIncomplete(wxCommandEvent& event)
{
    const bool checked = event.IsChecked();
    zcEntry* entry = m_pEntry;
    zcAttribute* attr = entry && entry->GetElement() ? entry->GetElement()->FindAttributeByID(ATTRID_ENTRY_INCOMPLETE)
                                                     : nullptr;
    if (!entry || !attr)
        return;
    const zcEditSenderScope sender(m_pEditSender);
    if (zEditAttributeText(entry, attr->GetID(), checked ? L"1" : L"0")) {
        // The flag's own row shows the new value.
        const int row = FindRow(entry, zeF1RowKind::Text, attr->GetID());
        // ChangeValue sends no text event, so the row's update does not come back through
        // OnTextChanged as a second edit.
        if (row >= 0)
            if (auto* text = dynamic_cast<wxTextEntry*>(m_aRows[static_cast<size_t>(row)]->m_pControl))
                text->ChangeValue(checked ? "1" : "0");
        Edited(entry, attr->GetID());
        return;
    }
    // Refused: the tick the user just made is taken back.
    m_pIncomplete->SetValue(!checked);
}

void CAttributes1::ClearControls()
{
    m_aRows.clear();
    SetVirtualSize(0, 0);
}

// Replans the rows for the selection and refits the existing windows to them. Another document
// first drops the old rows and reloads the settings; with a null document the plan is made without
// edit rights.
void CAttributes1::Rebuild(zcDocument* doc, zcNode* selected, zcNode* entryNode, bool keepScroll,
                           CAttributes2* listPanel)
{
    if (doc != m_pDoc) {
        // The XML edit controls are made for one document.
        m_aRows.clear();
        LoadF1Settings(doc);
    }
    // Filling the controls can raise change events; while this is set the handlers ignore them
    // instead of writing to the document.
    m_bRebuilding = true;
    wxBusyCursor busy;
    Freeze();
    const bool canEdit = doc && zUserCanEditEntries(doc);
    m_pEntry = entryNode && entryNode->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(entryNode) : nullptr;
    if (m_pIncomplete)
        m_pIncomplete->SetValue(m_pEntry && m_pEntry->GetAttributeIByID(ATTRID_ENTRY_INCOMPLETE) != 0);
    // The pass stops at the next child once it has taken longer than the configured time.
    zcStopWatch watch;
    zsF1Limits limits;
    limits.m_nMaxRebuildMs = zReadMaxRebuildTime(zGetOptions());
    limits.m_nRowHeight = m_nRowHeight;
    // Captures watch and limits by reference, so both have to outlive the planning call, as they
    // do here.
    limits.m_fnTimeUp = [&watch, &limits] { return watch.GetTime() > limits.m_nMaxRebuildMs; };
    const zsF1Plan plan = zPlanAttributeRows(selected, entryNode, m_Config, canEdit, limits);
    // The previous rows hand their windows on to the new rows they fit; only what fits none is
    // made, only what no row takes is destroyed.
    std::vector<zsF1ControlKey> had, wanted;
    had.reserve(m_aRows.size());
    for (const auto& row : m_aRows)
        had.push_back(row->m_Key);
    wanted.reserve(plan.m_aRows.size());
    for (const zsF1RowPlan& p : plan.m_aRows)
        wanted.push_back(zF1ControlKeyFor(p, IsRTL(AttributeOf(p))));
    // For each new row, the index of the old row whose windows it takes, or a negative number. An
    // old index must come only once, since its row is moved out below and a second use would meet
    // an empty pointer.
    const std::vector<int> taken = zMatchF1Rows(had, wanted);
    std::vector<std::unique_ptr<Row>> previous = std::move(m_aRows);
    // A moved-from vector is only sure to be valid, so it is emptied explicitly before the new
    // rows go in.
    m_aRows.clear();
    m_aRows.reserve(plan.m_aRows.size());
    for (size_t i = 0; i < plan.m_aRows.size(); ++i) {
        const int from = taken[i];
        // Moved-out places in previous hold null, so clearing it afterwards destroys just the rows
        // left over.
        m_aRows.push_back(from >= 0 ? std::move(previous[static_cast<size_t>(from)]) : std::make_unique<Row>());
        ApplyRow(*m_aRows.back(), plan.m_aRows[i], wanted[i], i);
    }
    // Rows no new row took go with their windows.
    previous.clear();
    if (listPanel)
        listPanel->SetColumns(doc, plan.m_aColumns);
    if (!keepScroll)
        Scroll(0, 0);
    LayoutRows();
    Thaw();
    m_bRebuilding = false;
}

// Brings a fresh or reused row to its plan: line label, label, control, browse button. Windows
// that fit are kept and changed in place, so a field that stays between two rebuilds can keep its
// window.
void CAttributes1::ApplyRow(Row& row, const zsF1RowPlan& plan, const zsF1ControlKey& key, size_t index)
{
    row.m_Plan = plan;
    // A reused row may have been a new box that was filled; it starts afresh with the new plan.
    row.m_bCreated = false;
    const int id = kFirstControlID + static_cast<int>(index);
    row.m_nID = id;
    const bool heading = plan.m_eKind == zeF1RowKind::Heading;
    const wxFontWeight labelWeight = m_Config.m_bBoldLabels ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL;
    if (plan.m_sLineLabel.empty()) {
        if (row.m_pLineLabel)
            row.m_pLineLabel->Destroy();
        row.m_pLineLabel = nullptr;
    } else {
        const wxString label = DoubleAmpersands(plan.m_sLineLabel);
        if (!row.m_pLineLabel)
            row.m_pLineLabel = NewLabel(label, row.m_eLineLabelWeight);
        else if (row.m_pLineLabel->GetLabel() != label)
            row.m_pLineLabel->SetLabel(label);
        SetLabelWeight(row.m_pLineLabel, row.m_eLineLabelWeight, labelWeight);
        zApplyStyleColoursToLabel(m_pDoc, row.m_pLineLabel, 0, 0);
    }
    // The label, re-set only when its text changed.
    if (heading) {
        // A heading's text lives in m_pControl, so a label left over from the row's earlier use is
        // removed.
        if (row.m_pLabel) {
            row.m_pLabel->Destroy();
            row.m_pLabel = nullptr;
        }
    } else {
        const wxString label = DoubleAmpersands(plan.m_sLabel);
        if (!row.m_pLabel)
            row.m_pLabel = NewLabel(label, row.m_eLabelWeight);
        else if (row.m_pLabel->GetLabel() != label)
            row.m_pLabel->SetLabel(label);
        SetLabelWeight(row.m_pLabel, row.m_eLabelWeight, labelWeight);
        zApplyStyleColoursToLabel(m_pDoc, row.m_pLabel, plan.m_nElemID ? plan.m_nElemID : 0, plan.m_nAttrID);
    }
    zcAttribute* attr = AttributeOf(plan);
    // An equal key means the old control is of the right class and was made for the same needs. If
    // not, it is destroyed and m_pControl becomes null, which makes the case below create a new
    // one.
    const bool reuse = row.m_pControl && row.m_Key == key;
    if (!reuse) {
        row.DestroyControl();
        row.m_Key = key;
    } else if (row.m_pControl->GetId() != id && key.m_eClass != zeF1ControlClass::Heading) {
        row.m_pControl->SetId(id);
    }
    // The static casts below rest on m_Key describing m_pControl; a null control stays null
    // through the cast and is then created.
    switch (key.m_eClass) {
    case zeF1ControlClass::Heading: {
        const wxFontWeight weight = m_Config.m_bBoldHeadings ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL;
        auto* text = static_cast<wxStaticText*>(row.m_pControl);
        const wxString label = DoubleAmpersands(plan.m_sLabel);
        if (!text) {
            text = new wxStaticText(this, wxID_ANY, label);
            row.m_eHeadingWeight = wxFONTWEIGHT_NORMAL;
            row.m_pControl = text;
        } else if (text->GetLabel() != label) {
            text->SetLabel(label);
        }
        SetLabelWeight(text, row.m_eHeadingWeight, weight);
        break;
    }
    case zeF1ControlClass::Text: {
        auto* text = static_cast<CTextCtrl*>(row.m_pControl);
        if (!text) {
            text = new CTextCtrl(this, id, true, wxString(), nullptr, wxDefaultPosition, wxDefaultSize,
                                 plan.m_bReadOnly);
            text->SetRequestModifyCallback(&CAttributes1::OnAttemptEditCallback, this);
            text->Bind(wxEVT_TEXT, &CAttributes1::OnTextChanged, this);
            row.m_pControl = text;
        }
        // The font "Fonts.txt" names for this field in this section's language, if any.
        text->UseFont(FieldFont(plan));
        const wxString value = plan.m_eKind == zeF1RowKind::NewText ? wxString() : ValueText(plan);
        // Text that is already right is left alone, since setting it again would move the caret.
        if (text->GetValue() != value)
            text->ChangeValue(value);
        // Right-to-left fields read and align right to left.
        const bool rtl = IsRTL(attr);
        const long style = text->GetWindowStyleFlag();
        // Right-to-left fields lose left and centre alignment and gain right; the others only lose
        // right.
        const long wanted = rtl ? (style & ~(wxTE_LEFT | wxTE_CENTRE)) | wxTE_RIGHT : style & ~wxTE_RIGHT;
        if (wanted != style)
            text->SetWindowStyleFlag(wanted);
        zSetWindowRTLReading(text, rtl);
        break;
    }
    case zeF1ControlClass::Combo: {
        wxArrayString items;
        const bool rtl = IsRTL(attr);
        if (zcAttrList* list = attr ? attr->GetList() : nullptr)
            for (unsigned i = 0; i < list->GetNumItems(); ++i)
                items.Add(rtl ? wxString(zRTLOverride(list->GetItemText(i), kComboRTLLead))
                              : wxString(list->GetItemText(i)));
        auto* combo = static_cast<wxComboBox*>(row.m_pControl);
        if (!combo) {
            combo = new wxComboBox(this, id, ValueText(plan), wxDefaultPosition, wxDefaultSize, items,
                                   (plan.m_bReadOnly ? wxCB_READONLY : 0) | (rtl ? wxTE_RIGHT : 0));
            zSetWindowRTLReading(combo, rtl);
            combo->Bind(wxEVT_TEXT, &CAttributes1::OnTextChanged, this);
            combo->Bind(wxEVT_COMBOBOX, &CAttributes1::OnTextChanged, this);
            row.m_pControl = combo;
        } else {
            // Items before value: replacing the list can clear the shown text, which the
            // comparison after it then puts back.
            if (combo->GetStrings() != items)
                combo->Set(items);
            const wxString value = ValueText(plan);
            if (combo->GetValue() != value)
                combo->ChangeValue(value);
        }
        combo->Enable(!plan.m_bReadOnly);
        break;
    }
    case zeF1ControlClass::Choice: {
        wxArrayString items;
        // Position 0 is "-" for no item, so list index 2 sits at position 3; OnChoice subtracts
        // the 1 again.
        items.Add("-");
        int selection = 0;
        if (zcAttrList* list = attr ? attr->GetList() : nullptr) {
            // A choice's items have no mnemonics: "&" is shown as it is.
            for (unsigned i = 0; i < list->GetNumItems(); ++i)
                items.Add(IsRTL(attr) ? wxString(zRTLOverride(list->GetItemText(i))) : wxString(list->GetItemText(i)));
            if (plan.m_eKind == zeF1RowKind::Choice) {
                const int index = list->GetIndexFromID(static_cast<int>(plan.m_pNode->GetAttributeListID(attr)));
                // An ID the list does not know gives a negative index and falls back to "-".
                selection = index >= 0 ? index + 1 : 0;
            }
        }
        auto* choice = static_cast<wxChoice*>(row.m_pControl);
        if (!choice) {
            choice = new wxChoice(this, id, wxDefaultPosition, wxDefaultSize, items);
            choice->Bind(wxEVT_CHOICE, &CAttributes1::OnChoice, this);
            row.m_pControl = choice;
        } else if (choice->GetStrings() != items) {
            choice->Set(items);
        }
        zSetLayoutRTL(choice, IsRTL(attr));
        // A new box shows no choice until the user makes one.
        const int shown = plan.m_eKind == zeF1RowKind::NewChoice ? wxNOT_FOUND : selection;
        if (choice->GetSelection() != shown)
            choice->SetSelection(shown);
        choice->Enable(!plan.m_bReadOnly);
        break;
    }
    case zeF1ControlClass::Xml: {
        auto* xml = static_cast<ZDXMLEditor*>(row.m_pControl);
        if (!xml) {
            xml = new ZDXMLEditor(this, id, m_pDoc, true, false, true);
            xml->SetRequestModifyCallback(&CAttributes1::OnAttemptEditCallback, this);
            row.m_pControl = xml;
        }
        xml->SetReadOnly(false);
        if (plan.m_eKind == zeF1RowKind::NewText) {
            // A box that creates text content: the XML edit control without a node, empty.
            xml->SetNode(nullptr);
            // Text typed without a node is reported to OnNewTextTyped with this panel and the row.
            // The raw row pointer stays valid when rows change vectors, because only the
            // unique_ptr moves and not the Row.
            xml->m_pfnCreateFromText = &CAttributes1::OnNewTextTyped;
            xml->m_pCreateOwner = this;
            xml->m_pCreateData = &row;
            break;
        }
        xml->SetNode(plan.m_pNode, plan.m_nFirstChild);
        xml->SetReadOnly(plan.m_bReadOnly);
        break;
    }
    }
    // Only an editable field of an existing node gets the button; a new box has no attribute of
    // its own to write to yet.
    const bool browse = attr && zIsMediaAttribute(attr->GetDefaultType()) && !plan.m_bReadOnly &&
                        (plan.m_eKind == zeF1RowKind::Text || plan.m_eKind == zeF1RowKind::Combo);
    if (!browse) {
        row.DestroyBrowse();
    } else if (!row.m_pBrowse) {
        row.m_pBrowse = new wxButton(this, id + kBrowseIDOffset, "...");
        row.m_pBrowse->Bind(wxEVT_BUTTON, &CAttributes1::OnBrowse, this);
    } else if (row.m_pBrowse->GetId() != id + kBrowseIDOffset) {
        row.m_pBrowse->SetId(id + kBrowseIDOffset);
    }
}

wxStaticText* CAttributes1::NewLabel(const wxString& text, wxFontWeight& weight)
{
    weight = wxFONTWEIGHT_NORMAL;  // a new static text's own font
    return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
}

// The parameter shown is the row's record of the weight on screen and must change with the font,
// or the next comparison would go wrong.
void CAttributes1::SetLabelWeight(wxStaticText* label, wxFontWeight& shown, wxFontWeight wanted)
{
    // Setting a font lays the text out again: only when the weight changes.
    if (shown == wanted)
        return;
    wxFont font = label->GetFont();
    font.SetWeight(wanted);
    label->SetFont(font);
    shown = wanted;
}

// Places the windows from the rows' plans and the scroll offset. Rows whose m_bJoined is set share
// a line with the row before them; a single field gets label, control and button across the full
// width, and the tab order is set afterwards.
void CAttributes1::LayoutRows()
{
    const int w = GetClientSize().GetWidth();
    const int h = m_nRowHeight;
    // The configured width, but at most half the panel, with that half counted as at least 30:
    // with 250 configured and a panel of 400, the label gets 200.
    const int labelWidth = std::min(m_Config.m_nTextLabelWidth, std::max(w / 2, 30));
    std::vector<zsF1RowPlan> plans;
    plans.reserve(m_aRows.size());
    for (const auto& row : m_aRows)
        plans.push_back(row->m_Plan);
    const std::vector<size_t> lines = zF1RowLines(plans);
    // Line numbers count from 0 and rise with the rows, so the last one plus 1 is the number of
    // lines.
    const int numLines = lines.empty() ? 0 : static_cast<int>(lines.back()) + 1;
    SetVirtualSize(w, numLines * h);
    if (m_pIncomplete)
        m_pIncomplete->SetSize(CalcScrolledPosition(wxPoint(w / 2, 0)).x, CalcScrolledPosition(wxPoint(0, 0)).y,
                               std::max(w / 2, 10), h);
    for (size_t i = 0; i < m_aRows.size();) {
        size_t end = i + 1;
        while (end < m_aRows.size() && m_aRows[end]->m_Plan.m_bJoined)
            ++end;
        Row& row = *m_aRows[i];
        const wxPoint top = CalcScrolledPosition(wxPoint(0, static_cast<int>(lines[i]) * h));
        if (row.m_Plan.m_eKind == zeF1RowKind::Heading && end == i + 1) {
            // Half the width: the incomplete check box shares the first line.
            if (row.m_pControl)
                row.m_pControl->SetSize(0, top.y + 5, std::max(w / 2, 10), h - 5);
            i = end;
            continue;
        }
        if (end == i + 1) {
            if (row.m_pLabel)
                row.m_pLabel->SetSize(0, top.y, labelWidth, h);
            const int browse = row.m_pBrowse ? kBrowseWidth : 0;
            if (row.m_pControl)
                row.m_pControl->SetSize(labelWidth, top.y, std::max(w - labelWidth - browse, 10), h);
            if (row.m_pBrowse)
                row.m_pBrowse->SetSize(w - kBrowseWidth, top.y, kBrowseWidth, h);
            i = end;
            continue;
        }
        // A line of several fields: its label, then the fields side by side, 7 pixels apart,
        // each with its own label, control and browse button.
        const int lineLabel = row.m_pLineLabel ? labelWidth : 0;
        if (row.m_pLineLabel)
            row.m_pLineLabel->SetSize(0, top.y, labelWidth, h);
        const int n = static_cast<int>(end - i);
        // The gaps are given up when they alone would fill the space.
        const int gaps = kGroupedGap * (n - 1) < w - lineLabel ? kGroupedGap * (n - 1) : 0;
        // Example: three fields in a width of 600 with a line label of 100 leave 486 after two
        // gaps, so each gets 162 and they start at 100, 269 and 438, ending at 600.
        const int field = std::max((w - lineLabel - gaps) / n, 10);
        for (int k = 0; k < n; ++k) {
            Row& f = *m_aRows[i + static_cast<size_t>(k)];
            const int x = lineLabel + k * (field + (gaps ? kGroupedGap : 0));
            // A field of 162 with 120 configured gives its label 81; with a browse button the
            // label gets 54, the button 54 and the control the remaining 54.
            const int fieldLabel = std::min(m_Config.m_nTextLabelWidth, f.m_pBrowse ? field / 3 : field / 2);
            const int browse = f.m_pBrowse ? std::min((field - fieldLabel) / 2, kBrowseWidth) : 0;
            if (f.m_pLabel)
                f.m_pLabel->SetSize(x, top.y, fieldLabel, h);
            if (f.m_pControl)
                f.m_pControl->SetSize(x + fieldLabel, top.y, std::max(field - fieldLabel - browse, 10), h);
            if (f.m_pBrowse)
                f.m_pBrowse->SetSize(x + field - browse, top.y, std::max(browse, 1), h);
        }
        i = end;
    }
    // Keyboard order follows the rows: windows of no row first, then each row's control and
    // browse button in row order (the fields of a line in their order).
    wxWindow* previous = m_pIncomplete;
    for (const auto& row : m_aRows) {
        for (wxWindow* window : {row->m_pControl, static_cast<wxWindow*>(row->m_pBrowse)}) {
            if (!window || row->m_Plan.m_eKind == zeF1RowKind::Heading)
                continue;
            // MoveAfterInTabOrder needs a window to follow, so without the check box the first
            // control keeps its place and the rest line up behind it.
            if (previous)
                window->MoveAfterInTabOrder(previous);
            previous = window;
        }
    }
}

void CAttributes1::OnSize(wxSizeEvent& event)
{
    // Skip lets wxScrolledWindow handle the size as well, so its scrollbars are adjusted.
    event.Skip();
    if (!m_aRows.empty() || m_pIncomplete)
        LayoutRows();
}

// Compares against m_pControl only, so browse buttons are not found here and OnBrowse searches for
// them itself. The pointer returned is good only until the next Rebuild or ClearControls.
CAttributes1::Row* CAttributes1::RowOfWindow(wxObject* window)
{
    for (auto& row : m_aRows)
        if (row->m_pControl && row->m_pControl == window)
            return row.get();
    return nullptr;
}

void CAttributes1::Edited(zcNode* node, moID attrID)
{
    if (m_fnEdited)
        m_fnEdited(node, attrID);
}

// Asked by the text and XML controls before they let the user change them; false refuses the
// change. The rights come first, then the request for the entry, whose status is passed on to
// m_fnRefused when it is turned down.
bool CAttributes1::OnAttemptEditCallback(wxWindow* window, void* data)
{
    auto* panel = static_cast<CAttributes1*>(data);
    Row* row = panel->RowOfWindow(window);
    if (!row || !row->m_Plan.m_pNode || row->m_Plan.m_bReadOnly)
        return false;
    const zsF1RowPlan& plan = row->m_Plan;
    // An unused new box is asked about with ID 0, its parent's content, because the node that will
    // hold the attribute does not exist.
    const bool isNew = plan.m_eKind == zeF1RowKind::NewText && !row->m_bCreated;
    if (!zMayEditNodeField(plan.m_pNode, isNew ? 0 : plan.m_nAttrID))
        return false;
    zcEntry* entry = zGetNodeEntry(plan.m_pNode);
    if (!entry)
        return false;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (zRequestModify(entry, status, true))
        return true;
    // After the key's handling: the section window may rebuild the rows.
    if (panel->m_fnRefused)
        panel->CallAfter([panel, entry, status] { panel->m_fnRefused(entry, static_cast<int>(status)); });
    return false;
}

void CAttributes1::OnTextChanged(wxCommandEvent& event)
{
    if (m_bRebuilding)
        return;
    Row* row = RowOfWindow(event.GetEventObject());
    if (!row || !row->m_Plan.m_pNode || row->m_Plan.m_bReadOnly)
        return;
    // A reference, not a copy: the new box branch rewrites the row's plan so that later keystrokes
    // reach the created node.
    zsF1RowPlan& plan = row->m_Plan;
    std::wstring text = event.GetString().ToStdWstring();
    // A right-to-left combo's items carry direction marks: only the item itself is stored.
    if (plan.m_eKind == zeF1RowKind::Combo && IsRTL(AttributeOf(plan)))
        text = zStripRTLOverride(text, kComboRTLLead);
    const zcEditSenderScope sender(m_pEditSender);
    bool done = false;
    if (plan.m_nNumberingStyle && (plan.m_eKind == zeF1RowKind::Text || plan.m_eKind == zeF1RowKind::Combo)) {
        int number = 0;
        // Text that is no number in this style writes nothing; the warning shows the first three
        // as examples and done stays false, so the control is reset below.
        if (zEditTextToNumber(text, plan.m_nNumberingStyle, number))
            done = zEditAttributeText(plan.m_pNode, plan.m_nAttrID, std::to_wstring(number));
        else if (zcAttribute* attr = AttributeOf(plan))
            moLogVisibleWarningStr(L"\"" + text + L"\" is not a number of this field's numbering (such as " +
                                   zNumberToEditText(1, plan.m_nNumberingStyle) + L", " +
                                   zNumberToEditText(2, plan.m_nNumberingStyle) + L", " +
                                   zNumberToEditText(3, plan.m_nNumberingStyle) + L"); " + attr->GetName() +
                                   L" stays " + zNumberToEditText(plan.m_pNode->GetAttributeI(attr), plan.m_nNumberingStyle));
    } else if (plan.m_eKind == zeF1RowKind::CData) {
        done = zEditCData(plan.m_pNode, text);
    } else if (plan.m_eKind == zeF1RowKind::NewText && !row->m_bCreated) {
        // The first keystroke creates the node; the box then edits its attribute.
        if (zcNode* created = zCreateFromNewBox(plan.m_pNode, plan.m_nElemID, plan.m_nAttrID, text)) {
            row->m_bCreated = true;
            plan.m_pNode = created;
            plan.m_eKind = zeF1RowKind::Text;
            done = true;
        }
    } else {
        done = zEditAttributeText(plan.m_pNode, plan.m_nAttrID, text);
    }
    if (done) {
        // By now a new box's plan names the created node, so that node is what gets reported.
        Edited(plan.m_pNode, plan.m_eKind == zeF1RowKind::CData ? 0 : plan.m_nAttrID);
        return;
    }
    // Refused: the control shows its row's stored value again. The value is read when it is shown:
    // the refusal's rebuild may have run meanwhile and handed the control to another row, which
    // must not take the refused field's text.
    if (dynamic_cast<wxTextEntry*>(row->m_pControl)) {
        wxWindow* control = row->m_pControl;
        // The captured control is only compared with the rows' pointers until a row is found that
        // still owns it, so a destroyed window is not touched.
        CallAfter([this, control] {
            for (auto& r : m_aRows) {
                if (r->m_pControl != control)
                    continue;
                auto* text = r->m_Plan.m_pNode ? dynamic_cast<wxTextEntry*>(control) : nullptr;
                if (!text)
                    return;
                const wxString value = r->m_Plan.m_eKind == zeF1RowKind::NewText ? wxString() : ValueText(r->m_Plan);
                if (text->GetValue() != value)
                    text->ChangeValue(value);
                return;
            }
        });
    }
}

void CAttributes1::OnChoice(wxCommandEvent& event)
{
    if (m_bRebuilding)
        return;
    Row* row = RowOfWindow(event.GetEventObject());
    if (!row || !row->m_Plan.m_pNode)
        return;
    zcAttribute* attr = AttributeOf(row->m_Plan);
    if (!attr || !attr->GetList())
        return;
    const int s = event.GetSelection();
    // Undoes the shift by the leading "-": position 3 is list index 2, while 0 or no selection
    // means item 0, none.
    const int itemID = s <= 0 ? 0 : attr->GetList()->GetItemID(static_cast<unsigned>(s - 1));
    const zcEditSenderScope sender(m_pEditSender);
    if (row->m_Plan.m_eKind == zeF1RowKind::NewChoice) {
        zsF1RowPlan& plan = row->m_Plan;
        zcNode* created = zCreateListElemFromNewBox(plan.m_pNode, plan.m_nElemID, plan.m_nAttrID, itemID);
        if (!created) {
            zMessageBox("Edit failed (entry was possibly externally modified, e.g. by another user - please reselect "
                        "and try again, if entry still present)",
                        "Edit failed due to entry-changed detection", wxOK | wxICON_INFORMATION | wxCENTRE, this);
            // Back to no selection, so the box still reads as unused and can be tried again.
            static_cast<wxChoice*>(row->m_pControl)->SetSelection(wxNOT_FOUND);
            return;
        }
        // The box now edits the created node's list value.
        plan.m_pNode = created;
        plan.m_eKind = zeF1RowKind::Choice;
        Edited(created, plan.m_nAttrID);
        return;
    }
    if (zEditSingleListItem(row->m_Plan.m_pNode, row->m_Plan.m_nAttrID, itemID)) {
        Edited(row->m_Plan.m_pNode, row->m_Plan.m_nAttrID);
        return;
    }
    // Refused: the selection returns to the item the node still holds, as ApplyRow would show it.
    const int index = attr->GetList()->GetIndexFromID(static_cast<int>(row->m_Plan.m_pNode->GetAttributeListID(attr)));
    static_cast<wxChoice*>(row->m_pControl)->SetSelection(index >= 0 ? index + 1 : 0);
}

void CAttributes1::OnBrowse(wxCommandEvent& event)
{
    Row* row = nullptr;
    for (auto& r : m_aRows)
        if (r->m_pBrowse && r->m_pBrowse == event.GetEventObject())
            row = r.get();
    zcAttribute* attr = row ? AttributeOf(row->m_Plan) : nullptr;
    zcEntry* entry = attr ? zGetNodeEntry(row->m_Plan.m_pNode) : nullptr;
    // Rights and the entry request come before the file dialog, so the user does not pick a file
    // for a field that cannot be changed.
    if (!entry || !zMayEditNodeField(row->m_Plan.m_pNode, attr->GetID()) || !zRequestModify(entry, true))
        return;
    zcDocument* doc = zGetNodeDoc(entry);
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    const std::wstring folder = dict && dict->GetSoundPath() ? dict->GetSoundPath() : L"";
    const std::wstring chosen = zDlgFileOpen(wxString(zMediaFileFilter(attr->GetDefaultType())).ToStdWstring(), folder,
                                             {}, wxString(wxFileSelectorPromptStr).ToStdWstring(), true, this);
    // An empty path means the dialog gave no file; nothing is changed.
    if (chosen.empty())
        return;
    // Only the name is stored: a file outside the sound folder is copied in, or the user learns
    // that it will not be found.
    switch (zMediaPlace(chosen, folder)) {
    case zeMediaPlace::InFolder:
        break;
    // Without a sound folder the user is only informed; the name goes on to be stored.
    case zeMediaPlace::NoFolder:
        zMessageBox(wxString(zTranslateWith("ATTRIBUTES_MEDIA_NO_FOLDER", chosen)), wxString(),
                    wxOK | wxICON_INFORMATION | wxCENTRE, this);
        break;
    case zeMediaPlace::OutsideFolder:
        if (zMessageBox(wxString(zTranslateWith("ATTRIBUTES_MEDIA_COPY_ASK", folder)),
                        wxString(), wxYES_NO | wxICON_QUESTION | wxCENTRE, this) == wxYES) {
            std::wstring error;
            if (!zCopyMediaIntoFolder(chosen, folder, error)) {
                zMessageBox(wxString(zTranslate("ATTRIBUTES_MEDIA_COPY_FAILED")) + "\n" + wxString(error), wxString(),
                            wxOK | wxICON_WARNING | wxCENTRE, this);
                // A failed copy ends here with the attribute untouched, whereas declining the copy
                // still goes on to store the name.
                return;
            }
        } else {
            zMessageBox(wxString(zTranslateWith("ATTRIBUTES_MEDIA_NOT_FOUND", folder)),
                        wxString(), wxOK | wxICON_INFORMATION | wxCENTRE, this);
        }
        break;
    }
    const wxString name = wxFileName(chosen).GetFullName();
    const zcEditSenderScope sender(m_pEditSender);
    if (!zEditAttributeText(row->m_Plan.m_pNode, attr->GetID(), name.ToStdWstring()))
        return;
    if (auto* text = dynamic_cast<wxTextEntry*>(row->m_pControl))
        text->ChangeValue(name);
    Edited(row->m_Plan.m_pNode, attr->GetID());
}

void CAttributes1::OnNewTextTyped(void* owner, void* data, int, ZDXMLEditor* control, const std::wstring& text)
{
    auto* panel = static_cast<CAttributes1*>(owner);
    auto* row = static_cast<Row*>(data);
    // Ignored during a rebuild, once the node exists, or when the row now holds another control,
    // as the callback data stays with the control.
    if (panel->m_bRebuilding || row->m_bCreated || row->m_pControl != control)
        return;
    zsF1RowPlan& plan = row->m_Plan;
    // Taken before the creation: with element ID 0 the text is appended to the parent, so with 3
    // children there the new content starts at child 3. A newly made element is shown from child
    // 0.
    const int first = plan.m_nElemID ? 0 : plan.m_pNode->GetNumChildren();
    const zcEditSenderScope sender(panel->m_pEditSender);
    zcNode* target = zCreateFromNewBox(plan.m_pNode, plan.m_nElemID, 0, text);
    if (!target) {
        // Deferred so that the control's own handling of the typing ends first. g_LiveXMLEditors
        // is asked before the pointer is used, since the control may be gone by then.
        panel->CallAfter([panel, control] {
            // Only while the control is still an empty new box (a rebuild may have handed it on).
            if (!g_LiveXMLEditors.count(control))
                return;
            Row* owner = panel->RowOfWindow(control);
            if (owner && owner->m_Plan.m_eKind == zeF1RowKind::NewText && !owner->m_bCreated)
                control->SetText(wxString());
        });
        return;
    }
    // The box becomes an ordinary XML row of what it created.
    row->m_bCreated = true;
    plan.m_pNode = target;
    plan.m_nFirstChild = first;
    plan.m_eKind = zeF1RowKind::Xml;
    // SetNode waits until the control has returned from the call that led here.
    panel->CallAfter([panel, control, target, first] {
        // Unless a rebuild meanwhile handed the control to another row.
        if (!g_LiveXMLEditors.count(control))
            return;
        Row* owner = panel->RowOfWindow(control);
        if (owner && owner->m_Plan.m_pNode == target && owner->m_Plan.m_eKind == zeF1RowKind::Xml)
            control->SetNode(target, first);
    });
    panel->Edited(target, 0);
}

// Detaches rows whose node does not lie in the entry; a null entry detaches all. It climbs from
// each node through GetParent, so it must run while those nodes can still be read.
void CAttributes1::CheckForRemovedNodeControls(zcEntry* entry)
{
    for (auto& row : m_aRows) {
        zcNode* node = row->m_Plan.m_pNode;
        if (!node && entry)
            continue;
        bool inside = false;
        for (zcNode* p = node; entry && p; p = p->GetParent())
            inside = inside || p == entry;
        if (inside)
            continue;
        if (row->m_pControl && row->m_Plan.m_eKind != zeF1RowKind::Heading)
            row->m_pControl->Disable();
        if (auto* xml = dynamic_cast<ZDXMLEditor*>(row->m_pControl))
            xml->SetNode(nullptr);
        // With the node null, the handlers that test m_pNode return at once, so a detached row
        // does not write into a removed node.
        row->m_Plan.m_pNode = nullptr;
        row->m_Plan.m_nElemID = 0;
        row->m_Plan.m_nAttrID = 0;
    }
}
