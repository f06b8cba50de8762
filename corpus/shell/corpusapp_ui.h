#pragma once
// The corpus program's application object: brings the program up from its command line and
// owns its main frame.
#include <wx/app.h>

#include <memory>

#include "corpus/shell/commandline.h"

class CCorpusFrame;
class CQuitWatch;
class zcAssertHandlerApp;

class CCorpusApp : public wxApp
{
public:
    CCorpusApp();
    ~CCorpusApp() override;

    bool OnInit() override;
    int OnExit() override;

private:
    void StartPathsAndLog();
    void StartReports();
    void PlaceAndShowFrame();
    void ConnectLinkedMode();
    void RunScriptsAndTools();

    zsCorpusStartupRequests m_Requests;
    CCorpusFrame* m_pFrame = nullptr;
    std::unique_ptr<CQuitWatch> m_pQuitWatch;
    std::unique_ptr<zcAssertHandlerApp> m_pAssertHandler;
    bool m_bLuaStarted = false;
};

wxDECLARE_APP(CCorpusApp);
