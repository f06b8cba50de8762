/*
 * Holds what the HTML view kinds have in common and chooses the kind for a new view.
 * CreateHTMLWindow tries the override maker, then the registered web view maker if the selection
 * asks for it, then the simple window. A view kind reports its progress through PageRequested and
 * FirePageLoaded, which keep a process-wide count of loading views, and passes followed links to
 * HandleFollowedLink, whose answer says whether the view loads the URL itself. The script and page
 * functions here are defaults for kinds that lack the feature.
 */
#include "Shared/htmlview/htmlprovider_ui.h"

#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/htmlwx_ui.h"
#include "Shared/htmlview/navigation.h"
#include "Shared/htmlview/pagehelpers.h"

#include "platform/shellopen.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

#include <wx/app.h>
#include <wx/window.h>

namespace
{
// A static inside a function is built on first use, so a maker can be registered even while other
// static objects are still being constructed.
zfnHtmlProviderMaker& WebViewMaker()
{
    static zfnHtmlProviderMaker maker;
    return maker;
}

// Each view adds at most one to this count, guarded by its m_bLoading flag.
int g_nViewsLoading = 0;

zfnHtmlProviderMaker& Override()
{
    static zfnHtmlProviderMaker maker;
    return maker;
}
} // namespace

CHtmlProvider::CHtmlProvider(wxWindow* owner, zHtmlLinkCallback callback, void* userData)
{
    // An owner with neither callback nor user data is dropped as well, so GetOwner can return null
    // although an owner was passed.
    if (owner && (callback || userData))
    {
        m_pOwner = owner;
        m_fnLinkCallback = callback;
        m_pUserData = userData;
    }
}

CHtmlProvider::~CHtmlProvider()
{
    // A view deleted in the middle of loading gives back its share; otherwise the count would
    // never return to zero.
    if (m_bLoading)
        --g_nViewsLoading;
    moLog("~CHtmlProvider");
}

void CHtmlProvider::SetPage(const std::wstring& page)
{
    SetPage8(zToUTF8(page));
}

void CHtmlProvider::SetSize(int x, int y, int width, int height)
{
    if (wxWindow* window = GetWindow())
        window->SetSize(x, y, width, height, wxSIZE_AUTO);
}

void CHtmlProvider::RunScriptWithResult(const wxString&, zfnScriptDone done)
{
    if (done)
        done(false, wxString());
}

void CHtmlProvider::RunScript(const wxString&, const wxString&) {}

bool CHtmlProvider::SupportsScripts() const
{
    return false;
}

bool CHtmlProvider::CopySelection()
{
    return false;
}

bool CHtmlProvider::ShowPageSource()
{
    return false;
}

bool CHtmlProvider::ShowDevTools()
{
    return false;
}

bool CHtmlProvider::FindInPage(const wxString&, bool, bool, bool, bool)
{
    return false;
}

bool CHtmlProvider::RegisterPageCallback(const wxString&, void*, zfnPageCallback)
{
    return false;
}

bool CHtmlProvider::RegisterPageCallbackWithResult(const wxString&, void*, zfnPageCallbackWithResult)
{
    return false;
}

size_t CHtmlProvider::AddPageLoadedCallback(std::function<void()> callback)
{
    // Handles start at 1 and are not reused after a removal, so removing with an old handle cannot
    // hit a newer callback.
    const size_t handle = m_nNextHandle++;
    m_mapPageLoaded[handle] = std::move(callback);
    return handle;
}

void CHtmlProvider::RemovePageLoadedCallback(size_t handle)
{
    m_mapPageLoaded.erase(handle);
}

int CHtmlProvider::GetNumViewsLoading()
{
    return g_nViewsLoading;
}

void CHtmlProvider::PageRequested()
{
    // A second page requested before the first has loaded is not counted again: two requests and
    // one FirePageLoaded take the count from 0 to 1 and back to 0.
    if (!m_bLoading)
        ++g_nViewsLoading;
    m_bLoading = true;
}

