#pragma once
// The simple view kind: the toolkit's own HTML window. No scripts; links go to the owner first,
// then follow the navigation rules (anchors of the page scroll).
#include "Shared/htmlview/htmlprovider_ui.h"

#include <wx/html/htmlwin.h>
#include <wx/weakref.h>

class CHtmlWX : public wxHtmlWindow
{
public:
    CHtmlWX(wxWindow* parent, CHtmlProvider* provider);

    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
    void SetPage8(const std::string& page);
    void LoadPage(const wchar_t* pathOrURL);
    /// The provider is going: links from now on only scroll to anchors.
    void DetachProvider() { m_pProvider = nullptr; }

private:
    CHtmlProvider* m_pProvider;
};

class CHtmlProviderWX : public CHtmlProvider
{
public:
    CHtmlProviderWX(wxWindow* parent, wxWindow* owner, zHtmlLinkCallback callback, void* userData);
    ~CHtmlProviderWX() override;

    void SetPage8(const std::string& page) override;
    void LoadPage(const wchar_t* pathOrURL) override;
    wxWindow* GetWindow() override;

private:
    wxWeakRef<CHtmlWX> m_pWindow;
};
