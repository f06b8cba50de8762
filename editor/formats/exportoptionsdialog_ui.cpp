/*
 * Shows the export options in a notebook with a general page, a field list page and pages added by
 * the caller. The constructor copies the caller's record, overlays the stored choices and sets the
 * check boxes from the result. After that the check box handlers keep m_ExportOptions up to date,
 * and SaveOptions writes it to the options store. Two parts work outside the record: the Advanced
 * panel is given the options store itself, and the masked entries box goes through the controller
 * interface.
 */
#include "editor/formats/exportoptionsdialog_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/formats/exportdialogsettings.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/variant.h"

namespace {
const int kBorder = 5;
}  // namespace

CDlgExportOptions::CDlgExportOptions(const SExportOptions* pExportOptions, zcDocument* doc, const zGUID& exporter,
                                     wxWindow* parent, const wxSize& size, const std::wstring& name,
                                     const std::wstring& description)
    : wxDialog(parent, wxID_ANY,
               name.empty() ? wxString(zTranslate("EXPORT_TITLE")) : wxString(zTranslate("EXPORT_TITLE") + L" - " + name),
               wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    zDebugContextEnter(L"DlgExportOptions");
    ZASSERT(pExportOptions != nullptr);
    // With a null record, m_ExportOptions keeps its initial values and the dialog still opens.
    if (pExportOptions)
        m_ExportOptions = *pExportOptions;
    // Must come after the copy, because format choices missing from the store fall back to the
    // record's values, and before the check boxes are made, because they show the result.
    zReadExportDialogSettings(m_ExportOptions, *zGetOptions());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pNotebook = new wxNotebook(this, wxID_ANY);
    sizer->Add(m_pNotebook, 1, wxEXPAND | wxALL, kBorder);

    auto* general = new wxPanel(m_pNotebook);
    auto* page = new wxBoxSizer(wxVERTICAL);

    auto* data = new wxStaticBoxSizer(wxVERTICAL, general, zTranslate("EXPORT_DATA_OPTIONS"));
    m_apDataChecks[0] = new wxCheckBox(data->GetStaticBox(), ID_USEFILTERS, zTranslate("GENERIC_USE_FILTERS"));
    m_apDataChecks[0]->SetValue(m_ExportOptions.bUseFilter);
    m_apDataChecks[1] = new wxCheckBox(data->GetStaticBox(), ID_INCLUDEINCOMPLETE, zTranslate("EXPORT_INCLUDE_INCOMPLETE"));
    m_apDataChecks[1]->SetValue(m_ExportOptions.bIncludeIncomplete);
    m_pMaskedEntries = new wxCheckBox(data->GetStaticBox(), wxID_ANY,
                                      L"Preview/Export masked entries always, even if hidden by styleset mask");
    // bShowMaskedEntries is a static member shared by all records, so it is neither part of the
    // copy above nor of what SaveOptions writes.
    m_pMaskedEntries->SetValue(SExportOptions::bShowMaskedEntries);
    // This box has no fixed ID, so its handler is bound to the control itself. The other boxes are
    // bound on the dialog by ID, which works because command events travel up from a control to
    // its parents.
    m_pMaskedEntries->Bind(wxEVT_CHECKBOX, &CDlgExportOptions::OnMaskedEntries, this);
    for (wxCheckBox* c : {m_apDataChecks[0], m_apDataChecks[1], m_pMaskedEntries})
        data->Add(c, 0, wxALL, kBorder);
    page->Add(data, 0, wxEXPAND | wxALL, kBorder);

    auto* format = new wxStaticBoxSizer(wxVERTICAL, general, zTranslate("EXPORT_FORMAT_OPTIONS"));
    // One row for each format check box: its ID, caption key, starting value and handler. The row
    // order sets the index in m_apFormatChecks, and SetNotes relies on Notes being at index 4. A
    // new row also needs the loop bound below and the array raised.
    struct Box { int id; const char* label; bool value; void (CDlgExportOptions::*handler)(wxCommandEvent&); };
    const Box boxes[] = {
        {ID_INCOMPLETEMARKER, "EXPORT_SHOW_INCOMPLETE", m_ExportOptions.bIncompleteMarker,
         &CDlgExportOptions::OnIncompleteMarkerChanged},
        {ID_EXPANDTILDES, "EXPORT_EXPAND_TILDES", m_ExportOptions.bExpandTildes, &CDlgExportOptions::OnExpandTildesChanged},
        {ID_TIMESTAMPS, "EXPORT_SHOW_TIMESTAMPS", m_ExportOptions.bTimestamps, &CDlgExportOptions::OnTimestampsChanged},
        {ID_USERNAMES, "FORMAT_SHOW_USERNAMES", m_ExportOptions.bUsernames, &CDlgExportOptions::OnUserNamesChanged},
        {ID_NOTES, "EXPORT_SHOW_NOTES", m_ExportOptions.bNotes, &CDlgExportOptions::OnNotesChanged},
    };
    // The format choices apply only to exporters registered with IOFLAG_FORMATTED. For others, or
    // without a registry, the boxes are greyed out but still show their values, and SaveOptions
    // writes those back unchanged.
    const bool formatted = g_pIORegistry && (g_pIORegistry->GetIOFlags(exporter) & IOFLAG_FORMATTED);
    for (int i = 0; i < 5; ++i) {
        m_apFormatChecks[i] = new wxCheckBox(format->GetStaticBox(), boxes[i].id, zTranslate(boxes[i].label));
        m_apFormatChecks[i]->SetValue(boxes[i].value);
        m_apFormatChecks[i]->Enable(formatted);
        format->Add(m_apFormatChecks[i], 0, wxALL, kBorder);
        Bind(wxEVT_CHECKBOX, boxes[i].handler, this, boxes[i].id);
    }
    page->Add(format, 0, wxEXPAND | wxALL, kBorder);
    Bind(wxEVT_CHECKBOX, &CDlgExportOptions::OnUseFiltersChanged, this, ID_USEFILTERS);
    Bind(wxEVT_CHECKBOX, &CDlgExportOptions::OnIncludeIncompleteChanged, this, ID_INCLUDEINCOMPLETE);

    auto* advanced = new wxStaticBoxSizer(wxVERTICAL, general, zTranslate("GENERIC_ADVANCED"));
    // The panel works on the options store under "/Exporters/Options", where "OutputEntryID"
    // lives. That is why SaveOptions reads this key back instead of writing it.
    advanced->Add(new CPropertiesPanel(advanced->GetStaticBox(), zGetOptions(), L"/Exporters/Options", wxDefaultSize, L""),
                  1, wxEXPAND | wxALL, kBorder);
    page->Add(advanced, 1, wxEXPAND | wxALL, kBorder);
    general->SetSizer(page);
    m_pNotebook->AddPage(general, zTranslate("EXPORT_TAB_GENERAL"), true);

    m_pFieldList = new CFieldList(doc, true, true, m_pNotebook, ID_FIELDS, false);
    m_pNotebook->AddPage(m_pFieldList, zTranslate("GENERIC_FIELDS"), false);

    if (!description.empty())
        sizer->Add(new wxTextCtrl(this, wxID_ANY, description, wxDefaultPosition, wxSize(-1, 150),
                                  wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC),
                   0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, ID_OK, zTranslate("DIALOG_OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, kBorder);
    buttons->Add(new wxButton(this, ID_CANCEL, zTranslate("DIALOG_CANCEL")), 0);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kBorder);
    // Tells wxDialog which button confirms and which one Escape stands for, so both close the
    // dialog without handlers of their own here.
    SetAffirmativeId(ID_OK);
    SetEscapeId(ID_CANCEL);
    SetSizer(sizer);
    Layout();
    SetSize(size);
    Centre(wxBOTH);
}

CDlgExportOptions::~CDlgExportOptions()
{
    // Closes the debug context the constructor entered; the two names must match.
    zDebugContextLeave(L"DlgExportOptions");
}

void CDlgExportOptions::AddPage(wxWindow* panel, const std::wstring& title)
{
    // The page is added unselected, so the general page stays in front. wxNotebook requires its
    // pages to be its own child windows, so the panel must have been created with the notebook as
    // parent.
    m_pNotebook->AddPage(panel, title, false);
}

void CDlgExportOptions::SaveOptions()
{
    // Besides storing the choices, this updates bOutputEntryID in the record, so call it before
    // the record is used for an export.
    zSaveExportDialogSettings(m_ExportOptions, *zGetOptions());
}

void CDlgExportOptions::SetNotes(bool on)
{
    // Sets the record as well as the box, because wxCheckBox::SetValue sends no event and
    // OnNotesChanged would not run.
    m_ExportOptions.bNotes = on;
    if (m_apFormatChecks[4])
        m_apFormatChecks[4]->SetValue(on);
}

void CDlgExportOptions::OnUseFiltersChanged(wxCommandEvent& event)
{
    // For a check box event GetInt is 1 when ticked and 0 when cleared. This handler and the six
    // after it change just their own flag in the record; the store is untouched until SaveOptions.
    m_ExportOptions.bUseFilter = event.GetInt() != 0;
}

void CDlgExportOptions::OnIncludeIncompleteChanged(wxCommandEvent& event)
{
    m_ExportOptions.bIncludeIncomplete = event.GetInt() != 0;
}

void CDlgExportOptions::OnIncompleteMarkerChanged(wxCommandEvent& event)
{
    m_ExportOptions.bIncompleteMarker = event.GetInt() != 0;
}

void CDlgExportOptions::OnExpandTildesChanged(wxCommandEvent& event)
{
    m_ExportOptions.bExpandTildes = event.GetInt() != 0;
}

void CDlgExportOptions::OnTimestampsChanged(wxCommandEvent& event)
{
    m_ExportOptions.bTimestamps = event.GetInt() != 0;
}

void CDlgExportOptions::OnUserNamesChanged(wxCommandEvent& event)
{
    m_ExportOptions.bUsernames = event.GetInt() != 0;
}

void CDlgExportOptions::OnNotesChanged(wxCommandEvent& event)
{
    m_ExportOptions.bNotes = event.GetInt() != 0;
}

void CDlgExportOptions::OnMaskedEntries(wxCommandEvent& event)
{
    // The new state is passed to the controller by interface and method name, so this dialog needs
    // no link to the controller's class. A renamed method would not be caught when compiling. The
    // call is made at the click and does not wait for OK.
    zcInterfaceRegistry::ICallMethodNewInNamedInterface("controller", "TogglePreviewMaskedEntries",
                                                        {zcVariant(event.GetInt() != 0)});
}
