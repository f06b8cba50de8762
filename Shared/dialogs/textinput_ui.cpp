/*
 * Builds modal dialogs from the caller's data and hands the edited data back after OK. In the
 * multi-row dialog the row index ties the parts together: the constructor records it for each
 * control, the handlers use it to write into the value list, and zGetTextInputValuesFromUser
 * copies that list into the rows. Property lists come from a maker function that must be installed
 * before such a dialog is built. The single-value dialog does the same with one string. The
 * generic dialog leaves all data to its panel and needs InitBegin before AddPanel, with InitEnd
 * last.
 */
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/dialogs/pngfile_ui.h"

#include "Shared/controls/textctrl_ui.h"
#include "Shared/controls/windowicon_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/text/menulabel.h"
#include "Shared/text/scripthooks.h"
#include "Shared/text/windowtext_ui.h"

#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menuitem.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <atomic>

namespace {

// The help button's label: the menu text without mnemonic and accelerator.
wxString HelpLabel()
{
    return wxMenuItem::GetLabelText(zTranslate("MENU_HELP"));
}

} // namespace

// ---- CDlgTextInput ----

namespace {
// Null means that no maker is installed. The pointer is atomic, so it can be set and read from
// different threads without a data race.
std::atomic<zMakePropertyListRowFunction> g_MakePropertyListRow{nullptr};
} // namespace

// Replaces any earlier maker, and null turns property-list rows off again. Dialogs already built
// keep the rows they have.
void zSetPropertyListRowMaker(zMakePropertyListRowFunction maker)
{
    g_MakePropertyListRow.store(maker);
}

bool zCanMakePropertyListRows()
{
    return g_MakePropertyListRow.load() != nullptr;
}

wxIMPLEMENT_DYNAMIC_CLASS(CDlgTextInput, wxDialog);

