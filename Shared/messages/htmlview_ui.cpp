/*
 * Provides HTML views through a replaceable factory, with a wxHtmlWindow wrapper as the fallback.
 * A clicked link goes to the owner's handler first, and what it declines is either an anchor jump
 * or a log line.
 */
#include "Shared/messages/htmlview_ui.h"

#include "quendle/base/log.h"

#include <wx/html/htmlwin.h>
#include <wx/weakref.h>

namespace
{
class zcLinkHtmlWindow : public wxHtmlWindow
{
public:
    zcLinkHtmlWindow(wxWindow* parent, zfnHtmlLinkHandler onLink)
        : wxHtmlWindow(parent, wxID_ANY), m_fnOnLink(std::move(onLink))
    {
    }

    void OnLinkClicked(const wxHtmlLinkInfo& link) override
    {
        const wxString href = link.GetHref();
        if (m_fnOnLink && m_fnOnLink(this, href))
            return;
        // The base class would load the target as a new page, so it gets anchors of the current
        // page only.
        if (href.StartsWith("#"))
            wxHtmlWindow::OnLinkClicked(link);
        else
            moLog("HTML view: link not handled: %s", href.utf8_str().data());
    }

private:
    zfnHtmlLinkHandler m_fnOnLink;
};

// The simplest view: the toolkit's own HTML window.
class zcSimpleHtmlView : public zcHtmlView
{
public:
    zcSimpleHtmlView(wxWindow* parent, zfnHtmlLinkHandler onLink)
        : m_pWindow(new zcLinkHtmlWindow(parent, std::move(onLink)))
    {
    }
    ~zcSimpleHtmlView() override
    {
        // The parent window may have destroyed its child already. The weak reference is null then,
        // which prevents a second destruction.
        if (m_pWindow)
            m_pWindow->Destroy();
    }
    wxWindow* GetWindow() override { return m_pWindow.get(); }
    void SetPageUTF8(const std::string& html) override
    {
        if (m_pWindow)
            m_pWindow->SetPage(wxString::FromUTF8(html.data(), html.size()));
    }

private:
    wxWeakRef<zcLinkHtmlWindow> m_pWindow;
};

zfnHtmlViewFactory& Factory()
{
    // A function-local static exists from its first use, so a factory can be installed even during
    // static initialisation.
    static zfnHtmlViewFactory factory;
    return factory;
}
} // namespace

void zSetHtmlViewFactory(zfnHtmlViewFactory factory)
{
    Factory() = std::move(factory);
}

zcHtmlView* zCreateHtmlView(wxWindow* parent, zfnHtmlLinkHandler onLink)
{
    // An empty std::function tests false, which selects the built-in view.
    if (Factory())
        return Factory()(parent, std::move(onLink));
    return new zcSimpleHtmlView(parent, std::move(onLink));
}
