/*
 * Hosts a WebKitGTK web view in a window and connects it to the program's provider object. Page
 * requests go from provider to window, wait there until the toolkit's initial empty page has
 * ended, and are then loaded. Navigations, new-window requests and script messages come back as
 * toolkit events; whatever may call the owner or replace the page is put off with CallAfter until
 * the engine's handler has returned. The pending user click, the address of the view's own page
 * and the in-memory flag are shared by these handlers. Engine functions are looked up at run time,
 * with toolkit calls as the fallback.
 */
#include "Shared/htmlview/webview/htmlwebkit_ui.h"

#include "Shared/htmlview/navigation.h"
#include "Shared/htmlview/pagefolder.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/htmlview/scripthost.h"
#include "Shared/htmlview/viewsource_ui.h"

#include "quendle/base/log.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/webview.h>
#include <wx/weakref.h>

namespace
{
// The page's context menu request, posted to the host's handler (the toolkit does not say on this
// platform which handler a message came through).
const char* const kContextMenuMessage = "{\"contextmenu\":true}";
// JSON.stringify writes the object without spaces, giving exactly the text of kContextMenuMessage.
// OnScriptMessage compares the whole string, so the object here and that constant must change
// together.
std::string ContextMenuScript()
{
    return std::string("document.addEventListener('contextmenu', function(e) { e.preventDefault(); "
                       "window.webkit.messageHandlers.") +
           zPAGE_HOST_HANDLER + ".postMessage(JSON.stringify({contextmenu: true})); }, true);";
}

// The new-window guard goes into every frame, which the toolkit's user scripts do not reach: it is
// added through the engine's own content manager (looked up at run time, as the toolkit links
// the engine itself); without those functions the toolkit's top-frame script is the fallback.
void InstallNewWindowGuard(wxWebView* view)
{
    using fnManager = void* (*)(void*);
    using fnScriptNew = void* (*)(const char*, int, int, const char* const*, const char* const*);
    using fnAdd = void (*)(void*, void*);
    using fnUnref = void (*)(void*);
    const auto manager = reinterpret_cast<fnManager>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_user_content_manager"));
    const auto scriptNew = reinterpret_cast<fnScriptNew>(dlsym(RTLD_DEFAULT, "webkit_user_script_new"));
    const auto add = reinterpret_cast<fnAdd>(dlsym(RTLD_DEFAULT, "webkit_user_content_manager_add_script"));
    const auto unref = reinterpret_cast<fnUnref>(dlsym(RTLD_DEFAULT, "webkit_user_script_unref"));
    // Stays null when the lookup failed or the view has no native widget; both cases take the
    // fallback below.
    void* content = manager && view->GetNativeBackend() ? manager(view->GetNativeBackend()) : nullptr;
    if (!content || !scriptNew || !add || !unref)
    {
        moLog("Browser: the engine's content manager was not found; the new-window guard covers the top frame only");
        view->AddUserScript(wxString::FromUTF8(zNewWindowGuardScript()), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
        return;
    }
    // The engine's headers are not included, so its enumeration values are written out here: 0 is
    // "all frames" for the first and "document start" for the second.
    const int kAllFrames = 0, kAtDocumentStart = 0;
    // The two null lists are the allow and block lists; without them the script applies to pages
    // of any address.
    void* script = scriptNew(zNewWindowGuardScript().c_str(), kAllFrames, kAtDocumentStart, nullptr, nullptr);
    add(content, script);
    // The content manager holds its own reference after the add, so the one from the creation is
    // given back here.
    unref(script);
}

// The engine's functions the page host's registration uses, looked up at run time like those of
// the new-window guard; all null when one is missing.
struct SEngineMessages
{
    using fnManager = void* (*)(void*);
    using fnRegister = int (*)(void*, const char*);
    using fnConnect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
    using fnDisconnect = void (*)(void*, unsigned long);
    using fnObject = void* (*)(void*);
    using fnFlag = int (*)(void*);
    using fnText = char* (*)(void*);
    using fnJSON = char* (*)(void*, unsigned);
    using fnFree = void (*)(void*);
    fnManager manager = nullptr;
    fnRegister registerHandler = nullptr;
    // Follows g_signal_connect_data: instance, signal name, callback, user data, destroy notifier,
    // flags. The returned number is what `disconnect` needs later.
    fnConnect connect = nullptr;
    fnDisconnect disconnect = nullptr;
    fnObject ref = nullptr;
    fnFree unref = nullptr;
    fnObject resultValue = nullptr;
    fnFlag isObject = nullptr;
    // Like toJSON, returns a newly allocated string that the caller must release with `free`.
    fnText toText = nullptr;
    fnJSON toJSON = nullptr;
    fnFree free = nullptr;

    static const SEngineMessages& Get()
    {
        // Filled on the first call and kept for the life of the process, even when the result is
        // all null. RTLD_DEFAULT finds only libraries already loaded, so the first call has to
        // come after the engine's library is in the process; here that is after a web view was
        // created.
        static const SEngineMessages engine = [] {
            SEngineMessages e;
            auto find = [](auto& fn, const char* name) {
                // `fn` is a reference to the member, so the reference is stripped to get the
                // function pointer type to cast to.
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(RTLD_DEFAULT, name));
            };
            find(e.manager, "webkit_web_view_get_user_content_manager");
            find(e.registerHandler, "webkit_user_content_manager_register_script_message_handler");
            find(e.connect, "g_signal_connect_data");
            find(e.disconnect, "g_signal_handler_disconnect");
            find(e.ref, "g_object_ref");
            find(e.unref, "g_object_unref");
            find(e.resultValue, "webkit_javascript_result_get_js_value");
            find(e.isObject, "jsc_value_is_object");
            find(e.toText, "jsc_value_to_string");
            find(e.toJSON, "jsc_value_to_json");
            find(e.free, "g_free");
            const bool all = e.manager && e.registerHandler && e.connect && e.disconnect && e.ref && e.unref &&
                             e.resultValue && e.isObject && e.toText && e.toJSON && e.free;
            // All or nothing: a caller may test one member and then use the others, as
            // InstallPageHost does with `manager`.
            return all ? e : SEngineMessages();
        }();
        return engine;
    }
};

// The engine's functions a script run goes through, looked up as the others are; all null when
// one is missing (the toolkit's run is the fallback).
struct SEngineScripts
{
    using fnRun = void (*)(void*, const char*, void*, void (*)(void*, void*, void*), void*);
    using fnFinish = void* (*)(void*, void*, void**);
    using fnFree = void (*)(void*);
    fnRun run = nullptr;
    fnFinish finish = nullptr;
    fnFree resultUnref = nullptr;
    fnFree errorFree = nullptr;

