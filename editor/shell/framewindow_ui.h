#pragma once
// The editor's main window: holds the open document's section windows, menus and toolbars.
//
// The frame's members are implemented in several files of this folder, one per concern; each
// block below names the concern it belongs to.
#include <wx/frame.h>

class CFrameWindow : public wxFrame
{
public:
    CFrameWindow(const wxString& title, const wxPoint& position, const wxSize& size);

    // ---- construction, child windows, section layout, status bar and title, timers, interface

    // ---- menus, toolbars and the command table

    // ---- current document, opening, new documents, recent list, saving, closing

    // ---- merge, import and dropped files, document reactions, Dictionary menu, backups, export

    // ---- word counts, Tools and Help menus, interface language, watch folders

private:
    // ---- construction, child windows, section layout, status bar and title, timers, interface

    // ---- menus, toolbars and the command table

    // ---- current document, opening, new documents, recent list, saving, closing

    // ---- merge, import and dropped files, document reactions, Dictionary menu, backups, export

    // ---- word counts, Tools and Help menus, interface language, watch folders
};
