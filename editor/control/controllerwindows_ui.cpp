#include "editor/control/controllerwindows_ui.h"

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <memory>

#include "editor/control/documentmanager.h"
#include "editor/control/textinput.h"

namespace {

std::unique_ptr<wxBusyInfo>& BusyWindow()
{
    static std::unique_ptr<wxBusyInfo> window;
    return window;
}

void ShowBusy(bool busy)
{
    if (busy) {
        wxBeginBusyCursor();
        BusyWindow() = std::make_unique<wxBusyInfo>(wxString("Closing the document: waiting for background work to finish..."),
                                                    wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    } else {
        BusyWindow().reset();
        if (wxIsBusy())
            wxEndBusyCursor();
    }
}

bool AskText(const zsTextInputRequest& request, std::wstring& value)
{
    wxString message = request.sExplanation;
    if (!request.sLabel.empty() && request.sLabel != request.sExplanation)
        message += "\n\n" + wxString(request.sLabel);
    long style = wxTextEntryDialogStyle;
    if (request.bMultiLine)
        style |= wxTE_MULTILINE;
    wxTextEntryDialog dlg(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, message, request.sTitle, value, style);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    value = dlg.GetValue().ToStdWstring();
    return true;
}

}  // namespace

void zInstallControllerWindows()
{
    zSetDocumentBusyIndicator(&ShowBusy);
    zSetTextInputPresenter(&AskText);
}
