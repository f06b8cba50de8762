/*
 * Keeps a section window's HTML view, the widgets of its page and the edit controller in step.
 * Init subscribes to page loads; each load is counted and starts editing when the page was built
 * for it, while ClearAllObjects stops editing and empties the widget map before the next page.
 * EnableEditing routes the page's calls through PageCall to the edit controller. Destroy takes
 * this apart in an order that keeps raw pointers valid: callbacks first, then controller, host,
 * widgets and view.
 */
#include "editor/preview/previewareactrl_ui.h"

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/preview/entrywidgets.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/node.h"
#include "quendle/model/modeldefs.h"
#include "quendle/text/utf.h"

namespace
{
// The page's calls, one function per name (the view passes no name to its callbacks).
template <const wchar_t* Name>
wxString PageCall(void* context, const std::vector<wxString>& args)
{
    auto* edit = static_cast<CPreviewEditController*>(context);
    std::vector<std::wstring> texts;
    for (const wxString& a : args)
        texts.push_back(a.ToStdWstring());
    if (edit)
        edit->OnPageCall(Name, texts);
    return wxString();
}
constexpr wchar_t kCharacterData[] = L"OnDOMCharacterDataModified";
constexpr wchar_t kNodeDeleted[] = L"OnDOMNodeDeleted";
constexpr wchar_t kElementSelected[] = L"OnDomElementSelected";
constexpr wchar_t kNewline[] = L"OnDomNewline";
} // namespace

CPreviewAreaController::CPreviewAreaController() = default;

CPreviewAreaController::~CPreviewAreaController()
{
    Destroy();
}

void CPreviewAreaController::Init(zcDocument* doc, zcNode* language, CHtmlProvider* view)
{
    zcLog::Log(L"CPreviewAreaController::Init");
    Destroy();
    m_pLanguage = language;
    m_pDoc = doc;
    m_pView = view;
    m_pWidgets = std::make_unique<CHTMLWidgetManager>();
    // Without script support the manager exists but gets no script runner. The captured view
    // pointer goes with the manager in Destroy.
    if (view && view->SupportsScripts())
        m_pWidgets->Init([view](const std::string& script) {
            view->RunScript(wxString::FromUTF8(script.data(), script.size()), "PreviewWidget");
        });
    ParseAlphabetQuicklinks();
    if (m_pView)
        m_hPageLoaded = m_pView->AddPageLoadedCallback([this] { DocumentLoaded(); });
}

void CPreviewAreaController::Destroy()
{
    zcLog::Log(L"CPreviewAreaController::Destroy");
    if (m_pView && m_hPageLoaded)
        m_pView->RemovePageLoadedCallback(m_hPageLoaded);
    // Zero stands for no subscription, so a second Destroy removes nothing.
    m_hPageLoaded = 0;
    // The view holds the raw controller pointer as callback context, so the names are unregistered
    // while the controller still exists.
    if (m_pEdit && m_pView)
        for (const wchar_t* name : {kCharacterData, kNodeDeleted, kElementSelected, kNewline})
            m_pView->RegisterPageCallbackWithResult(name, nullptr, nullptr);
    // The controller goes before its host, because its destructor calls Stop, which may still run
    // a script through the host.
    m_pEdit.reset();
    m_pEditHost.reset();
    m_bEditPage = false;
    m_pDoc = nullptr;
    ClearAllObjects();
    m_pWidgets.reset();
    m_pView = nullptr;
}

bool CPreviewAreaController::EnableEditing(std::unique_ptr<zcPreviewEditHost> host)
{
    if (!m_pView || !m_pView->SupportsScripts() || !host)
        return false;
    m_pEdit.reset();
    m_pEditHost = std::move(host);
    m_pEdit = std::make_unique<CPreviewEditController>(m_pDoc, m_pLanguage, m_pEditHost.get());
    // Hands over IDs that were set before editing was enabled. Even an empty set counts as given
    // and makes the controller refuse page IDs until SetPageIDs brings others.
    m_pEdit->SetPageIDs(m_setPageIDs);
    void* context = m_pEdit.get();
    m_pView->RegisterPageCallbackWithResult(kCharacterData, context, &PageCall<kCharacterData>);
    m_pView->RegisterPageCallbackWithResult(kNodeDeleted, context, &PageCall<kNodeDeleted>);
    m_pView->RegisterPageCallbackWithResult(kElementSelected, context, &PageCall<kElementSelected>);
    m_pView->RegisterPageCallbackWithResult(kNewline, context, &PageCall<kNewline>);
    return true;
}

void CPreviewAreaController::SetPageIDs(std::set<std::wstring> ids)
{
    m_setPageIDs = std::move(ids);
    if (m_pEdit)
        m_pEdit->SetPageIDs(m_setPageIDs);
}

void CPreviewAreaController::ClearAllObjects()
{
    // A new page is coming: the old page's observer goes with it.
    if (m_pEdit)
        m_pEdit->Stop();
    if (m_pWidgets)
        m_pWidgets->Reset();
    m_mapEntryWidgets.clear();
}

void CPreviewAreaController::ParseAlphabetQuicklinks()
{
    const wchar_t* text = m_pLanguage ? m_pLanguage->GetAttributeSByID(ATTRID_SECTION_QUICKLINKS) : nullptr;
    m_QuickLinks = zParseAlphabetQuicklinks(text ? std::wstring(text) : std::wstring());
}

bool CPreviewAreaController::MarkEntryForRedraw(unsigned entryID, bool keepEditable)
{
    auto it = m_mapEntryWidgets.find(entryID);
    if (it == m_mapEntryWidgets.end() || it->second.empty())
        return false;
    bool marked = false;
    for (zcWidget* w : it->second) {
        auto* html = dynamic_cast<zcWidgetEntryHTML*>(w);
        // An entry shown once editable and once plain gets the plain widget marked and the result
        // is true; with the editable rendering alone nothing is marked and the result is false.
        if (keepEditable && html && html->IsEditableRendering())
            continue;
        w->MarkForRedraw();
        marked = true;
    }
    return marked;
}

size_t CPreviewAreaController::RedrawWidgets()
{
    if (!m_pWidgets || !m_pWidgets->GetRootWidget().TreeRequiresRedraw())
        return 0;
    return m_pWidgets->GetRootWidget().TreeRedraw();
}

void CPreviewAreaController::OnSearch(const wxString& text, bool forward)
{
    zcDebugInfo scope("CPreviewAreaController::OnSearch");
    if (m_pView)
        m_pView->FindInPage(text, forward, false, true, true);
}

void CPreviewAreaController::DocumentLoaded()
{
    zcDebugInfo scope("CPreviewAreaController::DocumentLoaded");
    ++m_nPagesLoaded;
    // SetEditPage must have been called before the load ends, since the flag is read at this
    // moment.
    if (m_pEdit && m_bEditPage)
        m_pEdit->Start();
}
