#pragma once
// The corpus frame's toolbar: the search box (Enter asks for a search through g_sigDoSearch),
// tools that send the frame's menu commands, the sample control bound to "/Corpus/Search"
// "SampleEveryNthResult" and the automatic search of the word at the cursor of a running
// LibreOffice Writer. GUI thread only.
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Shared/controls/controlmap_ui.h"
#include "corpus/shell/autowordsearch.h"
#include "quendle/base/signal.h"

class CCorpus;
class zcProperty;
class CMSWord;
class wxSearchCtrl;
class wxSpinCtrl;
class wxSpinEvent;

class CToolbar : public wxToolBar
{
public:
    enum : int { ID_SEARCHBOX = 6199, ID_SAMPLE = 6200, ID_WORDSEARCH = 26089, ID_WORDBOX = 26090, ID_TIMER = 26091 };

    /// `corpus` is the one whose searches the automatic word search clears (not owned).
    CToolbar(wxWindow* parent, CCorpus* corpus);
    ~CToolbar() override;

    /// Builds the controls and tools (converter mode: the search box, Options, Character info and
    /// zoom only) and starts the word search's 500 ms tick. Called once.
    void InitToolbar();

    wxSearchCtrl* GetSearchBox() const { return m_pSearch; }
    /// Null in converter mode.
    wxSpinCtrl* GetSampleControl() const { return m_pSample; }
    const zcUIControlMap& GetControls() const { return m_Controls; }
    bool IsWordSearchOn() const { return m_bWordSearch; }
    /// One tick of the automatic word search (the timer runs it every 500 ms).
    void WordSearchTick();

private:
    void OnTextEnterSearch(wxCommandEvent& event);
    void OnSample(wxSpinEvent& event);
    void OnWordCommand(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    static int StoredSample();

    CCorpus* m_pCorpus;
    zcSignalHandle m_hWindowDeleted = 0;
    std::shared_ptr<std::function<void(const zcProperty&, const std::wstring&)>> m_pOptionListener;
    wxTimer m_Timer;
    bool m_bWordSearch = false;
    bool m_bToldNoWriter = false;
    std::unique_ptr<CMSWord> m_pWord;
    zcAutoWordSearch m_AutoSearch;
    wxSearchCtrl* m_pSearch = nullptr;
    wxSpinCtrl* m_pSample = nullptr;
    zcUIControlMap m_Controls;
    std::map<std::wstring, std::wstring> m_mapTooltips;

    wxDECLARE_EVENT_TABLE();
};
