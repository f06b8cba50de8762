#include "tests/gui/common/screenshot_ui.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
namespace
{
// The screen grabber as the PATH the check started with finds it: a scenario may narrow PATH
// later (to hide a tool from the program) and still needs its failure's shot.
const std::string g_sImport = [] {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string file = dirs.substr(start, end - start) + "/import";
        if (end > start && ::access(file.c_str(), X_OK) == 0)
            return file;
        start = end + 1;
    }
    return std::string("import");
}();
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

wxImage DisplayPixels(const wxRect& screen)
{
    // A connection of its own: the toolkit's reading of the screen gave back the pixels of its
    // first reading again, whatever the display showed since.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display || screen.IsEmpty())
        return wxImage();
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes{};
    XGetWindowAttributes(display.get(), root, &attributes);
    const wxRect area = screen.Intersect(wxRect(0, 0, attributes.width, attributes.height));
    if (area.IsEmpty())
        return wxImage();
    XImage* pixels = XGetImage(display.get(), root, area.x, area.y, unsigned(area.width), unsigned(area.height),
                               AllPlanes, ZPixmap);
    if (!pixels)
        return wxImage();
    wxImage image(area.width, area.height, false);
    unsigned char* out = image.GetData();
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0)
            return static_cast<unsigned char>(0);
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long most = mask >> shift;
        return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / most);
    };
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x, out += 3) {
            const unsigned long pixel = XGetPixel(pixels, x, y);
            out[0] = channel(pixel, pixels->red_mask);
            out[1] = channel(pixel, pixels->green_mask);
            out[2] = channel(pixel, pixels->blue_mask);
        }
    XDestroyImage(pixels);
    return image;
}

void ShotOfWindow(wxWindow* window, const wxString& folder, const wxString& name)
{
    if (folder.empty())
        return;
    window->Refresh();
    Settle(50);
    window->Update();
    wxTheApp->Yield(true);
    const wxImage shot = DisplayPixels(window->GetScreenRect());
    if (!shot.IsOk())
        return;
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
    const char* const args[] = {g_sImport.c_str(), "-window", "root", "-crop", cropArg.data(), "+repage", fileArg.data(), nullptr};
    return wxExecute(const_cast<char**>(args), wxEXEC_SYNC) == 0;
}
} // namespace zdgui
