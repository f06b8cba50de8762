/*
 * Gets the path of a file to import from the file dialog.
 */
#include "editor/formats/importfile_ui.h"

#include <wx/app.h>

#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "platform/filedialogs_ui.h"

bool zAskFileToImport(const wxString& filter, std::wstring& path, const char* caller)
{
    zcDebugInfo scope(caller);
    // Tested before the dialog opens, since an unattended run would wait there for ever.
    if (zApp()->GetNoUserInteraction()) {
        moLog("%s: no file dialog without user interaction", caller);
        return false;
    }
    path = zDlgFileOpen(wxString(filter).ToStdWstring());
    return !path.empty();
}
