#pragma once
// CCorpusConfigure: the first tab of the corpus program, the list of the corpus's texts with
// their statistics. It follows the corpus's text signals row by row (rows and texts share one
// order), measures each text's figures on a worker thread and caches them in the corpus document,
// and sets its tab title to the number of texts. A 100 ms timer collects finished figures; the
// panel lives from the frame's new-document command until the frame calls Done.
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corpus/base/tool_ui.h"
#include "corpus/views/configurecommands.h"
#include "corpus/views/corpusconfigure.h"
#include "quendle/base/signal.h"
#include "quendle/runtime/handles.h"

class CCheckBoxGrid;
class CDlgSorting;
class CCorpus;
class CText;
class zcCorpusManager;
class zcProperty;
class zcWorkQueue;
struct zsCachedStats;
class wxGridEvent;

class CCorpusConfigure : public CCorpusPanel
{
public:
    /// corpus is not owned and must not be null.
    CCorpusConfigure(wxWindow* parent, CCorpus* corpus);
    ~CCorpusConfigure() override;

    std::wstring GetTypeName() const override { return L"CCorpusConfigure"; }
    /// Builds the buttons and the grid, lists the corpus and starts the worker and the timer.
    void Init() override;
    /// Stops the timer, disconnects every signal and ends the worker (a running measurement is
    /// asked to stop and waited for, bounded). Safe to call twice.
    void Done() override;

    /// Null before Init.
    CCheckBoxGrid* GetGrid() const { return m_pGrid; }

    /// Rebuilds every row from the corpus (cached figures shown, none recomputed).
    void RefreshGrid();
    void UpdateColumnWidths();
    /// Fills the six statistics cells of the row; nothing for a row outside the grid.
    void SetStatsCells(int row, const zsCachedStats& stats);
    /// Empties the row's statistics cells, drops the cached figures and queues their measurement.
    void RefreshStats(int row);
    /// One timer tick: idle work of the corpus, finished figures shown and cached, the tab title.
    /// Does nothing when called from inside a tick.
    void OnTimerTick();

    /// The texts of the rows the context menu acts on, in row order.
    std::vector<CText*> GetSelectedTexts() const;
    /// Runs a context-menu command (menu ids 9099 to 9115) on the rows the menu acts on.
    void RunMenuCommand(int id);
    /// The rows the context menu acts on: the grid's selection, else the row right-clicked.
    const std::set<int>& GetMenuRows() const { return m_SelectedRows; }
    /// Null before Init.
    zcCorpusManager* GetCorpusManager() const { return m_pManager.get(); }
    /// The sorting dialog the tool command Sorting opened last (hidden once closed); null before.
    CDlgSorting* GetSortingDialog() const { return m_pSortingDialog; }

private:
    void OnSigTextAdded(zHANDLE handle);
    void OnSigTextChanged(int index, int kind);
    void OnSigTextRemove(zHANDLE handle);
    void OnToolCommand(int id);
    /// Replaces the sorting dialog by a new one and shows it; nothing in converter mode.
    void OpenSortingDialog();
    void OnOptionChanged(const zcProperty& property);
    void OnButton(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void BindContextMenu();
    void OnRightClick(wxGridEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void ShowContextMenu(int row);
    void SelectRows(const std::set<int>& rows, bool clear);
    void OpenFiles(bool plainText);
    void OpenURLs();
    void ResetTextCache();
    void OnCacheFile(CText* text, bool created);

    void FillRow(int row, const class CText& text);
    void ColourFileName(int row, zeFileNameState state);
    void ApplyTableFont(bool limited);
    void RemoveSelected();
    /// Lays out and redraws the grid once for the rows taken out since the last call.
    void EndRemovalBatch();

    // Adding and removing texts, their language and encoding (addtexts_ui.cpp).
    void DoAdd();
    void DoAddMulti();
    /// Saves the clipboard's text as a new file (asking before replacing one) and adds it.
    void DoAddTextFromClipboard();
    void DoRemoveAll();
    /// withEncoding: "Select Language/Encoding"; without: "Select Language".
    void DoSelectInfo(bool withEncoding);
    void DoAutoDetectInfo();
    /// Dropped files and folders: each file, and every file under each folder, through the host.
    void AddFiles(const std::vector<std::wstring>& paths);
    /// The selected rows, ascending; tells the user when there are none.
    std::vector<int> SelectedRowsOrTell();

    CCorpus* m_pCorpus;
    CCheckBoxGrid* m_pGrid = nullptr;
    /// Makes and keeps the plain-text copies of the corpus's documents.
    std::unique_ptr<zcCorpusManager> m_pManager;
    CDlgSorting* m_pSortingDialog = nullptr;
    zcSignalHandle m_hCacheCreated = 0, m_hCacheRemoved = 0;
    CCorpusConfigureController m_Controller;
    std::set<int> m_SelectedRows;
    std::unique_ptr<zcWorkQueue> m_pStatsQueue;
    zcSignalHandle m_hTextAdded = 0, m_hTextChanged = 0, m_hTextRemove = 0, m_hToolCommand = 0;
    std::shared_ptr<std::function<void(const zcProperty&, const std::wstring&)>> m_pOptionListener;
    wxTimer m_Timer;
    bool m_bInTimer = false;
    bool m_bUpdateTitle = false;
    /// Set while the grid is frozen (and batched) for a corpus file being opened; the first tick
    /// after it lays the grid out once.
    bool m_bFrozenForLoad = false;
    /// Set while the grid is batched for rows taken out since the last tick: texts removed one
    /// after another (a script, a loop over the corpus) cost one layout and one redraw together.
    bool m_bBatchedRemoval = false;
    bool m_bDone = false;
};
