#pragma once
// The corpus search panel of a section window (the F6 tab): the query box, the concordance grid
// fed live by the search (searchtable_ui.h), pause and resume, sampling, automatic search of the
// selected entry's lemma, copying rows (Ctrl+C), usage examples of rows (Ctrl+F7) and the corpus
// word list. The logic is CCorpusPanelLogic (searchpanel.h). GUI thread only.
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Shared/corpus/searchpanel.h"
#include "quendle/base/signal.h"

class CCorpus;
class CCorpusSearch;
class CCorpusSearchTable;
class CTextCtrl;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxGrid;
class wxSpinCtrl;
class wxSpinEvent;
class zcDocument;

class CDlgCorpSearch : public wxPanel
{
public:
    /// corpus and doc may be null (the panel then searches nothing); target receives the usage
    /// examples. None is owned.
    CDlgCorpSearch(CCorpus* corpus, wxWindow* parent, zcDocument* doc, zcCorpusExampleTarget* target);
    ~CDlgCorpSearch() override;

    /// Lets go of the corpus (its owner deletes it before the panel goes): the timer stops and
    /// the grid shows nothing; the panel searches nothing any more.
    void Detach();

    /// Searches text (the F6 text command and the section's corpus search).
    void StartSearch(const std::wstring& text);
    /// The entry list's selection changed (lemma of the row, its entry or null).
    void SetSearchQuery(const std::wstring& lemma, zcNode* entry);
    void SetAutoSearch(bool on);
    bool GetAutoSearch() const { return m_Logic.GetAutoSearch(); }
    /// Fits the columns to the grid's width, keeping their proportions.
    void ResizeColumns();
    /// The tab came to the front: the query box takes the focus with its text selected.
    void OnSelected();

    /// One timer tick (also run by the timer every 200 ms): progress, and the grid follows the
    /// search when its results changed. The longest tick is kept for measurements.
    void OnTimerTick();
    long GetLongestTickMicros() const { return m_nLongestTickMicros; }

    wxGrid* GetGrid() const { return m_pGrid; }
    CCorpusSearchTable* GetTable() const { return m_pTable.get(); }
    CCorpusPanelLogic& GetLogic() { return m_Logic; }
    wxButton* GetPauseButton() const { return m_pPause; }
    wxSpinCtrl* GetSampleControl() const { return m_pSample; }
    CTextCtrl* GetSearchBox() const { return m_pSearchBox; }

    /// Ctrl+C: the selected rows to the clipboard; Ctrl+F7: the selected rows as usage examples.
    void CopySelection();
    void ConvertExamples();
    /// "Save wordlist": counts the corpus's words and writes the list where the user chooses.
    void SaveWordlist();

private:
    void Init();
    void CreateResultGrid();
    void ShowSelection();
    void UpdateProgressInfo();
    int GetSample() const;
    void OnSearch(wxCommandEvent& event);
    void OnConfigure(wxCommandEvent& event);
    void OnAutoSearch(wxCommandEvent& event);
    void OnSampleChanged(wxSpinEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    /// A search that ended since the last look is shown at once, not on the next tick.
    void OnIdle(wxIdleEvent& event);
    void OnSearchPreDelete(CCorpusSearch* search);

    CCorpusPanelLogic m_Logic;
    CCorpus* m_pCorpus;
    zcDocument* m_pDoc;
    zcCorpusExampleTarget* m_pTarget;
    bool m_bBusy = false;
    zcSignalHandle m_nDeletedSlot = 0;
    CTextCtrl* m_pSearchBox = nullptr;
    wxGrid* m_pGrid = nullptr;
    std::unique_ptr<CCorpusSearchTable> m_pTable;
    wxGauge* m_pGauge = nullptr;
    wxButton* m_pPause = nullptr;
    wxCheckBox* m_pAutoSearch = nullptr;
    wxSpinCtrl* m_pSample = nullptr;
    wxTimer m_Timer;
    long m_nLongestTickMicros = 0;
    uint64_t m_nEndedSeen = 0;  ///< zCorpusSearchesEnded at the last tick
};
