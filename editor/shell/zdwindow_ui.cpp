/*
 * Passes focus events of the frame's child windows to a virtual hook and keeps the process-wide
 * window list behind free functions. The list is a function-local static, so it is built at its
 * first use.
 */
#include "editor/shell/zdwindow_ui.h"

#include <utility>

#include "editor/shell/windowlist.h"
#include "quendle/base/log.h"

namespace {

zcWindowList<CZDWindow>& Windows()
{
    static zcWindowList<CZDWindow> list;
    return list;
}

} // namespace

CZDWindow::CZDWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                     const wxString& name)
    : wxPanel(parent, id, pos, size, style, name)
{
    Bind(wxEVT_SET_FOCUS, &CZDWindow::OnSetFocus, this);
}

void CZDWindow::OnWindowClosing()
{
    zcLog::LogStr("OnWindowClosing");
}

void CZDWindow::OnSetFocus(wxFocusEvent& event)
{
    zcLog::LogStr("OnSetFocus");
    OnZDSetFocus();
    // Without Skip the event would stop here and the panel's own focus handling would not run.
    event.Skip();
}

void zRegisterWindow(CZDWindow* window) { Windows().Register(window); }
void zInsertWindow(unsigned index, CZDWindow* window) { Windows().Insert(index, window); }
void zUnregisterWindow(CZDWindow* window) { Windows().Unregister(window); }
unsigned zGetNumWindows() { return Windows().GetCount(); }
CZDWindow* zGetWindow(unsigned index) { return Windows().Get(index); }
int zFindWindowIndex(const CZDWindow* window) { return Windows().FindIndex(window); }
unsigned zCountWindowsOfKind(int kind) { return Windows().CountOfKind(kind); }
CZDWindow* zGetWindowOfKind(unsigned n, int kind) { return Windows().GetOfKind(n, kind); }
void zRefreshAllWindows() { Windows().RefreshAll(); }
bool zSwapWindows() { return Windows().SwapPair(); }

bool zSwapWindowsAt(unsigned a, unsigned b)
{
    if (a == b || a >= zGetNumWindows() || b >= zGetNumWindows())
        return false;
    // The inserts below need a to be the lower position.
    if (a > b)
        std::swap(a, b);
    CZDWindow* first = zGetWindow(a);
    CZDWindow* second = zGetWindow(b);
    // With A B C D and positions 1 and 3, removing both leaves A C; inserting D at 1 gives A D C,
    // and B at 3 gives A D C B. Inserting at the lower index first makes the higher index correct
    // again.
    zUnregisterWindow(second);
    zUnregisterWindow(first);
    zInsertWindow(a, second);
    zInsertWindow(b, first);
    return true;
}