    static const SEngineScripts& Get()
    {
        static const SEngineScripts engine = [] {
            SEngineScripts e;
            auto find = [](auto& fn, const char* name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(RTLD_DEFAULT, name));
            };
            find(e.run, "webkit_web_view_run_javascript");
            find(e.finish, "webkit_web_view_run_javascript_finish");
            find(e.resultUnref, "webkit_javascript_result_unref");
            find(e.errorFree, "g_error_free");
            // ScriptRunEnded also reads values through SEngineMessages. That set is complete or
            // all null, so testing its resultValue covers isObject, toText, toJSON and free as
            // well.
            const bool all = e.run && e.finish && e.resultUnref && e.errorFree && SEngineMessages::Get().resultValue;
            return all ? e : SEngineScripts();
        }();
        return engine;
    }
};

// A script run in flight. The engine answers it on a later turn of the event loop, also when the
// view that asked was destroyed meanwhile (the toolkit's own run then calls into the freed view):
// the answer goes to the view only while it exists.
struct SScriptRun
{
    // Becomes null by itself when the window is destroyed, which is how ScriptRunEnded learns that
    // nobody is left to answer.
    wxWeakRef<CHtmlWXWebkit> view;
    long nID = 0;
};

// Completion callback of the run started in RunAsync. It always collects and releases the engine's
// result, and only then looks whether the view still exists, so a vanished view leaks nothing.
void ScriptRunEnded(void* source, void* result, void* data)
{
    // Takes over the record allocated in RunAsync, so it is deleted on the way out whether or not
    // the view is still there.
    std::unique_ptr<SScriptRun> run(static_cast<SScriptRun*>(data));
    const SEngineScripts& scripts = SEngineScripts::Get();
    const SEngineMessages& engine = SEngineMessages::Get();
    // The engine's error record: its message follows the domain and the code.
    struct SError
    {
        // The layout has to match GLib's GError (32-bit domain, int code, message pointer),
        // because the engine allocates the record and this code reads it through this type.
        uint32_t domain;
        int code;
        char* message;
    };
    // GLib expects the error pointer to be null on entry; it is set only when the call fails.
    SError* error = nullptr;
    void* answer = scripts.finish(source, result, reinterpret_cast<void**>(&error));
    wxString text;
    const bool ok = answer != nullptr;
    if (answer) {
        // The value belongs to `answer` and is not released separately, so it must be read before
        // resultUnref.
        if (void* value = engine.resultValue(answer)) {
            // A string result such as outerHTML arrives as its plain text, without JSON quotes,
            // while an array of 1 and 2 arrives as [1,2].
            char* s = engine.isObject(value) ? engine.toJSON(value, 0) : engine.toText(value);
            if (s)
                text = wxString::FromUTF8(s);
            // g_free accepts null, so a failed conversion needs no case of its own and leaves the
            // text empty.
            engine.free(s);
        }
        scripts.resultUnref(answer);
    } else if (error) {
        if (error->message)
            text = wxString::FromUTF8(error->message);
        scripts.errorFree(error);
    }
    if (run->view)
        run->view->ScriptEnded(run->nID, ok, text);
}

