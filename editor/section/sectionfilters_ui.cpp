// The section window's end of its filters (zcSectionFilters): the busy cursor and the progress
// dialog of long work, the selection kept across a rebuilt list, the F5 panel kept in step, the
// status bar, and the idle rebuild after structure changes.
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectionfilters.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/filter.h"
#include "quendle/runtime/appcontext.h"

namespace
{
/// Work shorter than this shows no progress dialog.
constexpr int kProgressAfterMs = 300;
} // namespace

// Builds the filter half of the window. It borrows m_pEntries and the tagged filter of m_pTagging,
// so both must exist first; the other filter methods here use m_pFilters unchecked and must run
// after it.
void CSection::CreateFilters()
{
    const bool trees = zGetOptions()->GetBool(L"/Filter", L"TreeSelectionList", true);
    m_pFilters = std::make_unique<zcSectionFilters>(m_pDoc, m_pLanguage, m_pEntries.get(), m_pTagging->GetTaggedFilter(),
                                                    trees);
    // Another kind of section keeps the default, which takes its entries as already in memory; the
    // cast to zcLanguage also holds for language sections only.
    if (m_bLanguageSection)
        m_pFilters->SetLoadAll(
            [this] { return zRequestLoadAll(static_cast<zcLanguage*>(m_pLanguage), true, nullptr, nullptr); });
    m_pFilters->SetScriptFinder(
        [] { return zFindLuaFilterScripts(g_sAppPath, zGetUserDocumentsFolder(), zApp()->GetAppName()); });
}

const zcFilterCatalogue& CSection::GetFilterCatalogue() const
{
    return m_pFilters->GetCatalogue();
}

zcFilter* CSection::GetCurrentFilter() const
{
    return m_pFilters->GetCurrentFilter();
}

// Wraps `work`, which gets a keepGoing callback and returns whether the filter was applied. The
// selection is put aside first, since the list is rebuilt underneath it, and comes back only if
// the entry passes whichever filter is current afterwards.
bool CSection::RunFilterWork(const std::function<bool(const std::function<bool(int, int)>&)>& work)
{
    zcDebugInfo scope("CSection::ApplyFilter");
    zcEntry* selected = m_pSelectedEntry;
    wxBusyCursor busy;
    zcStopWatch watch;
    std::unique_ptr<zcProgressDialog> progress;
    const int flags = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME;
    auto keepGoing = [&](int done, int total) {
        if (!progress) {
            // Short work never opens a dialog: with calls at 120, 240 and 360 ms only the third
            // creates it, and that same call goes on to the first Update, whose false result stops
            // the work.
            if (watch.GetTime() < kProgressAfterMs)
                return true;
            progress = std::make_unique<zcProgressDialog>(this, L"Filter", L"Applying the filter...", flags);
            progress->Init(L"", L"", total, flags);
        } else if (!progress->ShouldUpdate()) {
            return true;
        }
        return progress->Update(done, std::to_wstring(done) + L"/" + std::to_wstring(total));
    };
    SetSelectedEntry(nullptr, false);
    m_bFilterWorkRunning = true;
    const bool applied = work(keepGoing);
    m_bFilterWorkRunning = false;
    // Read before the dialog is destroyed. Both a stop by the user and a failed load make `work`
    // return false, so this is what tells the two status texts apart.
    const bool cancelled = progress && progress->WasCancelled();
    progress.reset();
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
    zcFilter* filter = GetCurrentFilter();
    // After a cancelled or refused run this is the previous filter, so the old selection normally
    // returns; without a filter it is restored untested.
    if (selected && (!filter || filter->Pass(selected, nullptr)))
        SetSelectedEntry(selected, false);
    if (CFilter* panel = BuiltFilterPanel())
        panel->UpdateFilterControls();
    if (CFrameWindow* frame = zGetFrame()) {
        wxString text;
        if (cancelled)
            text = "Filter: cancelled, the previous filter stays";
        else if (!applied)
            text = "Filter: the entries could not be loaded, the previous filter stays";
        else
            text = wxString::Format(L"Filter: %ls (%d entries)", filter ? filter->GetFilterString().c_str() : L"none",
                                    m_pEntries->GetEntriesPassed());
        frame->SetStatusNotice(text, 5000);
    }
    return applied;
}

void CSection::ApplyFilter()
{
    RunFilterWork([this](const std::function<bool(int, int)>& keepGoing) { return m_pFilters->ApplyFilter(keepGoing); });
}