// Reads `fields` only while constructing; afterwards the handlers work with row indices into
// m_Values. A null title becomes an empty one, and a null or empty message adds neither height nor
// a message box.
CDlgTextInput::CDlgTextInput(wxWindow* parent, const std::vector<zsTextInputField>& fields, const wchar_t* message,
                             const wchar_t* title, int contentHeight, const wxString& imagePath,
                             const std::wstring& helpTopic, const std::wstring& iconPath)
    : wxDialog(parent, wxID_ANY, title ? title : L"", wxDefaultPosition,
               wxSize(kTextInputDialogWidth,
                      contentHeight + (message && *message ? kTextInputMessageHeight : 0)),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    , m_strHelpTopic(helpTopic)
{
    zSetWindowIcon(this, iconPath);
    // Taken before any sizer is attached, so that zFitToMinSize below receives the size asked for
    // in the constructor call.
    const wxSize initialSize = GetSize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (!imagePath.empty()) {
        row->Add(new wxStaticBitmap(this, wxID_ANY, zLoadPngFile(imagePath.ToStdWstring())), 0, wxALL, 2);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 1, wxEXPAND);
    top->Add(row, 1, wxEXPAND);

    if (message && *message)
        column->Add(new wxTextCtrl(this, wxID_ANY, message, wxDefaultPosition, wxSize(-1, 85),
                                   wxTE_READONLY | wxTE_MULTILINE | wxBORDER_STATIC),
                    0, wxEXPAND | wxALL, 2);

    // Each row gets a slot here, even one that ends up without a control, so that indices into
    // m_Values match those of the caller's list.
    m_Values = zTextInputInitialValues(fields);
    wxWindow* first = nullptr;
    for (size_t i = 0; i < fields.size(); ++i) {
        const zsTextInputField& f = fields[i];
        if (f.m_pControlDesc) {
            const int kind = f.m_pControlDesc->GetKind();
            if (kind == 2) {
                const auto* desc = static_cast<const zcControlDescCheckbox*>(f.m_pControlDesc);
                auto* box = new wxCheckBox(this, wxID_ANY, desc->m_sLabel);
                box->SetValue(desc->m_bChecked);
                m_CheckBoxes[box] = i;
                box->Bind(wxEVT_CHECKBOX, &CDlgTextInput::OnCheckBox, this);
                column->Add(box, 0, wxEXPAND | wxALL, 2);
                // Focus goes to the first check box or text field; a property list is not
                // considered.
                if (!first)
                    first = box;
            } else if (kind == 1) {
                const auto* desc = static_cast<const zcControlDescPropertiesPanel*>(f.m_pControlDesc);
                // Loaded once into a local, so the null test and the call use the same function
                // even if the maker is replaced in between.
                const zMakePropertyListRowFunction make = g_MakePropertyListRow.load();
                if (make && desc->m_pProperties)
                    if (std::unique_ptr<zcPropertyListRow> list = make(this, desc->m_pProperties, desc->m_sPrefix)) {
                        // The sizer holds only the window. m_PropertyLists owns the row object,
                        // which must live until OnOK calls Commit on it.
                        column->Add(list->GetWindow(), 1, wxEXPAND | wxALL, 2);
                        m_PropertyLists[i] = std::move(list);
                    }
            }
            // Rows of any control kind stop here and get neither a static label nor a text field.
            // An unknown kind just keeps its initial value.
            continue;
        }
        // The id follows the row index, not the number of text fields: with a check box in row 0,
        // the field in row 1 has id 10800.
        const wxWindowID id = kTextInputFirstFieldId + static_cast<int>(i);
        wxTextCtrl* text = nullptr;
        if (f.m_bUseCTextCtrl) {
            text = new CTextCtrl(this, id, true, f.m_strValue, nullptr, wxDefaultPosition, wxSize(-1, f.m_nHeight),
                                 f.m_bReadOnly, f.m_bMultiLine, nullptr, f.m_bPassword ? wxTE_PASSWORD : 0);
        } else {
            long style = 0;
            wxSize size = wxDefaultSize;
            if (f.m_bMultiLine) {
                style |= wxTE_MULTILINE;
                size = wxSize(-1, f.m_nHeight);
            }
            if (f.m_bReadOnly)
                style |= wxTE_READONLY;
            if (f.m_bPassword)
                style |= wxTE_PASSWORD;
            text = new wxTextCtrl(this, id, f.m_strValue, wxDefaultPosition, size, style);
        }
        // Alignment is set after creation so that both kinds of text field share this one path.
        if (f.m_bRightToLeft) {
            text->SetWindowStyleFlag(text->GetWindowStyleFlag() | wxTE_RIGHT);
            zSetWindowRTLReading(text, true);
        }
        m_TextCtrls[text] = i;
        column->Add(new wxStaticText(this, wxID_ANY, f.m_strLabel), 0, wxEXPAND | wxALL, 2);
        // Multi-line fields share the spare height when the dialog grows, while single-line fields
        // keep theirs.
        column->Add(text, f.m_bMultiLine ? 1 : 0, wxEXPAND | wxALL, 2);
        if (!first)
            first = text;
    }

    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
    wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    if (!m_strHelpTopic.empty() && buttons)
        buttons->Add(new wxButton(this, kTextInputHelpId, HelpLabel()), 0, wxALL, 2);
    if (buttons)
        top->Add(buttons, 0, wxEXPAND | wxALL, 2);
    // OnOK does not skip the event, so wxDialog's own OK handling does not run and OnOK must end
    // the modal loop itself. Cancel has no handler here and is left to wxDialog.
    Bind(wxEVT_BUTTON, &CDlgTextInput::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CDlgTextInput::OnHelp, this, kTextInputHelpId);

    SetSizer(top);
    zFitToMinSize(this, initialSize);
    CentreOnScreen();
    if (first)
        first->SetFocus();
}

// Text fields are read only now, whereas check boxes have already been written by OnCheckBox.
// Commit changes the caller's property sets directly, so those edits do not pass through m_Values.
// EndModal ends the loop but leaves the dialog object alive, so GetValues still works afterwards.
void CDlgTextInput::OnOK(wxCommandEvent&)
{
    moLog("CDlgTextInput::OnOK");
    for (const auto& [ctrl, index] : m_TextCtrls)
        if (index < m_Values.size())
            m_Values[index] = ctrl->GetValue().ToStdWstring();
    for (const auto& [row, list] : m_PropertyLists)
        list->Commit();
    EndModal(wxID_OK);
}

zcProperties* CDlgTextInput::GetPropertyListCopy(size_t row) const
{
    const auto it = m_PropertyLists.find(row);
    return it == m_PropertyLists.end() ? nullptr : it->second->GetCopy();
}

// Runs on user clicks only, as SetValue in the constructor sends no event; the starting state
// comes from zTextInputInitialValues. A sender that is no check box casts to null, is not found in
// the map and is never dereferenced.
void CDlgTextInput::OnCheckBox(wxCommandEvent& event)
{
    auto* box = wxDynamicCast(event.GetEventObject(), wxCheckBox);
    const auto it = m_CheckBoxes.find(box);
    if (it != m_CheckBoxes.end() && it->second < m_Values.size())
        m_Values[it->second] = box->GetValue() ? L"1" : L"0";
}

void CDlgTextInput::OnHelp(wxCommandEvent&)
{
    if (!m_strHelpTopic.empty())
        zShowHelp(m_strHelpTopic);
}

// In no-user-interaction mode the dialog is still built but ShowModal is skipped. OnOK then never
// runs, so the results are the initial values and no property list is committed.
bool zGetTextInputValuesFromUser(wxWindow* parent, std::vector<zsTextInputField>& fields, const wchar_t* message,
                                 const wchar_t* title, const wxString& imagePath, const std::wstring& helpTopic,
                                 const std::wstring& iconPath)
{
    // Passes on whether a maker exists, so that no height is reserved for lists that cannot be
    // made. A labelled single-line field plus an unlabelled check box row gives 150 + 20 + 20 + 20
    // = 210, and a message raises that to 270.
    const int height = zTextInputContentHeight(fields, zCanMakePropertyListRows());
    CDlgTextInput dialog(parent, fields, message, title, height, imagePath, helpTopic, iconPath);
    if (zApp()->GetNoUserInteraction() || dialog.ShowModal() == wxID_OK) {
        const std::vector<std::wstring>& values = dialog.GetValues();
        for (size_t i = 0; i < values.size() && i < fields.size(); ++i)
            fields[i].m_strResult = values[i];
        return true;
    }
    return false;
}

// ---- moTextEntryDialog ----

wxIMPLEMENT_DYNAMIC_CLASS(moTextEntryDialog, wxDialog);

// m_strValue starts as the initial value and changes only in OnOK. The busy cursor lasts until the
// constructor returns.
moTextEntryDialog::moTextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                     const wxString& value, long buttons, const wxPoint& pos, bool multiLine,
                                     bool rightToLeft, bool selectAll)
    : wxDialog(parent, wxID_ANY, caption, pos, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX)
    , m_strValue(value)
{
    wxBusyCursor busy;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(CreateTextSizer(message), 0, wxALL, 10);
    m_pText = new CTextCtrl(this, ID_TEXT, true, value, nullptr, wxDefaultPosition,
                            multiLine ? wxSize(480, 300) : wxSize(480, -1), false, multiLine);
    if (rightToLeft) {
        m_pText->SetWindowStyleFlag(m_pText->GetWindowStyleFlag() | wxTE_RIGHT);
        zSetWindowRTLReading(m_pText, true);
    }
    top->Add(m_pText, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // `buttons` also carries the wxCENTRE layout flag, so it is masked down to the flags that name
    // buttons.
    if (wxSizer* row = CreateStdDialogButtonSizer(buttons & (wxOK | wxCANCEL)))
        top->Add(row, 0, wxEXPAND | wxALL, 10);
    Bind(wxEVT_BUTTON, &moTextEntryDialog::OnOK, this, wxID_OK);
    SetAutoLayout(true);
    SetSizer(top);
    top->SetSizeHints(this);
    top->Fit(this);
    // Centring comes after Fit because it depends on the final size.
    if (buttons & wxCENTRE)
        Centre(wxBOTH);
    m_pText->SetFocus();
    if (selectAll && !value.empty())
        m_pText->SelectAll();
}

void moTextEntryDialog::OnOK(wxCommandEvent&)
{
    m_strValue = m_pText->GetValue();
    EndModal(wxID_OK);
}

// An empty text confirmed with OK is a valid answer: `result` becomes empty and the function
// returns true.
bool moGetTextFromUser(std::wstring& result, const wxString& message, const wxString& caption,
                       const wxString& initialValue, wxWindow* parent, int x, int y, bool multiLine, bool rightToLeft,
                       bool selectAll)
{
    moTextEntryDialog dialog(parent, message, caption, initialValue, wxOK | wxCANCEL | wxCENTRE, wxPoint(x, y),
                             multiLine, rightToLeft, selectAll);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    result = dialog.GetValue().ToStdWstring();
    return true;
}

// ---- CDlgGeneric ----

CDlgGeneric::CDlgGeneric(wxWindow* parent, const wxString& title, const std::wstring& iconPath)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(750, 370),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX)
{
    // Paired with the leave call in the destructor; both must use the same name.
    zDebugContextEnter(L"DlgGeneric");
    zSetWindowIcon(this, iconPath);
}

