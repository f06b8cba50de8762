/*
 * Shows pages in the toolkit's simple HTML window and connects it to the common provider. The
 * parent window owns the view window, so either side can go first: the provider tests m_pWindow
 * before using it, and its destructor detaches itself from the window. Clicks go from the window
 * to the provider, which decides whether the window may follow them.
 */
#include "Shared/htmlview/htmlwx_ui.h"

#include "quendle/base/log.h"

#include <wx/weakref.h>

CHtmlWX::CHtmlWX(wxWindow* parent, CHtmlProvider* provider)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow"),
      m_pProvider(provider)
{
}

void CHtmlWX::OnLinkClicked(const wxHtmlLinkInfo& link)
{
    const wxString href = link.GetHref();
    // The window can outlive its provider; after that only anchors within the page still work.
    if (!m_pProvider)
    {
        if (href.StartsWith("#"))
            wxHtmlWindow::OnLinkClicked(link);
        return;
    }
    if (href.StartsWith("#"))
    {
        // An anchor of the page itself.
        if (!m_pProvider->GetLinkCallback() ||
            !m_pProvider->GetLinkCallback()(m_pProvider->GetOwner(), href.ToStdWstring().c_str()))
            wxHtmlWindow::OnLinkClicked(link);
        return;
    }
    if (m_pProvider->HandleFollowedLink(href.ToStdWstring()))
        wxHtmlWindow::OnLinkClicked(link);
}

void CHtmlWX::SetPage8(const std::string& page)
{
    SetPage(wxString::FromUTF8(page.data(), page.size()));
}

void CHtmlWX::LoadPage(const wchar_t* pathOrURL)
{
    // The base class must be named here, because this method hides the one of the same name in
    // wxHtmlWindow.
    if (pathOrURL)
        wxHtmlWindow::LoadPage(wxString(pathOrURL));
}

CHtmlProviderWX::CHtmlProviderWX(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData)
    : CHtmlProvider(owner, callback, userData)
{
    moLog("CREATE_BROWSER: WXHTML");
    m_pWindow = new CHtmlWX(parent, this);
    moLog("CREATE_BROWSER: WXHTML: Done");
}

CHtmlProviderWX::~CHtmlProviderWX()
{
    // Without this a later click would reach a deleted provider.
    if (m_pWindow)
        m_pWindow->DetachProvider();
}

void CHtmlProviderWX::SetPage8(const std::string& page)
{
    if (!m_pWindow)
        return;
    m_pWindow->SetPage8(page);
    // The page counts as loaded as soon as the window has taken it, so callbacks run before this
    // call returns.
    FirePageLoaded();
}

void CHtmlProviderWX::LoadPage(const wchar_t* pathOrURL)
{
    if (!m_pWindow)
        return;
    m_pWindow->LoadPage(pathOrURL);
    FirePageLoaded();
}

wxWindow* CHtmlProviderWX::GetWindow()
{
    return m_pWindow.get();
}
