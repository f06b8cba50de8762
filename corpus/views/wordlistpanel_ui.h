#pragma once
// CPanelWordlist: a word list tab. It runs a zcWordlistBuilder for the whole corpus or for the
// texts it was given, shows a gauge and a status line while the workers count, and then a
// read-only grid (word, count, %, texts), from which a word is searched in the corpus or on the
// web, given to the text commands or the character tool, copied, and the list saved.
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corpus/base/tool_ui.h"
#include "corpus/views/wordlist.h"

class CCorpus;
class CText;
class wxButton;
class wxGauge;
class wxGrid;
class wxGridEvent;
class wxTextCtrl;
class zcProperty;

class CPanelWordlist : public CCorpusPanel
{
public:
    /// Counts `texts` (copied; null for every text of the corpus) of corpus (not owned).
    CPanelWordlist(wxWindow* parent, CCorpus* corpus, const std::vector<CText*>* texts);
    ~CPanelWordlist() override;

    std::wstring GetTypeName() const override { return L"CPanelWordlist"; }
    /// Builds the controls, titles the tab "Wordlist (All)" or "Wordlist (N)" and starts counting.
    void Init() override;
    /// Stops the count (the workers are joined) and lets go of the list.
    void Done() override;

    /// Applies the table font (size limited to 3 to 300) to the grid.
    void OnFontSettingChanged(const std::wstring& face, double size);
    /// Writes the finished list to path; false, with the error message shown, when it cannot be
    /// written. Nothing before the end or with an empty list (false).
    bool SaveTo(const std::wstring& path);

    bool IsFinished() const { return m_bFinished; }
    const zsWordlistResults& GetResults() const { return m_Results; }
    wxGrid* GetGrid() const { return m_pGrid; }
    std::wstring GetStatusLine() const;

private:
    class Table;
    void OnTimer(wxTimerEvent& event);
    void Poll();
    void ShowResults();
    void OnSave(wxCommandEvent& event);
    void OnRightClick(wxGridEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void ResizeColumns();
    void ApplyTableFont(bool limited);

    CCorpus* m_pCorpus;
    std::vector<CText*> m_Texts;
    bool m_bAllTexts;
    std::unique_ptr<zcWordlistBuilder> m_pBuilder;
    zsWordlistResults m_Results;
    bool m_bFinished = false;
    bool m_bBusy = false;
    std::chrono::steady_clock::time_point m_Start;
    int64_t m_nElapsedMs = 0;
    wxGauge* m_pGauge = nullptr;
    wxTextCtrl* m_pStatus = nullptr;
    wxGrid* m_pGrid = nullptr;
    wxButton* m_pSave = nullptr;
    wxTimer m_Timer;
    std::wstring m_sWord;  // the right-clicked word the menu's commands act on
    std::shared_ptr<std::function<void(const zcProperty&, const std::wstring&)>> m_pOptionListener;
};
