#include "Shared/about/about_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "Shared/messages/applink.h"
#include "Shared/messages/htmlview_ui.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"

CDlgAbout::CDlgAbout(wxWindow* parent, int width, int height, const zsAboutPageInfo& info)
    : wxDialog(parent, wxID_ANY, g_LocEngine.FindTranslation("ABOUT_TITLE"), wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    zcLog::Log(L"CDlgAbout::CDlgAbout");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pView = zCreateHtmlView(this, [](wxWindow*, const wxString& link) { return OnLinkClicked(link); });
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    sizer->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_OK")), 0, wxALIGN_CENTER | wxALL, 2);
    m_sPage = zBuildAboutPage(info);
    m_pView->SetPageUTF8(m_sPage);
    SetSizer(sizer);
    Centre(wxBOTH);
}

CDlgAbout::~CDlgAbout() { delete m_pView; }

bool CDlgAbout::OnLinkClicked(const wxString& link)
{
    return !link.empty() && zHandleAppLink(link.ToStdWstring());
}