// A page's message to the page host, handed to the view's handlers as the toolkit would: objects
// as JSON text, any other value as its string.
void ForwardPageHostMessage(void*, void* result, void* data)
{
    const SEngineMessages& engine = SEngineMessages::Get();
    auto* view = static_cast<wxWebView*>(data);
    wxWebViewEvent event(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, view->GetId(), view->GetCurrentURL(), wxString(),
                         wxWEBVIEW_NAV_ACTION_NONE, zPAGE_HOST_HANDLER);
    event.SetEventObject(view);
    if (void* value = result ? engine.resultValue(result) : nullptr)
    {
        char* text = engine.isObject(value) ? engine.toJSON(value, 0) : engine.toText(value);
        if (text)
            event.SetString(wxString::FromUTF8(text));
        engine.free(text);
    }
    view->HandleWindowEvent(event);
}

// The address pages handed over in memory are based at: a page name in the private folder (no file
// is written there), or the empty page when there is no folder.
std::wstring InMemoryPageURL()
{
    const std::wstring folder = zGetPrivatePageFolder();
    if (folder.empty())
        return L"about:blank";
    return zPathToFileURLForKind(folder + L"/page.html", 2);
}
} // namespace

// When no web view can be made, the constructor stops early with m_pWebView null, and the public
// operations test for that. Otherwise the scripts are added and the handlers bound before any page
// is requested, so the first requested page already has both.
CHtmlWXWebkit::CHtmlWXWebkit(wxWindow* parent, CHtmlProviderWXWebkit* provider)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0), m_pProvider(provider)
{
    moLog("AllocWebkit");
    if (!parent)
        moLog("NULL parent");
    m_pWebView = wxWebView::New(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxWebViewBackendDefault, 0);
    if (!m_pWebView)
    {
        moLogError("Browser: the web view could not be created");
        return;
    }
    moLog("Browser: Created %s", wxWebViewBackendDefault);
    m_pWebView->EnableAccessToDevTools(false);
    m_pWebView->EnableContextMenu(false);
    // Done before the other user scripts are added: scripts for the same injection time run in the
    // order they were added, so the alias made there is defined before they run.
    if (!InstallPageHost())
        moLogError("Browser: the page host could not be installed");
    m_pWebView->AddUserScript(wxString::FromUTF8(zPageHostUserScript()), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    m_pWebView->AddUserScript(wxString::FromUTF8(ContextMenuScript()), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    InstallNewWindowGuard(m_pWebView);
    // The secret has to exist before the next line builds it into the click-report script;
    // OnScriptMessage later checks reports against the same member.
    m_sSecret = zMakePageSecret();
    m_pWebView->AddUserScript(wxString::FromUTF8(zUserLinkReportScript(m_sSecret)), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    m_pWebView->AddUserScript(wxString::FromUTF8(zProgramLinkScript()), wxWEBVIEW_INJECT_AT_DOCUMENT_START);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pWebView, 1, wxEXPAND);
    m_pWebView->Bind(wxEVT_WEBVIEW_NAVIGATING, &CHtmlWXWebkit::OnLinkClicked, this);
    m_pWebView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CHtmlWXWebkit::OnNewWindow, this);
    m_pWebView->Bind(wxEVT_WEBVIEW_LOADED, &CHtmlWXWebkit::OnLoaded, this);
    m_pWebView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CHtmlWXWebkit::OnScriptMessage, this);
    m_pWebView->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, &CHtmlWXWebkit::OnScriptResult, this);
    // Binds a range of ids, 23000 to 23002, so ID_VIEW_SOURCE (23001) is covered without being
    // named. A new menu id outside the range would need its own binding.
    Bind(wxEVT_MENU, &CHtmlWXWebkit::OnMenu, this, ID_PRINT, ID_COPY);
    moLog("SetSizer");
    SetSizer(sizer);
    moLog("done_ctor");
}

