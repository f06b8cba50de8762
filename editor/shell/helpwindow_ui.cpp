#include "editor/shell/helpwindow_ui.h"

#include <fstream>
#include <sstream>

#include <wx/sizer.h>

#include "Shared/messages/htmlview_ui.h"
#include "editor/shell/helplinks.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

CHelpWindow::CHelpWindow(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
                         wxWindow** ownerSlot)
    : wxFrame(parent, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_ppOwnerSlot(ownerSlot)
{
    m_pView = zCreateHtmlView(this, [](wxWindow*, const wxString& link) {
        const std::wstring target = link.ToStdWstring();
        if (!zIsExternalLinkAllowed(target))
            return false;
        zOpenExternalLink(target);
        return true;
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);
}

CHelpWindow::~CHelpWindow()
{
    if (m_ppOwnerSlot && *m_ppOwnerSlot == this)
        *m_ppOwnerSlot = nullptr;
    delete m_pView;
}

void CHelpWindow::SetHtml(const std::string& html)
{
    m_sHtml = html;
    m_pView->SetPageUTF8(html);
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
