#pragma once
// The corpus program's application object: brings the program up from its command line and
// owns its main frame.
#include <wx/app.h>

#include <memory>

#include "corpus/shell/commandline.h"

class CController;
class CCorpusFrame;
class CDlgCharacterHelper;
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
    void StartLocalisation();
    void ShowSplash();
    void PlaceAndShowFrame();
    void ConnectController();
    void ConnectLinkedMode();
    /// Starts the core's Lua state and registers the program's script package into it (the
    /// registrar main.cpp set), with the network behind zcFetch.
    void StartScripting();
    void RunScriptsAndTools();
    void InitStressTests();

    zsCorpusStartupRequests m_Requests;
    CCorpusFrame* m_pFrame = nullptr;
    std::unique_ptr<CQuitWatch> m_pQuitWatch;
    std::unique_ptr<CController> m_pController;
    CDlgCharacterHelper* m_pCharacterTool = nullptr;
    std::unique_ptr<zcAssertHandlerApp> m_pAssertHandler;
    bool m_bLuaStarted = false;
    bool m_bLinked = false;  ///< the editor's linked-mode server answered the status check
};

wxDECLARE_APP(CCorpusApp);
