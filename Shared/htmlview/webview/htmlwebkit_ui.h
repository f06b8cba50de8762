#pragma once
// The web view kind: a window holding a wxWebView (WebKitGTK). Pages are handed over in memory
// with a base address in the private page folder; every navigation other than the view's own page
// goes through the owner's link callback and the navigation rules; clicked program links reach the
// owner from the page as written, never through the engine's address reading (scripthost.h).
// Scripts run asynchronously (never a synchronous script inside a web-view event handler); the
// program's own pages reach the program through the host object "wxWebKitHost" (scripthost.h),
// remote pages never. A page's request for a new window is decided here (zDecideNewWindow): no
// second window is ever made, and nothing a page script asks for opens outside the view. The context
// menu offers Print, View source and Copy; the engine's own menu stays off, and its developer
// tools are enabled for one view only when ShowDevTools is asked for that view.
#include "Shared/htmlview/htmlprovider_ui.h"

#include <functional>
#include <map>
#include <string>

#include <wx/weakref.h>
#include <wx/window.h>

class wxWebView;
class wxWebViewEvent;
class CHtmlProviderWXWebkit;

class CHtmlWXWebkit : public wxWindow
{
public:
    enum { ID_PRINT = 23000, ID_VIEW_SOURCE = 23001, ID_COPY = 23002 };

    CHtmlWXWebkit(wxWindow* parent, CHtmlProviderWXWebkit* provider);
    ~CHtmlWXWebkit() override;

    /// Null when the toolkit could not make a web view; every operation then does nothing.
    wxWebView* GetWebView() const { return m_pWebView; }
    void SetPage8(const std::string& page);
    void LoadPage(const wchar_t* pathOrURL);
    void RunScript(const wxString& script);
    void RunScriptWithResult(const wxString& script, zfnScriptDone done);
    bool RegisterPageCallback(const wxString& name, void* context, zfnPageCallback callback,
                              zfnPageCallbackWithResult callbackWithResult);
    void OnShowContextMenu();
    void Print();
    void ViewSource();
    /// Copies the selection; false when there is none.
    bool Copy();
    /// Enables the engine's developer extras on this view and opens its inspector; false when
    /// the engine's functions are not found.
    bool ShowInspector();
    /// The address the view's own page has (pages handed over in memory get the private folder's).
    const std::wstring& GetOwnPageURL() const { return m_sOwnPage; }
    /// The provider is going: links from now on are refused, page calls answered empty.
    void DetachProvider() { m_pProvider = nullptr; }
    /// The engine's answer to the script run `id` (0: no one waits for it).
    void ScriptEnded(long id, bool ok, const wxString& text);

private:
    struct PageCallback
    {
        void* pContext = nullptr;
        zfnPageCallback fnPlain = nullptr;
        zfnPageCallbackWithResult fnResult = nullptr;
    };

    void OnLinkClicked(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void OnLoaded(wxWebViewEvent& event);
    void OnScriptMessage(wxWebViewEvent& event);
    void OnScriptResult(wxWebViewEvent& event);
    /// Runs a script in the page; its answer reaches ScriptEnded with `id` while this view exists.
    void RunAsync(const wxString& script, long id);
    void OnMenu(wxCommandEvent& event);
    /// Hands a followed link to the provider once the engine's handler has returned.
    void FollowLinkLater(const std::wstring& url);
    /// Loads `url` into this view once the engine's handler has returned.
    void LoadLater(const std::wstring& url);
    /// Whether the page shown is one of the program's (a file or "about:"), not a remote one: only
    /// those reach the page host and program links.
    bool ShowsProgramPage() const;
    bool IsBrowserWindow() const;
    /// Registers the page host's message handler without waiting for the engine's page process
    /// (the toolkit's own registration runs a script and waits for its answer, which holds the
    /// caller until that process has started: seconds at start-up, once for every view).
    bool InstallPageHost();
    /// Runs `load` (a page request) once the empty page every view starts with has loaded: a
    /// request before that would race with it, and that page's end would be taken for the
    /// requested page's. The toolkit's own wait for it held the caller for seconds.
    void AfterFirstLoad(std::function<void()> load);

    wxWebView* m_pWebView = nullptr;
    CHtmlProviderWXWebkit* m_pProvider;
    std::wstring m_sOwnPage;
    std::string m_sPage;  ///< the page last handed over in memory, for View source
    std::wstring m_sUserLink;  ///< the link the user clicked last, until its navigation comes
    std::string m_sSecret;     ///< carried by this view's user-click reports (zUserLinkReportScript)
    bool m_bPageInMemory = false;
    std::map<wxString, PageCallback> m_mapCallbacks;
    std::map<long, zfnScriptDone> m_mapPendingScripts;
    long m_nNextScript = 1;
    void* m_pPageHostContent = nullptr;  ///< the engine's content manager, held while connected
    unsigned long m_nPageHostSignal = 0;
    bool m_bFirstLoadEnded = false;
    std::function<void()> m_fnLoadAfterFirst;
};

class CHtmlProviderWXWebkit : public CHtmlProvider
{
public:
    CHtmlProviderWXWebkit(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData);
    ~CHtmlProviderWXWebkit() override;

    void SetPage8(const std::string& page) override;
    void LoadPage(const wchar_t* pathOrURL) override;
    void RunScriptWithResult(const wxString& script, zfnScriptDone done) override;
    void RunScript(const wxString& script, const wxString& label) override;
    bool SupportsScripts() const override { return true; }
    bool CopySelection() override;
    bool ShowPageSource() override;
    bool ShowDevTools() override;
    bool RegisterPageCallback(const wxString& name, void* context, zfnPageCallback callback) override;
    bool RegisterPageCallbackWithResult(const wxString& name, void* context,
                                        zfnPageCallbackWithResult callback) override;
    wxWindow* GetWindow() override;
    CHtmlWXWebkit* GetViewWindow() const { return m_pWindow.get(); }

    /// Called by the view window when a page has loaded.
    void PageLoaded() { FirePageLoaded(); }

private:
    wxWeakRef<CHtmlWXWebkit> m_pWindow;
};

/// The maker CreateHTMLWindow uses for the web view; null when WebKitGTK is not available.
CHtmlProvider* zMakeWebViewProvider(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData);
/// Registers zMakeWebViewProvider with CreateHTMLWindow (the editor's and the reader's start-up).
void zRegisterWebViewKind();
