/*
 * Shows the start page in an HTML view and turns clicks on its links into actions. UpdateHTML
 * gathers the selected page number, the data sources and the host's lists into a context, from
 * which zBuildStartPage makes the page. The same m_Links goes to that call and to
 * zParseStartPageLink in OnLinkClicked, so a click is read against the page last built. Choosing
 * another page through a link stores its number and builds again. Without a host the page is still
 * built, but links that need the frame do nothing.
 */
#include "editor/preview/startpage_ui.h"

#include <wx/sizer.h>

#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

// Receives the pointer that was given to CreateHTMLWindow. The cast holds because the constructor
// passes its own `this` there. A null owner or address counts as not handled.
bool StartPageLinkCallback(void* owner, const wchar_t* url)
{
    auto* page = static_cast<CStartPage*>(owner);
    return page && url && page->OnLinkClicked(url);
}

/// The addresses of the help page's web links, on the program's web site.
zsStartPageWebLinks WebLinks()
{
    zsStartPageWebLinks w;
    w.sChangeLog = L"https://zedra.example/changelog/";
    w.sStore = L"https://zedra.example/store/";
    w.sWebSite = L"https://zedra.example/";
    w.sAIArticle = L"https://zedra.example/articles/ai-integration/";
    w.sLuaDocs = L"https://zedra.example/lua/";
    w.sLuaSamples = L"https://zedra.example/lua-samples/";
    return w;
}

}  // namespace

CStartPage::CStartPage(wxWindow* parent, IStartPageHost* host, int width, int height)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(width, height), wxBORDER_SIMPLE), m_pHost(host)
{
    moLog("CStartPage::CStartPage");
    m_pHTML = CreateHTMLWindow(this, this, &StartPageLinkCallback, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pHTML->GetWindow(), 1, wxEXPAND);
    // The view has to exist by now: UpdateHTML skips a null m_pHTML, and the first page would not
    // be shown.
    UpdateHTML();
    SetSizer(sizer);
    Move(0, 0);
}

CStartPage::~CStartPage()
{
    // Runs before the wxPanel base is destroyed, so the view goes while its parent window still
    // exists.
    DeleteHTMLWindow(&m_pHTML);
}

void CStartPage::UpdateHTML()
{
    zcDebugInfo scope("CStartPage::UpdateHTML");
    zsStartPageContext c;
    c.nSelectedPage = m_nSelectedPage;
#ifdef ZD_READER
    c.bReader = true;
#endif
    c.b64Bit = sizeof(void*) == 8;
    c.sDataFolder = g_sDataPath;
    // The toolbar images live with the other data files on this platform.
    c.sAppDataFolder = g_sDataPath;
    c.sStyleSheet = zPathCombine(g_sDataPath, L"StartPage.css");
    if (g_pIORegistry)
        for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i) {
            // The GUID found at the index is the key for the name and the flags.
            zsStartPageSource s;
            s.guid = g_pIORegistry->GetIOType((int)i);
            s.sName = g_pIORegistry->GetIOName(s.guid);
            s.nFlags = g_pIORegistry->GetIOFlags(s.guid);
            c.aSources.push_back(s);
        }
    if (m_pHost) {
        c.aRecent = m_pHost->GetRecentDocuments();
        // The folder is asked for only while its page is selected; a reader build leaves it empty.
        if (!c.bReader && m_nSelectedPage == STARTPAGE_BACKUPS)
            c.sBackupsFolder = m_pHost->GetBackupsFolder();
    }
    // Other pages are built without the cost of this search.
    if (m_nSelectedPage == STARTPAGE_SAMPLES)
        c.aSamples = zFindSampleDocuments(g_sAppPath);
    c.web = WebLinks();
    m_sPage = zBuildStartPage(c, m_Links);
    moLog("<StartPage:SetHTML");
    if (m_pHTML)
        m_pHTML->SetPage8(m_sPage);
}

void CStartPage::RefreshAndCenter()
{
    UpdateHTML();
    CentreOnParent(wxBOTH);
}

void CStartPage::ResizeHTMLWindow()
{
    const wxSize size = GetClientSize();
    if (m_pHTML)
        m_pHTML->SetSize(0, 0, size.GetWidth(), size.GetHeight());
}

bool CStartPage::OnLinkClicked(const std::wstring& link)
{
    bool reader = false;
#ifdef ZD_READER
    reader = true;
#endif
    const zsStartPageAction a = zParseStartPageLink(link, m_Links, reader);
    // Only SPA_NONE counts as not handled; a refused link does nothing in the switch below but
    // still returns true.
    if (a.eKind == SPA_NONE)
        return false;
    moLog(L"%ls", link.c_str());
    switch (a.eKind) {
    case SPA_NONE:
    case SPA_REFUSED:
        break;
    case SPA_NEW:
        if (m_pHost)
            m_pHost->PostCommand(26002);
        break;
    case SPA_CALL_INTERFACE:
        if (m_pHost)
            m_pHost->CallNamedInterface(zToUTF8(a.sText), zToUTF8(a.sText2));
        break;
    case SPA_UI_COMMAND:
        moLog("UI_CMD:%d", a.nValue);
        if (m_pHost)
            m_pHost->PostCommand(a.nValue);
        break;
    case SPA_OPEN_SOURCE:
        if (m_pHost)
            m_pHost->OpenDataSource(a.guid);
        break;
    case SPA_OPEN_RECENT:
    case SPA_OPEN_BACKUP:
        // The flag is true for a recent document and false for a backup, so opening a backup does
        // not ask for the recent list to follow.
        if (m_pHost)
            m_pHost->OpenDocument(a.sText, a.eKind == SPA_OPEN_RECENT);
        break;
    case SPA_BACKUPS_FOLDER_OPEN: {
        // Asked for again at the click, not taken from the page, which may have been built before
        // the setting changed.
        const std::wstring folder = m_pHost ? m_pHost->GetBackupsFolder() : std::wstring();
        if (zFolderExists(folder))
            zShellExecuteW(folder);
        else
            moLogVisibleWarning(L"Configured backup folder does not exist - use Tools/Options (or Preferences) dialog "
                                L"to fix this (%ls)",
                                folder.c_str());
        break;
    }
    case SPA_BACKUPS_FOLDER_CONFIGURE:
        if (m_pHost)
            m_pHost->PostCommand(5022);
        break;
    case SPA_SELECT_PAGE:
        // Set first, because UpdateHTML reads it to decide what to gather.
        m_nSelectedPage = a.nValue;
        UpdateHTML();
        break;
    case SPA_HELP_USERGUIDE:
    case SPA_HELP_FAQ:
    case SPA_HELP_VIDEOS:
    case SPA_HELP_SUPPORT:
        if (m_pHost)
            m_pHost->Help(a.eKind);
        break;
    case SPA_WEB:
        zShellExecuteW(a.sText);
        break;
    }
    return true;
}
