/*
 * Carries out the developer commands: it makes a GUID and copies it, captures the screen to a PNG,
 * and switches a global flag. The texts, names and file writing come from the window-free helpers;
 * this side supplies the system's randomness, the clipboard, the screen and the clock, and tells
 * the user the outcome.
 */
#include "editor/tools/devaids_ui.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <string>
#include <ctime>

#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/text/clipboard.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/tools/devaids.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"

namespace
{
wxWindow* Parent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// A Wayland compositor does not let a program read the screen.
bool ScreenReadable()
{
    // Display types other than X11 are refused too, not just Wayland.
    return wxGetDisplayInfo().type == wxDisplayX11;
}
} // namespace

void Tools_GenerateGUID()
{
    zGUID guid;
    if (!zCreateGUID(guid)) {
        zMessageBox(L"No GUID could be made: the system gave no randomness.", L"Generate GUID", wxOK | wxICON_WARNING,
                    Parent());
        return;
    }
    const std::wstring text = zGUIDClipboardText(guid);
    // Logged before the clipboard is tried, so the GUID is on record whatever happens there.
    moLog(L"%ls", text.c_str());
    if (zCopyTextToClipboard(text))
        zMessageBox(L"Copied to clipboard:\n\n" + text, wxMessageBoxCaptionStr, wxOK | wxCENTRE, Parent());
    else
        zMessageBox(L"The clipboard could not be opened; nothing was copied. The GUID:\n\n" + text, L"Generate GUID",
                    wxOK | wxCENTRE | wxICON_WARNING, Parent());
}

void zTakeScreenshot()
{
    moLog("zTakeScreenshot");
    zLogUsage("func,zTakeScreenshot");
    if (!ScreenReadable()) {
        zMessageBox(L"Take screenshot is not available on this desktop: it does not let programs read the screen.",
                    L"Take screenshot", wxOK | wxICON_WARNING, Parent());
        return;
    }
    wxScreenDC screen;
    const wxSize size = screen.GetSize();
    wxBitmap bitmap(size.x, size.y, screen.GetDepth());
    {
        // The bitmap must be released from the memory DC before it is converted, so it is
        // deselected and the DC ends with this block.
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0, wxCOPY, false);
        memory.SelectObject(wxNullBitmap);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Encoded in memory and written atomically: a failed save leaves no half file under the name.
    std::string png;
    // The bytes stay empty when the bitmap is invalid or the encoding fails. zSaveScreenshot
    // answers empty bytes with an empty path, so these failures and a failed write all reach the
    // same message below.
    if (bitmap.IsOk()) {
        wxMemoryOutputStream out;
        if (bitmap.ConvertToImage().SaveFile(out, wxBITMAP_TYPE_PNG)) {
            // CopyTo fills an existing buffer, so the string gets its full size first.
            png.resize(out.GetLength());
            out.CopyTo(png.data(), png.size());
        }
    }
    const std::wstring folder = GetDefaultAppDocumentsFolderStd();
    const std::wstring path = zSaveScreenshot(folder, zScreenshotFileName(g_sAppName, local), png);
    if (path.empty()) {
        zMessageBox(L"The screenshot could not be saved in " + folder + L".", L"Take screenshot", wxOK | wxICON_WARNING,
                    Parent());
        return;
    }
    zMessageBox(L"Saved to: " + path, L"", wxOK, Parent());
}

void Tool_EnableExperimentalXRefs()
{
    moLog("Tool_EnableExperimentalXRefs");
    // This sets the flag and does not toggle it; choosing the command again only repeats the
    // warning.
    g_bEnableExperimentalXRefs = true;
    zMessageBox(L"Warning: Experimental XRefs enabled", L"", wxOK | wxICON_WARNING, Parent());
}
