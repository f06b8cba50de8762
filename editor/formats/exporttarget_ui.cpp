/*
 * Asks for an export folder in a modal dialog.
 */
#include "editor/formats/exporttarget_ui.h"

#include <wx/dirdlg.h>
#include <wx/filefn.h>

#include "quendle/runtime/appcontext.h"

bool zChooseExportFolder(std::wstring& folder)
{
    if (zApp()->GetNoUserInteraction())
        return false;
    wxDirDialog dialog(nullptr, "Choose target directory", wxGetCwd(), wxDD_DEFAULT_STYLE | wxRESIZE_BORDER);
    // An empty path counts as cancelled, so `folder` is assigned only when there is a real answer.
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return false;
    folder = dialog.GetPath().ToStdWstring();
    return true;
}
