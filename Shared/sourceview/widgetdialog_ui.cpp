/*
 * Builds a dialog whose sizer at first holds only a centred row of OK and Cancel, and lets
 * AddPanel put a window above that row later.
 */
#include "Shared/sourceview/widgetdialog_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "quendle/base/debug.h"
#include "quendle/loc/locengine.h"

CWidgetDialog::CWidgetDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    zcDebugInfo scope("CWidgetDialog::CWidgetDialog");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("OK")), 0, wxALIGN_CENTER | wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, g_LocEngine.FindTranslation("Cancel")), 0, wxALIGN_CENTER | wxALL, 4);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    SetSizer(sizer);
}

CWidgetDialog::~CWidgetDialog() = default;

void CWidgetDialog::AddPanel(wxWindow* panel)
{
    // Index 0 puts a later panel above earlier ones; proportion 1 gives it the spare height, while
    // the button row, added with 0, keeps its own.
    GetSizer()->Insert(0, panel, 1, wxEXPAND | wxALL, 3);
    GetSizer()->Layout();
    Layout();
}
