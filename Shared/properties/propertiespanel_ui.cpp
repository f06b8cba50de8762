/*
 * Shows a property set as a report list and changes its values one at a time. The constructor
 * turns the rows of zBuildPropertyRows into list items and records which property each item stands
 * for. Activating an item runs EditRow, which picks an editor by metatype and type, and then
 * Apply, which stores the value, calls the listeners and rewrites the cell. The panel has two
 * hosts here: a dialog that edits the caller's set directly, and a row of the text-input dialog
 * that edits a private copy until Commit writes the differences back.
 */
#include "Shared/properties/propertiespanel_ui.h"

#include "Shared/controls/windowicon_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/properties/propertyrows.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/fontdlg.h>
#include <wx/icon.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/wupdlock.h>

namespace {

const wchar_t kPanelContext[] = L"PropertiesPanel";
const wchar_t kDialogContext[] = L"DlgProperties";

// These values serve as list column numbers, so their order must match the titles appended in the
// panel's constructor.
enum EColumn { kColCategory, kColProperty, kColValue, kColDefault, kColType, kColDescription };

// The check-box editor of a boolean: the shared text-input dialog with one check-box row under the
// setting's full name and help.
bool AskToggle(const zcVar& var, bool current, bool& result)
{
    // The display path is empty for the root group, so the name then stands alone; a path "/Group"
    // and a name "Key" give "/Group/Key".
    const std::wstring path = zPropertyDisplayPath(var);
    zcControlDescCheckbox box(path.empty() ? var.GetName() : path + L"/" + var.GetName(), current);
    std::vector<zsTextInputField> fields{zsTextInputField(&box)};
    const std::wstring message = L"Modify value: " + zPropertyToggleMessage(var);
    if (!zGetTextInputValuesFromUser(nullptr, fields, message.c_str(), L"Modify value"))
        return false;
    // The dialog reports a ticked box as the text "1"; any other text counts as not ticked.
    result = fields[0].m_strResult == L"1";
    return true;
}

// The text editor: the shared text-entry dialog, multi-line for strings, single-line for numbers.
// A password is typed masked into an empty field, so it is never shown on screen.
bool AskText(wxWindow* parent, const zcVar& var, const std::wstring& value, std::wstring& result)
{
    const wxString prompt(zPropertyEditPrompt(var));
    const wxString start(zPropertyEditorStartText(var, value));
    if (var.GetMetatype() == zMETATYPE_PASSWORD) {
        wxPasswordEntryDialog dlg(parent, prompt, "Enter new value", start);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        result = dlg.GetValue().ToStdWstring();
        return true;
    }
    moTextEntryDialog dlg(parent, prompt, "Enter new value", start, wxOK | wxCANCEL | wxCENTRE, wxDefaultPosition,
                          zPropertyEditorIsMultiline(var), false, true);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    result = dlg.GetValue().ToStdWstring();
    return true;
}

bool AskFolder(const std::wstring& value, std::wstring& result)
{
    // The flag limits the choice to existing folders, the condition zApplyPropertyEdit tests again
    // before storing, since values also reach it by way of zCommitPropertyEdits.
    wxDirDialog dlg(nullptr, "Choose folder", value, wxDD_DEFAULT_STYLE | wxRESIZE_BORDER | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    result = dlg.GetPath().ToStdWstring();
    return true;
}

bool AskFont(const std::wstring& value, std::wstring& result)
{
    wxFontData data;
    // Only the first 31 characters of the stored name select the starting font; a shorter or empty
    // value passes through substr unchanged.
    wxFont initial(wxFontInfo().FaceName(value.substr(0, 31)));
    data.SetInitialFont(initial);
    // Only the face name is returned below, so a colour or underline chosen here would be lost.
    data.EnableEffects(false);
    wxFontDialog dlg(nullptr, data);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    result = dlg.GetFontData().GetChosenFont().GetFaceName().ToStdWstring();
    return true;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CPropertiesPanel, wxPanel)
    EVT_LIST_ITEM_ACTIVATED(CPropertiesPanel::kListId, CPropertiesPanel::OnListProperties)
    EVT_SIZE(CPropertiesPanel::OnSize)
wxEND_EVENT_TABLE()

CPropertiesPanel::CPropertiesPanel(wxWindow* parent, zcProperties* props, const std::wstring& prefix,
                                   const wxSize& size, const std::wstring& heading)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_pProperties(props),
      m_strPrefix(prefix)
{
    // Paired with the zDebugContextLeave in the destructor; both must name the same context.
    zDebugContextEnter(kPanelContext);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (!heading.empty())
        sizer->Add(new wxStaticText(this, wxID_ANY, wxString(heading)), 0, wxEXPAND | wxALL, 1);
    m_pList = new wxListCtrl(this, kListId, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    sizer->Add(m_pList, 1, wxEXPAND, 0);
    for (const char* title : {"Category", "Property", "Value", "Default", "Type", "Description"})
        m_pList->AppendColumn(title);

    const std::vector<zsPropertyRow> rows = zBuildPropertyRows(m_pProperties, m_strPrefix);
    for (const zsPropertyRow& r : rows) {
        const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxString(r.sCategory));
        // Row and property numbers part as soon as the prefix filters something out: if property 0
        // is not shown, row 0 stands for property 1. Edits must therefore go through this map.
        m_RowToIndex[row] = r.nIndex;
        m_pList->SetItem(row, kColProperty, wxString(r.sName));
        m_pList->SetItem(row, kColValue, wxString(r.sValue));
        m_pList->SetItem(row, kColDefault, wxString(r.sDefault));
        m_pList->SetItem(row, kColType, wxString(r.sType));
        m_pList->SetItem(row, kColDescription, wxString(r.sDescription));
    }
    // Without any category the column gets width 0 instead of being left out, which keeps the
    // EColumn numbers valid for the other cells.
    m_pList->SetColumnWidth(kColCategory, zPropertyRowsHaveCategory(rows) ? wxLIST_AUTOSIZE : 0);
    m_pList->SetColumnWidth(kColProperty, wxLIST_AUTOSIZE);
    m_pList->SetColumnWidth(kColValue, wxLIST_AUTOSIZE);
    m_pList->SetColumnWidth(kColDefault, 95);
    m_pList->SetColumnWidth(kColType, wxLIST_AUTOSIZE);
    m_pList->SetColumnWidth(kColDescription, wxLIST_AUTOSIZE);
    SetSizer(sizer);
}

CPropertiesPanel::~CPropertiesPanel()
{
    zDebugContextLeave(kPanelContext);
}

int CPropertiesPanel::GetPropertyIndexOfRow(long row) const
{
    const auto it = m_RowToIndex.find(row);
    return it == m_RowToIndex.end() ? -1 : static_cast<int>(it->second);
}

void CPropertiesPanel::OnSize(wxSizeEvent& event)
{
    Layout();
    // The pointer is null until the constructor has created the list, so a size event handled
    // before that only runs the layout.
    if (m_pList) {
        wxWindowUpdateLocker freeze(m_pList);
        // The column is first fitted to its content again, then measured and narrowed. Measuring
        // the current width instead would keep a once narrowed column narrow: content of 400
        // pixels is cut to 200 in a client width of 800, and must return to 400 when the width
        // grows to 1600.
        m_pList->SetColumnWidth(kColValue, wxLIST_AUTOSIZE);
        const int width = m_pList->GetColumnWidth(kColValue);
        const int fitted = zFitPropertyValueColumn(width, GetClientSize().GetWidth());
        if (fitted != width)
            m_pList->SetColumnWidth(kColValue, fitted);
    }
    // Lets the default size handling run as well.
    event.Skip();
}

void CPropertiesPanel::OnListProperties(wxListEvent& event)
{
    EditRow(event.GetIndex());
}

void CPropertiesPanel::EditRow(long row)
{
    if (!m_pProperties)
        return;
    const int found = GetPropertyIndexOfRow(row);
    if (found < 0)
        return;
    const unsigned index = static_cast<unsigned>(found);
    const zcVar var = m_pProperties->GetPropertyVar(index);
    const std::wstring value = m_pProperties->GetPropertyValue(index);
    std::wstring newValue;
    bool apply = false;
    // The font metatype is tested before the type, so it decides on its own, while the folder
    // metatype counts only for properties that are not boolean.
    if (var.GetMetatype() == zMETATYPE_FONT) {
        apply = AskFont(value, newValue);
    } else if (var.GetType() != zTYPE_BOOL) {
        if (var.GetMetatype() == zMETATYPE_FOLDER)
            apply = AskFolder(value, newValue);
        else
            apply = AskText(this, var, value, newValue);
    } else {
        const bool current = zStrIsTrueHelper(value);
        bool checked = current;
        // A confirmed but unchanged check box applies nothing, so no listener is called. The other
        // editors apply on every confirmation, even when the text is the same.
        if (AskToggle(var, current, checked) && checked != current) {
            newValue = checked ? L"1" : L"0";
            apply = true;
        }
    }
    if (apply)
        Apply(row, index, newValue);
}

void CPropertiesPanel::Apply(long row, unsigned index, const std::wstring& value)
{
    std::wstring error;
    // A refused value leaves the set, the cell and the listeners untouched; the user only sees the
    // reason.
    if (!zApplyPropertyEdit(*m_pProperties, index, value, &error)) {
        zMessageBox(error, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_WARNING | wxCENTRE, this);
        return;
    }
    wxWindowUpdateLocker freeze(m_pList);
    const zcVar var = m_pProperties->GetPropertyVar(index);
    // The loop runs over a copy, so a listener may add or remove entries of m_Listeners without
    // invalidating the iteration. The copied shared pointers also keep each function alive until
    // the loop ends.
    const auto listeners = m_Listeners;
    for (const auto& listener : listeners)
        if (listener && *listener)
            (*listener)(var);
    // The cell is filled from the set, not from `value`, because zApplyPropertyEdit may store a
    // cleaned form: "+007" typed for an integer is stored as "7".
    m_pList->SetItem(row, kColValue, wxString(zPropertyDisplayValue(var, m_pProperties->GetPropertyValue(index))));
}

namespace {

// The text-input dialog's property-list row: a panel over a copy of the set.
class CPropertyListRow : public zcPropertyListRow
{
public:
    // `props` is dereferenced for the copy, so it must not be null, and the set must live until
    // the last Commit.
    CPropertyListRow(wxWindow* parent, zcProperties* props, const std::wstring& prefix)
        : m_pProperties(props), m_Copy(*props),
          m_pPanel(new CPropertiesPanel(parent, &m_Copy, prefix, wxSize(-1, 90), std::wstring()))
    {
    }
    wxWindow* GetWindow() const override { return m_pPanel; }
    // The method is const but hands out a set the caller may change, hence the cast; such changes
    // are picked up by Commit.
    zcProperties* GetCopy() const override { return const_cast<zcProperties*>(&m_Copy); }
    // Writes back only what differs. The values are checked again here because one accepted by the
    // panel can fail later, for example when a chosen folder has since been removed. A refused
    // value stays in the copy and its property's name is logged.
    void Commit() override
    {
        std::vector<std::wstring> refused;
        zCommitPropertyEdits(m_Copy, *m_pProperties, &refused);
        for (const std::wstring& name : refused)
            moLog(L"Property list: the value of %ls was refused by its type check and not stored", name.c_str());
    }

private:
    zcProperties* m_pProperties;
    // Must stay declared before m_pPanel: members are initialised in declaration order, and the
    // panel's constructor reads its rows from this copy.
    zcProperties m_Copy;
    CPropertiesPanel* m_pPanel;  // owned by the dialog
};

}  // namespace

void zInstallPropertyListRows()
{
    // The returned row holds the copy its panel points to, so it must stay alive for as long as
    // the panel can be used.
    zSetPropertyListRowMaker([](wxWindow* parent, zcProperties* props, const std::wstring& prefix) {
        return std::unique_ptr<zcPropertyListRow>(std::make_unique<CPropertyListRow>(parent, props, prefix));
    });
}

CDlgProperties::CDlgProperties(wxWindow* parent, zcProperties* props, const std::wstring& title,
                               const std::wstring& prefix, const std::wstring& heading, const std::wstring& iconPath)
    : wxDialog(parent, wxID_ANY, wxString(title), wxDefaultPosition, wxSize(750, 370),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_pProperties(props)
{
    zDebugContextEnter(kDialogContext);
    ZASSERT(m_pProperties != nullptr);
    zSetWindowIcon(this, iconPath);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The panel works on the caller's set itself, not on a copy, so there is nothing to commit or
    // undo when the dialog closes.
    m_pPanel = new CPropertiesPanel(this, m_pProperties, prefix, wxDefaultSize, heading);
    sizer->Add(m_pPanel, 1, wxEXPAND | wxALL, 2);
    // The id wxID_OK is enough to close the dialog through wxDialog's own button handling, so no
    // handler is bound.
    auto* ok = new wxButton(this, wxID_OK, wxString(zTranslate("DIALOG_OK")));
    sizer->Add(ok, 0, wxALIGN_CENTER | wxALL, 2);
    ok->SetDefault();
    ok->SetFocus();
    SetSizer(sizer);
    Layout();
}

CDlgProperties::~CDlgProperties()
{
    zDebugContextLeave(kDialogContext);
}
