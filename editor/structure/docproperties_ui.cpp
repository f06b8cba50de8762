/*
 * Builds the document-properties dialog and keeps a values struct in step with its controls. The
 * constructor fills m_Values from the dictionary, builds the pages that suit the document, then
 * sets the enabled states. From then on control events reach the handlers by id, and the handlers
 * write the new values into m_Values, which is what the opener reads. Control pointers stay null
 * when their page or box was not built, so code that uses them depends on what was built.
 */
#include "editor/structure/docproperties_ui.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/language/langpanel_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/commandtable.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/sourceview/widgetdialog_ui.h"
#include "Shared/text/windowtext_ui.h"
#include "editor/control/controller.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "platform/filedialogs_ui.h"

namespace {

// The ids ending in 1 and 2 must stay in adjacent pairs. BuildLanguageBox adds the side (0 or 1)
// to the first id of a pair and the handlers subtract it again: ID_LANGNAME1 is 6907 and
// ID_LANGNAME2 is 6908, so 6908 - 6907 gives side 1, the target language.
enum
{
    ID_NAME = 6899,
    ID_DESCRIPTION,
    ID_COPYRIGHT,
    ID_URL,
    ID_SOUNDPATH,
    ID_TYPE,
    ID_TEMPLATE,
    ID_BROWSE,
    ID_LANGNAME1,
    ID_LANGNAME2,
    ID_OPTIONS1,
    ID_OPTIONS2,
    ID_QUICKLINKS1,
    ID_QUICKLINKS2,
    ID_SEARCH1,
    ID_SEARCH2,
    ID_CLICK1,
    ID_CLICK2,
    ID_SELECTLANG1,
    ID_SELECTLANG2,
    ID_NOTEBOOK,
};

wxString T(const char* key)
{
    return zTranslate(key);
}

}  // namespace

// Command events travel from the controls up through the notebook to the dialog, so one table
// serves all pages. The add-languages button is not in it because its id is picked at run time;
// BuildGeneralPage binds it instead.
wxBEGIN_EVENT_TABLE(CDlgDocumentProperties, wxDialog)
    EVT_TEXT(ID_NAME, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_DESCRIPTION, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_COPYRIGHT, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_URL, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_SOUNDPATH, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_TEMPLATE, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_LANGNAME1, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_LANGNAME2, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_QUICKLINKS1, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_QUICKLINKS2, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_SEARCH1, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_SEARCH2, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_CLICK1, CDlgDocumentProperties::OnText)
    EVT_TEXT(ID_CLICK2, CDlgDocumentProperties::OnText)
    EVT_RADIOBOX(ID_TYPE, CDlgDocumentProperties::OnType)
    EVT_CHECKLISTBOX(ID_OPTIONS1, CDlgDocumentProperties::OnOptions)
    EVT_CHECKLISTBOX(ID_OPTIONS2, CDlgDocumentProperties::OnOptions)
    EVT_BUTTON(ID_BROWSE, CDlgDocumentProperties::OnBrowse)
    EVT_BUTTON(ID_SELECTLANG1, CDlgDocumentProperties::OnSelectLanguage)
    EVT_BUTTON(ID_SELECTLANG2, CDlgDocumentProperties::OnSelectLanguage)
wxEND_EVENT_TABLE()

