#pragma once
// The editor's main window: holds the open document's section windows, menus and toolbars.
#include <wx/frame.h>

class CFrameWindow : public wxFrame
{
public:
    CFrameWindow(const wxString& title, const wxPoint& position, const wxSize& size);
};
