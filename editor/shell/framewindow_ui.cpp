#include "editor/shell/framewindow_ui.h"

CFrameWindow::CFrameWindow(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size)
{
    CreateStatusBar();
}