CDlgDocumentProperties::CDlgDocumentProperties(zcDictionary* dict, const wxString& title, wxWindow* parent,
                                               bool readOnly)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition,
               wxSize(zDefaultWindowWidth(0.65, 440, 4.0 / 3.0), zDefaultWindowHeight(0.65, 440)),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDict(dict), m_bReadOnly(readOnly)
{
    zDebugContextEnter(L"DlgDocumentProperties");
    // Has to come before BuildGeneralPage, which fills the fields from m_Values. A null dict goes
    // through here as well.
    m_Values = zReadDocumentProperties(dict);
    // For a new document m_pDoc stays null and m_bMayChangeType keeps its default of true.
    if (dict) {
        m_pDoc = zGetNodeDoc(dict);
        m_bMayChangeType = zUserHasPrivilege(100, m_pDoc) && !readOnly;
    }
    m_pNotebook = new wxNotebook(this, ID_NOTEBOOK);
    if (!dict) {
        auto* images = new wxImageList(16, 16);
        const wxBitmap icon = zLoadNamedImage(L"NewDocument.png", 16);
        if (icon.IsOk())
            images->Add(icon);
        // AssignImageList makes the notebook the owner of the list, so nothing here deletes it.
        m_pNotebook->AssignImageList(images);
    }
    // TMX, XLIFF and XML documents get no General page, so m_pGeneral, m_pName, m_pType and the
    // language controls stay null for them.
    if (!(m_pDoc && zIsTMXOrXLIFFOrXMLDocument(m_pDoc))) {
        m_pGeneral = BuildGeneralPage();
        m_pNotebook->AddPage(m_pGeneral, T("OPTIONS_TAB_GENERAL"), true, dict ? -1 : 0);
    }
    if (dict && m_pDoc && m_pDoc->GetProperties()) {
        m_pProperties = std::make_unique<zcProperties>(*m_pDoc->GetProperties());
        auto* panel = new CPropertiesPanel(m_pNotebook, m_pProperties.get(), L"", wxDefaultSize,
                                           L"These settings are saved in the document itself:");
        panel->Enable(!readOnly);
        m_pNotebook->AddPage(panel, "Properties [Advanced]", false);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pNotebook, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, T("DIALOG_OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, T("DIALOG_CANCEL")), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);
    // Needs the finished target language controls, so it runs after all pages are built. Only then
    // does the building flag drop and OnOptions start to store changes.
    UpdateEnabledStates();
    m_bBuilding = false;
    // Centring can give a negative position. Each coordinate is raised to 0 on its own: (-30, 120)
    // becomes (0, 120).
    if (GetPosition().x < 0 || GetPosition().y < 0)
        Move(std::max(0, GetPosition().x), std::max(0, GetPosition().y));
}

// The id is still wxID_NONE unless BuildGeneralPage made the termbase button. If it did, the
// command handler and the event binding are both undone, since wxWidgets can give an automatic id
// to another window later.
CDlgDocumentProperties::~CDlgDocumentProperties()
{
    zDebugContextLeave(L"DlgDocumentProperties");
    if (m_nAddLanguagesId != wxID_NONE) {
        zRemoveHandler(m_nAddLanguagesId);
        Unbind(wxEVT_BUTTON, &CDlgDocumentProperties::OnAddLanguages, this, m_nAddLanguagesId);
    }
}

wxWindow* CDlgDocumentProperties::BuildGeneralPage()
{
    auto* page = new wxPanel(m_pNotebook);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (m_pDoc && zIsTermDocument(m_pDoc)) {
        auto* add = new wxButton(page, wxID_ANY, "Add additional languages to existing termbase");
        m_nAddLanguagesId = add->GetId();
        add->Enable(!m_bReadOnly && zUserHasPrivilege(100, m_pDoc) && zUserCanEditEntries(m_pDoc) &&
                    !(m_pDoc && zIsNetworkDocument(m_pDoc)));
        const wxBitmap image = zLoadNamedImage(L"NewEntry.png", 16);
        if (image.IsOk())
            add->SetBitmap(image);
        // The command is registered under the button's own id, so OnAddLanguages can run it from
        // nothing but the event's id.
        zAddHandler3(zGetApplicationInterface(), m_nAddLanguagesId, "termbase:add_languages", {});
        Bind(wxEVT_BUTTON, &CDlgDocumentProperties::OnAddLanguages, this, m_nAddLanguagesId);
        sizer->Add(add, 0, wxALL, 5);
    }
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    // The string pointers are read once, for the starting text. Edits come back through OnText,
    // which picks the string by id, so a new row here also needs an event table entry and a case
    // there.
    const std::pair<const char*, std::pair<int, const std::wstring*>> general[] = {
        {"PROPERTIES_NAME", {ID_NAME, &m_Values.sName}},
        {"PROPERTIES_DESCRIPTION", {ID_DESCRIPTION, &m_Values.sDescription}},
        {"PROPERTIES_COPYRIGHT", {ID_COPYRIGHT, &m_Values.sCopyright}},
        {"PROPERTIES_URL", {ID_URL, &m_Values.sURL}},
        {"PROPERTIES_SOUND_PATH", {ID_SOUNDPATH, &m_Values.sSoundPath}},
    };
    for (const auto& [label, field] : general) {
        grid->Add(new wxStaticText(page, wxID_ANY, T(label)), 0, wxALIGN_CENTER_VERTICAL);
        auto* text = new CTextCtrl(page, field.first, false, *field.second, nullptr, wxDefaultPosition,
                                   wxDefaultSize, m_bReadOnly);
        if (field.first == ID_NAME)
            m_pName = text;
        grid->Add(text, 1, wxEXPAND);
    }
    sizer->Add(grid, 0, wxEXPAND | wxALL, 5);
    // Goes up before the language boxes create and tick their option lists; the constructor clears
    // it at the end.
    m_bBuilding = true;

    // With ZD_READER defined the page ends after the general fields, and the pointers to the type,
    // template and language controls stay null.
    const bool reader =
#ifdef ZD_READER
        true;
#else
        false;
#endif
    if (!reader) {
        auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
        const wxString types[] = {T("PROPERTIES_MONOLINGUAL"), T("PROPERTIES_BILINGUAL")};
        m_pType = new wxRadioBox(page, ID_TYPE, T("PROPERTIES_TYPE"), wxDefaultPosition, wxDefaultSize, 2, types, 1);
        m_pType->SetSelection(m_Values.nBilingual);
        // The row index is the stored value, 0 for monolingual and 1 for bilingual. An existing
        // bilingual dictionary cannot be turned back here, while a monolingual one can still
        // become bilingual.
        m_pType->Enable(m_bMayChangeType && !(m_pDict && m_Values.nBilingual == 1));
        typeRow->Add(m_pType, 0, wxALL, 5);
        // Field and browse button are made together and only for a new dictionary, so OnBrowse can
        // use m_pTemplate without a null test.
        if (!m_pDict) {
            auto* box = new wxStaticBoxSizer(wxHORIZONTAL, page, T("PROPERTIES_ADVANCED"));
            box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, T("PROPERTIES_DTD_TEMPLATE")), 0,
                     wxALIGN_CENTER_VERTICAL | wxALL, 3);
            m_pTemplate = new wxTextCtrl(box->GetStaticBox(), ID_TEMPLATE, m_Values.sTemplatePath);
            box->Add(m_pTemplate, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
            m_pBrowse = new wxButton(box->GetStaticBox(), ID_BROWSE, T("PROPERTIES_DTD_BROWSE"));
            box->Add(m_pBrowse, 0, wxALL, 3);
            typeRow->Add(box, 1, wxEXPAND | wxALL, 5);
        }
        sizer->Add(typeRow, 0, wxEXPAND);
        auto* languages = new wxBoxSizer(wxHORIZONTAL);
        languages->Add(BuildLanguageBox(page, 0), 1, wxEXPAND | wxALL, 5);
        languages->Add(BuildLanguageBox(page, 1), 1, wxEXPAND | wxALL, 5);
        sizer->Add(languages, 1, wxEXPAND);
        if (!m_pDict) {
            sizer->Add(new wxStaticText(page, wxID_ANY,
                                        "All fields are optional, though you should select a dictionary type. You can "
                                        "change these settings later via the 'Dictionary/Properties' Zedra menu."),
                       0, wxALL, 5);
            sizer->Add(new wxStaticText(page, wxID_ANY,
                                        "(To add/change your own custom fields, use the 'Dictionary/Customise DTD' "
                                        "menu option.)"),
                       0, wxALL, 5);
        }
    }
    page->SetSizer(sizer);
    return page;
}

// Builds the box for side 0 (primary) or 1 (target) and stores its controls in m_aLang[side],
// where the handlers and UpdateEnabledStates find them. The caller adds the returned sizer to the
// page.
wxSizer* CDlgDocumentProperties::BuildLanguageBox(wxWindow* parent, int side)
{
    LanguageControls& c = m_aLang[side];
    const zsLanguageProperties& l = Language(side);
    auto* boxSizer =
        new wxStaticBoxSizer(wxVERTICAL, parent, T(side == 0 ? "PROPERTIES_PRIMARYLANGUAGE" : "PROPERTIES_TARGETLANGUAGE"));
    c.pBox = boxSizer->GetStaticBox();
    // The fields are the page's children beside the box: the overlays of the text fields place
    // themselves in their parent's coordinates.
    wxWindow* box = parent;
    // The grid fills row by row, so each label must be added right before its field. Row 1, the
    // options list, takes the spare height.
    auto* grid = new wxFlexGridSizer(5, 2, 3, 3);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(1);
    auto label = [&](const char* key) {
        auto* text = new wxStaticText(box, wxID_ANY, T(key));
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        return text;
    };
    c.aLabels[0] = label("PROPERTIES_LANGUAGENAME");
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    c.pName = new CTextCtrl(box, ID_LANGNAME1 + side, false, l.sName, nullptr, wxDefaultPosition, wxDefaultSize,
                            m_bReadOnly);
    nameRow->Add(c.pName, 1, wxEXPAND);
    c.pSelect = new wxButton(box, ID_SELECTLANG1 + side, T("SORT_SELECT"));
    c.pSelect->Enable(!m_bReadOnly);
    nameRow->Add(c.pSelect, 0, wxLEFT, 3);
    grid->Add(nameRow, 1, wxEXPAND);
    c.aLabels[1] = label("PROPERTIES_OPTIONS");
    // The item order matters: 0 is noun classes and 1 is right-to-left in the checks below, and
    // OnOptions passes the same index to zToggleLanguageOption.
    const wxString items[] = {T("PROPERTIES_NOUNCLASSES"), T("PROPERTIES_RTL")};
    c.pOptions = new wxCheckListBox(box, ID_OPTIONS1 + side, wxDefaultPosition, wxSize(-1, 50), 2, items);
    c.pOptions->Check(0, (l.nOptions & kLangOptionNounClasses) != 0);
    c.pOptions->Check(1, (l.nOptions & kLangOptionRightToLeft) != 0);
    grid->Add(c.pOptions, 1, wxEXPAND);
    c.aLabels[2] = label("PROPERTIES_QUICKLINKS");
    c.pQuicklinks = new CTextCtrl(box, ID_QUICKLINKS1 + side, false, l.sQuicklinks, nullptr, wxDefaultPosition,
                                  wxDefaultSize, m_bReadOnly);
    grid->Add(c.pQuicklinks, 1, wxEXPAND);
    label("PROPERTIES_SEARCH_SCRIPT");
    c.pSearch = new CTextCtrl(box, ID_SEARCH1 + side, false, l.sSearchScript, nullptr, wxDefaultPosition,
                              wxDefaultSize, m_bReadOnly);
    grid->Add(c.pSearch, 1, wxEXPAND);
    label("PROPERTIES_CLICK_SCRIPT");
    c.pClick = new CTextCtrl(box, ID_CLICK1 + side, false, l.sClickScript, nullptr, wxDefaultPosition,
                             wxDefaultSize, m_bReadOnly);
    grid->Add(c.pClick, 1, wxEXPAND);
    boxSizer->Add(grid, 1, wxEXPAND | wxALL, 3);
    return boxSizer;
}

// Matches the target language's controls to the chosen type, after building and again on each type
// change. Without a General page or language boxes there is nothing to set.
void CDlgDocumentProperties::UpdateEnabledStates()
{
    if (!m_pGeneral || !m_aLang[1].pBox)
        return;
    LanguageControls& c = m_aLang[1];
    const bool on = m_Values.nBilingual == 1;
    // The fields are siblings of the box, not its children, so disabling the box does not reach
    // them and each is set on its own below.
    c.pBox->Enable(on);
    for (wxStaticText* label : c.aLabels)
        label->Enable(on);
    // In a read-only dialog the text fields still follow the type, because they were created
    // read-only and may stay enabled; the options list and the select button are switched off.
    for (wxWindow* w : {static_cast<wxWindow*>(c.pName), static_cast<wxWindow*>(c.pOptions),
                        static_cast<wxWindow*>(c.pQuicklinks), static_cast<wxWindow*>(c.pSearch),
                        static_cast<wxWindow*>(c.pClick), static_cast<wxWindow*>(c.pSelect)})
        w->Enable(on && (!m_bReadOnly || w == c.pName || w == c.pQuicklinks || w == c.pSearch || w == c.pClick));
    // Reaches the primary side too, which the loop above leaves alone.
    if (m_bReadOnly)
        for (LanguageControls& side : m_aLang)
            side.pOptions->Enable(false);
}

// Picks the member of m_Values by control id. For paired ids the difference is the side:
// ID_SEARCH2 - ID_SEARCH1 is 1, so the text lands in m_Values.target.
void CDlgDocumentProperties::OnText(wxCommandEvent& event)
{
    const std::wstring text = event.GetString().ToStdWstring();
    switch (event.GetId()) {
    case ID_NAME: m_Values.sName = text; break;
    case ID_DESCRIPTION: m_Values.sDescription = text; break;
    case ID_COPYRIGHT: m_Values.sCopyright = text; break;
    case ID_URL: m_Values.sURL = text; break;
    case ID_SOUNDPATH: m_Values.sSoundPath = text; break;
    case ID_TEMPLATE: m_Values.sTemplatePath = text; break;
    case ID_LANGNAME1: case ID_LANGNAME2: Language(event.GetId() - ID_LANGNAME1).sName = text; break;
    case ID_QUICKLINKS1: case ID_QUICKLINKS2: Language(event.GetId() - ID_QUICKLINKS1).sQuicklinks = text; break;
    case ID_SEARCH1: case ID_SEARCH2: Language(event.GetId() - ID_SEARCH1).sSearchScript = text; break;
    case ID_CLICK1: case ID_CLICK2: Language(event.GetId() - ID_CLICK1).sClickScript = text; break;
    default: break;
    }
}

// Target language values already entered stay in m_Values, so switching to monolingual and back
// loses nothing.
void CDlgDocumentProperties::OnType(wxCommandEvent& event)
{
    m_Values.nBilingual = event.GetSelection();
    UpdateEnabledStates();
}

// GetInt holds the index of the toggled item but not its new state, so the state is read from the
// list itself.
void CDlgDocumentProperties::OnOptions(wxCommandEvent& event)
{
    if (m_bBuilding)
        return;
    const int side = event.GetId() - ID_OPTIONS1;
    const int item = event.GetInt();
    zsLanguageProperties& l = Language(side);
    l.nOptions = zToggleLanguageOption(l.nOptions, item, m_aLang[side].pOptions->IsChecked(item));
}

void CDlgDocumentProperties::OnBrowse(wxCommandEvent&)
{
    const wxString filter = T("FILETYPE_ZEDRA_DTD") + " (*.zddtd)|*.zddtd";
    const std::wstring path = zDlgFileOpen(filter.ToStdWstring(), (std::filesystem::path(g_sDataPath) / "Templates").wstring(),
                                           {}, {}, true, this);
    // An empty path means no file was picked and the earlier template stays. SetValue raises a
    // text event, through which OnText stores the path.
    if (!path.empty())
        m_pTemplate->SetValue(path);
}

void CDlgDocumentProperties::OnSelectLanguage(wxCommandEvent& event)
{
    const int side = event.GetId() - ID_SELECTLANG1;
    zcLog::LogStr("langdlg");
    CWidgetDialog chooser(this, wxID_ANY, "Select language", wxDefaultPosition, wxSize(590, 440),
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX);
    zcLog::LogStr("langdlg_panel");
    auto* selector = new CPanelLangSelector(&chooser);
    zcLog::LogStr("sizer_insert");
    chooser.AddPanel(selector);
    zcLog::LogStr("showmodal");
    // The chooser lives on the stack, so its selector can still be read after ShowModal returns.
    // Leaving without a chosen name changes nothing, just like cancelling.
    const int answer = chooser.ShowModal();
    zcLog::LogStr("showmodaldone");
    if (answer == wxID_CANCEL || selector->m_strName.empty()) {
        zcLog::LogStr("cancel");
        return;
    }
    zcLog::LogStr("getlang");
    // The code has no field of its own and goes straight into m_Values; the name goes into the
    // visible field.
    Language(side).sCode = selector->m_strCode.ToStdWstring();
    m_aLang[side].pName->SetValue(selector->m_strName);
    zcLog::LogStr("langdone");
}

void CDlgDocumentProperties::OnAddLanguages(wxCommandEvent& event)
{
    zGenericCommand1(event.GetId());
}
