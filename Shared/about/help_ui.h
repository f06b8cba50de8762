#pragma once
// The modeless help dialog: an HTML view with a close button. Its owner loads a page into it (a
// local help page or a web address) or sets generated HTML. A link to another help page (a local
// HTML file in the folder of the page loaded, or below it) opens inside the dialog; other links
// follow the HTML views' rules: web addresses open in the desktop's browser, mail addresses in the
// mailer. Made a browser window, the dialog browses: web links load inside it too.
#include <wx/dialog.h>

#include <string>

class CHtmlProvider;

class CDlgHelp : public wxDialog
{
public:
    /// A null title gives the text of "HELP_TITLE"; x or y negative centres the dialog on its parent.
    CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height);
    ~CDlgHelp() override;

    /// Lets the view load the page at a path or address; a null address is ignored. A local page
    /// makes its folder the one whose pages open inside the dialog.
    void LoadPage(const wchar_t* address);
    /// Makes the dialog a browser window (zDecideNavigationBeforeCallback).
    void SetBrowserWindow(bool browser);
    /// Shows a complete page given as UTF-8; no link of it opens inside the dialog.
    void SetHtml(const std::string& html);
    /// The page set last with SetHtml.
    const std::string& GetHtml() const { return m_sHtml; }
    CHtmlProvider* GetView() const { return m_pView; }

private:
    static bool OnLink(void* owner, const wchar_t* url);

    CHtmlProvider* m_pView = nullptr;
    std::wstring m_sHelpFolder;  ///< resolved folder of the local page loaded last ("" for none)
    std::string m_sHtml;
    wxDECLARE_EVENT_TABLE();
};
