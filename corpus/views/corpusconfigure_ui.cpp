/*
 * Keeps a grid of texts in step with the corpus and fills in figures measured in the background.
 * Corpus signals add, change or delete single rows at once, while drawing, the tab title and
 * finished measurements wait for the next timer tick. A measurement goes from RefreshStats into
 * the work queue and comes back in OnTimerTick, which finds its text again by handle. Row i must
 * stand for text i throughout, because signals, removal and figures all use one index for both.
 * Signals are connected in the constructor, before Init creates the grid, so the handlers have to
 * cope with a null grid.
 */
#include "corpus/views/corpusconfigure_ui.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include <cmath>

#include "Shared/controls/gridcolumns_ui.h"
#include "Shared/controls/gridselection_ui.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/corpusmanager.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "corpus/base/convertermode.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/base/corpussignals.h"
#include "corpus/base/gridfont_ui.h"
#include "corpus/views/corpusconfigure.h"
#include "corpus/views/dlgsorting_ui.h"
#include "corpus/views/filestatistics.h"
#include "platform/knownfolders.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/work.h"
#include "quendle/text/path.h"

/// Makes window the drop target of the texts list (addtexts_ui.cpp).
void zInstallConfigureDropTarget(wxWindow* window, std::function<void(const std::vector<std::wstring>&)> add);

namespace {

// The frame's command ids for the texts list (its File menu and toolbar send the same ones).
enum {
    // Buttons carry these ids too, so a click can be passed on as a tool command without
    // translation.
    ID_ADD = 26006,
    ID_ADD_MULTI = 26007,
    ID_ADD_CLIPBOARD = 26008,
    ID_REMOVE = 26009,
    ID_REMOVEALL = 26010,
    ID_SELECTALL = 26011,
    ID_DETECT_LANGENC = 26012,
    ID_SELECT_LANGENC = 26013,
    ID_SELECT_LANG = 26014,
    ID_SORTING = 26042,
};
// Bound in the constructor and given to the timer in Init; the two must agree for ticks to arrive.
constexpr int kTimerId = 9116;
// Also the longest a finished figure or a new title normally waits before it is shown.
constexpr int kTimerMs = 100;

// Written with the leading slash; OnOptionChanged adds one to the reported path before comparing.
constexpr const wchar_t* kTableGroup = L"/UserInterface/TableDefault";
constexpr const wchar_t* kDefaultFace = L"Arial";
constexpr double kDefaultSize = 10;

// Column positions, which must match the header list in RefreshGrid and the order of
// zConfigureColumnWeights. The gap from 5 to 10 is the six statistics columns, addressed through
// kConfigureFirstStatsColumn.
enum Col { COL_NAME = 0, COL_FILE = 1, COL_RTL = 2, COL_LANGUAGE = 3, COL_ENCODING = 4, COL_DATE = 11,
           COL_URL = 12, COL_ADDED = 13 };

wxString Tr(const char* key)
{
    return wxString(g_LocEngine.FindTranslation(key));
}

// Asked for at each use instead of being stored. Callers use the result without a null test, so a
// document has to exist whenever corpus signals or ticks reach the panel.
CCorpusDocument* Doc()
{
    return zGetCorpusDocument();
}

} // namespace

CCorpusConfigure::CCorpusConfigure(wxWindow* parent, CCorpus* corpus) : CCorpusPanel(parent), m_pCorpus(corpus)
{
    ZASSERT(corpus != nullptr);
    // The title starts without a count even if the corpus already holds texts; the first tick
    // after Init corrects it.
    SetToolName(zConfigureTabTitle(0, g_bConverterMode));
    m_pStatsQueue = std::make_unique<zcWorkQueue>();
    // Connected before the panel, so that an added document's cached copy is known when its row
    // is filled.
    m_pManager = std::make_unique<zcCorpusManager>();
    m_pManager->Init(m_pCorpus, true, zFromFsPath(zGetLocalAppDataFolder()));
    // The handles are kept because Done needs them to disconnect. Each callback captures this, so
    // none may stay connected once the panel is gone.
    m_hCacheCreated = m_pManager->m_SigCacheFileCreated.Connect([this](CText* t) { OnCacheFile(t, true); });
    m_hCacheRemoved = m_pManager->m_SigCacheFileRemoved.Connect([this](CText* t) { OnCacheFile(t, false); });
    m_Controller.SetCorpus(m_pCorpus);
    m_hTextAdded = m_pCorpus->m_SigTextAdded.Connect([this](zHANDLE h) { OnSigTextAdded(h); });
    m_hTextChanged = m_pCorpus->m_SigTextChanged.Connect([this](int i, int k) { OnSigTextChanged(i, k); });
    m_hTextRemove = m_pCorpus->m_SigTextRemoved.Connect([this](zHANDLE h) { OnSigTextRemove(h); });
    m_hToolCommand = g_sigToolCommand.Connect([this](int id) { OnToolCommand(id); });
    // Held in a member because Done names this same function object, by its address, when it
    // removes the callback.
    m_pOptionListener = std::make_shared<std::function<void(const zcProperty&, const std::wstring&)>>(
        [this](const zcProperty& property, const std::wstring&) { OnOptionChanged(property); });
    zGetOptions()->AddChangeCallback(m_pOptionListener);
    Bind(wxEVT_SIZE, &CCorpusConfigure::OnSize, this);
    Bind(wxEVT_TIMER, &CCorpusConfigure::OnTimer, this, kTimerId);
}

