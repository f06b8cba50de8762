/*
 * Asks where to save the CSV export, proposing a name built from the dictionary and the section
 * that zCSVExportSection picks, the same choice the driver makes when it writes. The path is
 * changed only when a file was chosen.
 */
#include "editor/formats/csvexport_ui.h"

#include <wx/filefn.h>

#include "editor/formats/csvexport.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "platform/filedialogs_ui.h"

bool SelectDataSource_ExportCSV(std::wstring& path)
{
    if (zApp()->GetNoUserInteraction()) {
        moLog("SelectDataSource_ExportCSV: no file dialog without user interaction");
        return false;
    }
    // The working directory is saved before the dialog and restored ahead of both returns, so
    // browsing to another folder cannot alter how relative paths resolve later.
    const wxString cwd = wxGetCwd();
    zcDocument* doc = zApp()->GetDoc();
    const std::wstring name =
        zCSVExportDefaultName(doc ? doc->GetDictionary() : nullptr, zCSVExportSection(doc));
    const wxString wildcard = g_LocEngine.FindTranslation("FILETYPE_CSV") + " (*.csv)|*.csv|" +
                              g_LocEngine.FindTranslation("FILETYPE_TEXT") + " (*.txt)|*.txt|" +
                              g_LocEngine.FindTranslation("FILETYPE_ALL") + " (*.*)|*.*";
    const std::wstring chosen = zDlgFileSave(wxString(wildcard).ToStdWstring(), {}, wxString(name).ToStdWstring(),
                                             wxString(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE")).ToStdWstring());
    wxSetWorkingDirectory(cwd);
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}
