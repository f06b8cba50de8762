// The exporters' own pages of the export options dialog. Each page edits the option record the
// export command made for one export; the command calls OnOK on every page once the user (or an
// unattended run) confirmed the dialog, before the export. Each page binds its own handlers to
// its own record.
#pragma once

#include <wx/panel.h>

struct zsHTMLExportOptions;
struct zsRTFOptions;
struct zsXMLExportOptions;
class wxCheckBox;
class wxCommandEvent;
class wxRadioBox;
class wxTextCtrl;
class CPropertiesPanel;

/// The base of the option pages: a tab-traversal panel whose OnOK does nothing.
class CExportPanel : public wxPanel
{
public:
    explicit CExportPanel(wxWindow* parent);
    /// The dialog was confirmed: a page that keeps settings beyond one export stores them.
    virtual void OnOK() {}
};

/// HTML: the output form (starts at one large file), the template file, style sheets and the
/// image path override (its text enabled only while ticked), and the "/Exporters/HTML"
/// properties. The choices live in the record only.
class CHTMLOptions : public CExportPanel
{
public:
    enum { ID_OUTPUTAS = 10399, ID_TEMPLATE = 10400, ID_BROWSE = 10401, ID_STYLESHEETS = 10402,
           ID_OVERRIDEIMAGES = 10403, ID_IMAGEPATH = 10404 };
    CHTMLOptions(wxWindow* parent, zsHTMLExportOptions* record);

    wxRadioBox* m_pOutputAs = nullptr;
    wxTextCtrl* m_pTemplate = nullptr;
    wxCheckBox* m_pStylesheets = nullptr;
    wxCheckBox* m_pOverrideImages = nullptr;
    wxTextCtrl* m_pImagePath = nullptr;
    CPropertiesPanel* m_pProperties = nullptr;

private:
    void CreateControls();
    void OnOutputAs(wxCommandEvent& event);
    void OnTemplateFileText(wxCommandEvent& event);
    void OnBrowseTemplate(wxCommandEvent& event);
    void OnUseStylesheets(wxCommandEvent& event);
    void OnOverrideImagePath(wxCommandEvent& event);
    void OnImagePathText(wxCommandEvent& event);

    zsHTMLExportOptions* m_pRecord;
};

/// RTF: running header, colours, open the file, split by letter, read from "/Exporters/RTF"
/// (with "GroupConsecutiveParagraphBorders", which has no box) and stored there by OnOK; the
/// "/Exporters/RichTextFormat" properties.
class CRTFOptions : public CExportPanel
{
public:
    enum { ID_HEADER = 9699, ID_COLOURS = 9700, ID_OPENFILE = 9701, ID_SPLIT = 9702 };
    CRTFOptions(wxWindow* parent, zsRTFOptions* record);
    /// Writes the four shown flags to "/Exporters/RTF", touched or not.
    void OnOK() override;

    wxCheckBox* m_apChecks[4] = {};
    CPropertiesPanel* m_pProperties = nullptr;

private:
    void CreateControls();
    void OnRunningHeader(wxCommandEvent& event);
    void OnColors(wxCommandEvent& event);
    void OnOpenFile(wxCommandEvent& event);
    void OnSplitAlphabet(wxCommandEvent& event);

    zsRTFOptions* m_pRecord;
};

/// XML: the five flags of the native XML exporter, from the record's defaults each time.
class CXMLOptions : public CExportPanel
{
public:
    enum { ID_XREFS = 10499, ID_LISTS = 10500, ID_XSL = 10501, ID_HIDDEN = 10502, ID_EMPTY = 10503 };
    CXMLOptions(wxWindow* parent, zsXMLExportOptions* record);

    wxCheckBox* m_apChecks[5] = {};

private:
    void CreateControls();
    void OnCrossReferencesAsText(wxCommandEvent& event);
    void OnListAttributesAsText(wxCommandEvent& event);
    void OnXSLStylesheet(wxCommandEvent& event);
    void OnUseHiddenCharacters(wxCommandEvent& event);
    void OnExportEmptyAttributes(wxCommandEvent& event);

    zsXMLExportOptions* m_pRecord;
};
