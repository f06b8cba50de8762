#pragma once
// The editor's application object: brings the program up, owns the main frame's life and takes
// it down again. The reader build uses the same class.
#include <wx/app.h>

#include <memory>

class CFrameWindow;
class CQuitWatch;

class ZedraApp : public wxApp
{
public:
    ZedraApp();
    ~ZedraApp() override;

    bool OnInit() override;
    int OnExit() override;

    /// True when started with --nouserinteraction: no dialogs, defaults taken.
    bool IsNoUserInteraction() const { return m_bNoUserInteraction; }

private:
    bool m_bNoUserInteraction = false;
    bool m_bAutoExit = false;
    CFrameWindow* m_pFrame = nullptr;
    std::unique_ptr<CQuitWatch> m_pQuitWatch;
};

wxDECLARE_APP(ZedraApp);
