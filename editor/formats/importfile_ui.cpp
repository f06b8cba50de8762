#include "editor/formats/importfile_ui.h"

#include <wx/app.h>
#include <wx/filedlg.h>

#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

bool zAskFileToImport(const wxString& filter, std::wstring& path, const char* caller)
{
    zcDebugInfo scope(caller);
    if (zApp()->GetNoUserInteraction()) {
        moLog("%s: no file dialog without user interaction", caller);
        return false;
    }
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString(), wxString(), wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return false;
    path = dialog.GetPath().ToStdWstring();
    return true;
}