// The signal callback holds a raw pointer to the web view. This body runs before the base class
// destroys the child windows, so the signal is cut while the web view still exists. The member is
// null when the toolkit installed the handler, and then there is nothing to undo.
CHtmlWXWebkit::~CHtmlWXWebkit()
{
    if (m_pPageHostContent)
    {
        const SEngineMessages& engine = SEngineMessages::Get();
        engine.disconnect(m_pPageHostContent, m_nPageHostSignal);
        engine.unref(m_pPageHostContent);
    }
}

bool CHtmlWXWebkit::InstallPageHost()
{
    const SEngineMessages& engine = SEngineMessages::Get();
    void* native = m_pWebView->GetNativeBackend();
    // A null `manager` means the whole set is missing, so the other functions need no test below.
    void* content = engine.manager && native ? engine.manager(native) : nullptr;
    if (!content)
    {
        moLog("Browser: the engine's message functions were not found; the toolkit installs the page host");
        return m_pWebView->AddScriptMessageHandler(zPAGE_HOST_HANDLER);
    }
    const std::string signal = std::string("script-message-received::") + zPAGE_HOST_HANDLER;
    const auto callback = reinterpret_cast<void (*)()>(&ForwardPageHostMessage);
    // Connected before the handler is registered, so no message can arrive while nobody listens; a
    // refused registration takes the connection back.
    const unsigned long id = engine.connect(content, signal.c_str(), callback, m_pWebView, nullptr, 0);
    if (!engine.registerHandler(content, zPAGE_HOST_HANDLER))
    {
        engine.disconnect(content, id);
        return false;
    }
    // Holds a reference so that the object is still valid for the disconnect in the destructor,
    // whatever happens to the engine's view before that.
    m_pPageHostContent = engine.ref(content);
    m_nPageHostSignal = id;
    // The engine offers the handler only under window.webkit.messageHandlers; this script also
    // gives it the short name window.<handler> that the toolkit's own registration would have
    // provided.
    const std::string alias = std::string("window.") + zPAGE_HOST_HANDLER + " = window.webkit.messageHandlers." +
                              zPAGE_HOST_HANDLER + ";";
    m_pWebView->AddUserScript(wxString::FromUTF8(alias), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    return true;
}

// The members describe the new page at once, although the load itself may wait. View source
// therefore shows the requested text even before the page has appeared.
void CHtmlWXWebkit::SetPage8(const std::string& page)
{
    if (!m_pWebView)
        return;
    m_sPage = page;
    m_bPageInMemory = true;
    m_sOwnPage = InMemoryPageURL();
    // The closure owns copies of the text and the address, since `page` may be gone when it runs.
    // The plain `this` is enough because a waiting closure is stored in this object and dies with
    // it.
    AfterFirstLoad([this, html = wxString::FromUTF8(page.data(), page.size()), base = wxString(m_sOwnPage)] {
        m_pWebView->SetPage(html, base);
    });
}

// One slot is enough, because m_sOwnPage, m_sPage and m_bPageInMemory also describe just the
// latest request. If pages A and B are asked for before the first load ends, only B is loaded.
void CHtmlWXWebkit::AfterFirstLoad(std::function<void()> load)
{
    if (m_bFirstLoadEnded)
        load();
    else
        m_fnLoadAfterFirst = std::move(load);  // a later request replaces an earlier one
}

void CHtmlWXWebkit::LoadPage(const wchar_t* pathOrURL)
{
    if (!m_pWebView || !pathOrURL || !*pathOrURL)
        return;
    const std::wstring text = pathOrURL;
    const std::wstring scheme = zURLScheme(text);
    std::wstring url;
    // Only these three schemes are taken as addresses; any other text is treated as a path and
    // converted to a file address.
    if (scheme == L"http" || scheme == L"https" || scheme == L"file")
        url = text;
    else
        url = zPathToFileURLForKind(text, 2);
    m_bPageInMemory = false;
    m_sPage.clear();
    // Set before the load starts, because OnLinkClicked passes it to the navigation decision when
    // the engine announces this very load.
    m_sOwnPage = url;
    AfterFirstLoad([this, url] { m_pWebView->LoadURL(wxString(url)); });
}

void CHtmlWXWebkit::RunScript(const wxString& script)
{
    // Pending ids start at 1, so 0 never matches an entry: ScriptEnded then drops the answer and
    // logs only a failure.
    if (m_pWebView)
        RunAsync(script, 0);
}

void CHtmlWXWebkit::RunAsync(const wxString& script, long id)
{
    const SEngineScripts& engine = SEngineScripts::Get();
    void* native = m_pWebView->GetNativeBackend();
    // In the fallback the id travels as the toolkit's client data and comes back through
    // OnScriptResult; on the engine's path it travels in an SScriptRun. Both end in ScriptEnded.
    if (!engine.run || !native) {
        m_pWebView->RunScriptAsync(script, reinterpret_cast<void*>(id));
        return;
    }
    // Ownership passes to ScriptRunEnded, which deletes the record when the engine answers.
    auto* run = new SScriptRun;
    run->view = this;
    run->nID = id;
    engine.run(native, script.utf8_str().data(), nullptr, &ScriptRunEnded, run);
}

void CHtmlWXWebkit::ScriptEnded(long id, bool ok, const wxString& text)
{
    const auto it = m_mapPendingScripts.find(id);
    if (it == m_mapPendingScripts.end()) {
        if (!ok)
            moLog("Browser: a script failed: %s", text.utf8_string().c_str());
        return;
    }
    // Moved out and erased before the call, because the callback may start another script and so
    // change the map. It also ensures that a callback runs at most once.
    zfnScriptDone done = std::move(it->second);
    m_mapPendingScripts.erase(it);
    // After a failure the callback gets false and an empty string; the engine's error text is not
    // passed on.
    if (done)
        done(ok, ok ? text : wxString());
}

void CHtmlWXWebkit::RunScriptWithResult(const wxString& script, zfnScriptDone done)
{
    if (!m_pWebView)
    {
        if (done)
            done(false, wxString());
        return;
    }
    // The entry is stored before the script is started, so the answer finds it however soon it
    // comes. The first script gets id 1, the next one 2.
    const long id = m_nNextScript++;
    m_mapPendingScripts[id] = std::move(done);
    RunAsync(script, id);
}

bool CHtmlWXWebkit::RegisterPageCallback(const wxString& name, void* context, zfnPageCallback callback,
                                         zfnPageCallbackWithResult callbackWithResult)
{
    if (!m_pWebView || name.empty())
        return false;
    if (!callback && !callbackWithResult)
    {
        // No function: the receiver of that name goes (its context is about to be deleted).
        m_mapCallbacks.erase(name);
        // Also true when no such name was registered, so removing twice does no harm.
        return true;
    }
    PageCallback entry;
    entry.pContext = context;
    entry.fnPlain = callback;
    entry.fnResult = callbackWithResult;
    // Registering a name again replaces its function and context; there is one receiver per name.
    m_mapCallbacks[name] = entry;
    return true;
}

// Returning without a veto lets the engine go on with the load. Anything not allowed outright is
// vetoed first and, unless refused, handed on through FollowLinkLater.
void CHtmlWXWebkit::OnLinkClicked(wxWebViewEvent& event)
{
    const std::wstring url = event.GetURL().ToStdWstring();
    if (url.empty())
        return;
    // The toolkit does not tell on this platform whether the user started a navigation: the page's
    // trusted-click report does.
    const bool byUser = !m_sUserLink.empty() && url == m_sUserLink;
    // A click report counts for one navigation. If a click on X is reported, the first navigation
    // to X is the user's; a second one without a new report counts as the page's own.
    if (byUser)
        m_sUserLink.clear();
    const zeNavigation first = zDecideNavigationBeforeCallback(url, m_sOwnPage, byUser, IsBrowserWindow());
    if (first == zNAV_ALLOW)
        return;
    event.Veto();
    if (first == zNAV_VETO)
    {
        // Started by the page itself (a script, a frame): nothing is loaded and nothing opened.
        moLog(L"Browser: navigation refused: %ls", url.c_str());
        return;
    }
    if (first == zNAV_OPEN_MAILER || m_pProvider)
        FollowLinkLater(url);
}

void CHtmlWXWebkit::FollowLinkLater(const std::wstring& url)
{
    // Handled after the engine's callback has returned: the owner may show windows or load
    // another page into this view.
    wxWeakRef<CHtmlWXWebkit> self(this);
    CallAfter([self, url] {
        // The provider's answer decides: true means this view should load the link itself, false
        // means nothing more happens here. After DetachProvider the link is dropped.
        if (self && self->m_pProvider && self->m_pProvider->HandleFollowedLink(url) && self->m_pWebView)
        {
            // Recorded before LoadURL, since that call brings a new navigation event which is
            // judged against this address.
            self->m_sOwnPage = url;
            self->m_bPageInMemory = false;
            self->m_pWebView->LoadURL(wxString(url));
        }
    });
}

// Unlike FollowLinkLater it does not ask the provider; OnNewWindow uses it for requests already
// decided as allowed.
void CHtmlWXWebkit::LoadLater(const std::wstring& url)
{
    wxWeakRef<CHtmlWXWebkit> self(this);
    CallAfter([self, url] {
        if (!self || !self->m_pWebView)
            return;
        self->m_sOwnPage = url;
        self->m_bPageInMemory = false;
        self->m_pWebView->LoadURL(wxString(url));
    });
}

bool CHtmlWXWebkit::IsBrowserWindow() const
{
    return m_pProvider && m_pProvider->IsBrowserWindow();
}

// Judges by the address the engine shows now, not by m_sOwnPage, so a view that has moved on to a
// web page counts as remote at once. An empty address counts as the program's.
bool CHtmlWXWebkit::ShowsProgramPage() const
{
    if (!m_pWebView)
        return false;
    const std::wstring scheme = zURLScheme(m_pWebView->GetCurrentURL().ToStdWstring());
    return scheme == L"file" || scheme == L"about" || scheme.empty();
}

void CHtmlWXWebkit::OnNewWindow(wxWebViewEvent& event)
{
    // No second window is made: the request is decided like a navigation of this view.
    const std::wstring url = event.GetURL().ToStdWstring();
    // Uses up the click report in the same way as OnLinkClicked, so one click cannot count for
    // both a new window and a later navigation.
    const bool byUser = !m_sUserLink.empty() && url == m_sUserLink;
    if (byUser)
        m_sUserLink.clear();
    if (url.empty() || !m_pProvider)
        return;
    switch (zDecideNewWindow(url, byUser, IsBrowserWindow()))
    {
    case zNAV_ALLOW:
        LoadLater(url);
        break;
    case zNAV_OPEN_MAILER:
    case zNAV_ASK_OWNER:
        FollowLinkLater(url);
        break;
    default:
        moLog(L"Browser: a page's request for a new window was refused: %ls", url.c_str());
        break;
    }
}

void CHtmlWXWebkit::OnLoaded(wxWebViewEvent& event)
{
    // Frames load too; only the main page counts.
    if (!event.GetTarget().empty())
        return;
    if (!m_bFirstLoadEnded)
    {
        // The empty page the toolkit loads first: the page asked for meanwhile goes now.
        m_bFirstLoadEnded = true;
        // The slot is emptied before the closure runs. The end of the empty page is not reported
        // to the provider, whose PageLoaded is first called for the page loaded next.
        if (std::function<void()> load = std::exchange(m_fnLoadAfterFirst, nullptr))
            load();
        return;
    }
    if (m_pProvider)
        m_pProvider->PageLoaded();
}

// The order of the tests matters: click reports are taken from any page and checked by the secret,
// then remote pages are turned away, and only after that are the menu, program links and page
// calls looked at.
void CHtmlWXWebkit::OnScriptMessage(wxWebViewEvent& event)
{
    const wxString handler = event.GetMessageHandler();
    // An empty name is let through because the toolkit may not fill it in; only a message that
    // names another handler is skipped.
    if (!handler.empty() && handler != zPAGE_HOST_HANDLER)
        return;
    const std::string message = event.GetString().utf8_string();
    // A user's click on a link of any page, remote ones included (a browser window follows them).
    if (message.rfind("userlink ", 0) == 0)
    {
        const std::wstring link = zParseUserLinkReport(message, m_sSecret);
        if (link.empty())
            moLog("Browser: a user-click report without this view's secret was ignored");
        // Also stored when the report was rejected: the empty link then clears an earlier pending
        // click.
        m_sUserLink = link;
        return;
    }
    // Remote pages reach neither the view's context menu, nor program links, nor the page host:
    // their scripts could post any of these at will.
    if (!ShowsProgramPage())
    {
        moLog("Browser: a message of a remote page was ignored");
        return;
    }
    if (message == kContextMenuMessage)
    {
        wxWeakRef<CHtmlWXWebkit> self(this);
        // The menu runs its own event loop until it is closed, which must not happen inside the
        // engine's message handler.
        CallAfter([self] {
            if (self)
                self->OnShowContextMenu();
        });
        return;
    }
    if (const std::wstring link = zParseProgramLinkReport(message); !link.empty())
    {
        // The page cancelled the click's navigation: no navigation will claim the user's report.
        m_sUserLink.clear();
        FollowLinkLater(link);
        return;
    }
    zsPageCall call;
    if (!zParsePageCall(message, call))
    {
        moLog("Browser: a malformed page call was ignored");
        return;
    }
    wxWeakRef<CHtmlWXWebkit> self(this);
    // The callbacks run after the engine's handler has returned; the answer goes back
    // asynchronously.
    CallAfter([self, call] {
        if (!self)
            return;
        wxString answer;
        const auto it = self->m_mapCallbacks.find(wxString(call.sName));
        if (it == self->m_mapCallbacks.end() || !self->m_pProvider)
            moLog(L"Browser: page call %ls has no receiver", call.sName.c_str());
        else
        {
            std::vector<wxString> args(call.aArgs.begin(), call.aArgs.end());
            // A copy, because the function may register or remove names, its own included, and so
            // invalidate the iterator.
            const PageCallback callback = it->second;
            if (callback.fnResult)
                answer = callback.fnResult(callback.pContext, args);
            else if (callback.fnPlain)
                callback.fnPlain(callback.pContext, args);
        }
        // Tested again because the callback may have closed the window. An answer is sent even
        // when there was no receiver; it is then empty, and the page's request is still completed.
        if (self && self->m_pWebView)
            self->RunAsync(wxString::FromUTF8(zMakePageAnswerScript(call.nRequest, answer.ToStdWstring())), 0);
    });
}

// Receives results of the toolkit's own runs, the fallback in RunAsync; the client data is the id
// that was passed there.
void CHtmlWXWebkit::OnScriptResult(wxWebViewEvent& event)
{
    ScriptEnded(long(reinterpret_cast<intptr_t>(event.GetClientData())), !event.IsError(), event.GetString());
}

void CHtmlWXWebkit::OnShowContextMenu()
{
    wxMenu menu;
    menu.Append(ID_PRINT, "Print", "Print");
    menu.Append(ID_VIEW_SOURCE, "View source", "View source");
    menu.Append(ID_COPY, "Copy", "Copy");
    // Returns only after the menu has closed, so the menu can live on the stack; the chosen
    // command arrives in OnMenu.
    PopupMenu(&menu);
}

void CHtmlWXWebkit::OnMenu(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case ID_PRINT: Print(); break;
    case ID_VIEW_SOURCE: ViewSource(); break;
    case ID_COPY: Copy(); break;
    default: event.Skip();
    }
}

