#pragma once
// The page of an HTML view as a window check sees it: scripts run in the page with their answer
// awaited, points of its elements found on screen and clicked with the real pointer.
#include <wx/gdicmn.h>
#include <wx/string.h>

class CHtmlProvider;
class wxWebView;

namespace zdgui
{
/// Runs `script` in the view's page and waits (about 40 s at most) for its result as text;
/// "<no answer>" when none came or the script failed.
wxString Script(CHtmlProvider* view, const wxString& script);

/// The web view inside the view; null when the view is not a web view.
wxWebView* WebView(CHtmlProvider* view);

/// A script giving the point of the first element matching the CSS `selector`, scrolled into
/// view, as "x,y" in page coordinates: its vertical middle and its horizontal centre, or two
/// pixels inside its right end (`rightEnd`); "" when there is no such element.
wxString PointOf(const wxString& selector, bool rightEnd = false);

/// Asks the page for the point `pointScript` returns ("x,y") and gives its place on screen;
/// false when the page gives none.
bool ScreenPointOf(CHtmlProvider* view, const wxString& pointScript, wxPoint& where);

/// Clicks with the real pointer the page point `pointScript` returns; false when the page gives
/// no point (nothing is clicked then).
bool ClickPagePoint(CHtmlProvider* view, const wxString& pointScript);
} // namespace zdgui
