#include "editor/formats/xmlimporter_ui.h"

#include <wx/app.h>
#include <wx/filedlg.h>

#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

bool SelectDataSource_XMLImporter(std::wstring& path)
{
    if (zApp()->GetNoUserInteraction()) {
        moLog("SelectDataSource_XMLImporter: no file dialog without user interaction");
        return false;
    }
    const wxString filter = g_LocEngine.FindTranslation("FILETYPE_XML") + " (*.xml)|*.xml|" +
                            g_LocEngine.FindTranslation("FILETYPE_ALL") + " (*.*)|*.*";
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString(), wxString(), wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return false;
    path = dialog.GetPath().ToStdWstring();
    return true;
}