void CHtmlWXWebkit::Print()
{
    if (m_pWebView)
        m_pWebView->Print();
}

// A page handed over in memory is shown as the exact text received. For a loaded page the engine
// is asked for the current document, so changes made by its scripts are included and the dialog
// opens later, when the answer arrives. Confirmed edits go to SetPage8, after which the view holds
// an in-memory page.
void CHtmlWXWebkit::ViewSource()
{
    if (!m_pWebView)
        return;
    wxWeakRef<CHtmlWXWebkit> self(this);
    // Captures a weak reference, because both the script's answer and the dialog's OK can come
    // after this window is gone.
    auto show = [self](const wxString& source) {
        if (!self)
            return;
        zShowPageSource(self, source, [self](const std::string& edited) {
            if (self)
                self->SetPage8(edited);
        });
    };
    if (m_bPageInMemory)
        show(wxString::FromUTF8(m_sPage.data(), m_sPage.size()));
    else
        RunScriptWithResult("document.documentElement.outerHTML", [show](bool ok, const wxString& source) {
            if (ok)
                show(source);
        });
}

bool CHtmlWXWebkit::Copy()
{
    if (!m_pWebView || !m_pWebView->CanCopy())
        return false;
    m_pWebView->Copy();
    return true;
}

bool CHtmlWXWebkit::ShowInspector()
{
    using fnInspector = void* (*)(void*);
    using fnShow = void (*)(void*);
    const auto inspector = reinterpret_cast<fnInspector>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_inspector"));
    const auto show = reinterpret_cast<fnShow>(dlsym(RTLD_DEFAULT, "webkit_web_inspector_show"));
    void* native = m_pWebView ? m_pWebView->GetNativeBackend() : nullptr;
    if (!native || !inspector || !show)
    {
        moLog("Browser: the engine's inspector functions were not found");
        return false;
    }
    // The engine opens its inspector only for a view with developer extras enabled, so this must
    // precede the show call. The setting stays on afterwards.
    m_pWebView->EnableAccessToDevTools(true);
    void* handle = inspector(native);
    if (!handle)
        return false;
    show(handle);
    moLog("Browser: inspector opened");
    return true;
}

