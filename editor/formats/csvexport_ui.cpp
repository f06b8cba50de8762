#include "editor/formats/csvexport_ui.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>

#include "editor/formats/csvexport.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

bool SelectDataSource_ExportCSV(std::wstring& path)
{
    if (zApp()->GetNoUserInteraction()) {
        moLog("SelectDataSource_ExportCSV: no file dialog without user interaction");
        return false;
    }
    const wxString cwd = wxGetCwd();
    zcDocument* doc = zApp()->GetDoc();
    const std::wstring name =
        zCSVExportDefaultName(doc ? doc->GetDictionary() : nullptr, zCSVExportSection(doc));
    const wxString wildcard = g_LocEngine.FindTranslation("FILETYPE_CSV") + " (*.csv)|*.csv|" +
                              g_LocEngine.FindTranslation("FILETYPE_TEXT") + " (*.txt)|*.txt|" +
                              g_LocEngine.FindTranslation("FILETYPE_ALL") + " (*.*)|*.*";
    wxFileDialog dialog(nullptr, g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), wxString(), name,
                        wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    const bool chosen = dialog.ShowModal() == wxID_OK && !dialog.GetPath().empty();
    wxSetWorkingDirectory(cwd);
    if (!chosen)
        return false;
    path = dialog.GetPath().ToStdWstring();
    return true;
}
