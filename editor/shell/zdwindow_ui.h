#pragma once
// Child windows of the main frame and the process-wide window list. Every window that the frame
// lays out in its client area is a CZDWindow; the list's order is the layout order (left to
// right side by side, or the order of the tabs). The list does not own the windows: whoever
// destroys one first calls OnWindowClosing and removes it from the list. GUI thread only.
#include <wx/panel.h>

/// A panel the frame lays out and treats alike whatever it shows. Kind 0 is a section window,
/// the only kind the editor creates.
class CZDWindow : public wxPanel
{
public:
    CZDWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
              const wxString& name = wxPanelNameStr);

    virtual int GetWindowKind() = 0;
    /// Refreshes the window's controls; the base does nothing.
    virtual void RefreshControls() {}
    /// Called before the window leaves the list and is destroyed; the base logs "OnWindowClosing".
    virtual void OnWindowClosing();
    /// The window (or a control inside it) received the focus; the base does nothing.
    virtual void OnZDSetFocus() {}

private:
    void OnSetFocus(wxFocusEvent& event);
};

/// Appends the window at the end of the list.
void zRegisterWindow(CZDWindow* window);
/// Inserts before `index`; an index equal to the count (or beyond) appends.
void zInsertWindow(unsigned index, CZDWindow* window);
/// Removes the first occurrence; nothing when absent.
void zUnregisterWindow(CZDWindow* window);
unsigned zGetNumWindows();
/// Null when the index is not below the count.
CZDWindow* zGetWindow(unsigned index);
/// -1 when the window is not in the list.
int zFindWindowIndex(const CZDWindow* window);
unsigned zCountWindowsOfKind(int kind);
/// The n-th window (from 0) of that kind in list order; null when there are not that many.
CZDWindow* zGetWindowOfKind(unsigned n, int kind);
/// RefreshControls on every window in list order.
void zRefreshAllWindows();
/// Exchanges the two windows of a list of exactly two; false otherwise.
bool zSwapWindows();
/// Exchanges the windows at positions a and b; false (nothing changed) when either is not below
/// the count or they are the same.
bool zSwapWindowsAt(unsigned a, unsigned b);
