#pragma once
// The popup: one floating, always-on-top mini frame that shows short HTML pages (reports, command
// results, the new-version page). Every new page replaces the old one. GUI thread only.
#include <functional>
#include <string>

#include <wx/minifram.h>

class CHtmlProvider;

/// The popup frame: an HTML view and, when wanted, a close button (identifier 5001).
class zcPopup : public wxMiniFrame
{
public:
    /// A null title shows "-".
    zcPopup(wxWindow* parent, const wxString* title, int x, int y, int width, int height,
            bool closeButton);
    ~zcPopup() override;

    /// Logs "zcPopup::OnButtonClose" and asks the frame to close.
    void OnButtonClose(wxCommandEvent& event);
    /// Releases the HTML view, forgets the popup and destroys the frame.
    void OnClose(wxCloseEvent& event);

    /// The popup's HTML view (owned), null once released.
    CHtmlProvider* GetHtmlView() const { return m_pHtml; }
    /// Deletes the HTML view and, when this is the popup, forgets it.
    void ReleaseView();

    enum { ID_CLOSE_BUTTON = 5001 };

private:
    CHtmlProvider* m_pHtml = nullptr;
    wxDECLARE_EVENT_TABLE();
};

/// The popup and its HTML view, or null.
extern zcPopup* g_pPopup;
extern CHtmlProvider* g_pPopupHtml;

/// Shows the HTML page in the popup, creating the popup when there is none (an existing popup only
/// gets the new title and page and keeps its place). For a new popup a value up to 0 means a
/// default: without a parent, the toolkit's default position and 400 x 300; with a parent, 10
/// pixels from the parent's corner and half the parent's size (at least 10).
void zShowPopupHTML(wxWindow* parent, const wxString& title, const std::wstring& html, int x = -1,
                    int y = -1, int width = -1, int height = -1);
/// Destroys the popup, if any.
void zClosePopup();

/// The popup's link handler: false for an empty link, else the answer of the application's link
/// handler.
bool zHandleInternalLink(wxWindow* window, const wxString& link);
/// Replaces the application's handler of program links ("zedra://..."); true means handled. The
/// handler is zHandleAppLink (applink.h) until replaced, and again after an empty function.
void zSetAppLinkHandler(std::function<bool(const std::wstring& link)> handler);