CCorpusConfigure::~CCorpusConfigure()
{
    // Covers a panel destroyed without an earlier Done; m_bDone makes the second call return at
    // once. Inside a destructor the call runs this class's own Done.
    Done();
}

// Builds the window parts in dependent order: the grid exists before its font and rows are set,
// and the timer starts last, when everything a tick touches is in place. Texts added between
// construction and this call had no grid to go to; RefreshGrid lists them here.
void CCorpusConfigure::Init()
{
    moLog("CCorpusConfigure::Init");
    CCorpusPanel::Init();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The buttons wrap to a second row in a window too narrow for all nine.
    auto* buttons = new wxWrapSizer(wxHORIZONTAL);
    const std::pair<int, wxString> labels[] = {
        {ID_SELECTALL, Tr("GENERIC_SELECTALL")},
        {ID_ADD, Tr("MENU_FILE_ADD")},
        {ID_ADD_MULTI, Tr("MENU_FILE_ADD_MULTI")},
        {ID_ADD_CLIPBOARD, Tr("CORPUS_ADD_TEXT_FROM_CLIPBOARD")},
        {ID_REMOVE, Tr("MENU_FILE_REMOVE")},
        {ID_REMOVEALL, Tr("MENU_FILE_REMOVEALL")},
        {ID_DETECT_LANGENC, "Auto-detect Language/Encoding"},
        {ID_SELECT_LANGENC, "Select Language/Encoding"},
        {ID_SELECT_LANG, "Select Language"},
    };
    for (const auto& [id, label] : labels) {
        // Several labels are menu texts, so mnemonic marks and shortcut suffixes are stripped:
        // "&Remove\tDel" would show as "Remove".
        auto* button = new wxButton(this, id, wxStripMenuCodes(label, wxStrip_All));
        buttons->Add(button, 0, wxALL, 1);
        button->Bind(wxEVT_BUTTON, &CCorpusConfigure::OnButton, this);
    }
    sizer->Add(buttons, 0, wxALL | wxEXPAND, 1);

    m_pGrid = new CCheckBoxGrid(this, wxID_ANY, m_pCorpus, nullptr);
    // Starts with no rows; RefreshGrid appends one for each text.
    m_pGrid->CreateGrid(0, kConfigureColumns, wxGrid::wxGridSelectRows);
    m_pGrid->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_pGrid->SetRowLabelSize(50);
    m_pGrid->EnableEditing(false);
    m_pGrid->EnableDragRowSize(false);
    ApplyTableFont(false);
    // Shows cached figures only and queues nothing, so it can run before the worker is started.
    RefreshGrid();
    sizer->Add(m_pGrid, 1, wxEXPAND, 0);
    SetSizer(sizer);

    m_pStatsQueue->Start(1, 0);

    wxAcceleratorEntry keys[1];
    keys[0].Set(wxACCEL_CTRL, 'A', ID_SELECTALL);
    SetAcceleratorTable(wxAcceleratorTable(1, keys));
    // The accelerator arrives as a menu event, not a button event, and needs its own binding to
    // reach the same tool command as the button.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { g_sigToolCommand.Emit(ID_SELECTALL); }, ID_SELECTALL);

    BindContextMenu();
    // Files may be dropped on the panel and on the rows.
    zInstallConfigureDropTarget(this, [this](const std::vector<std::wstring>& paths) { AddFiles(paths); });
    zInstallConfigureDropTarget(m_pGrid->GetGridWindow(),
                                [this](const std::vector<std::wstring>& paths) { AddFiles(paths); });

    m_Timer.SetOwner(this, kTimerId);
    m_Timer.Start(kTimerMs);
    // Makes the first tick put the number of texts into the title.
    m_bUpdateTitle = true;
}

