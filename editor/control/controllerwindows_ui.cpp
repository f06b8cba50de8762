/*
 * Provides the windows behind the hooks that the controllers use for file choosers, the text
 * prompt, the busy notice and the node statistics. zInstallControllerWindows registers each
 * function with its setter, and the controllers reach them only through these hooks. The prompt
 * and the choosers return false when the user cancels.
 */
#include "editor/control/controllerwindows_ui.h"

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/text/clipboard_ui.h"
#include "editor/control/documentmanager.h"
#include "editor/control/nodestats.h"
#include "editor/control/subtreeforms.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/popup_ui.h"
#include "editor/control/dupfinder_ui.h"
#include "editor/control/parsersearch.h"
#include "editor/control/textinput.h"
#include "platform/filedialogs_ui.h"

namespace {

// Keeps the notice alive between the two calls of ShowBusy, since a wxBusyInfo stays on screen
// only as long as its object exists.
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
        // wxWidgets expects each end of the busy cursor to match a beginning, so a call with false
        // and no earlier true must not end one.
        if (wxIsBusy())
            wxEndBusyCursor();
    }
}

bool AskText(const zsTextInputRequest& request, std::wstring& value)
{
    std::vector<zsTextInputField> fields;
    fields.emplace_back(request.sLabel, value, false, request.bMultiLine, false, request.bMultiLine ? 200 : -1);
    if (!zGetTextInputValuesFromUser(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, fields,
                                     request.sExplanation.c_str(), request.sTitle.c_str()))
        return false;
    // Written only after the user has confirmed, so a cancelled prompt leaves the caller's text as
    // it was.
    value = fields[0].m_strResult;
    return true;
}

bool ChooseRulesFile(std::wstring& path)
{
    path = zDlgFileOpen(L"*.txt");
    return !path.empty();
}

bool ChooseSubtreeStatsFile(std::wstring& path)
{
    wxString title = zTranslate("DLG_FILE_SELECTOUTPUTFILE");
    // A missing translation can show up as an empty text or as the key itself; both are replaced
    // by the English title.
    if (title.empty() || title == "DLG_FILE_SELECTOUTPUTFILE")
        title = "Choose a file";
    title += " [You may cancel or press Esc to skip saving this information and just display it on screen]";
    path = zDlgFileSave(L"*.txt", {}, L"SimilarSubtreeStats.txt", wxString(title).ToStdWstring());
    // False means only that no file is written; as the title tells the user, the statistics are
    // still shown on screen.
    return !path.empty();
}

void ShowNodeStats(const std::wstring& title, const std::string& html)
{
    zShowPopupHTML(nullptr, wxString(title), wxString::FromUTF8(html).ToStdWstring(), -1, -1, 800, 600);
}

}  // namespace

void zInstallControllerWindows()
{
    zSetRulesFileChooser(&ChooseRulesFile);
    zInstallClipboardWriter();
    zSetDocumentBusyIndicator(&ShowBusy);
    zSetTextInputPresenter(&AskText);
    zSetSubtreeStatsFileChooser(&ChooseSubtreeStatsFile);
    zSetNodeStatsPresenter(&ShowNodeStats);
#ifndef ZD_READER
    zInstallDupFinderWindow();
#endif
}
