/*
 * Lays out an icon button and a text field side by side in one panel. The icon is loaded before
 * the controls are made, and its size drives the placement in OnSize, which does the work of a
 * sizer.
 */
#include "Shared/dialogs/searchbox_ui.h"
#include "Shared/dialogs/pngfile_ui.h"

#include "Shared/controls/textctrl_ui.h"

#include "quendle/base/globals.h"
#include "quendle/text/path.h"

#include <wx/bmpbuttn.h>

CSearchBox::CSearchBox(wxWindow* parent, wxWindowID textId, wxWindowID buttonId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_SIMPLE)
    , m_bmpIcon(zLoadPngFile(zPathCombine(g_sDataPath, L"Images/SearchIcon.png")))
{
    // A one-pixel bitmap stands in when the icon didn't load, so the button still gets a valid
    // one.
    m_pButton = new wxBitmapButton(this, buttonId, m_bmpIcon.IsOk() ? m_bmpIcon : wxBitmap(1, 1), wxPoint(0, 0),
                                   wxDefaultSize, wxBORDER_NONE | wxBU_EXACTFIT);
    m_pText = new CTextCtrl(this, textId, true, wxString(), nullptr, wxDefaultPosition, wxDefaultSize, false, false,
                            nullptr, wxTE_PROCESS_ENTER);
    Bind(wxEVT_SIZE, &CSearchBox::OnSize, this);
}

void CSearchBox::OnSize(wxSizeEvent& event)
{
    Layout();
    const wxSize client = GetClientSize();
    if (client.x <= 0)
        return;
    const int iconW = m_bmpIcon.IsOk() ? m_bmpIcon.GetWidth() : 0;
    const int iconH = m_bmpIcon.IsOk() ? m_bmpIcon.GetHeight() : 0;
    // With a client area of 200 by 24 and a 16 by 16 icon, the button sits at 2,4 and the text
    // starts at 20, 180 wide.
    m_pButton->SetSize(2, (client.y - iconH) / 2, iconW, iconH);
    m_pText->SetSize(iconW + 4, 0, client.x - iconW - 4, client.y);
    event.Skip(false);
}
