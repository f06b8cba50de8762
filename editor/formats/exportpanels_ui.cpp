/*
 * Builds the option pages for HTML, RTF and XML export and keeps each page's record in step with
 * its controls. CreateControls makes the controls, and small handlers then write each change
 * straight into the record, so nothing has to be gathered when the dialog closes. The record
 * belongs to the caller and must outlive the page, which holds only a plain pointer to it. Only
 * the RTF page loads its flags from the application's options and stores them again in OnOK.
 */
#include "editor/formats/exportpanels_ui.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "quendle/export/exportrecords.h"
#include "quendle/export/xmlexportoptions.h"
#include "quendle/runtime/appcontext.h"
#include "platform/filedialogs_ui.h"

namespace {
// Holds the RTF flags for reading and storing alike. The property panel on the RTF page is given
// another path, "/Exporters/RichTextFormat", so a flag moved from one path to the other would lose
// its stored value.
const wchar_t* const kRTF = L"/Exporters/RTF";
const int kBorder = 5;
}  // namespace

CExportPanel::CExportPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

// ---- HTML -------------------------------------------------------------------------------------

CHTMLOptions::CHTMLOptions(wxWindow* parent, zsHTMLExportOptions* record) : CExportPanel(parent), m_pRecord(record)
{
    // Replaces whatever form the record held, because the radio box starts at its first choice.
    // The two must agree here: a radio box the user never touches sends no event to correct the
    // record.
    m_pRecord->eOutputAs = zHTML_ONE_FILE;
    CreateControls();
}

// Needs m_pRecord set, since the tick boxes take their start state from it. The handlers are bound
// last, so nothing done while the page is being built can write to the record.
void CHTMLOptions::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The order matters: OnOutputAs stores the chosen index itself as eOutputAs, so index 0 must
    // stay the single large file, 1 one file per alphabetic section and 2 one file per entry.
    const wxString choices[] = {zTranslate("EXPORTHTML_ONELARGEFILE"), zTranslate("EXPORTHTML_ONEFILEPERALPHABETICSECTION"),
                                zTranslate("EXPORTHTML_ONEFILEPERENTRY")};
    m_pOutputAs = new wxRadioBox(this, ID_OUTPUTAS, zTranslate("EXPORTHTML_OUTPUTAS"), wxDefaultPosition,
                                 wxDefaultSize, 3, choices, 1, wxRA_SPECIFY_COLS);
    m_pOutputAs->SetSelection(0);
    sizer->Add(m_pOutputAs, 0, wxEXPAND | wxALL, kBorder);

    sizer->Add(new wxStaticText(this, wxID_ANY, zTranslate("EXPORTHTML_TEMPLATEFILE")), 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pTemplate = new wxTextCtrl(this, ID_TEMPLATE, wxString());
    row->Add(m_pTemplate, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    row->Add(new wxButton(this, ID_BROWSE, zTranslate("EXPORTHTML_BROWSE")), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, kBorder);

    m_pStylesheets = new wxCheckBox(this, ID_STYLESHEETS, zTranslate("EXPORTHTML_USE_STYLESHEETS"));
    m_pStylesheets->SetValue(m_pRecord->bUseStylesheets);
    sizer->Add(m_pStylesheets, 0, wxALL, kBorder);

    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder);
    m_pOverrideImages = new wxCheckBox(this, ID_OVERRIDEIMAGES, zTranslate("EXPORTHTML_OVERRIDE_IMAGE_PATH"));
    m_pOverrideImages->SetValue(m_pRecord->bOverrideImagePath);
    sizer->Add(m_pOverrideImages, 0, wxALL, kBorder);
    sizer->Add(new wxStaticText(this, wxID_ANY, zTranslate("EXPORTHTML_IMAGE_FILES_PATH_OVERRIDE")), 0,
               wxLEFT | wxRIGHT, kBorder);
    m_pImagePath = new wxTextCtrl(this, ID_IMAGEPATH, wxString());
    // The field starts in the state its tick box shows; OnOverrideImagePath keeps the two in step
    // afterwards.
    m_pImagePath->Enable(m_pRecord->bOverrideImagePath);
    sizer->Add(m_pImagePath, 0, wxEXPAND | wxALL, kBorder);

    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder);
    // This panel is given the application's options, not the record. Its proportion of 1 lets it
    // take the height the controls above leave over.
    m_pProperties = new CPropertiesPanel(this, zGetOptions(), L"/Exporters/HTML", wxDefaultSize, L"");
    sizer->Add(m_pProperties, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);

    // Command events travel from a control up to its parent, so the page can catch them here by
    // ID. Each ID must be the one its control was created with.
    Bind(wxEVT_RADIOBOX, &CHTMLOptions::OnOutputAs, this, ID_OUTPUTAS);
    Bind(wxEVT_TEXT, &CHTMLOptions::OnTemplateFileText, this, ID_TEMPLATE);
    Bind(wxEVT_BUTTON, &CHTMLOptions::OnBrowseTemplate, this, ID_BROWSE);
    Bind(wxEVT_CHECKBOX, &CHTMLOptions::OnUseStylesheets, this, ID_STYLESHEETS);
    Bind(wxEVT_CHECKBOX, &CHTMLOptions::OnOverrideImagePath, this, ID_OVERRIDEIMAGES);
    Bind(wxEVT_TEXT, &CHTMLOptions::OnImagePathText, this, ID_IMAGEPATH);
}

