#pragma once
// A modeless window that shows one HTML page (help pages, the About page). Links to web pages and
// mail addresses open with the desktop's browser or mailer; other links are ignored.
#include <string>

#include <wx/frame.h>

class CHtmlProvider;

class CHelpWindow : public wxFrame
{
public:
    /// `ownerSlot`, when given, is cleared when the window goes, so its owner never keeps a
    /// dangling pointer.
    CHelpWindow(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
                wxWindow** ownerSlot);
    ~CHelpWindow() override;

    /// Shows a complete page given as UTF-8.
    void SetHtml(const std::string& html);
    /// Shows an HTML file; a file that cannot be read shows a short notice naming it.
    void LoadPage(const std::wstring& path);
    /// Loads a web address into the view (the caller has checked that it is http or https).
    void LoadURL(const std::wstring& url);
    /// Stops clearing the owner's slot (the owner is going first).
    void ForgetOwnerSlot() { m_ppOwnerSlot = nullptr; }
    /// The page shown last.
    const std::string& GetHtml() const { return m_sHtml; }

private:
    /// Web and mail links open with the desktop's handlers; other links are left to the view.
    static bool OnLink(void* owner, const wchar_t* url);

    CHtmlProvider* m_pView = nullptr;
    wxWindow** m_ppOwnerSlot;
    std::string m_sHtml;
};
