#include "tests/gui/common/screenshot_ui.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
namespace
{
bool HoldsWebView(wxWindow* window)
{
    // By name: the checks that take shots do not all link the web view library.
    static const wxClassInfo* const web = wxClassInfo::FindClass("wxWebView");
    if (!web || !window)
        return false;
    if (window->IsKindOf(web))
        return true;
    for (wxWindow* child : window->GetChildren())
        if (HoldsWebView(child))
            return true;
    return false;
}

// Draws the window anew before a shot. The toolkit draws its own controls in this process: the
// window's next paint after the refresh is the sign (at most `rounds` rounds). The web engine
// paints in its own process and says nothing when it is done: a window holding a web view is
// given all the rounds.
void Redraw(wxWindow* window, int rounds)
{
    bool painted = false;
    auto onPaint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    window->Bind(wxEVT_PAINT, onPaint);
    window->Refresh();
    if (HoldsWebView(window))
        Settle(rounds);
    else
        SettleUntil([&] { return painted; }, rounds);
    window->Unbind(wxEVT_PAINT, onPaint);
    window->Update();
    wxTheApp->Yield(true);
}
} // namespace

void ShotOfWindow(wxWindow* window, const wxString& folder, const wxString& name)
{
    if (folder.empty())
        return;
    window->Refresh();
    Settle(50);
    window->Update();
    wxTheApp->Yield(true);
    const wxRect rect = window->GetScreenRect();
    wxBitmap shot(rect.GetSize());
    {
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    shot.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
}

bool ShotOfDisplay(wxWindow* window, const wxString& folder, const wxString& name)
{
    if (folder.empty())
        return true;
    wxString crop = "100%";
    if (window) {
        window->Raise();
        Redraw(window, 100);
        const wxRect r = window->GetScreenRect();
        crop = wxString::Format("%dx%d+%d+%d", r.width, r.height, r.x, r.y);
    }
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString file = folder + "/" + name;
    const wxScopedCharBuffer cropArg = crop.utf8_str();
    const wxScopedCharBuffer fileArg = file.utf8_str();
    const char* const args[] = {"import", "-window", "root", "-crop", cropArg.data(), "+repage", fileArg.data(), nullptr};
    return wxExecute(const_cast<char**>(args), wxEXEC_SYNC) == 0;
}
} // namespace zdgui