CDlgGeneric::~CDlgGeneric()
{
    zDebugContextLeave(L"DlgGeneric");
}

// The three steps are virtual, so a derived class can replace one or add several panels. Call this
// after construction, when the overrides are in effect.
void CDlgGeneric::Init(wxWindow* panel)
{
    InitBegin();
    AddPanel(panel);
    InitEnd();
}

// The sizer belongs to no window until InitEnd attaches it, so InitBegin must be followed by
// InitEnd.
void CDlgGeneric::InitBegin()
{
    m_pSizer = new wxBoxSizer(wxVERTICAL);
}

// A null panel is reported and adds nothing, but Init still goes on to add the buttons.
void CDlgGeneric::AddPanel(wxWindow* panel)
{
    if (ZASSERT(panel != nullptr))
        return;
    m_pSizer->Add(panel, 1, wxEXPAND | wxALL, 2);
}

// The buttons use the standard ids and have no handlers here, so wxDialog's own handling closes
// the dialog. SetDefault lets Enter choose OK.
void CDlgGeneric::InitEnd()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, zTranslate("DIALOG_OK"));
    row->Add(ok, 0, wxALIGN_CENTER | wxALL, 2);
    row->Add(new wxButton(this, wxID_CANCEL, zTranslate("DIALOG_CANCEL")), 0, wxALIGN_CENTER | wxALL, 2);
    m_pSizer->Add(row, 0, wxALIGN_CENTER | wxALL, 2);
    ok->SetDefault();
    ok->SetFocus();
    // Read before the sizer is attached and set again afterwards, so the dialog keeps the size it
    // had.
    const wxSize size = GetSize();
    SetSizer(m_pSizer);
    SetSize(size);
}