// Null ends here, because RunFilterWork would report the false result as entries that could not be
// loaded.
void CSection::ApplySpecialFilter(zcFilter* filter)
{
    if (!filter)
        return;
    RunFilterWork([this, filter](const std::function<bool(int, int)>& keepGoing) {
        return m_pFilters->ApplySpecialFilter(filter, keepGoing);
    });
}

// Hands ownership to the catalogue, brings the panel in step and then applies the condition. The
// panel comes first because RunFilterWork ends by updating its controls, which should already
// include the new condition.
void CSection::AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter)
{
    bool stale = false;
    zcFilter* adopted = m_pFilters->AddTemporaryUserFilter(std::move(filter), &stale);
    if (!adopted) {
        if (CFrameWindow* frame = zGetFrame())
            frame->SetStatusNotice("Filter: the section holds too many filters; this one was not added", 5000);
        return;
    }
    const zcFilterCatalogue& catalogue = m_pFilters->GetCatalogue();
    if (CFilter* panel = BuiltFilterPanel()) {
        zcTreeItem* category = catalogue.GetUserFiltersCategory();
        // Stale means an older user filter was deleted to make room, so the whole list is
        // refilled; otherwise adding the category's last child, the condition just adopted, is
        // enough.
        if (stale || !category)
            panel->RebuildFilterConditionsListUI();
        else
            panel->AddUserFilterToSelectionTree(
                static_cast<zcTreeItem_FilterCondition*>(category->GetChild(category->GetNumChildren() - 1)));
    }
    ApplySpecialFilter(adopted);
}

// Without a filter nothing can exclude the selected entry, so it is selected again without a Pass
// test. The ticked conditions stay.
void CSection::RemoveCurrentFilter()
{
    zcEntry* selected = m_pSelectedEntry;
    SetSelectedEntry(nullptr, false);
    m_pFilters->RemoveCurrentFilter();
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
    if (selected)
        SetSelectedEntry(selected, false);
    if (CFilter* panel = BuiltFilterPanel())
        panel->UpdateFilterControls();
    if (CFrameWindow* frame = zGetFrame())
        frame->SetStatusNotice("Filter: none", 5000);
}

// The panel's list was made from the conditions just deleted, so it has to be refilled right after
// the catalogue.
void CSection::RebuildAllFilters()
{
    m_pFilters->RebuildAllFilters();
    if (CFilter* panel = BuiltFilterPanel())
        panel->RebuildFilterConditionsListUI();
}

void CSection::RecreateFilter()
{
    moLog("RecreateFilter");
    // Goes through the window's own method so that the selection, preview and status bar follow;
    // skipped without a filter, which also avoids a needless "Filter: none" notice.
    if (GetCurrentFilter())
        RemoveCurrentFilter();
    m_pFilters->RecreateFilter();
    if (CFilter* panel = BuiltFilterPanel()) {
        panel->RebuildFilterConditionsListUI();
        panel->UpdateFilterControls();
    }
}

void CSection::Filter_Goto()
{
    wxBusyCursor busy;
    // False means that the search did not take place; a search that finds no match gives no
    // notice.
    if (!m_pFilters->FilterGoto())
        if (CFrameWindow* frame = zGetFrame())
            frame->SetStatusNotice("Go to next: the entries could not be loaded", 5000);
}

// Clears the ticks and the real-time check but leaves the applied filter and the list as they are;
// RemoveCurrentFilter is the counterpart that does the reverse.
void CSection::DoResetFilter()
{
    moLog("CSection::DoResetFilter");
    m_pFilters->GetFilterTool().Clear();
    if (CFilter* panel = BuiltFilterPanel())
        panel->UpdateFilterControls();
    SetRealtimeFilterCheck(false, false);
}

bool CSection::GetRealtimeFilterCheck() const
{
    return m_pFilters->GetRealtimeFilterCheck();
}

// `fromControl` says that the check box itself made the change and already shows it; other callers
// pass false so that the box is set here. An unchanged value returns early and spares the preview
// a refresh.
void CSection::SetRealtimeFilterCheck(bool on, bool fromControl)
{
    moLog("CSection::SetRealtimeFilterCheck");
    if (on == m_pFilters->GetRealtimeFilterCheck())
        return;
    m_pFilters->SetRealtimeFilterCheck(on);
    if (!fromControl && m_pFilterPanel && m_pFilterPanel->GetAutoCheck())
        m_pFilterPanel->GetAutoCheck()->SetValue(on);
    RefreshPreview();
}

void CSection::ReportNotAvailable(const char* method)
{
    NotAvailable(method);
    NotInThisVersion(method);
}