// Takes the panel apart in an order that keeps late callbacks out: the timer and the signals that
// feed the grid go first, then open batches are closed, then the worker ends, and the manager
// follows. Works without Init as well, since the grid is tested before use.
void CCorpusConfigure::Done()
{
    if (m_bDone)
        return;
    // Set before anything else, so that a tick arriving during the teardown returns at once.
    m_bDone = true;
    m_Timer.Stop();
    zGetOptions()->RemoveChangeCallback(m_pOptionListener.get());
    g_sigToolCommand.Disconnect(m_hToolCommand);
    m_pCorpus->m_SigTextAdded.Disconnect(m_hTextAdded);
    m_pCorpus->m_SigTextChanged.Disconnect(m_hTextChanged);
    m_pCorpus->m_SigTextRemoved.Disconnect(m_hTextRemove);
    // Closes what OnSigTextAdded opened if the panel ends before the tick that follows loading.
    if (m_bFrozenForLoad && m_pGrid) {
        m_pGrid->EndBatch();
        m_pGrid->Thaw();
        m_bFrozenForLoad = false;
    }
    EndRemovalBatch();
    // Unstarted measurements are dropped, a running one is asked to stop and waited for.
    m_pStatsQueue.reset();
    m_pManager->m_SigCacheFileCreated.Disconnect(m_hCacheCreated);
    m_pManager->m_SigCacheFileRemoved.Disconnect(m_hCacheRemoved);
    m_pManager->Done();
    // The dialog was given the panel as parent and the corpus to work on, so it goes before either
    // can.
    if (m_pSortingDialog) {
        m_pSortingDialog->Destroy();
        m_pSortingDialog = nullptr;
    }
}

void CCorpusConfigure::OpenSortingDialog()
{
    if (g_bConverterMode)
        return;
    // Destroying the previous dialog keeps at most one alive.
    if (m_pSortingDialog)
        m_pSortingDialog->Destroy();
    m_pSortingDialog = new CDlgSorting(this, m_pCorpus);
    m_pSortingDialog->Show();
}

// Reads the face and size afresh at each call, falling back to the defaults above when the options
// hold none. Init passes false, a later change of the options true.
void CCorpusConfigure::ApplyTableFont(bool limited)
{
    zcOptions* options = zGetOptions();
    const std::wstring face = options->GetString(kTableGroup, L"Font", kDefaultFace);
    const double size = options->GetDouble(kTableGroup, L"FontSize", kDefaultSize);
    if (limited)
        zSetGridFont(m_pGrid, face, size);
    else
        zSetGridFontUnlimited(m_pGrid, face, size);
}

// Runs for every option that changes and so filters by group and name first. A change of both face
// and size comes through here twice, once per property.
void CCorpusConfigure::OnOptionChanged(const zcProperty& property)
{
    // The store keeps group paths without their leading "/".
    if (!m_pGrid || L"/" + property.GetPath() != kTableGroup ||
        (property.GetName() != L"Font" && property.GetName() != L"FontSize"))
        return;
    wxBusyCursor busy;
    ApplyTableFont(true);
    UpdateColumnWidths();
}

// Writes every column except the six statistics ones, which SetStatsCells and RefreshStats own.
// The grid must already have the row.
void CCorpusConfigure::FillRow(int row, const CText& text)
{
    m_pGrid->SetCellValue(row, COL_NAME, text.GetName());
    m_pGrid->SetCellValue(row, COL_FILE, text.GetFilename());
    // The column's boolean renderer draws "1" as ticked and "0" as unticked.
    m_pGrid->SetCellValue(row, COL_RTL, text.IsRTL() ? "1" : "0");
    m_pGrid->SetCellValue(row, COL_LANGUAGE, text.GetLanguage());
    m_pGrid->SetCellValue(row, COL_ENCODING, text.GetEncoding());
    m_pGrid->SetCellValue(row, COL_DATE, text.GetDate());
    m_pGrid->SetCellValue(row, COL_URL, text.GetSourceURL());
    m_pGrid->SetCellValue(row, COL_ADDED, text.GetDateAdded());
}

