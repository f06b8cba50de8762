#pragma once
// The modeless help dialog: an HTML view with a close button. Its owner loads a page into it or
// sets generated HTML. Links to web pages (http, https) and mail addresses open with the desktop's
// handlers; links to other local pages open in the dialog.
#include <wx/dialog.h>

#include <string>

class zcHtmlView;

class CDlgHelp : public wxDialog
{
public:
    /// A null title gives the text of "HELP_TITLE"; x or y negative centres the dialog on its parent.
    CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height);
    ~CDlgHelp() override;

    /// Shows the page at a local path or file URL; a null address is ignored. A page that cannot
    /// be read shows a short notice naming it; a web address is handed to the desktop's browser.
    void LoadPage(const wchar_t* address);
    /// Shows a complete page given as UTF-8.
    void SetHtml(const std::string& html);
    /// The page shown last.
    const std::string& GetHtml() const { return m_sHtml; }
    /// The view's link handler; true when the link was handled and must not be followed.
    bool OnLinkClicked(const wxString& link);

private:
    zcHtmlView* m_pView = nullptr;
    std::string m_sHtml;
    std::wstring m_sPagePath;
    wxDECLARE_EVENT_TABLE();
};
