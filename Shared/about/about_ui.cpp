/*
 * Builds the About page once, when the dialog is constructed, keeps the text in m_sPage and shows
 * it in an HTML view whose link clicks come back to a static handler.
 */
#include "Shared/about/about_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "Shared/messages/applink.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"

CDlgAbout::CDlgAbout(wxWindow* parent, int width, int height, const zsAboutPageInfo& info)
    : wxDialog(parent, wxID_ANY, g_LocEngine.FindTranslation("ABOUT_TITLE"), wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    zcLog::Log(L"CDlgAbout::CDlgAbout");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pView = CreateHTMLWindow(this, this, &CDlgAbout::OnLinkClicked, nullptr, -1);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    sizer->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_OK")), 0, wxALIGN_CENTER | wxALL, 2);
    m_sPage = zBuildAboutPage(info);
    m_pView->SetPage8(m_sPage);
    SetSizer(sizer);
    Centre(wxBOTH);
}

// Runs before the wxDialog destructor, so the view is released before the base class destroys the
// remaining child windows.
CDlgAbout::~CDlgAbout() { DeleteHTMLWindow(&m_pView); }

bool CDlgAbout::OnLinkClicked(void*, const wchar_t* link)
{
    return link && zHandleAppLink(link);
}
