#pragma once
// The corpus search panel of a dictionary section without its windows: which search the grid shows,
// the automatic search of the selected entry's lemma, pause and resume, sampling, the progress
// shown, the copied text and the usage examples made of result rows. The panel's window
// (searchpanel_ui.h) forwards its controls to it. GUI thread only.
#include <cstddef>
#include <string>
#include <vector>

class CCorpus;
class CCorpusSearch;
class zcDocument;
class zcNode;

/// What the panel asks of the window it sits in: the usage examples of the current entry. The
/// editor's section window implements it (the examples go through the edit gate there).
class zcCorpusExampleTarget
{
public:
    virtual ~zcCorpusExampleTarget() = default;
    /// Adds a usage example (its sentence and source name) under the selected node; null when
    /// nothing was added (the target has told the user why).
    virtual zcNode* AddCorpusExample(const std::wstring& sentence, const std::wstring& source) = 0;
    /// Selects a node the panel added.
    virtual void SelectCorpusExample(zcNode* node) = 0;
};

/// The stored sample step ("/Corpus/Search" "SampleEveryNthResult"; 0 or less read as 1).
int zGetCorpusSampleStep();
void zSetCorpusSampleStep(int step);

class CCorpusPanelLogic
{
public:
    /// corpus and doc may be null (then nothing is searched); neither is owned.
    CCorpusPanelLogic(CCorpus* corpus, zcDocument* doc);

    /// Searches query with every sample-th match kept (the step is stored first, so the search
    /// reads it): a cached equal search is resumed, else a new one starts. False, with nothing
    /// started, for an empty query or without a corpus. The pause state is cleared.
    bool StartSearch(const std::wstring& query, int sample);

    /// The entry list's selection changed to a row with this lemma and entry (may be null). With
    /// auto-search on, searches zMakeCorpusLemmaQuery of the lemma, with a copy of the entry as
    /// the search's entry tree. True when a search started.
    bool SetSearchQuery(const std::wstring& lemma, zcNode* entry, int sample);
    void SetAutoSearch(bool on) { m_bAutoSearch = on; }
    bool GetAutoSearch() const { return m_bAutoSearch; }

    /// Pauses the current search, or resumes it when paused; true when it is paused now.
    bool TogglePause();
    bool IsPaused() const { return m_bPaused; }

    /// A new sample step: every cached search (sampled with the old step) is cleared and the step
    /// stored.
    void ChangeSample(int sample);

    struct zsProgress
    {
        /// False: the display stays as it is (no search, or one that reports no range yet).
        bool bKnown = false;
        /// The gauge and the pause button are shown while the search has not reached its end.
        bool bShow = false;
        int nMax = 0;
        int nPos = 0;
    };
    zsProgress GetProgress() const;

    /// The timer's question: the current search's queued warnings are shown (and appended to
    /// warnings when given); true when its results changed since the last call.
    bool TakeResultsChanged(std::vector<std::wstring>* warnings = nullptr);
    /// Idle work of the corpus: searches cancelled earlier are deleted once their thread ended.
    void ProcessIdle();

    CCorpusSearch* GetCurrentSearch() const;
    CCorpus* GetCorpus() const { return m_pCorpus; }

    /// The clipboard text of rows of the current search (zCorpusCopyText); "" without a search or
    /// without rows.
    std::wstring GetCopyText(const std::vector<size_t>& rows) const;

    /// Turns rows of the current search into usage examples, in the order given: each row's
    /// sentence (zGetCorpusResultSentence; a row without one is skipped) with its text's file name
    /// without folder and extension as the source. The node of the last row that added one is
    /// selected. Returns the number of examples added.
    size_t ConvertToExamples(const std::vector<size_t>& rows, zcCorpusExampleTarget& target);

private:
    CCorpus* m_pCorpus;
    zcDocument* m_pDoc;
    bool m_bAutoSearch = false;
    bool m_bPaused = false;
};
