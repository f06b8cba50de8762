// The frame's Help menu, its help window and the About dialog.
#include <wx/filename.h>
#include <wx/menuitem.h>

#include "Shared/about/about_ui.h"
#include "Shared/about/help_ui.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/options/options.h"
#include "Shared/updatecheck/updatecheck.h"
#include "Shared/usagelog/usagelog.h"
#include "Shared/messages/messagebox.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/helplinks.h"
#include "editor/shell/uilanguage.h"
#include "editor/shell/programinfo.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

/// Clears the frame's pointer to a window when that window goes.
void ForgetOnDestroy(wxWindow* window, wxWindow** slot)
{
    // Destroy events travel up from child windows, so the handler must check that the event is for
    // this window and not for a control inside it. The slot is compared too, because a replaced
    // window may be deleted only after the slot already holds its successor; clearing it then
    // would lose the new window. Skip() lets other handlers see the event.
    window->Bind(wxEVT_DESTROY, [window, slot](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetWindow() == window && *slot == window)
            *slot = nullptr;
    });
}

}  // namespace

namespace
{
/// A help page that neither the program nor the desktop could open: the user is told, not left
/// with nothing.
void SayCouldNotOpen(wxWindow* parent, const wxString& what)
{
    zMessageBox(what + wxT(" could not be opened: no web browser or document viewer could be started."),
                wxString(g_LocEngine.FindTranslation("MESSAGETITLE_WARNING")), wxOK | wxICON_WARNING, parent);
}
}  // namespace

// Replaces an open help window instead of reusing it, so the new one is placed by the frame's
// current size. The result is always a CDlgHelp, which ShowHelp's cast relies on.
wxWindow* CFrameWindow::NewHelpWindow(const wxString& title)
{
    const zsWindowPlacement place = zHelpWindowPlacement(GetSize().GetWidth(), GetSize().GetHeight());
    // The pointer is either null or a live window, because ForgetOnDestroy clears it when the user
    // closes the window. Without that, this would call Destroy() on a deleted object.
    if (m_pHelpWindow)
        m_pHelpWindow->Destroy();
    auto* help = new CDlgHelp(this, title.wc_str(), place.x, place.y, place.width, place.height);
    m_pHelpWindow = help;
    ForgetOnDestroy(help, &m_pHelpWindow);
    help->Show();
    return help;
}

void CFrameWindow::ShowHelp(const std::wstring& page)
{
    zcDebugInfo scope("CFrameWindow::ShowHelp");
    // The menu text can carry a mnemonic mark; GetLabelText strips it, so "&Help" becomes the
    // title "Help".
    const wxString title = wxMenuItem::GetLabelText(g_LocEngine.FindTranslation("MENU_HELP"));
    // The cast is valid only while NewHelpWindow creates a CDlgHelp; change both together.
    static_cast<CDlgHelp*>(NewHelpWindow(title))->LoadPage(page.c_str());
}

// Replaces any open About window, as NewHelpWindow does for help, then gathers all the page's
// facts in info before the dialog is built from it.
void CFrameWindow::OnHelpAbout(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpAbout");
    zcDebugInfo scope("OnHelpAbout");
    if (m_pAboutWindow)
        m_pAboutWindow->Destroy();
    zsAboutPageInfo info;
    info.sAppName = zLocalisedAppName(g_LocEngine);
    info.sVersion = zGetProgramVersion();
    // The pointer size tells how this program was built, not what the system is: a 32-bit build on
    // a 64-bit system gives false.
    info.b64Bit = sizeof(void*) == 8;
    // The header image only when it is installed; the page draws a banner otherwise.
    const std::wstring header = zPathCombineW(g_sAppDataPath, L"About/Header.png");
    if (wxFileName::FileExists(wxString(header)))
        info.sHeaderImageURL = zPathToFileURL(header);
    info.bEditor = !zIsReader();
    info.sCopyright = g_LocEngine.FindTranslation("ABOUT_COPYRIGHT");
    info.sMakerSiteURL = zMAKER_SITE;
    info.sMakerNewsURL = zMakerPageURL(L"/news/");
    info.sDevelopmentLabel = g_LocEngine.FindTranslation("ABOUT_SOFTWARE_DEVELOPMENT");
    info.sAdvisorLabel = g_LocEngine.FindTranslation("ABOUT_ADVISOR");
    info.sAcknowledgementsLabel = g_LocEngine.FindTranslation("ABOUT_ACKNOWLEDGEMENTS");
    info.sBuildDate = zGetBuildDate();
    info.sBuildTime = zGetBuildTime();
    info.nToolkitVersion[0] = wxMAJOR_VERSION;
    info.nToolkitVersion[1] = wxMINOR_VERSION;
    info.nToolkitVersion[2] = wxRELEASE_NUMBER;
#if defined(__clang__)
    // Clang also defines __GNUC__, so it has to be tested first or it would be reported as GCC.
    // With any other compiler sToolchain keeps its default.
    info.sToolchain = "Clang " __clang_version__;
#elif defined(__GNUC__)
    info.sToolchain = "GCC " __VERSION__;
#endif
    auto* about = new CDlgAbout(this, 720, 500, info);
    m_pAboutWindow = about;
    ForgetOnDestroy(about, &m_pAboutWindow);
    about->Show();
}

void CFrameWindow::OnHelpUserGuide(wxCommandEvent&)
{
    // A menu click leaves two usage lines: this "ui" one and the "cmd" one that zOnUserGuide
    // writes for every caller.
    zLogUsage("ui,CFrameWindow::OnHelpUserGuide");
    // A false result does not say whether the file is missing or the viewer failed to start, so
    // the message names both causes.
    if (!zOnUserGuide())
        zMessageBox(wxT("The user guide could not be opened: it is not installed beside the program, or no document "
                        "viewer could be started."),
                    wxString(g_LocEngine.FindTranslation("MESSAGETITLE_WARNING")), wxOK | wxICON_WARNING, this);
}

void CFrameWindow::OnHelpFAQ(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpFAQ");
    // The address is built from the fixed https site, so it passes the link check and false here
    // means that the handler did not start.
    if (!zOnFAQ())
        SayCouldNotOpen(this, wxT("The questions and answers page"));
}

void CFrameWindow::OnHelpVideos(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpVideos");
    if (!zOnHelpVideos())
        SayCouldNotOpen(this, wxT("The videos page"));
}

void CFrameWindow::OnHelpWeb(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpWeb");
    // The home page has no zOn command of its own, so it is opened directly and no "cmd" usage
    // line is written.
    if (!zOpenExternalLink(zMakerPageURL(L"/")))
        SayCouldNotOpen(this, wxT("The web site"));
}

void CFrameWindow::OnHelpSupport(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpSupport");
    if (!zOnSupport())
        SayCouldNotOpen(this, wxT("The support page"));
}

void CFrameWindow::OnHelpCheckForUpdates(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnHelpCheckForUpdates");
    // The address combines the update page, a product name chosen by major version and the full
    // version, widened from UTF-8. It still goes through the link check, so an update page that is
    // not http, https or mailto is refused and ends in the message below.
    const std::wstring url = zUpdatePageURL(zGetUpdatePage(), zUpdateCheckProductName(zGetProgramMajorVersion()),
                                            zFromUTF8(zGetProgramVersion()));
    if (!zOpenExternalLink(url))
        SayCouldNotOpen(this, wxT("The update page"));
}
