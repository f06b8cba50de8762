#include "Shared/about/help_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"

wxBEGIN_EVENT_TABLE(CDlgHelp, wxDialog)
wxEND_EVENT_TABLE()

CDlgHelp::CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height)
    : wxDialog(parent, wxID_ANY, title ? wxString(title) : wxString(g_LocEngine.FindTranslation("HELP_TITLE")),
               wxDefaultPosition, wxSize(width, height), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX)
{
    zcLog::Log(L"CDlgHelp::CDlgHelp");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pView = CreateHTMLWindow(this, nullptr, nullptr, nullptr, -1);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    sizer->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(sizer);
    if (x < 0 || y < 0)
        Centre(wxBOTH);
    else
        Move(x, y);
}

CDlgHelp::~CDlgHelp() { DeleteHTMLWindow(&m_pView); }

void CDlgHelp::LoadPage(const wchar_t* address)
{
    if (address)
        m_pView->LoadPage(address);
}

void CDlgHelp::SetHtml(const std::string& html)
{
    m_sHtml = html;
    m_pView->SetPage8(html);
}