// Touches the text colour of the file-name cell only.
void CCorpusConfigure::ColourFileName(int row, zeFileNameState state)
{
    switch (state) {
    case zeFileNameState::SourceMissing:
        m_pGrid->SetCellTextColour(row, COL_FILE, *wxRED);
        break;
    case zeFileNameState::AwaitsConversion:
        m_pGrid->SetCellTextColour(row, COL_FILE, *wxBLUE);
        break;
    // Needed to take red or blue off a cell coloured earlier. The callers that fill fresh rows
    // skip this state, as a new cell already has the default colour.
    case zeFileNameState::Ready:
        m_pGrid->SetCellTextColour(row, COL_FILE, m_pGrid->GetDefaultCellTextColour());
        break;
    }
}

void CCorpusConfigure::RefreshGrid()
{
    if (!m_pGrid)
        return;
    // Batches are counted by the grid, so this one may nest inside a loading or removal batch;
    // drawing resumes when the outermost ends.
    m_pGrid->BeginBatch();
    if (m_pGrid->GetNumberRows() > 0)
        m_pGrid->DeleteRows(0, m_pGrid->GetNumberRows());
    const wxString headers[kConfigureColumns] = {
        "Name", "File name", Tr("PROPERTIES_RTL"), Tr("GENERIC_LANGUAGE"), Tr("GENERIC_ENCODING"),
        Tr("GENERIC_SIZE"), Tr("GENERIC_TYPES"), Tr("GENERIC_TOKENS"), "TTR%", Tr("GENERIC_CHARACTERS"),
        Tr("GENERIC_CHARACTERTYPES"), Tr("Date"), Tr("URL"), Tr("Date added")};
    for (int c = 0; c < kConfigureColumns; ++c)
        m_pGrid->SetColLabelValue(c, headers[c]);
    // SetColAttr takes ownership of the attribute, so nothing here deletes it.
    auto* rtl = new wxGridCellAttr;
    rtl->SetRenderer(new wxGridCellBoolRenderer);
    rtl->SetReadOnly(true);
    m_pGrid->SetColAttr(COL_RTL, rtl);
    // The statistics columns: grey figures, right-aligned (one attribute per column, so that a
    // large corpus does not carry six cell attributes per row).
    for (int c = kConfigureFirstStatsColumn; c < kConfigureFirstStatsColumn + 6; ++c) {
        auto* stats = new wxGridCellAttr;
        stats->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        stats->SetTextColour(wxColour(130, 130, 130));
        m_pGrid->SetColAttr(c, stats);
    }
    {
        // The lock spans both the count and the loop, so the number of rows appended matches the
        // texts read. Its block ends before the grid is laid out.
        zcCorpusLocker lock(*m_pCorpus);
        const size_t n = m_pCorpus->GetNumTexts();
        if (n > 0)
            m_pGrid->AppendRows(int(n));
        for (size_t i = 0; i < n; ++i) {
            const CText* text = m_pCorpus->GetText(i);
            FillRow(int(i), *text);
            const zeFileNameState state = zGetFileNameState(*text);
            if (state != zeFileNameState::Ready)
                ColourFileName(int(i), state);
            // Figures are cached under the stored file name, not the handle, so they are found
            // again for a text read from a saved corpus.
            const zsCachedStats stats = Doc()->GetCachedStats(text->GetFilename());
            if (stats.HasStats())
                SetStatsCells(int(i), stats);
        }
    }
    m_pGrid->EndBatch();
    UpdateColumnWidths();
}