// The clamp keeps the stored form within the three choices: 2 stays 2, while 3 would become 2 and
// -1 would become 0.
void CHTMLOptions::OnOutputAs(wxCommandEvent& event)
{
    m_pRecord->eOutputAs = std::clamp(event.GetInt(), 0, 2);
}

// Runs for typed text and for the path OnBrowseTemplate puts into the field, so the record follows
// the field either way.
void CHTMLOptions::OnTemplateFileText(wxCommandEvent& event)
{
    m_pRecord->sTemplateFile = event.GetString().ToStdWstring();
}

void CHTMLOptions::OnBrowseTemplate(wxCommandEvent&)
{
    // An unattended run has nobody to answer a dialog, so the template stays as it was.
    if (zApp()->GetNoUserInteraction())
        return;
    // Label and pattern alternate, divided by bars: the first pair offers *.html and *.htm, the
    // second offers *.*.
    const wxString wildcard = zTranslate("FILETYPE_HTML") + " (*.html;*.htm)|*.html;*.htm|" +
                              zTranslate("FILETYPE_ALL") + " (*.*)|*.*";
    const std::wstring path = zDlgFileOpen(wildcard.ToStdWstring(), {}, {}, {}, true, this);
    // An empty path means no file was chosen, and the field keeps its text. SetValue matters here:
    // ChangeValue would send no event and the record would miss the new path.
    if (!path.empty())
        m_pTemplate->SetValue(path);  // its change event stores it
}

// A tick arrives as 1 and an untick as 0; the other tick box handlers turn the event into a flag
// in the same way.
void CHTMLOptions::OnUseStylesheets(wxCommandEvent& event)
{
    m_pRecord->bUseStylesheets = event.GetInt() != 0;
}

// Unticking disables the path field but clears neither its text nor sImagePathOverride, so ticking
// again brings the earlier path back.
void CHTMLOptions::OnOverrideImagePath(wxCommandEvent& event)
{
    m_pRecord->bOverrideImagePath = event.GetInt() != 0;
    m_pImagePath->Enable(m_pRecord->bOverrideImagePath);
}

void CHTMLOptions::OnImagePathText(wxCommandEvent& event)
{
    m_pRecord->sImagePathOverride = event.GetString().ToStdWstring();
}

// ---- RTF --------------------------------------------------------------------------------------

CRTFOptions::CRTFOptions(wxWindow* parent, zsRTFOptions* record) : CExportPanel(parent), m_pRecord(record)
{
    CreateControls();
}

// Reads the options into the record before making the boxes, because the box table copies its
// start values from the record. Whatever the caller had put into these five flags is replaced.
void CRTFOptions::CreateControls()
{
    zcProperties& settings = *zGetOptions();
    m_pRecord->bRunningHeader = settings.GetBool(kRTF, L"RunningHeader", true);
    m_pRecord->bColors = settings.GetBool(kRTF, L"Colors", false);
    m_pRecord->bOpenFile = settings.GetBool(kRTF, L"OpenFile", true);
    m_pRecord->bSplitAlphabet = settings.GetBool(kRTF, L"SplitAlphabet", false);
    // No handler changes this flag and OnOK does not write it, so the stored value passes through
    // to the record unchanged.
    m_pRecord->bGroupConsecutiveParagraphBorders = settings.GetBool(kRTF, L"GroupConsecutiveParagraphBorders", false);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    struct Box { int id; const char* label; bool value; void (CRTFOptions::*handler)(wxCommandEvent&); };
    // Row i becomes m_apChecks[i], so the row order is also the order on the page. The loop bound
    // of 4 must match both the number of rows and the size of m_apChecks.
    const Box boxes[] = {
        {ID_HEADER, "EXPORTRTF_HEADER", m_pRecord->bRunningHeader, &CRTFOptions::OnRunningHeader},
        {ID_COLOURS, "EXPORTRTF_COLOUR", m_pRecord->bColors, &CRTFOptions::OnColors},
        {ID_OPENFILE, "EXPORT_OPENFILE", m_pRecord->bOpenFile, &CRTFOptions::OnOpenFile},
        {ID_SPLIT, "EXPORT_SPLIT_INTO_SECTIONS", m_pRecord->bSplitAlphabet, &CRTFOptions::OnSplitAlphabet},
    };
    for (int i = 0; i < 4; ++i) {
        m_apChecks[i] = new wxCheckBox(this, boxes[i].id, zTranslate(boxes[i].label));
        m_apChecks[i]->SetValue(boxes[i].value);
        sizer->Add(m_apChecks[i], 0, wxALL, kBorder);
        Bind(wxEVT_CHECKBOX, boxes[i].handler, this, boxes[i].id);
    }
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder);
    m_pProperties = new CPropertiesPanel(this, zGetOptions(), L"/Exporters/RichTextFormat", wxDefaultSize, L"");
    sizer->Add(m_pProperties, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
}

