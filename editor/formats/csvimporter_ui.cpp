/*
 * Supplies the windows of the CSV import and the file selectors for CSV and workbook sources.
 * CDlgImportCSV edits its own m_Settings, separator and qualifier directly from its event
 * handlers; CSVImportWindows runs it modally and copies these members out after OK. The list of
 * assigned fields exists twice, as rows of m_pListFields and as m_Settings.aFields, and the
 * handlers change both together so that a row number is also an index into the vector.
 * zInstallCSVImportWindows connects all this to the driver through the factory.
 */
#include "editor/formats/csvimporter_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "Shared/controls/controlmap_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/text/windowtext_ui.h"
#include "editor/formats/csvimporter.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "platform/filedialogs_ui.h"

// The checkbox entry takes every id because OnCheck sorts them itself. The two menu ids belong to
// the popup built in OnListFieldsRightClick.
wxBEGIN_EVENT_TABLE(CDlgImportCSV, wxDialog)
    EVT_TEXT(CDlgImportCSV::ID_NOTES, CDlgImportCSV::OnText)
    EVT_TEXT(CDlgImportCSV::ID_SEPARATOR, CDlgImportCSV::OnText)
    EVT_TEXT(CDlgImportCSV::ID_QUALIFIER, CDlgImportCSV::OnText)
    EVT_CHECKBOX(wxID_ANY, CDlgImportCSV::OnCheck)
    EVT_LIST_ITEM_ACTIVATED(CDlgImportCSV::ID_LIST_SOURCE, CDlgImportCSV::OnFieldsSrc)
    EVT_BUTTON(CDlgImportCSV::ID_FIELD_ADD, CDlgImportCSV::OnFieldAdd)
    EVT_BUTTON(CDlgImportCSV::ID_FIELD_REMOVE, CDlgImportCSV::OnFieldRem)
    EVT_LIST_ITEM_ACTIVATED(CDlgImportCSV::ID_LIST_FIELDS, CDlgImportCSV::OnFields)
    EVT_LIST_ITEM_RIGHT_CLICK(CDlgImportCSV::ID_LIST_FIELDS, CDlgImportCSV::OnListFieldsRightClick)
    EVT_MENU(CDlgImportCSV::ID_CHILDREN_ON, CDlgImportCSV::OnCommand)
    EVT_MENU(CDlgImportCSV::ID_CHILDREN_INHERIT, CDlgImportCSV::OnCommand)
    EVT_TIMER(CDlgImportCSV::ID_RAISE_TIMER, CDlgImportCSV::OnTimer)
wxEND_EVENT_TABLE()

namespace {

wxString T(const char* key)
{
    return zTranslate(key);
}

}  // namespace