// Recomputes all widths from the current client size. Size events can come before Init, hence the
// test for the grid.
void CCorpusConfigure::UpdateColumnWidths()
{
    if (!m_pGrid)
        return;
    const wxSize size = GetClientSize();
    moLog("CCorpusConfigure: GetSize=%d,%d", size.GetWidth(), size.GetHeight());
    const int total = zConfigureColumnsTotal(size.GetWidth(), m_pGrid->GetRowLabelSize(),
                                             wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    zSetGridColumnProportions(m_pGrid, total, zConfigureColumnWeights());
}

void CCorpusConfigure::SetStatsCells(int row, const zsCachedStats& stats)
{
    // Rows outside the grid are ignored, which lets OnTimerTick pass an index without checking it
    // against the row count.
    if (!m_pGrid || row < 0 || row >= m_pGrid->GetNumberRows())
        return;
    const auto cells = zStatsCellTexts(stats);
    for (int i = 0; i < 6; ++i)
        m_pGrid->SetCellValue(row, kConfigureFirstStatsColumn + i, cells[size_t(i)]);
}

// Starts a new measurement for the text at row. OnSigTextAdded calls this with the corpus lock
// already held, so the locker has to allow a second lock on the same thread.
void CCorpusConfigure::RefreshStats(int row)
{
    moLog("RefreshStats(%d)", row);
    if (m_pGrid && row >= 0 && row < m_pGrid->GetNumberRows()) {
        // Cells are emptied at once, so old figures are not shown while the worker runs.
        for (int c = kConfigureFirstStatsColumn; c < kConfigureFirstStatsColumn + 6; ++c)
            m_pGrid->SetCellValue(row, c, wxEmptyString);
    } else {
        moLogError("RefreshStats(%d) Index out of range of list size %d", row, m_pGrid ? m_pGrid->GetNumberRows() : 0);
    }
    // Holds during loading too: opening a corpus whose texts lack cached figures calls
    // SetDirty(true) through here, although the addition itself does not.
    if (zConfigureEventMarksDirty(zeConfigureEvent::StatsRequested, Doc()->IsLoading(), Doc()->IsClosing()))
        Doc()->SetDirty(true);
    zcCorpusLocker lock(*m_pCorpus);
    // A negative row is caught before the cast, where -1 would become a huge index.
    const CText* text = row < 0 ? nullptr : m_pCorpus->GetText(size_t(row));
    if (!text || !m_pStatsQueue)
        return;
    // Dropped before the request is tried, so a text that cannot be measured yet does not keep
    // outdated figures.
    Doc()->RemoveCachedStats(text->GetFilename());
    zsStatsRequest request;
    // A text awaiting its conversion is measured once its converted copy exists.
    if (zGetStatsRequest(*text, request))
        m_pStatsQueue->EnqueueWork(new zcWorkFileStatistics(text->GetHandle(), request.sFilename, request.sEncoding,
                                                            request.sLanguage));
}

// Gives the new text its row, colour and figures. While a file is being opened, cached figures are
// used where they exist; a text added later is measured regardless of the cache.
void CCorpusConfigure::OnSigTextAdded(zHANDLE handle)
{
    zcCorpusLocker lock(*m_pCorpus);
    const CText* text = m_pCorpus->GetTextByTextHandle(handle);
    if (!text)
        return;
    const bool loading = Doc()->IsLoading();
    // Done before the grid is tested, so a text added before Init also marks the document.
    if (zConfigureEventMarksDirty(zeConfigureEvent::TextAdded, loading, Doc()->IsClosing()))
        Doc()->SetDirty(true);
    // The corpus appends its texts: the new one is normally the last (no search through all).
    const size_t n = m_pCorpus->GetNumTexts();
    // The common case costs one comparison; the search runs only if the last text is a different
    // one. The result serves just to confirm that the text is in the corpus, as the row written
    // below is the one appended.
    const int row = n > 0 && m_pCorpus->GetText(n - 1) == text ? int(n - 1) : m_pCorpus->GetTextIndex(text);
    // Only a flag, so a thousand additions between two ticks lead to one title change.
    m_bUpdateTitle = true;
    if (!m_pGrid || row < 0)
        return;
    // Entered for the first text of a load alone. The flag makes sure that Freeze and BeginBatch
    // are undone once, by the tick after loading or by Done.
    if (loading && !m_bFrozenForLoad) {
        // Rows of a file being opened are laid out once, when it is done (the next tick).
        m_pGrid->Freeze();
        m_pGrid->BeginBatch();
        m_bFrozenForLoad = true;
    }
    // The corpus appends its texts; a row for each keeps rows and texts in one order.
    m_pGrid->AppendRows(1);
    const int last = m_pGrid->GetNumberRows() - 1;
    if (!loading)
        m_pGrid->AutoSizeRow(last, true);
    FillRow(last, *text);
    // One look at the disk per text: a large corpus file opens with one per row.
    const zeFileNameState state = zGetFileNameState(*text);
    if (state != zeFileNameState::Ready)
        ColourFileName(last, state);
    if (loading) {
        // Without the converted copy, cached figures have nothing to stand on and are dropped.
        // SourceMissing hides a missing copy as well, so that case is asked about separately.
        // RefreshStats below then finds no cached figures and queues nothing until the copy
        // exists.
        if (state == zeFileNameState::AwaitsConversion ||
            (state == zeFileNameState::SourceMissing && zTextAwaitsConversion(*text)))
            Doc()->RemoveCachedStats(text->GetFilename());
        const zsCachedStats stats = Doc()->GetCachedStats(text->GetFilename());
        if (stats.HasStats())
            SetStatsCells(last, stats);
        else
            RefreshStats(last);
    } else {
        moLog("RefreshStats");
        RefreshStats(last);
    }
}

// Rewrites the one cell that the kind of change concerns; index serves as both text index and row.
void CCorpusConfigure::OnSigTextChanged(int index, int kind)
{
    zcCorpusLocker lock(*m_pCorpus);
    const CText* text = index < 0 ? nullptr : m_pCorpus->GetText(size_t(index));
    if (!text)
        return;
    // Comes before the grid test and the switch, so kinds without a cell of their own mark the
    // document too.
    if (zConfigureEventMarksDirty(zeConfigureEvent::TextChanged, Doc()->IsLoading(), Doc()->IsClosing()))
        Doc()->SetDirty(true);
    if (!m_pGrid || index >= m_pGrid->GetNumberRows())
        return;
    switch (kind) {
    case zTEXT_CHANGED_ENCODING:
        m_pGrid->SetCellValue(index, COL_ENCODING, text->GetEncoding());
        break;
    case zTEXT_CHANGED_LANGUAGE:
        m_pGrid->SetCellValue(index, COL_LANGUAGE, text->GetLanguage());
        break;
    case zTEXT_CHANGED_RTL:
        m_pGrid->SetCellValue(index, COL_RTL, text->IsRTL() ? "1" : "0");
        break;
    default:
        break;
    }
}

// Relies on the signal being sent while the text is still in the corpus: its file name and index
// are read here, and the index is the row to delete.
void CCorpusConfigure::OnSigTextRemove(zHANDLE handle)
{
    m_bUpdateTitle = true;
    {
        zcCorpusLocker lock(*m_pCorpus);
        if (const CText* text = m_pCorpus->GetTextByTextHandle(handle)) {
            Doc()->RemoveCachedStats(text->GetFilename());
            const int row = m_pCorpus->GetTextIndex(text);
            if (m_pGrid && row >= 0 && row < m_pGrid->GetNumberRows()) {
                // The grid is laid out and drawn again once, at the next tick (or at the end of
                // the command that removes many), not once per row.
                if (!m_bBatchedRemoval) {
                    // Opened for the first removal only; later ones join the same batch until
                    // EndRemovalBatch closes it.
                    m_pGrid->BeginBatch();
                    m_bBatchedRemoval = true;
                }
                // The row count shrinks at once and only the drawing waits, so the next removal
                // already finds rows and texts aligned.
                m_pGrid->DeleteRows(row, 1);
            }
        }
    }
    if (zConfigureEventMarksDirty(zeConfigureEvent::TextRemoved, Doc()->IsLoading(), Doc()->IsClosing()))
        Doc()->SetDirty(true);
}

// Can be called at any time: the flag pairs each BeginBatch in OnSigTextRemove with a single
// EndBatch, and without an open batch nothing happens.
void CCorpusConfigure::EndRemovalBatch()
{
    if (!m_bBatchedRemoval)
        return;
    m_bBatchedRemoval = false;
    if (m_pGrid)
        m_pGrid->EndBatch();
}

void CCorpusConfigure::OnTimer(wxTimerEvent&)
{
    OnTimerTick();
}

// Idle work and finished conversions go first, since they can change texts; the grid is then
// released, results are collected, and the title comes last so that it counts what the earlier
// steps changed.
void CCorpusConfigure::OnTimerTick()
{
    // A handler below may let the toolkit run events, this timer's included.
    if (m_bInTimer || m_bDone)
        return;
    m_bInTimer = true;
    zcLogIndentHelper indent;
    m_pCorpus->ProcessIdle();
    m_pManager->ProcessFinishedConversions();

    // The flag is set only when a grid exists, so the grid needs no test here. Batch and freeze
    // are undone in reverse order.
    if (m_bFrozenForLoad && !Doc()->IsLoading()) {
        m_bFrozenForLoad = false;
        m_pGrid->EndBatch();
        m_pGrid->Thaw();
        UpdateColumnWidths();
        m_pGrid->ForceRefresh();
    }
    EndRemovalBatch();

    // Takes every result that is ready and stops at the first null. The queue is tested because a
    // handler above may have run Done, which clears it.
    while (zcWork* done = m_pStatsQueue ? m_pStatsQueue->PopResult() : nullptr) {
        // A popped result belongs to this loop. If the cast succeeds the unique_ptr deletes it; if
        // not, the pointer is null and done is deleted by hand.
        std::unique_ptr<zcWorkFileStatistics> work(dynamic_cast<zcWorkFileStatistics*>(done));
        if (!work) {
            delete done;
            continue;
        }
        moLog("Process work");
        zcCorpusLocker lock(*m_pCorpus);
        // Matched by handle: a text removed meanwhile gets nothing, and rows may have moved.
        if (const CText* text = m_pCorpus->GetTextByTextHandle(work->m_hText)) {
            const int index = m_pCorpus->GetTextIndex(text);
            if (index >= 0)
                SetStatsCells(index, work->m_Stats);
            // Cached even when the row could not be filled. The document was already marked
            // unsaved when the measurement was requested.
            Doc()->SetCachedStats(text->GetFilename(), work->m_Stats);
        }
    }

    if (m_bUpdateTitle) {
        m_bUpdateTitle = false;
        const std::wstring title = zConfigureTabTitle(m_pCorpus->GetNumTexts(), g_bConverterMode);
        // One text added and another removed between two ticks leave the title as it was, and no
        // status signal is sent. Three texts give "Configure Corpus [3]".
        if (title != GetToolName()) {
            SetToolName(title);
            sigStatusChanged.Emit(this, -1);
        }
    }
    m_bInTimer = false;
}

void CCorpusConfigure::OnSize(wxSizeEvent& event)
{
    // The children are placed first, then the columns are shared out over the new width.
    Layout();
    UpdateColumnWidths();
    // Lets other handlers of the size event run as well.
    event.Skip();
}

// The command returns to this panel through OnToolCommand, which is connected to the same signal.
void CCorpusConfigure::OnButton(wxCommandEvent& event)
{
    // Every tool hears the command, as from the frame's menus and toolbar.
    g_sigToolCommand.Emit(event.GetId());
}

// Rows go away through OnSigTextRemove, one signal per removed text, not by deleting them here.
void CCorpusConfigure::RemoveSelected()
{
    if (!m_pGrid)
        return;
    m_pCorpus->ClearSearches();
    const std::vector<size_t> rows = zGetSelectedGridRows(m_pGrid);
    // Works from the back, so with ascending rows the indexes still to come stay valid: for rows 2
    // and 5, removing 2 first would move the text of row 5 to row 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_pCorpus->RemoveTextByIndex(int(*it));
    // Closes the batch now instead of at the next tick, so the grid is up to date before its
    // selection is cleared.
    EndRemovalBatch();
    m_pGrid->ClearSelection();
}

// Receives commands from the buttons, the Ctrl+A accelerator and the frame alike. The signal also
// carries ids meant for other tools, which fall through to the default and are ignored.
void CCorpusConfigure::OnToolCommand(int id)
{
    switch (id) {
    case ID_SELECTALL:
        if (m_pGrid)
            m_pGrid->SelectAll();
        break;
    case ID_REMOVE:
        RemoveSelected();
        break;
    case ID_ADD:
        DoAdd();
        break;
    case ID_ADD_MULTI:
        DoAddMulti();
        break;
    case ID_REMOVEALL:
        DoRemoveAll();
        break;
    case ID_DETECT_LANGENC:
        DoAutoDetectInfo();
        break;
    case ID_SELECT_LANGENC:
        DoSelectInfo(true);
        break;
    case ID_SELECT_LANG:
        DoSelectInfo(false);
        break;
    case ID_ADD_CLIPBOARD:
        DoAddTextFromClipboard();
        break;
    // The panel has no button for this one; it arrives from elsewhere through the signal.
    case ID_SORTING:
        OpenSortingDialog();
        break;
    default:
        break;
    }
}