// Takes the flags from the record rather than the boxes, since the handlers have kept it current.
// The keys must stay the same as in CreateControls, or the next RTF page would not find these
// choices.
void CRTFOptions::OnOK()
{
    zcProperties& settings = *zGetOptions();
    settings.SetBool(kRTF, L"RunningHeader", m_pRecord->bRunningHeader);
    settings.SetBool(kRTF, L"Colors", m_pRecord->bColors);
    settings.SetBool(kRTF, L"OpenFile", m_pRecord->bOpenFile);
    settings.SetBool(kRTF, L"SplitAlphabet", m_pRecord->bSplitAlphabet);
}

void CRTFOptions::OnRunningHeader(wxCommandEvent& event)
{
    m_pRecord->bRunningHeader = event.GetInt() != 0;
}

void CRTFOptions::OnColors(wxCommandEvent& event)
{
    m_pRecord->bColors = event.GetInt() != 0;
}

void CRTFOptions::OnOpenFile(wxCommandEvent& event)
{
    m_pRecord->bOpenFile = event.GetInt() != 0;
}

void CRTFOptions::OnSplitAlphabet(wxCommandEvent& event)
{
    m_pRecord->bSplitAlphabet = event.GetInt() != 0;
}

// ---- XML --------------------------------------------------------------------------------------

CXMLOptions::CXMLOptions(wxWindow* parent, zsXMLExportOptions* record) : CExportPanel(parent), m_pRecord(record)
{
    CreateControls();
}

// Shows the record's flags as the caller set them. No stored options are read, and the page keeps
// the base class's empty OnOK, so the choices end with the record.
void CXMLOptions::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    struct Box { int id; const char* label; bool value; void (CXMLOptions::*handler)(wxCommandEvent&); };
    // A new flag needs a row here, a handler, a higher loop bound and a larger m_apChecks.
    const Box boxes[] = {
        {ID_XREFS, "EXPORTXML_CROSSREFERENCES_AS_TEXT", m_pRecord->bCrossReferencesAsText,
         &CXMLOptions::OnCrossReferencesAsText},
        {ID_LISTS, "EXPORTXML_LIST_ATTRIBUTES_AS_TEXT", m_pRecord->bListAttributesAsText,
         &CXMLOptions::OnListAttributesAsText},
        {ID_XSL, "EXPORTXML_XSLSTYLESHEET", m_pRecord->bXSLStylesheet, &CXMLOptions::OnXSLStylesheet},
        {ID_HIDDEN, "EXPORTXML_USE_HIDDEN_CHARACTERS_FOR_PCDATA", m_pRecord->bUseHiddenCharactersForPCDATA,
         &CXMLOptions::OnUseHiddenCharacters},
        {ID_EMPTY, "EXPORTXML_EXPORT_EMPTY_ATTRIBUTES", m_pRecord->bExportEmptyAttributes,
         &CXMLOptions::OnExportEmptyAttributes},
    };
    for (int i = 0; i < 5; ++i) {
        m_apChecks[i] = new wxCheckBox(this, boxes[i].id, zTranslate(boxes[i].label));
        m_apChecks[i]->SetValue(boxes[i].value);
        sizer->Add(m_apChecks[i], 0, wxALL, kBorder);
        Bind(wxEVT_CHECKBOX, boxes[i].handler, this, boxes[i].id);
    }
    // The page now owns the sizer, and it owns the boxes as their parent window, so the raw
    // pointers need no deleting.
    SetSizer(sizer);
}

void CXMLOptions::OnCrossReferencesAsText(wxCommandEvent& event)
{
    m_pRecord->bCrossReferencesAsText = event.GetInt() != 0;
}

void CXMLOptions::OnListAttributesAsText(wxCommandEvent& event)
{
    m_pRecord->bListAttributesAsText = event.GetInt() != 0;
}

void CXMLOptions::OnXSLStylesheet(wxCommandEvent& event)
{
    m_pRecord->bXSLStylesheet = event.GetInt() != 0;
}

void CXMLOptions::OnUseHiddenCharacters(wxCommandEvent& event)
{
    m_pRecord->bUseHiddenCharactersForPCDATA = event.GetInt() != 0;
}

void CXMLOptions::OnExportEmptyAttributes(wxCommandEvent& event)
{
    m_pRecord->bExportEmptyAttributes = event.GetInt() != 0;
}
