#pragma once
// The corpus program's application object: brings the program up and owns its main frame.
#include <wx/app.h>

#include <memory>

class CCorpusFrame;
class CQuitWatch;

class CCorpusApp : public wxApp
{
public:
    CCorpusApp();
    ~CCorpusApp() override;

    bool OnInit() override;
    int OnExit() override;

private:
    bool m_bNoUserInteraction = false;
    bool m_bAutoExit = false;
    CCorpusFrame* m_pFrame = nullptr;
    std::unique_ptr<CQuitWatch> m_pQuitWatch;
};

wxDECLARE_APP(CCorpusApp);
