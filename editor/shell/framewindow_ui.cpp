#include "editor/shell/framewindow_ui.h"

CFrameWindow::CFrameWindow(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 720))
{
    CreateStatusBar();
}
