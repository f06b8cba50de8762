#pragma once
// A modeless dialog that explains the characters of a text: the user types or pastes text, enters
// characters by code point or searches them by name, and an HTML table lists every character with
// its code point, UTF-8 bytes, block, Unihan data, name and links to a web page about it and to
// copy it.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;
class CHtmlProvider;

class CDlgCharacterHelper : public wxDialog
{
public:
    /// x or y negative centres the dialog on its parent. A non-empty initial text is explained at once.
    CDlgCharacterHelper(wxWindow* parent, int x, int y, int width, int height, const std::wstring& initialText);
    ~CDlgCharacterHelper() override;

    wxTextCtrl* GetTextBox() const { return m_pText; }
    wxTextCtrl* GetCodesBox() const { return m_pCodes; }
    wxTextCtrl* GetSearchBox() const { return m_pSearch; }
    /// The page shown last, as UTF-8.
    const std::string& GetPage() const { return m_sPage; }
    /// Handles a link of the page; true when the view must not follow it.
    bool OnLinkClicked(const wxString& link);
    /// The view's link callback: passes the link on to the dialog given as owner.
    static bool OnLinkClickedStatic(void* owner, const wchar_t* link);

private:
    void OnTextText(wxCommandEvent& event);
    void OnTextCodes(wxCommandEvent& event);
    void OnTextSearch(wxCommandEvent& event);
    void UpdateHTML(const std::wstring* text);

    wxTextCtrl* m_pText = nullptr;
    wxTextCtrl* m_pCodes = nullptr;
    wxTextCtrl* m_pSearch = nullptr;
    CHtmlProvider* m_pView = nullptr;
    std::string m_sPage;
    wxDECLARE_EVENT_TABLE();
};
