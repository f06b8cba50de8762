/*
 * Reads the clipboard through a child xclip process whose output goes to a file, handling events
 * until the child's end is reported, then reads the file back.
 */
#include "tests/gui/common/clipboard_ui.h"

#include <wx/process.h>
#include <wx/utils.h>

#include <filesystem>

#include "tests/gui/common/files.h"
#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
std::string ClipboardByXclip(const std::string& keepAt)
{
    std::error_code ec;
    // Removed first, so that bytes of an earlier run cannot pass for this one's.
    std::filesystem::remove(keepAt, ec);
    auto* process = new wxProcess();
    bool ended = false;
    process->Bind(wxEVT_END_PROCESS, [&ended](wxProcessEvent&) { ended = true; });
    const std::string shell = "xclip -o -selection clipboard > '" + keepAt + "'";
    const char* argv[] = {"sh", "-c", shell.c_str(), nullptr};
    if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0)
        return "<xclip did not start>";
    SettleUntil([&] { return ended; }, 2000);
    return ReadAll(keepAt);
}
} // namespace zdgui
