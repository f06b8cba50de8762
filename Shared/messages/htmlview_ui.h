#pragma once
// A window that shows one HTML page and hands clicked links to its owner. The popup and other
// simple pages use it through this interface; the kind of view behind it is chosen by the
// installed factory (a toolkit HTML window unless another provider is installed).
#include <functional>
#include <string>

#include <wx/string.h>

class wxWindow;

class zcHtmlView
{
public:
    virtual ~zcHtmlView() = default;
    /// The view's window, a child of the parent it was created with.
    virtual wxWindow* GetWindow() = 0;
    /// Shows a complete HTML page given as UTF-8, replacing the previous one.
    virtual void SetPageUTF8(const std::string& html) = 0;
};

/// Called with the view's window and the link's target when a link is clicked; true when the link
/// was handled. An unhandled link to an anchor of the page scrolls there; other unhandled links
/// do nothing.
using zfnHtmlLinkHandler = std::function<bool(wxWindow* window, const wxString& link)>;
using zfnHtmlViewFactory = std::function<zcHtmlView*(wxWindow* parent, zfnHtmlLinkHandler onLink)>;

/// Installs the factory that creates views; an empty function restores the toolkit HTML window.
void zSetHtmlViewFactory(zfnHtmlViewFactory factory);
/// A new view as a child of parent. The caller owns it; deleting it destroys its window when that
/// still exists.
zcHtmlView* zCreateHtmlView(wxWindow* parent, zfnHtmlLinkHandler onLink);
