#pragma once
// The modeless help dialog: an HTML view with a close button. Its owner loads a page into it (a
// local help page or a web address) or sets generated HTML. Links follow the HTML views' rules:
// web addresses open in the desktop's browser, mail addresses in the mailer.
#include <wx/dialog.h>

#include <string>

class CHtmlProvider;

class CDlgHelp : public wxDialog
{
public:
    /// A null title gives the text of "HELP_TITLE"; x or y negative centres the dialog on its parent.
    CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height);
    ~CDlgHelp() override;

    /// Lets the view load the page at a path or address; a null address is ignored.
    void LoadPage(const wchar_t* address);
    /// Shows a complete page given as UTF-8.
    void SetHtml(const std::string& html);
    /// The page set last with SetHtml.
    const std::string& GetHtml() const { return m_sHtml; }
    CHtmlProvider* GetView() const { return m_pView; }

private:
    CHtmlProvider* m_pView = nullptr;
    std::string m_sHtml;
    wxDECLARE_EVENT_TABLE();
};
