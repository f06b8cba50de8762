/*
 * Hosts an HTML view in a frame and fills it from a string, a file or an address. LoadPage passes
 * both the page and its failure notice through SetHtml, so the stored copy matches what was shown,
 * while LoadURL goes straight to the view and leaves that copy unchanged.
 */
#include "editor/shell/helpwindow_ui.h"

#include <fstream>
#include <sstream>

#include <wx/sizer.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/shell/helplinks.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

CHelpWindow::CHelpWindow(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
                         wxWindow** ownerSlot)
    : wxFrame(parent, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_ppOwnerSlot(ownerSlot)
{
    m_pView = CreateHTMLWindow(this, this, &CHelpWindow::OnLink, nullptr, -1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);
}

CHelpWindow::~CHelpWindow()
{
    // The slot is cleared only while it still points here; it may already hold another window.
    if (m_ppOwnerSlot && *m_ppOwnerSlot == this)
        *m_ppOwnerSlot = nullptr;
    DeleteHTMLWindow(&m_pView);
}

bool CHelpWindow::OnLink(void*, const wchar_t* url)
{
    // Constructing a std::wstring from a null pointer is undefined, hence the empty text.
    const std::wstring target = url ? url : L"";
    if (!zIsExternalLinkAllowed(target))
        return false;
    zOpenExternalLink(target);
    return true;
}

void CHelpWindow::SetHtml(const std::string& html)
{
    m_sHtml = html;
    m_pView->SetPage8(html);
}

void CHelpWindow::LoadURL(const std::wstring& url)
{
    if (m_pView)
        m_pView->LoadPage(url.c_str());
}

void CHelpWindow::LoadPage(const std::wstring& path)
{
    std::ifstream in(zToUTF8(path), std::ios::binary);
    if (!in)
    {
        SetHtml("<html><body><p>This help page cannot be read: " + zToUTF8(zEscapeHTMLChars(path)) +
                "</p></body></html>");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    SetHtml(text.str());
}
