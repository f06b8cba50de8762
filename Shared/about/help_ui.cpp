#include "Shared/about/help_ui.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include <fstream>
#include <sstream>

#include "Shared/messages/applink.h"
#include "Shared/messages/htmlview_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

bool HasScheme(const std::wstring& link, const wchar_t* scheme)
{
    return zStrToLower(link.substr(0, wcslen(scheme))) == scheme;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CDlgHelp, wxDialog)
wxEND_EVENT_TABLE()

CDlgHelp::CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height)
    : wxDialog(parent, wxID_ANY, title ? wxString(title) : wxString(g_LocEngine.FindTranslation("HELP_TITLE")),
               wxDefaultPosition, wxSize(width, height), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX)
{
    zcLog::Log(L"CDlgHelp::CDlgHelp");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pView = zCreateHtmlView(this, [this](wxWindow*, const wxString& link) { return OnLinkClicked(link); });
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    sizer->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(sizer);
    if (x < 0 || y < 0)
        Centre(wxBOTH);
    else
        Move(x, y);
}

CDlgHelp::~CDlgHelp() { delete m_pView; }

void CDlgHelp::SetHtml(const std::string& html)
{
    m_sHtml = html;
    m_pView->SetPageUTF8(html);
}

void CDlgHelp::LoadPage(const wchar_t* address)
{
    if (!address)
        return;
    const std::wstring target = address;
    if (HasScheme(target, L"http://") || HasScheme(target, L"https://")) {
        // The view shows local pages only; web pages open in the desktop's browser.
        if (!zShellExecuteW(target))
            moLog(L"Help: cannot open %ls", target.c_str());
        return;
    }
    wxString path = target;
    if (HasScheme(target, L"file:"))
        path = wxFileName::URLToFileName(target).GetFullPath();
    std::ifstream in(zToUTF8(path.ToStdWstring()), std::ios::binary);
    if (!in) {
        SetHtml("<html><body><p>This help page cannot be read: " + zToUTF8(zEscapeHTMLChars(target)) +
                "</p></body></html>");
        return;
    }
    m_sPagePath = path.ToStdWstring();
    std::stringstream text;
    text << in.rdbuf();
    SetHtml(text.str());
}

bool CDlgHelp::OnLinkClicked(const wxString& link)
{
    const std::wstring target = link.ToStdWstring();
    if (target.empty())
        return false;
    if (zHandleAppLink(target))
        return true;
    if (HasScheme(target, L"http://") || HasScheme(target, L"https://") || HasScheme(target, L"mailto:")) {
        if (!zShellExecuteW(target))
            moLog(L"Help: cannot open %ls", target.c_str());
        return true;
    }
    if (target[0] == L'#')
        return false;  // an anchor of this page: the view scrolls there
    // Another local page: relative to the page shown, or a file URL.
    wxString path = HasScheme(target, L"file:") ? wxFileName::URLToFileName(target).GetFullPath() : wxString(target);
    const size_t hash = path.find('#');
    if (hash != wxString::npos)
        path.Truncate(hash);
    if (!m_sPagePath.empty() && !wxFileName(path).IsAbsolute())
        path = wxFileName(wxFileName(m_sPagePath).GetPath(), path).GetFullPath();
    LoadPage(path.wc_str());
    return true;
}
