/*
 * Turns the web engine's answers by callback into plain return values and builds pointer clicks on
 * them. A click runs a script that yields "x,y", converts that to a screen point through the web
 * view and then moves and presses the real pointer.
 */
#include "tests/gui/common/webpage_ui.h"

#include <wx/uiaction.h>
#include <wx/webview.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"
#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
wxString Script(CHtmlProvider* view, const wxString& script)
{
    bool answered = false;
    wxString result = "<no answer>";
    view->RunScriptWithResult(script, [&](bool ok, const wxString& value) {
        answered = true;
        if (ok)
            result = value;
    });
    WaitFor([&] { return answered; });
    return result;
}

wxWebView* WebView(CHtmlProvider* view)
{
    auto* provider = dynamic_cast<CHtmlProviderWXWebkit*>(view);
    return provider && provider->GetViewWindow() ? provider->GetViewWindow()->GetWebView() : nullptr;
}

wxString PointOf(const wxString& selector, bool rightEnd)
{
    // The selector lands inside single quotes, so it must contain none: write a[href="x"].
    // Scrolling comes first because the rectangle is relative to the visible area. A box at left
    // 100, top 20, 50 wide and 10 high gives "125,25", or "148,25" for the right end.
    return wxString::Format("(function(){var e=document.querySelector('%s');if(!e)return '';"
                            "e.scrollIntoView();var r=e.getBoundingClientRect();"
                            "return Math.round(%s)+','+Math.round(r.top+r.height/2);})()",
                            selector, rightEnd ? "r.right-2" : "r.left+r.width/2");
}

bool ScreenPointOf(CHtmlProvider* view, const wxString& pointScript, wxPoint& where)
{
    wxWebView* web = WebView(view);
    if (!web)
        return false;
    const wxString place = Script(view, pointScript);
    long x = 0, y = 0;
    // An empty answer or "<no answer>" fails to parse as a number, and `where` is then left
    // untouched.
    if (!place.BeforeFirst(',').ToLong(&x) || !place.AfterFirst(',').ToLong(&y))
        return false;
    where = web->ClientToScreen(wxPoint(static_cast<int>(x), static_cast<int>(y)));
    return true;
}

bool ClickPagePoint(CHtmlProvider* view, const wxString& pointScript)
{
    wxPoint where;
    if (!ScreenPointOf(view, pointScript, where))
        return false;
    wxUIActionSimulator sim;
    sim.MouseMove(where);
    Settle(3);
    sim.MouseClick();
    Settle(5);
    return true;
}
} // namespace zdgui
