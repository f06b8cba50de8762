// The frame's Help menu, its help window and the About page.
#include <wx/menuitem.h>

#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/helplinks.h"
#include "editor/shell/helpwindow_ui.h"
#include "editor/shell/uilanguage.h"
#include "editor/shell/programinfo.h"
#include "quendle/base/debug.h"
#include "quendle/base/version.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace {
std::string E(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
}  // namespace

wxWindow* CFrameWindow::NewHelpWindow(const wxString& title)
{
    const zsWindowPlacement place = zHelpWindowPlacement(GetSize().GetWidth(), GetSize().GetHeight());
    if (m_pHelpWindow)
        m_pHelpWindow->Destroy();
    auto* help = new CHelpWindow(this, title, wxPoint(place.x, place.y), wxSize(place.width, place.height),
                                 &m_pHelpWindow);
    m_pHelpWindow = help;
    help->Show();
    return help;
}

void CFrameWindow::ShowHelp(const std::wstring& page)
{
    zcDebugInfo scope("CFrameWindow::ShowHelp");
    const wxString title = wxMenuItem::GetLabelText(g_LocEngine.FindTranslation("MENU_HELP"));
    static_cast<CHelpWindow*>(NewHelpWindow(title))->LoadPage(page);
}

void CFrameWindow::OnHelpAbout(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpAbout");
    zcDebugInfo scope("OnHelpAbout");
    if (m_pAboutWindow)
        m_pAboutWindow->Destroy();
    const std::wstring app = zLocalisedAppName(g_LocEngine);
    std::wstring title = g_LocEngine.FindTranslation("MENU_HELP_ABOUT");
    if (const size_t p = title.find(L"%s"); p != std::wstring::npos)
        title.replace(p, 2, app);
    auto* about = new CHelpWindow(this, wxMenuItem::GetLabelText(title), wxDefaultPosition, wxSize(720, 500),
                                  &m_pAboutWindow);
    m_pAboutWindow = about;
    about->SetHtml("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
                   "<body><h2>" + E(app) + "</h2><p>Version " + zGetProgramVersion() + "</p><p>Built " +
                   zGetBuildDate() + " " + zGetBuildTime() + "</p><p>Core dictionary library " +
                   zGetQuendleVersion() + "</p><p><a href=\"" + E(zMakerPageURL(L"/")) + "\">" +
                   E(zMakerPageURL(L"/")) + "</a></p></body></html>");
    about->Show();
}

void CFrameWindow::OnHelpUserGuide(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpUserGuide");
    zOnUserGuide();
}

void CFrameWindow::OnHelpFAQ(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpFAQ");
    zOnFAQ();
}

void CFrameWindow::OnHelpVideos(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpVideos");
    zOnHelpVideos();
}

void CFrameWindow::OnHelpWeb(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpWeb");
    zOpenExternalLink(zMakerPageURL(L"/"));
}

void CFrameWindow::OnHelpSupport(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpSupport");
    zOnSupport();
}

void CFrameWindow::OnHelpCheckForUpdates(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpCheckForUpdates");
    const zcProperties* config = zGetAppConfig();
    const std::wstring name =
        config ? config->GetString(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN") : L"UNKNOWN";
    zOpenExternalLink(zCheckForUpdatesURL(name, zGetProgramVersion(), zGetProgramMajorVersion()));
}