bool CHtmlProviderWXWebkit::CopySelection()
{
    // m_pWindow is a weak reference: it turns null when the parent destroys the window, and the
    // provider's methods then report failure or do nothing.
    return m_pWindow && m_pWindow->Copy();
}

bool CHtmlProviderWXWebkit::ShowDevTools()
{
    return m_pWindow && m_pWindow->ShowInspector();
}

bool CHtmlProviderWXWebkit::ShowPageSource()
{
    if (!m_pWindow || !m_pWindow->GetWebView())
        return false;
    m_pWindow->ViewSource();
    // Means that the request was started; for a loaded page the source is still to come and may
    // fail to arrive.
    return true;
}

CHtmlProviderWXWebkit::CHtmlProviderWXWebkit(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback,
                                             void* userData)
    : CHtmlProvider(owner, callback, userData)
{
    moLog("CREATE_BROWSER: WEBKIT");
    // The window belongs to its wx parent, not to this object. It receives a raw pointer back to
    // the provider, which the destructor has to clear.
    m_pWindow = new CHtmlWXWebkit(parent, this);
    moLog("CREATE_BROWSER: WEBKIT: Done");
}

// The window may outlive the provider, so its back pointer is cleared here; the window itself is
// left to its parent.
CHtmlProviderWXWebkit::~CHtmlProviderWXWebkit()
{
    if (m_pWindow)
        m_pWindow->DetachProvider();
}

