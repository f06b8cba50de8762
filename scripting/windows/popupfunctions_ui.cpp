/*
 * Gives scripts the shared HTML popup and the shared list g_aBitmaps, whose numbers start at 1
 * while its indexes start at 0.
 */
#include "scripting/windows/popupfunctions_ui.h"

#include <wx/image.h>
#include <wx/log.h>

#include "Shared/menus/menus_ui.h"
#include "quendle/base/log.h"

namespace {
bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    // The size test must come first: for a shorter text the subtraction would wrap. Case counts,
    // so "a.PNG" does not match ".png".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

void zScriptHTMLPopup(wxWindow* parent, const std::wstring& title, const std::wstring& html, int x, int y, int width,
                      int height)
{
    zShowPopupHTML(parent, wxString(title), html, x, y, width, height);
}

wxBitmap zScriptGetBitmap(unsigned n)
{
    if (n == 0 || n > g_aBitmaps.size())
        return wxNullBitmap;
    return g_aBitmaps[n - 1];
}

int zScriptLoadBitmap(const std::wstring& file)
{
    // Taken before anything is appended: with 4 bitmaps in the list it is 5.
    const int next = static_cast<int>(g_aBitmaps.size()) + 1;
    if (!EndsWith(file, L".png"))
        return zAddBitmapFromPath(file);  // refused there with its soft assertion
    // LoadFile needs a registered PNG handler; wxImage takes ownership of the one added here.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    {
        wxLogNull quiet;
        if (!image.LoadFile(wxString(file), wxBITMAP_TYPE_PNG) || !image.IsOk()) {
            moLog(L"zLoadBitmap: %ls is not a PNG image; nothing added", file.c_str());
            return next;
        }
    }
    return zAddBitmapFromPath(file);
}
