/*
 * Lets the user pick a file, runs the Toolbox reader and report over it, and closes with a message
 * of counts. The reader's lines and the report's lines both end in the log. Lines the reader flags
 * as visible are also collected and repeated in the closing message.
 */
#include "editor/tools/toolbox_ui.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/tools/toolbox.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"

namespace
{
wxWindow* Parent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Does nothing when the application runs without user interaction, so an unattended run is not
// held up by a box. Only wxICON_WARNING selects the warning title; other icons get the information
// title.
void Tell(const std::wstring& text, long icon)
{
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, zTranslate(icon == wxICON_WARNING ? "MESSAGETITLE_WARNING" : "MESSAGETITLE_INFO"),
                    wxOK | icon, Parent());
}
} // namespace

void zToolboxImport()
{
    moLog("zToolboxImport");
    if (!zApp()->GetCurrentDoc()) {
        Tell(L"Please create or open a document first to use this", wxICON_WARNING);
        return;
    }
    const std::wstring path = zDlgFileOpen(L"Toolbox sf files (*.sf)|*.sf|All files (*.*)|*.*");
    moLog(L"TOOLBOX IMPORT: %ls", path.c_str());
    // An empty path ends the command without a message, and so does a name under which no file
    // exists.
    if (path.empty() || !zFileExists(path))
        return;
    std::vector<zToolboxRecord> records;
    std::vector<std::wstring> warnings;
    // Captures `warnings` by reference, so the sink must not outlive this call.
    const zToolboxLogSink log = [&](const std::wstring& line, bool visible) {
        moLog(L"%ls", line.c_str());
        if (visible)
            warnings.push_back(line);
    };
    bool read = false;
    {
        // The inner scope ends the busy cursor before a message box can open.
        wxBusyCursor busy;
        read = zToolboxReadFile(path, records, log);
        if (read)
            for (const std::wstring& line : zToolboxReport(records))
                moLog(L"%ls", line.c_str());
    }
    // An open failure is the one case reported as failed; a readable file without records still
    // gets a summary, with zero counts.
    if (!read) {
        Tell(L"Import failed: " + path + L" could not be opened.", wxICON_WARNING);
        return;
    }
    const zsToolboxSummary summary = zToolboxSummarise(records);
    std::wstring text = L"Toolbox file analysed (nothing was changed): " + std::to_wstring(summary.nRecords) +
                        L" records, " + std::to_wstring(summary.nFields) + L" fields, " +
                        std::to_wstring(summary.nMarkers) + L" different markers.\n\nThe dump and the statistics "
                        L"are in the log:\n" + g_sLogFilename;
    for (const std::wstring& warning : warnings)
        text += L"\n\nWarning: " + warning;
    // One collected warning is enough to turn the closing message into a warning, although the
    // analysis itself succeeded.
    Tell(text, warnings.empty() ? wxICON_INFORMATION : wxICON_WARNING);
}