void CHtmlProvider::FirePageLoaded()
{
    if (m_bLoading) {
        --g_nViewsLoading;
        wxWakeUpIdle();  // what waits for every page to load looks at the next idle pass
    }
    // Cleared before the callbacks run, so a callback that requests another page is counted as
    // loading again.
    m_bLoading = false;
    // A callback may remove itself (or others): walk a copy.
    const auto callbacks = m_mapPageLoaded;
    // The test against the live map skips callbacks that an earlier one removed during this walk;
    // callbacks added meanwhile wait for the next page.
    for (const auto& [handle, callback] : callbacks)
        if (callback && m_mapPageLoaded.count(handle))
            callback();
}

bool CHtmlProvider::HandleFollowedLink(const std::wstring& url)
{
    if (url.empty())
        return false;
    // Mail links are taken before the owner is asked, so the link callback never sees them.
    if (zURLScheme(url) == L"mailto")
    {
        if (!zShellExecuteW(url))
            moLogError("The desktop's mail handler could not be started");
        return false;
    }
    // A callback that returns false passes the link on to the navigation rules, where whatever is
    // neither allowed nor meant for the browser is refused.
    if (m_pOwner && m_fnLinkCallback && m_fnLinkCallback(m_pOwner, url.c_str()))
        return false;
    switch (zDecideUnhandledNavigation(url, m_bBrowserWindow))
    {
    case zNAV_ALLOW:
        return true;
    case zNAV_OPEN_BROWSER:
        moLog(L"Opening link in the browser: %ls", url.c_str());
        if (!zShellExecuteW(url))
            moLogError("The desktop's link opener could not be started");
        return false;
    default:
        moLog(L"HTML view: link refused: %ls", url.c_str());
        return false;
    }
}

CHtmlProvider* CreateHTMLWindow(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData,
                                int kind)
{
    moLog("CreateHTMLWindow");
    // An override that returns null does not end the call; the normal choice follows.
    if (Override())
        if (CHtmlProvider* made = Override()(parent, owner, callback, userData))
            return made;
    CHtmlProvider* pRet = nullptr;
    if (zChooseHtmlViewKind(kind, zSelectedBrowserComponent, zGetHtmlProgram()) == zHTMLVIEW_WEBVIEW)
    {
        if (WebViewMaker())
            pRet = WebViewMaker()(parent, owner, callback, userData);
        if (!pRet)
            moLog("CreateHTMLWindow: no web view in this program; using the simple HTML window");
    }
    // Reached when the simple kind was chosen, when no web view maker is registered, or when the
    // maker returned null.
    if (!pRet)
        pRet = new CHtmlProviderWX(parent, owner, callback, userData);
    ZASSERT(pRet != nullptr);
    return pRet;
}

void DeleteHTMLWindow(CHtmlProvider** provider)
{
    if (!provider || !*provider)
        return;
    delete *provider;
    *provider = nullptr;
}

void zScriptSetElementContent(CHtmlProvider* provider, const wchar_t* id, const char* contentUTF8)
{
    if (!provider || !id)
        return;
    // Null content is treated as empty text and so clears the element, while an empty script means
    // that the id was refused.
    const std::string script = zMakeSetElementContentScript(id, contentUTF8 ? contentUTF8 : "");
    if (script.empty())
    {
        moLog(L"zScriptSetElementContent: refused element id \"%ls\"", id);
        return;
    }
    provider->RunScript(wxString::FromUTF8(script.data(), script.size()), "SetElementContent");
}

void zRegisterWebViewProviderMaker(zfnHtmlProviderMaker maker)
{
    WebViewMaker() = std::move(maker);
}

void zSetHtmlProviderOverride(zfnHtmlProviderMaker maker)
{
    // An empty function makes the test in CreateHTMLWindow fail, which brings the normal choice
    // back.
    Override() = std::move(maker);
}
