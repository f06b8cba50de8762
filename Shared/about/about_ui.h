#pragma once
// The modeless About dialog: the generated About page in an HTML view and an OK button that hides
// it. Every link of the page opens in the desktop's browser.
#include <wx/dialog.h>

#include <string>

#include "Shared/about/aboutpage.h"

class CHtmlProvider;

class CDlgAbout : public wxDialog
{
public:
    CDlgAbout(wxWindow* parent, int width, int height, const zsAboutPageInfo& info);
    ~CDlgAbout() override;

    const std::string& GetPage() const { return m_sPage; }
    /// The view's link handler: the program link handler takes every link of the page.
    static bool OnLinkClicked(void* owner, const wchar_t* link);

private:
    CHtmlProvider* m_pView = nullptr;
    std::string m_sPage;
};
