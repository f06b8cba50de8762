#include "editor/preview/previewareactrl_ui.h"

#include "Shared/htmlview/htmlprovider_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/node.h"
#include "quendle/model/modeldefs.h"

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
    m_hPageLoaded = 0;
    m_pDoc = nullptr;
    ClearAllObjects();
    m_pWidgets.reset();
    m_pView = nullptr;
}

void CPreviewAreaController::ClearAllObjects()
{
    if (m_pWidgets)
        m_pWidgets->Reset();
    m_mapEntryWidgets.clear();
}

void CPreviewAreaController::ParseAlphabetQuicklinks()
{
    const wchar_t* text = m_pLanguage ? m_pLanguage->GetAttributeSByID(ATTRID_SECTION_QUICKLINKS) : nullptr;
    m_QuickLinks = zParseAlphabetQuicklinks(text ? std::wstring(text) : std::wstring());
}

bool CPreviewAreaController::MarkEntryForRedraw(unsigned entryID)
{
    auto it = m_mapEntryWidgets.find(entryID);
    if (it == m_mapEntryWidgets.end() || it->second.empty())
        return false;
    for (zcWidget* w : it->second)
        w->MarkForRedraw();
    return true;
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
}