// Builds the controls from the current member values, then replays the saved field list through
// AssignField. The source list must be filled before that replay, because saved names are looked
// up in it.
CDlgImportCSV::CDlgImportCSV(wxWindow* parent, zcDocument* doc)
    : wxDialog(parent, wxID_ANY, T("IMPORTCSV_TITLE"), wxDefaultPosition,
               wxSize(zDefaultWindowWidth(0.79, 450, 1.4333333333333333), zDefaultWindowHeight(0.79, 450)),
               wxRESIZE_BORDER | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX),
      m_pDoc(doc), m_Timer(this, ID_RAISE_TIMER)
{
    m_Settings.bColumnMode = true;
    // While this is set, OnText ignores the separator and qualifier boxes, so text events sent
    // during construction cannot overwrite the members the boxes are being filled from.
    m_bInitialising = true;
    // The positions matter: index 0 is "nothing", index 1 the entry ID, and the structure's fields
    // follow. The list control gets its rows in the same order, so a row number can go straight to
    // AssignField.
    m_asSourceFields.push_back(T("IMPORTCSV_NOTHING").ToStdWstring());
    m_asSourceFields.push_back(CSV_ENTRY_ID_FIELD);
    for (const std::wstring& name : CSVBuildFieldsList(doc ? doc->GetDTD() : nullptr))
        m_asSourceFields.push_back(name);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "TIP: Use 'utf8 with signature (BOM)' file format for your import file for Unicode "
                              "characters to work"),
             0, wxALL, 5);
    // Placed on the dialog itself and left out of m_aSwitchedControls, so it stays usable when
    // column mode is off and can turn it on again.
    auto* columnMode = new wxCheckBox(this, ID_COLUMN_MODE, T("IMPORTCSV_CSVENABLE"));
    columnMode->SetValue(m_Settings.bColumnMode);
    top->Add(columnMode, 0, wxALL, 5);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, T("IMPORTCSV_CSVOPTIONS"));
    wxStaticBox* boxWindow = box->GetStaticBox();
    auto* sepRow = new wxBoxSizer(wxHORIZONTAL);
    auto* sepLabel = new wxStaticText(boxWindow, wxID_ANY, T("IMPORTCSV_FIELDSEPARATOR"));
    auto* sep = new CTextCtrl(boxWindow, ID_SEPARATOR, false, m_sSeparator);
    auto* qualLabel = new wxStaticText(boxWindow, wxID_ANY, T("IMPORTCSV_TEXTQUALIFIER"));
    auto* qual = new CTextCtrl(boxWindow, ID_QUALIFIER, false, m_sQualifier);
    sepRow->Add(sepLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    sepRow->Add(sep, 0, wxRIGHT, 15);
    sepRow->Add(qualLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    sepRow->Add(qual, 0);
    box->Add(sepRow, 0, wxALL, 5);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    m_pListSourceFields = new wxListCtrl(boxWindow, ID_LIST_SOURCE, wxDefaultPosition, wxSize(300, -1),
                                         wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListSourceFields->InsertColumn(0, "Source fields list", wxLIST_FORMAT_LEFT, 400);
    for (size_t i = 0; i < m_asSourceFields.size(); ++i)
        m_pListSourceFields->InsertItem((long)i, m_asSourceFields[i]);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(boxWindow, ID_FIELD_ADD, "+ =>");
    auto* rem = new wxButton(boxWindow, ID_FIELD_REMOVE, "<= -");
    buttons->Add(add, 0, wxBOTTOM, 5);
    buttons->Add(rem, 0);
    m_pListFields = new wxListCtrl(boxWindow, ID_LIST_FIELDS, wxDefaultPosition, wxSize(300, -1),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListFields->InsertColumn(0, "Fields assigned to columns", wxLIST_FORMAT_LEFT, 400);
    m_pListFields->InsertColumn(1, "Column", wxLIST_FORMAT_LEFT, 100);
    lists->Add(m_pListSourceFields, 1, wxEXPAND | wxRIGHT, 5);
    lists->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    lists->Add(m_pListFields, 1, wxEXPAND);
    box->Add(lists, 1, wxEXPAND | wxALL, 5);

    auto* applyAll = new wxCheckBox(boxWindow, ID_APPLY_TO_ALL, T("GENERIC_APPLY_TO_ALL"));
    applyAll->SetValue(m_Settings.bApplyToAll);
    auto* createChildren = new wxCheckBox(boxWindow, ID_ALWAYS_CREATE_CHILDREN, T("IMPORTCSV_ALWAYS_CREATE_CHILDREN"));
    createChildren->SetValue(m_Settings.bAlwaysCreateChildren);
    auto* skipEmpty = new wxCheckBox(boxWindow, ID_SKIP_EMPTY, "Skip empty values");
    skipEmpty->SetValue(m_Settings.bSkipEmptyValues);
    box->Add(applyAll, 0, wxALL, 3);
    box->Add(createChildren, 0, wxALL, 3);
    box->Add(skipEmpty, 0, wxALL, 3);
    // The panel receives the address of the dialog's own Properties, so m_Settings must not be
    // moved or replaced while the dialog is open.
    m_pProperties = new CPropertiesPanel(boxWindow, &m_Settings.Properties, L"", wxSize(-1, 150), L"");
    box->Add(m_pProperties, 0, wxEXPAND | wxALL, 3);
    top->Add(box, 1, wxEXPAND | wxALL, 5);

    // Creates the checkboxes outside the column options. Their later changes reach m_Settings
    // through OnCheck by id, so a new box needs a case there as well.
    auto check = [&](int id, const wxString& label, bool value) {
        auto* c = new wxCheckBox(this, id, label);
        c->SetValue(value);
        top->Add(c, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    };
    check(ID_HEADER_ROW, T("IMPORTCSV_IGNORE_FIRST_ROW"), m_Settings.bFirstRowIsHeader);
    check(ID_ALWAYS_CREATE, T("IMPORTCSV_ALWAYS_CREATE"), m_Settings.bAlwaysCreateEntries);
    check(ID_MARK_INCOMPLETE, T("IMPORTCSV_MARK_INCOMPLETE"), m_Settings.bMarkIncomplete);
    check(ID_LEAVE_MARKUP, T("IMPORTCSV_LEAVE_MARKUP"), m_Settings.bLeaveMarkup);
    top->Add(new wxStaticText(this, wxID_ANY, T("IMPORTCSV_NOTES")), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    top->Add(new CTextCtrl(this, ID_NOTES, false), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, T("DIALOG_OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxRIGHT, 5);
    row->Add(new wxButton(this, wxID_CANCEL, T("DIALOG_CANCEL")), 0);
    top->Add(row, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top);

    // These controls make sense in column mode alone; OnCheck enables or disables them together. A
    // control added to the box should be listed here too.
    m_aSwitchedControls = {sepLabel, sep,  qualLabel, qual,     boxWindow,      m_pListSourceFields,
                           add,      rem,  m_pListFields, applyAll, createChildren, skipEmpty,
                           m_pProperties};
    m_bInitialising = false;
    Centre(wxBOTH);

    zcUIControlMap controls;
    controls.Add(L"list_fields", m_pListFields);
    controls.Add(L"list_source_fields", m_pListSourceFields);
    zApplyControlTooltipsByName(
        controls, {{L"list_fields", L"List of fields assigned to each column. Right-click for options. Double-click "
                                    L"items to remove."},
                   {L"list_source_fields",
                    L"Source field selection list. Double-click here to add/assign columns to fields."}});

    // The last import's field list; a name the structure no longer has keeps its column as "nothing".
    for (const std::wstring& line : CSVReadDefaultsFile(CSVDefaultsReadPath())) {
        // Index 0 is the "nothing" entry, so an unmatched line still takes up a column. Dropping
        // it would shift the later fields: for saved names A, X, B with X unknown, B must stay on
        // column 3.
        int found = 0;
        for (size_t i = 0; i < m_asSourceFields.size(); ++i)
            if (m_asSourceFields[i] == line) {
                found = (int)i;
                break;
            }
        AssignField(found);
    }
    // Fires once after 240 milliseconds, when OnTimer brings the dialog to the front.
    m_Timer.StartOnce(240);
}

CDlgImportCSV::~CDlgImportCSV() = default;

// Stores each edit at once, so the members are current when the dialog closes and no control has
// to be read afterwards.
void CDlgImportCSV::OnText(wxCommandEvent& event)
{
    const std::wstring text = event.GetString().ToStdWstring();
    switch (event.GetId()) {
    case ID_NOTES:
        m_Settings.sNotes = text;
        break;
    case ID_SEPARATOR:
        if (!m_bInitialising)
            m_sSeparator = text;
        break;
    case ID_QUALIFIER:
        if (!m_bInitialising)
            m_sQualifier = text;
        break;
    }
}

// Each box writes one flag as soon as it is clicked. Column mode also switches the dependent
// controls, whose values are kept while they are disabled.
void CDlgImportCSV::OnCheck(wxCommandEvent& event)
{
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case ID_COLUMN_MODE:
        m_Settings.bColumnMode = on;
        for (wxWindow* w : m_aSwitchedControls)
            w->Enable(on);
        break;
    case ID_APPLY_TO_ALL: m_Settings.bApplyToAll = on; break;
    case ID_HEADER_ROW: m_Settings.bFirstRowIsHeader = on; break;
    case ID_ALWAYS_CREATE: m_Settings.bAlwaysCreateEntries = on; break;
    case ID_ALWAYS_CREATE_CHILDREN: m_Settings.bAlwaysCreateChildren = on; break;
    case ID_SKIP_EMPTY: m_Settings.bSkipEmptyValues = on; break;
    case ID_MARK_INCOMPLETE: m_Settings.bMarkIncomplete = on; break;
    case ID_LEAVE_MARKUP: m_Settings.bLeaveMarkup = on; break;
    // The table entry catches checkboxes of any id, so unknown ones are passed on for other
    // handlers to see.
    default: event.Skip(); break;
    }
}

// Appends the field to the visible list and to aFields in the same call, which keeps the two in
// step. The new row number, counted from 0, becomes column row + 1. The same source field may be
// assigned more than once; an index outside the source list is ignored.
void CDlgImportCSV::AssignField(int sourceIndex)
{
    if (sourceIndex < 0 || sourceIndex >= (int)m_asSourceFields.size())
        return;
    const long row = m_pListFields->GetItemCount();
    m_pListFields->InsertItem(row, m_asSourceFields[sourceIndex]);
    m_pListFields->SetItem(row, 1, wxString::Format("%ld", row + 1));
    // Selects the new row, so the remove button and the per-column menu act on it without another
    // click.
    m_pListFields->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The 0 is the "Inherit" state of the per-column children setting, the same value OnCommand
    // stores for that choice.
    m_Settings.aFields.push_back({m_asSourceFields[sourceIndex], 0});
}

void CDlgImportCSV::OnFieldsSrc(wxListEvent& event)
{
    AssignField((int)event.GetIndex());
}

// With nothing selected GetNextItem gives -1 and the click has no effect.
void CDlgImportCSV::OnFieldAdd(wxCommandEvent&)
{
    const long sel = m_pListSourceFields->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (sel >= 0)
        AssignField((int)sel);
}

// Gives the selected row or -1. The list allows a single selection, so the first match is the only
// one.
long CDlgImportCSV::SelectedField() const
{
    return m_pListFields->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// Takes the column out of both lists and closes the gap. Removing index 1 of four columns leaves
// three, and the rows behind it are renumbered from 3 and 4 to 2 and 3. An index of -1, meaning no
// selection, is ignored.
void CDlgImportCSV::DoFieldRemove(long index)
{
    moLog("CDlgImportCSV::DoFieldRemove");
    if (index < 0 || index >= (long)m_Settings.aFields.size())
        return;
    m_Settings.aFields.erase(m_Settings.aFields.begin() + index);
    m_pListFields->DeleteItem(index);
    for (long i = index; i < m_pListFields->GetItemCount(); ++i)
        m_pListFields->SetItem(i, 1, wxString::Format("%ld", i + 1));
}

void CDlgImportCSV::OnFieldRem(wxCommandEvent&)
{
    DoFieldRemove(SelectedField());
}

// A double-click removes the row it hit, taken from the event instead of from the selection.
void CDlgImportCSV::OnFields(wxListEvent& event)
{
    DoFieldRemove(event.GetIndex());
}

void CDlgImportCSV::OnListFieldsRightClick(wxListEvent&)
{
    wxMenu menu;
    // Created with new because the parent menu takes ownership once it is appended; the parent
    // itself can live on the stack, since PopupMenu returns after the menu has closed.
    auto* sub = new wxMenu;
    sub->AppendCheckItem(ID_CHILDREN_ON, "On");
    sub->AppendCheckItem(ID_CHILDREN_INHERIT, "Inherit");
    menu.AppendSubMenu(sub, "Always create new children [per-column setting]");
    menu.AppendSeparator();
    zAppendMenuItemWithBitmap(&menu, wxID_CANCEL, "Cancel", wxString(), wxString());
    PopupMenu(&menu);
}

// Applies the choice to the selected column: 1 for "On", 0 for "Inherit". The row text is then
// rebuilt from the field, so the display follows the stored value.
void CDlgImportCSV::OnCommand(wxCommandEvent& event)
{
    const long sel = SelectedField();
    if (sel < 0 || sel >= (long)m_Settings.aFields.size())
        return;
    m_Settings.aFields[sel].nAlwaysCreateChildren = event.GetId() == ID_CHILDREN_ON ? 1 : 0;
    m_pListFields->SetItem(sel, 0, GetFieldListStringHelper((int)sel));
}

// Goes through CSVFieldDisplayText, so the text can reflect the column's own setting and not just
// the field name. An index out of range gives "?".
std::wstring CDlgImportCSV::GetFieldListStringHelper(int index) const
{
    if (index < 0 || index >= (int)m_Settings.aFields.size())
        return L"?";
    return CSVFieldDisplayText(m_Settings.aFields[index]);
}

void CDlgImportCSV::OnTimer(wxTimerEvent&)
{
    Raise();
}

// Runs when AskSettings calls it after the modal loop ended with OK, so a cancelled dialog leaves
// the saved field list as it was. A failed write is logged and does not stop the import.
void CDlgImportCSV::OnOK()
{
    moLog("CDlgImportCSV::OnOK");
    if (!CSVWriteDefaultsFile(CSVDefaultsUserPath(), m_Settings.aFields))
        moLog("CDlgImportCSV: the defaults file could not be written");
}

namespace {

wxWindow* TopWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Without user interaction it returns false and leaves the path alone. Otherwise the path is
// overwritten with the dialog's answer, and an empty one counts as cancelled.
bool AskFile(const wxString& filter, std::wstring& path)
{
    if (zApp()->GetNoUserInteraction())
        return false;
    path = zDlgFileOpen(wxString(filter).ToStdWstring(), {}, {}, {}, true, TopWindow());
    return !path.empty();
}

/// The import's windows: modal, parented to the main window, never shown under the write lock
/// (the driver asks only from PrepareLoad and FinishLoad).
class CSVImportWindows : public CSVImportUI
{
public:
    // The three output arguments are written after OK and stay untouched on cancel. They are
    // copied before the dialog, a local object, goes out of scope.
    bool AskSettings(zcDocument* doc, CSVImportSettings& settings, std::wstring& separator,
                     std::wstring& qualifier) override
    {
        CDlgImportCSV dialog(TopWindow(), doc);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.OnOK();
        settings = dialog.m_Settings;
        separator = dialog.m_sSeparator;
        qualifier = dialog.m_sQualifier;
        return true;
    }
    bool Confirm(const std::wstring& text) override
    {
        // Any answer other than Yes, such as closing the box, counts as No.
        return zMessageBox(text, T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, TopWindow()) ==
               wxYES;
    }
    void ShowError(const std::wstring& text) override
    {
        zMessageBox(text, T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, TopWindow());
    }
    void ShowSummary(const std::wstring& text) override
    {
        zMessageBox(text, wxString(), wxOK | wxCENTRE, TopWindow());
    }
    // LoadMerge asks for this one while rows are being imported, unlike the other windows. The
    // abort flag allows Update to report a cancel, which ends the row loop.
    std::unique_ptr<zcProgress> StartProgress(const std::wstring& title) override
    {
        return std::make_unique<zcProgressDialog>(TopWindow(), title, title, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    }
};

}  // namespace

bool SelectDataSource_CSV(std::wstring& path)
{
    // Filters come in pairs of a label and a pattern separated by "|"; a translation that contains
    // "|" would break the pairing.
    const wxString filter = T("FILETYPE_TEXT") + " (*.txt)|*.txt|" + T("FILETYPE_CSV") + " (*.csv)|*.csv|" +
                            T("FILETYPE_ALL") + " (*.*)|*.*";
    return AskFile(filter, path);
}

bool SelectDataSource_Excel(std::wstring& path)
{
    // The semicolon joins two patterns under one label, so both workbook types are listed
    // together.
    const wxString filter =
        T("IMPORTEXCEL_FILES") + " (*.xls;*.xlsx)|*.xls;*.xlsx|" + T("FILETYPE_ALL") + " (*.*)|*.*";
    return AskFile(filter, path);
}

void zInstallCSVImportWindows()
{
    // The check runs each time a driver is constructed, not when the factory is installed, so a
    // later change of the mode is respected. A null result leaves the driver without windows, and
    // its PrepareLoad then records a load error.
    zSetCSVImportUIFactory([]() -> std::unique_ptr<CSVImportUI> {
        if (zApp()->GetNoUserInteraction())
            return nullptr;
        return std::make_unique<CSVImportWindows>();
    });
}
