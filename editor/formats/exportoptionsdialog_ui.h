// The export options dialog shown before every export through a registered exporter or export
// driver (not for the Export Entry exporters): which entries go out, what is added to them, the
// advanced export properties, the fields to export, and the pages the export command adds for
// the exporter's own options.
//
// The dialog edits a copy of the caller's record. Stored choices are read at construction and
// written only by SaveOptions (on OK); the masked-entries box acts at once on the process-wide
// flag and the previews (the controller's "TogglePreviewMaskedEntries"), whatever the answer.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "quendle/io/exportoptions.h"
#include "quendle/text/guid.h"

class CFieldList;
class wxCheckBox;
class wxNotebook;
class zcDocument;

class CDlgExportOptions : public wxDialog
{
public:
    enum { ID_USEFILTERS = 6599, ID_INCLUDEINCOMPLETE = 6600, ID_INCOMPLETEMARKER = 6601, ID_EXPANDTILDES = 6602,
           ID_TIMESTAMPS = 6603, ID_USERNAMES = 6604, ID_NOTES = 6605, ID_FIELDS = 6606, ID_OK = 5100,
           ID_CANCEL = 5101 };

    /// The title is "EXPORT_TITLE", " - " and the name when there is one. The five format boxes
    /// are enabled only for exporters registered with IOFLAG_FORMATTED. A description, when
    /// given, is shown read-only below the pages. ShowModal answers ID_OK or ID_CANCEL.
    CDlgExportOptions(const SExportOptions* pExportOptions, zcDocument* doc, const zGUID& exporter, wxWindow* parent,
                      const wxSize& size, const std::wstring& name, const std::wstring& description);
    ~CDlgExportOptions() override;

    /// Appends an exporter's page (made with m_pNotebook as parent), not selected.
    void AddPage(wxWindow* panel, const std::wstring& title);
    /// Stores the seven choices and takes "OutputEntryID" into m_ExportOptions.
    void SaveOptions();
    /// Sets the notes choice and its box (the caller's choice over the stored one).
    void SetNotes(bool on);

    SExportOptions m_ExportOptions;
    wxNotebook* m_pNotebook = nullptr;
    CFieldList* m_pFieldList = nullptr;
    wxCheckBox* m_apDataChecks[2] = {};
    wxCheckBox* m_pMaskedEntries = nullptr;
    wxCheckBox* m_apFormatChecks[5] = {};

private:
    void OnUseFiltersChanged(wxCommandEvent& event);
    void OnIncludeIncompleteChanged(wxCommandEvent& event);
    void OnIncompleteMarkerChanged(wxCommandEvent& event);
    void OnExpandTildesChanged(wxCommandEvent& event);
    void OnTimestampsChanged(wxCommandEvent& event);
    void OnUserNamesChanged(wxCommandEvent& event);
    void OnNotesChanged(wxCommandEvent& event);
    void OnMaskedEntries(wxCommandEvent& event);
};
