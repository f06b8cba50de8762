/*
 * Keeps a single floating HTML window, creating it for the first page and refilling it for later
 * ones. g_pPopup and g_pPopupHtml are set together and cleared together in ReleaseView, which the
 * close event, zClosePopup and the destructor all go through. A clicked link travels from the HTML
 * view through PopupLink and zHandleInternalLink to a replaceable application handler, whose
 * answer goes back to the view.
 */
#include "Shared/messages/popup_ui.h"

#include "Shared/messages/applink.h"
#include "Shared/htmlview/htmlprovider_ui.h"

#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <algorithm>

zcPopup* g_pPopup = nullptr;
CHtmlProvider* g_pPopupHtml = nullptr;

namespace
{
std::function<bool(const std::wstring&)>& AppLinkHandler()
{
    // Built on first use, so a handler can be installed at any time without depending on start-up
    // order.
    static std::function<bool(const std::wstring&)> handler = &zHandleAppLink;
    return handler;
}

bool PopupLink(void* owner, const wchar_t* url)
{
    return zHandleInternalLink(static_cast<wxWindow*>(owner), url ? wxString(url) : wxString());
}
} // namespace

wxBEGIN_EVENT_TABLE(zcPopup, wxMiniFrame)
    EVT_CLOSE(zcPopup::OnClose)
wxEND_EVENT_TABLE()

zcPopup::zcPopup(wxWindow* parent, const wxString* title, int x, int y, int width, int height,
                 bool closeButton)
    : wxMiniFrame(parent, wxID_ANY, title ? *title : wxString("-"), wxPoint(x, y),
                  wxSize(width, height), wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_pHtml = CreateHTMLWindow(this, this, &PopupLink, nullptr, -1);
    column->Add(m_pHtml->GetWindow(), 1, wxEXPAND | wxALL, 2);
    if (closeButton)
    {
        auto* button = new wxButton(this, ID_CLOSE_BUTTON, g_LocEngine.FindTranslation("DIALOG_CLOSE"));
        button->Bind(wxEVT_BUTTON, &zcPopup::OnButtonClose, this);
        column->Add(button, 0, wxALIGN_CENTER | wxALL, 2);
    }
    SetSizer(column);
}

zcPopup::~zcPopup()
{
    // A frame destroyed some other way (with its parent, say) must not leave the globals behind.
    ReleaseView();
}

void zcPopup::ReleaseView()
{
    DeleteHTMLWindow(&m_pHtml);
    // Closing runs this twice, first from OnClose or zClosePopup and again from the destructor.
    // wxWidgets may delete the frame only later, when a new popup may already be up; the test
    // keeps the old frame from clearing the new one's globals.
    if (g_pPopup == this)
    {
        g_pPopup = nullptr;
        g_pPopupHtml = nullptr;
    }
}

void zcPopup::OnButtonClose(wxCommandEvent&)
{
    moLog("zcPopup::OnButtonClose");
    // Raises the close event, so the button takes the same path through OnClose as the frame's own
    // close box.
    Close(false);
}

void zcPopup::OnClose(wxCloseEvent&)
{
    ReleaseView();
    Destroy();
}

void zShowPopupHTML(wxWindow* parent, const wxString& title, const std::wstring& html, int x, int y,
                    int width, int height)
{
    if (g_pPopup)
        g_pPopup->SetTitle(title);
    else
    {
        if (parent)
        {
            // Each missing value is filled on its own. With a parent at (100, 50) measuring 800 x
            // 600, the popup opens at (110, 60) measuring 400 x 300.
            const wxPoint corner = parent->GetScreenPosition();
            const wxSize size = parent->GetSize();
            if (x < 0)
                x = corner.x + 10;
            if (y < 0)
                y = corner.y + 10;
            if (width <= 0)
                width = std::max(size.x / 2, 10);
            if (height <= 0)
                height = std::max(size.y / 2, 10);
        }
        else
        {
            // Without a parent x and y pass through unchanged; their default of -1 is the
            // toolkit's own mark for a default position.
            if (width <= 0)
                width = 400;
            if (height <= 0)
                height = 300;
        }
        g_pPopup = new zcPopup(parent, &title, x, y, width, height, true);
        g_pPopupHtml = g_pPopup->GetHtmlView();
    }
    if (g_pPopupHtml)
        g_pPopupHtml->SetPage8(zToUTF8(html));
    g_pPopup->Show();
}

void zClosePopup()
{
    // A copy is needed because ReleaseView sets g_pPopup to null before Destroy is called.
    zcPopup* popup = g_pPopup;
    if (!popup)
        return;
    popup->ReleaseView();
    popup->Destroy();
}

bool zHandleInternalLink(wxWindow*, const wxString& link)
{
    if (link.empty())
        return false;
    const auto& handler = AppLinkHandler();
    return handler && handler(link.ToStdWstring());
}

void zSetAppLinkHandler(std::function<bool(const std::wstring& link)> handler)
{
    if (handler)
        AppLinkHandler() = std::move(handler);
    else
        AppLinkHandler() = &zHandleAppLink;
}