void CHtmlProviderWXWebkit::SetPage8(const std::string& page)
{
    if (!m_pWindow)
        return;
    // Announced before the window starts the load, and only when there is a window; the matching
    // PageLoaded comes back from OnLoaded.
    PageRequested();
    m_pWindow->SetPage8(page);
}

void CHtmlProviderWXWebkit::LoadPage(const wchar_t* pathOrURL)
{
    if (!m_pWindow || !pathOrURL || !*pathOrURL)
        return;
    PageRequested();
    m_pWindow->LoadPage(pathOrURL);
}

void CHtmlProviderWXWebkit::RunScriptWithResult(const wxString& script, zfnScriptDone done)
{
    if (m_pWindow)
        m_pWindow->RunScriptWithResult(script, std::move(done));
    else if (done)
        done(false, wxString());
}

void CHtmlProviderWXWebkit::RunScript(const wxString& script, const wxString&)
{
    if (m_pWindow)
        m_pWindow->RunScript(script);
}

bool CHtmlProviderWXWebkit::RegisterPageCallback(const wxString& name, void* context, zfnPageCallback callback)
{
    // The unused kind is passed as null. A null `callback` therefore makes both null, which
    // removes the name.
    return m_pWindow && m_pWindow->RegisterPageCallback(name, context, callback, nullptr);
}

bool CHtmlProviderWXWebkit::RegisterPageCallbackWithResult(const wxString& name, void* context,
                                                           zfnPageCallbackWithResult callback)
{
    return m_pWindow && m_pWindow->RegisterPageCallback(name, context, nullptr, callback);
}

wxWindow* CHtmlProviderWXWebkit::GetWindow()
{
    return m_pWindow.get();
}

CHtmlProvider* zMakeWebViewProvider(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData)
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
    {
        moLog("Browser: no web view back end is available");
        return nullptr;
    }
    auto* provider = new CHtmlProviderWXWebkit(parent, owner, callback, userData);
    // The provider can exist without a usable web view, since the window's constructor only logs
    // that failure; it is detected here.
    if (!provider->GetViewWindow() || !provider->GetViewWindow()->GetWebView())
    {
        // The caller falls back to the simple kind.
        if (provider->GetViewWindow())
            provider->GetViewWindow()->Destroy();
        delete provider;
        return nullptr;
    }
    return provider;
}

void zRegisterWebViewKind()
{
    zRegisterWebViewProviderMaker(&zMakeWebViewProvider);
}
