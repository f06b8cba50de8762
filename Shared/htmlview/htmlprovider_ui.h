#pragma once
// The one abstraction behind which every HTML view of the programs sits. A view asks
// CreateHTMLWindow for a provider, puts the provider's window into its sizer, hands it whole pages
// and is told through one callback when the user follows a link. Which kind stands behind it (the
// toolkit's simple HTML window or the scriptable web view) is chosen once per process
// (browserkind.h). GUI thread only.
//
// Links: a provider with an owner and a link callback calls it with every link the user follows
// (not with the loading of its own page); true means handled and the navigation stops. What the
// owner does not handle follows the rules of navigation.h: only the view's own page and its
// anchors load; web addresses open in the desktop's browser (or load, in a browser window);
// "mailto:" links go to the desktop's mailer; everything else is refused.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

class wxWindow;

/// Called with the owner and the link's URL; true when the link was handled.
typedef bool (*zHtmlLinkCallback)(void* owner, const wchar_t* url);
/// A page callback: called with its context and the texts the page passed.
typedef bool (*zfnPageCallback)(void* context, const std::vector<wxString>& args);
/// A page callback whose text answer goes back to the page.
typedef wxString (*zfnPageCallbackWithResult)(void* context, const std::vector<wxString>& args);
/// The completion of an asynchronous script run: whether it ran, and its result as text.
using zfnScriptDone = std::function<void(bool ok, const wxString& result)>;

class CHtmlProvider
{
public:
    /// Owner, callback and user data are kept only when the owner is given and at least one of the
    /// callback and the user data is; otherwise all three stay null.
    CHtmlProvider(wxWindow* owner, zHtmlLinkCallback callback, void* userData);
    virtual ~CHtmlProvider();
    CHtmlProvider(const CHtmlProvider&) = delete;
    CHtmlProvider& operator=(const CHtmlProvider&) = delete;

    /// Shows a whole page given as UTF-8.
    virtual void SetPage8(const std::string& page) = 0;
    /// The same page given as wide text.
    virtual void SetPage(const std::wstring& page);
    /// Shows a local file (path) or a web page (http or https address).
    virtual void LoadPage(const wchar_t* pathOrURL) = 0;
    /// Places the view window (width and height -1 keep the current ones).
    virtual void SetSize(int x, int y, int width, int height);
    /// Runs a script in the page and hands its result to `done` once the page answered; kinds
    /// without scripts call `done` at once with false and an empty text. Never waits.
    virtual void RunScriptWithResult(const wxString& script, zfnScriptDone done);
    /// Runs a script in the page without waiting for it; the label names it in logs.
    virtual void RunScript(const wxString& script, const wxString& label);
    /// True when RunScript reaches the page (the web view).
    virtual bool SupportsScripts() const;
    /// Copies the page's selection to the clipboard; false when nothing was selected or the kind
    /// cannot copy.
    virtual bool CopySelection();
    /// Shows the page's source in the source dialog; false when the kind cannot.
    virtual bool ShowPageSource();
    /// Opens the engine's inspector on this view's page, enabling it for this view only and only
    /// now; false when the kind has none. The caller decides whether the page may be inspected.
    virtual bool ShowDevTools();
    /// No kind searches its page yet: false.
    virtual bool FindInPage(const wxString& text, bool forward, bool matchCase, bool wholeWord, bool highlight);
    /// Registers the receiver of the page's calls of wxWebKitHost.<name>(...); false when the kind
    /// cannot deliver page calls (everything but the web view). A second registration of a name
    /// replaces the first; a registration without a function removes the name's receiver.
    virtual bool RegisterPageCallback(const wxString& name, void* context, zfnPageCallback callback);
    virtual bool RegisterPageCallbackWithResult(const wxString& name, void* context,
                                                zfnPageCallbackWithResult callback);
    /// The view window, a child of the parent given at creation (destroyed with it).
    virtual wxWindow* GetWindow() = 0;

    /// Called each time a page has finished loading. Returns a handle for removal.
    size_t AddPageLoadedCallback(std::function<void()> callback);
    void RemovePageLoadedCallback(size_t handle);
    size_t GetNumPageLoadedCallbacks() const { return m_mapPageLoaded.size(); }
    /// How many views of the process were handed a page that has not finished loading yet.
    static int GetNumViewsLoading();

    /// A browser window may follow http and https links inside; content views (the default) open
    /// them in the desktop's browser.
    void SetBrowserWindow(bool browser) { m_bBrowserWindow = browser; }
    bool IsBrowserWindow() const { return m_bBrowserWindow; }

    wxWindow* GetOwner() const { return m_pOwner; }
    zHtmlLinkCallback GetLinkCallback() const { return m_fnLinkCallback; }
    void* GetUserData() const { return m_pUserData; }

    /// The common handling of a link the user followed, for the view kinds: the owner first, then
    /// the navigation rules. True when the view should load the URL itself.
    bool HandleFollowedLink(const std::wstring& url);

protected:
    /// Kinds call it when they hand their view a page (it counts as loading until FirePageLoaded).
    void PageRequested();
    void FirePageLoaded();

private:
    wxWindow* m_pOwner = nullptr;
    zHtmlLinkCallback m_fnLinkCallback = nullptr;
    void* m_pUserData = nullptr;
    bool m_bBrowserWindow = false;
    bool m_bLoading = false;
    std::map<size_t, std::function<void()>> m_mapPageLoaded;
    size_t m_nNextHandle = 1;
};

/// Builds a provider with its view window as a child of `parent`. `kind`: -1 or 0 follow the
/// process's selection, 1 or 2 ask for the web view (the reader: 2; the corpus program always
/// gets the simple kind). Falls back to the simple kind when the web view is not linked into the
/// program or cannot be made. Never null.
CHtmlProvider* CreateHTMLWindow(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData,
                                int kind = -1);
/// Deletes the provider and nulls the caller's pointer; a null pointer is left alone. The view
/// window stays with its parent.
void DeleteHTMLWindow(CHtmlProvider** provider);

/// Replaces the content of one element of the shown page (id checked against the page id grammar,
/// content JSON-encoded); nothing happens for a null or invalid id or a kind without scripts.
void zScriptSetElementContent(CHtmlProvider* provider, const wchar_t* id, const char* contentUTF8);

/// Makes a provider of one kind: (parent, owner, callback, user data); null when it cannot.
using zfnHtmlProviderMaker =
    std::function<CHtmlProvider*(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData)>;
/// Programs that have the web view register its maker at start-up (webview/htmlwebkit_ui.h).
void zRegisterWebViewProviderMaker(zfnHtmlProviderMaker maker);
/// Tests: a maker used for every provider; an empty function restores the normal choice.
void zSetHtmlProviderOverride(zfnHtmlProviderMaker maker);
