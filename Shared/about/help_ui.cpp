/*
 * Shows help in an HTML view and decides which clicked links stay inside the dialog. LoadPage
 * records the resolved folder of a local page; OnLink, called by the view with the dialog as
 * owner, compares a link with that folder and loads a matching HTML page itself. SetHtml and
 * addresses that are not local leave the folder empty, and then OnLink returns false for every
 * link.
 */
#include "Shared/about/help_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <wx/filename.h>
#include <wx/filesys.h>

#include <filesystem>
#include <system_error>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/navigation.h"
#include "quendle/text/strings.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"

// The table is empty, but wxDECLARE_EVENT_TABLE in the class needs this definition to link.
wxBEGIN_EVENT_TABLE(CDlgHelp, wxDialog)
wxEND_EVENT_TABLE()

CDlgHelp::CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height)
    : wxDialog(parent, wxID_ANY, title ? wxString(title) : wxString(g_LocEngine.FindTranslation("HELP_TITLE")),
               wxDefaultPosition, wxSize(width, height), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX)
{
    zcLog::Log(L"CDlgHelp::CDlgHelp");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pView = CreateHTMLWindow(this, this, &CDlgHelp::OnLink, nullptr, -1);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    sizer->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(sizer);
    if (x < 0 || y < 0)
        Centre(wxBOTH);
    else
        Move(x, y);
}

CDlgHelp::~CDlgHelp() { DeleteHTMLWindow(&m_pView); }

namespace {
// The resolved local file a path or "file:" address names; "" for anything else.
std::wstring LocalFile(const std::wstring& address)
{
    const std::wstring scheme = zURLScheme(address);
    wxFileName file;
    if (scheme == L"file")
        file = wxFileSystem::URLToFileName(wxString(address));
    else if (scheme.empty() && !address.empty() && address[0] == L'/')
        file = wxFileName(wxString(address));
    else
        return std::wstring();
    file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    std::error_code error;
    // Resolves symbolic links and ".." in the part of the path that exists and tidies the rest, so
    // the page folder and a link are compared in the same form. The error_code overload reports
    // failure without throwing.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file.GetFullPath().ToStdWstring(), error);
    return error ? std::wstring() : resolved.wstring();
}
}  // namespace

void CDlgHelp::LoadPage(const wchar_t* address)
{
    if (!address)
        return;
    const std::wstring page = LocalFile(address);
    m_sHelpFolder = page.empty() ? std::wstring() : std::filesystem::path(page).parent_path().wstring();
    m_pView->LoadPage(address);
}

void CDlgHelp::SetBrowserWindow(bool browser)
{
    m_pView->SetBrowserWindow(browser);
}

bool CDlgHelp::OnLink(void* owner, const wchar_t* url)
{
    auto* help = static_cast<CDlgHelp*>(owner);
    if (!help || !url || help->m_sHelpFolder.empty())
        return false;
    // Another page of the help: loaded here (without the fragment, which the page names itself).
    const std::wstring address = url;
    // A link such as "#top" leaves an empty address here, so it names no file and is refused
    // below.
    const std::wstring file = LocalFile(address.substr(0, address.find(L'#')));
    // The added slash keeps a neighbour out: "/help/en/" is not the start of
    // "/help/english/a.html".
    const std::wstring folder = help->m_sHelpFolder + L"/";
    const std::wstring ext = file.size() > 5 ? zStrToLower(file.substr(file.rfind(L'.') + 1)) : std::wstring();
    if (file.compare(0, folder.size(), folder) != 0 || (ext != L"html" && ext != L"htm"))
        return false;
    // Calls the view directly, not CDlgHelp::LoadPage, so m_sHelpFolder stays the same and a page
    // in a subfolder can link back up.
    help->m_pView->LoadPage(address.c_str());
    return true;
}

void CDlgHelp::SetHtml(const std::string& html)
{
    // A page given as text has no folder of help pages beside it: the folder of a page loaded
    // before no longer opens inside.
    m_sHelpFolder.clear();
    m_sHtml = html;
    m_pView->SetPage8(html);
}
