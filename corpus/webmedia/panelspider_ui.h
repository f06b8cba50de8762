#pragma once
// CPanelSpider: the web crawler tab. The user types URLs (one a line, "|1,120|" ranges) or lets
// the tab pick them up from the clipboard; the tab's driver downloads them into the output folder,
// each finished download is logged, handed to the corpus program (which may add it to the corpus)
// and to the crawl step. A 50 ms timer collects downloads and updates the status line. The tab's
// image shows busy from the moment an action queues downloads until a collection finds none
// left. Closing the tab cancels what still runs.
#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "corpus/base/tool_ui.h"
#include "corpus/webmedia/panelspider.h"
#include "quendle/base/stopwatch.h"
#include "Shared/controls/controlmap_ui.h"

class CCorpus;
class CSpider;
class zcProperties;
class zcWorkGetURL;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxListCtrl;
class wxTextCtrl;

class CPanelSpider : public CCorpusPanel
{
public:
    /// corpus is not owned; without one the tab stays empty.
    CPanelSpider(CCorpus* corpus, wxWindow* parent);
    ~CPanelSpider() override;

    std::wstring GetTypeName() const override { return L"CPanelSpider"; }
    /// Reads the settings, builds the controls, starts the driver and the timer.
    void Init() override;

    /// Declares the "/Spider" settings; called once at start-up before the settings load.
    static void InitOptions(zcProperties* options);

    /// Starts a submitted text, unless a corpus text already came from exactly that address and
    /// re-downloads are off.
    void StartURLs(const std::wstring& text);
    /// Appends a line to the log list (at most 2048 lines kept) and the program log.
    void Log(const std::wstring& text);

    CSpider* GetSpider() const { return m_pSpider.get(); }

private:
    void OnTimer(wxTimerEvent& event);
    void OnGo(wxCommandEvent& event);
    void OnClipboardGo(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnTextOutputFolder(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnOpenFolder(wxCommandEvent& event);
    void OnCheckbox(wxCommandEvent& event);
    void OnURLRetrieved(zcWorkGetURL& work);
    void CaptureClipboard();
    bool AskWideRange(const std::wstring& line, uint64_t count);
    /// Runs an action that may queue downloads; the tab is busy at once when it did.
    void Queueing(const std::function<void()>& action);
    void ShowStatus();
    void Show(zcSpiderActivity::Change change);

    CCorpus* m_pCorpus;
    std::unique_ptr<CSpider> m_pSpider;
    wxTimer m_Timer;
    wxGauge* m_pGauge = nullptr;
    wxTextCtrl* m_pStatus = nullptr;
    wxListCtrl* m_pLog = nullptr;
    wxTextCtrl* m_pURL = nullptr;
    wxButton* m_pGo = nullptr;
    wxTextCtrl* m_pClipboardURL = nullptr;
    wxButton* m_pClipboardGo = nullptr;
    wxTextCtrl* m_pOutputFolder = nullptr;
    wxCheckBox* m_pMonitor = nullptr;
    wxCheckBox* m_pNoAddAlready = nullptr;
    wxCheckBox* m_pAddToCorpus = nullptr;
    wxCheckBox* m_pAddAllTypes = nullptr;
    wxCheckBox* m_pCrawling = nullptr;
    wxCheckBox* m_pImages = nullptr;
    wxCheckBox* m_pHierarchy = nullptr;
    std::wstring m_sLastCaptured;
    zcClipboardCapture m_Capture;
    zcStopWatch m_ClipboardWatch;
    int m_nFillingFolder = 0;
    zcSpiderActivity m_Activity;
    bool m_bStarted = false;
    bool m_bMonitor = false;
    bool m_bNoAddAlready = true;
    bool m_bAddToCorpus = true;
    bool m_bAddAllTypes = false;
    zcUIControlMap m_Controls;
};
