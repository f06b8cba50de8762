/*
 * Keeps one section's entry list, selection, recent entries and edit follow-up in step with the
 * document. Document events arrive in OnEvent and become changes to the rows in m_Model and calls
 * on m_pView, which may be null. A selected row goes through UpdateSelectedEntry to
 * SetSelectedNode, and WriteRecord copies the result to the application's section record. The
 * DoEdit methods check the entry out, write under a document lock and then run OnAttributeEdited.
 * Event handling starts with RegisterEventHandlers, and rows are moved from code under
 * m_nSuppressSelection so that they do not come back as user selections.
 */
#include "editor/section/sectionentries.h"

#include <algorithm>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/section/entrylabel.h"
#include "editor/shell/frameevents.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/export/exportformatted.h"
#include "quendle/filter/autosort.h"
#include "quendle/filter/entryrows.h"
#include "quendle/filter/nodeset.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/announce.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/highlight.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"

namespace
{
const char* const kRemoteDeleted =
    "Current entry and/or node appears to have been remotedly deleted while processing a TE change, sorry";
const wchar_t* const kCheckoutFailed = L"Could not check out or modify all required entries.";

// Registering and unregistering both walk this table, so the two cannot drift apart. An event
// added here also needs its branch in OnEvent.
zcEvent* const kEvents[] = {&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_AttributeModified, &Evt_NodeDeleteFromDoc, &Evt_EntryChanged,
                            &Evt_EntryPreDelete, &Evt_LemmaInserted, &Evt_LemmaHomNumChanged, &Evt_SelectEntry,
                            &Evt_LemmasInserted, &Evt_LemmasResorted, &Evt_IndexBy, &Evt_NodeModified};

bool NoUserInteraction()
{
    // Without an application context the answer is false, so messages are shown.
    zcAppContext* app = zApp();
    return app && app->GetNoUserInteraction();
}
} // namespace

zcSectionEntries::zcSectionEntries(zcDocument* doc, zcNode* section, void* owner, zcSectionEntriesView* view,
                                   int sectionIndex)
    : m_pDoc(doc), m_pSection(section), m_pOwner(owner), m_pView(view), m_nSectionIndex(sectionIndex)
{
    // The casts of m_pSection to zcLanguage rest on this flag; code that casts must test it first.
    m_bLanguageSection = section && section->GetClassType() == NODE_SECTION;
    // In such documents a row stands for a bare node: m_pSelectedNode holds the selection and
    // m_pSelectedEntry stays null.
    m_bXMLLike = doc && zIsTMXOrXLIFFOrXMLDocument(doc);
}

zcSectionEntries::~zcSectionEntries()
{
    UnregisterEventHandlers();
}

zcLanguage* zcSectionEntries::GetLanguage() const
{
    return m_bLanguageSection ? static_cast<zcLanguage*>(m_pSection) : nullptr;
}

zcFilter* zcSectionEntries::GetFilter() const
{
    // The section's own filter wins over the document's. To switch filtering off, both must be
    // cleared, as OnEvent does for many inserted entries.
    if (m_pFilter)
        return m_pFilter;
    if (!m_pDoc || !m_pSection)
        return nullptr;
    // The document keeps its filters by section index; a section that is not found counts as index
    // 0.
    const int index = std::max(m_pSection->FindOurIndex(), 0);
    return m_pDoc->GetCurrentFilter(static_cast<unsigned>(index));
}

// ---- events

void zcSectionEntries::RegisterEventHandlers()
{
    // A second call would add the same handlers again, and each event would then be handled twice.
    if (m_bRegistered)
        return;
    moLog("CSection::RegisterEventHandlers");
    m_bRegistered = true;
    // The object's address is the key under which the handler is stored, and RemoveHandler takes
    // it off again by that key.
    for (zcEvent* evt : kEvents)
        evt->AddHandler(this, zEventFunction([this](zcEvent* e, void* a, void* b) { OnEvent(e, a, b); }));
    SubscribeCheckoutController();
}

void zcSectionEntries::SubscribeCheckoutController()
{
    // Called again at each event, because the controller may appear later than this object. It
    // returns at once when there is none or when it is already being followed.
    zcCheckoutController* controller = m_pDoc ? g_CheckoutControllers.Find(m_pDoc) : nullptr;
    if (!controller || controller == m_pCheckoutController)
        return;
    // The token belongs to the old controller, so the old listener goes before either field is
    // overwritten.
    if (auto* old = static_cast<zcCheckoutController*>(m_pCheckoutController))
        old->RemoveListener(m_nCheckoutToken);
    m_pCheckoutController = controller;
    m_nCheckoutToken = controller->AddListener([this](int kind, zcNode* node) {
        auto* entry = node && node->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(node) : nullptr;
        if (!entry)
            return;
        // A finished modification only marks the entry; any other kind goes on as a check-out.
        if (kind == zcCheckoutController::NOTIFY_MODIFIED) {
            OnEntryModified(entry);
            return;
        }
        // Every edit asks for the check-out again: only the first one after a load or save keeps
        // the entry's "before" picture, so that it shows the entry as it was stored.
        unsigned saves = 0;
        {
            // The lock covers just the read of the counter, which OnDocumentSaved raises under the
            // same mutex. The view is called below without holding it.
            std::lock_guard<std::mutex> lock(m_Mutex);
            saves = m_nSaves;
        }
        // The map holds the save count at which the picture was taken. With m_nSaves at 0 the
        // first check-out of entry 7 stores 7 with 0 and a second one returns here; after a save
        // the count is 1, so the next check-out takes a new picture.
        const auto taken = m_mapOriginalTaken.find(entry->GetID());
        if (taken != m_mapOriginalTaken.end() && taken->second == saves)
            return;
        m_mapOriginalTaken[entry->GetID()] = saves;
        if (m_pView) {
            m_pView->EntryAboutToBeModified(entry);
            m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
        }
    });
}

void zcSectionEntries::UnregisterEventHandlers()
{
    if (!m_bRegistered)
        return;
    moLog("CSection::UnregisterEventHandlers");
    // The controller's notifications first: it may already be gone with its document.
    if (m_pCheckoutController && m_pDoc && g_CheckoutControllers.Find(m_pDoc) == m_pCheckoutController)
        static_cast<zcCheckoutController*>(m_pCheckoutController)->RemoveListener(m_nCheckoutToken);
    // Cleared even when the controller was not found, so that a later registration subscribes
    // afresh.
    m_pCheckoutController = nullptr;
    for (zcEvent* evt : kEvents)
        evt->RemoveHandler(this);
    m_bRegistered = false;
}

bool zcSectionEntries::OnEvent(zcEvent* evt, void* a, void* b)
{
    // A controller created after this window is followed from the first event on.
    SubscribeCheckoutController();
    // The analysis describes the entry as it was selected: any change of a document voids it.
    if (evt != &Evt_SelectEntry && evt != &Evt_IndexBy)
        m_ParseMatches.Clear();
    // A modified node has no other effect here than voiding the analysis above; the result false
    // says the event was not handled further.
    if (evt == &Evt_NodeModified)
        return false;
    if (evt == &Evt_NodeInserted)
        OnNodeInserted(static_cast<zcNode*>(b));
    else if (evt == &Evt_NodeRemoved)
        OnNodeRemoved(static_cast<zcNode*>(a), static_cast<zcNode*>(b));
    else if (evt == &Evt_AttributeModified)
        OnAttributeModified(static_cast<zcNode*>(a));
    else if (evt == &Evt_NodeDeleteFromDoc)
        OnNodeDeleteFromDoc(static_cast<zcNode*>(b));
    else if (evt == &Evt_EntryChanged)
        OnEntryChanged(a, static_cast<zcEntry*>(b));
    else if (evt == &Evt_EntryPreDelete)
        OnEntryPreDelete(a, static_cast<zcEntry*>(b));
    else if (evt == &Evt_LemmaInserted)
        OnLemmaInserted(a, static_cast<zcEntry*>(b));
    else if (evt == &Evt_LemmaHomNumChanged) {
        auto* entry = static_cast<zcEntry*>(b);
        // The event reaches the window for entries of other sections too, so the entry's own
        // section decides.
        if (entry && zGetNodeSection(entry) == m_pSection)
            UpdateLemmaListOnEntryChange(entry);
    } else if (evt == &Evt_SelectEntry) {
        auto* node = static_cast<zcNode*>(b);
        if (node && m_bLanguageSection && node->IsDescendantOf(m_pSection))
            SetSelectedEntry(node->GetID(), false);
    } else if (evt == &Evt_LemmasInserted) {
        // A null section means the insertion may concern any section, so it is handled like one of
        // our own.
        if (!b || b == m_pSection) {
            // Many new entries: an active filter goes, and every entry gets its row.
            if (GetFilter()) {
                moLog("CSection::RemoveCurrentFilter");
                m_pFilter = nullptr;
                // GetFilter falls back to the document's filter, so clearing m_pFilter alone would
                // let the rebuild filter again.
                if (m_pDoc && m_pSection)
                    m_pDoc->SetFilter(static_cast<unsigned>(std::max(m_pSection->FindOurIndex(), 0)), nullptr);
            }
            RebuildLemmaList();
            if (m_pView)
                m_pView->RefreshControls(true, true, false, true);
        }
    } else if (evt == &Evt_LemmasResorted) {
        // This event carries the section in its first argument, unlike the insertion event above.
        if (a == m_pSection) {
            moLog("LANG: LEMMAS RESORTED");
            RebuildLemmaList();
            if (m_pView)
                m_pView->RefreshControls(true, true, false, true);
        }
    } else if (evt == &Evt_IndexBy) {
        OnIndexBy(static_cast<zcAttribute*>(b));
    } else
        return false;
    return true;
}

void zcSectionEntries::OnNodeInserted(zcNode* node)
{
    if (!node)
        return;
    // The language's reference cache no longer matches once a reference container is added,
    // wherever in the document it was; the flag has it built again.
    if (node->IsClass(NODE_REFERENCES) && m_bLanguageSection)
        static_cast<zcLanguage*>(m_pSection)->m_bRebuildRefCache = true;
    // Outside the selected entry nothing shown in the preview changes. A new direct child of the
    // section merely repaints the rows; its own row is made by OnLemmaInserted.
    if (!m_pSelectedEntry || !m_pSelectedEntry->FindDescendant(node)) {
        if (node->GetParent() == m_pSection && m_pView)
            m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
        return;
    }
    // While the document is locked for writing the change is still under way, so the view is asked
    // to reselect the entry after the lock instead of refreshing the preview now.
    if (m_pDoc && m_pDoc->LockedForWriting()) {
        if (m_pView)
            m_pView->ReselectAfterLock(m_pSelectedEntry);
        return;
    }
    if (m_pView)
        m_pView->RequestPreviewRefresh();
}

void zcSectionEntries::OnAttributeModified(zcNode* node)
{
    // Attribute changes matter here just for the selected entry, since that is what the preview
    // shows.
    if (!node || !m_pSelectedEntry || zGetNodeEntry(node) != m_pSelectedEntry || !m_pView)
        return;
    if (m_pDoc && m_pDoc->LockedForWriting())
        m_pView->ReselectAfterLock(m_pSelectedEntry);
    else
        m_pView->RequestPreviewRefresh();
}

void zcSectionEntries::OnNodeRemoved(zcNode* parent, zcNode* node)
{
    // The selection moves only when the selected node is the removed one or lies below it.
    if (node && m_pSelectedNode && (node == m_pSelectedNode || node->FindDescendant(m_pSelectedNode))) {
        zcNode* next = nullptr;
        bool fire = true;
        // The entry itself, or a direct child of a section, has no ancestor inside an entry to
        // fall back on, so nothing stays selected and the event is fired.
        if (m_pSelectedNode == m_pSelectedEntry || (m_pSelectedNode->GetParent() && m_pSelectedNode->GetParent()->IsClass(NODE_SECTION))) {
            next = nullptr;
        } else if (m_pSelectedNode == node) {
            // The removed node may still know its parent; if it has already been cut off, the
            // event's parent stands in.
            next = m_pSelectedNode->GetParent() ? m_pSelectedNode->GetParent() : parent;
            fire = false;
        } else {
            // The selected node lies deeper inside the removed subtree: the removed node's parent
            // survives the removal.
            next = parent;
            fire = false;
        }
        // The node's parent may already have let go of it: the parent from the event counts.
        if (next && m_pSelectedEntry && next != m_pSelectedEntry && !m_pSelectedEntry->FindDescendant(next))
            next = m_pSelectedEntry;
        // A node of the removed subtree never stays selected: `next` lies outside it.
        SetSelectedNode(next, fire);
    }
    // Checked apart from the selection, because removing an unselected node also changes what the
    // preview shows.
    if (m_pSelectedEntry && parent && (parent == m_pSelectedEntry || m_pSelectedEntry->FindDescendant(parent)) && m_pView)
        m_pView->RequestPreviewRefresh();
}

void zcSectionEntries::OnNodeDeleteFromDoc(zcNode* node)
{
    if (!node)
        return;
    zcEntry* entry = zGetNodeEntry(node);
    // The second half catches nodes that belong to no entry, for which ancestry decides.
    if (zGetNodeSection(node) == m_pSection || (!entry && node->IsDescendantOf(m_pSection))) {
        zcNode* shown = GetSelectedEntryOrNode();
        if (shown && (shown == node || shown->FindDescendant(node))) {
            if (m_pView)
                m_pView->RequestPreviewRefresh();
            return;
        }
    }
    // Further work is needed just for a list indexed by an attribute, and then only if the node is
    // an entry or has the element that owns that attribute.
    if (!m_pSortBy || (node != entry && node->GetElement() != m_pSortBy->GetOwnerElement()))
        return;
    if (node != entry) {
        // The node has left its entry already: its rows name the entry.
        const int row = m_Model.FindRowOfValueNode(node);
        entry = row >= 0 ? m_Model.GetEntry(row) : nullptr;
    }
    if (!entry || m_Model.CountRowsOfEntry(entry) == 0)
        return;
    // The list is indexed by an attribute of the deleted node: its rows go; an entry keeps one.
    std::vector<int> rows;
    m_Model.GetRowsOfEntry(entry, rows);
    int removed = 0;
    // Removal runs from the last row to the first, so the indexes still to be handled keep their
    // meaning. With rows 3 and 5, taking out 3 first would shift 5 to 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        zcSortedEntry* row = m_Model.GetRow(*it);
        // Deleting the entry takes out each of its rows; deleting one node takes out just the rows
        // showing that node's value, compared by ID.
        if (node == entry || (row->pValNode && row->pValNode->GetID() == node->GetID())) {
            m_Model.RemoveAt(*it);
            ++removed;
        }
    }
    // An entry that lost its last value stays reachable under a "-" row. No such row is made when
    // the entry itself is being deleted.
    if (node != entry && removed > 0 && m_Model.CountRowsOfEntry(entry) == 0)
        m_Model.InsertSorted(new zcSortedEntry(entry, L"-"));
    RefreshAll();
}

void zcSectionEntries::OnEntryChanged(void* sender, zcEntry* entry)
{
    // The document becomes dirty whoever sent the event, even for an entry of another section.
    if (m_pDoc)
        m_pDoc->SetDirty();
    // Events sent in this window's name come from OnAttributeEdited, which has already updated the
    // list; handling them again would repeat that work.
    if (sender == m_pOwner || !entry)
        return;
    if (entry->GetParent() == m_pSection) {
        UpdateLemmaListOnEntryChange(entry);
        if (m_pView) {
            if (entry == m_pSelectedEntry)
                m_pView->RefreshControls(true, false, true, false);
            m_pView->RequestPreviewRefresh();
            m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
        }
    }
}

void zcSectionEntries::OnEntryPreDelete(void* sender, zcEntry* entry)
{
    if (!entry)
        return;
    if (zGetNodeSection(entry) != m_pSection)
        return;
    // The recent list holds plain pointers, so the entry must leave it before it is deleted, also
    // when this window started the deletion.
    RemoveFromMRU(entry);
    if (sender == m_pOwner)
        return;
    moLog("b");
    std::vector<int> indexes;
    // The rows go first, while the entry can still be looked up in the model.
    LC_EntryPreDelete(entry, indexes);
    moLog("c");
    if (entry == m_pSelectedEntry) {
        // The record is written at once because SetSelectedNode returns early when no node is
        // selected, and the record would then keep a pointer to the deleted entry.
        m_pSelectedEntry = nullptr;
        WriteRecord();
        moLog("d:SetSelectedNode(NULL)");
        SetSelectedNode(nullptr, true);
        moLog("e:RefreshControls");
        if (m_pView)
            m_pView->RefreshControls(true, true, false, true);
        moLog("f:RefreshControlsDONE");
    }
}

void zcSectionEntries::LC_EntryPreDelete(zcEntry* entry, std::vector<int>& indexes)
{
    // During a removal run rows are only marked and keep their places, so deleting many entries
    // does not shift the list each time. EndRemovalRun takes the marked rows out together.
    if (m_bRemovalRun) {
        if (entry == m_pSelectedEntry) {
            // Keeps the row of the first deleted selection; later ones in the same run do not
            // overwrite it.
            if (m_nRunSelectedRow < 0)
                m_nRunSelectedRow = m_pView ? m_pView->GetSelectedRow() : -1;
            SetSelectedEntry(0u, false);
        }
        m_Model.MarkEntryRemoved(entry);
        return;
    }
    m_Model.GetRowsOfEntry(entry, indexes);
    if (!indexes.empty()) {
        long selected = m_pView ? m_pView->GetSelectedRow() : -1;
        const long before = selected;
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            m_Model.RemoveAt(*it);
            // Each removed row above the selection moves it up by one. With row 5 selected and
            // rows 2 and 4 removed, the selection becomes 4 and then 3.
            if (*it < selected)
                --selected;
        }
        // The view learns the shorter length before a row is selected, so it does not work with
        // rows the model no longer has.
        if (m_pView)
            m_pView->SetRowCount(m_Model.GetCount());
        // If the last row was the selected one, the new last row takes its place; an emptied list
        // gives -1 and nothing is selected.
        selected = std::min(selected, static_cast<long>(m_Model.GetCount()) - 1);
        if (selected >= 0 && selected != before)
            SelectRowSuppressed(selected);
    }
    if (m_pView) {
        if (m_Model.GetCount() > 0)
            m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
        else
            m_pView->SetRowCount(0);
    }
}

// Must be paired with EndRemovalRun: until then the marked rows are still counted in the model.
// The value -1 means that no selected entry has been deleted yet.
void zcSectionEntries::BeginRemovalRun()
{
    m_bRemovalRun = true;
    m_nRunSelectedRow = -1;
}

void zcSectionEntries::EndRemovalRun()
{
    if (!m_bRemovalRun)
        return;
    // Cleared before the selection is set below, so that deletions from here on are handled one by
    // one again.
    m_bRemovalRun = false;
    const long selected = m_pView ? m_pView->GetSelectedRow() : -1;
    const long deletedSelection = m_nRunSelectedRow;
    m_nRunSelectedRow = -1;
    std::vector<int> removed;
    m_Model.RemoveMarkedRows(&removed);
    if (removed.empty())
        return;
    const long count = static_cast<long>(m_Model.GetCount());
    if (m_pView)
        m_pView->SetRowCount(m_Model.GetCount());
    // A row keeps its place less the removed rows above it.
    auto after = [&removed](long row) {
        // Counts the removed rows above a row by binary search, which needs the list in ascending
        // order. With rows 2, 4 and 7 removed, row 5 becomes 3; the removed row 4 also gives 3,
        // the place of the row that followed it.
        return row - static_cast<long>(std::lower_bound(removed.begin(), removed.end(), row) - removed.begin());
    };
    // A deleted selection passes to the entry now at its place, with a full update. A surviving
    // selection keeps its entry, and just the highlighted row moves.
    if (deletedSelection >= 0) {
        // Clamped to the last row; with an empty list this is -1, which ends in ID 0 and
        // deselects.
        const long row = std::min(after(deletedSelection), count - 1);
        zcEntry* next = row >= 0 ? m_Model.GetEntry(row) : nullptr;
        SetSelectedEntry(next ? static_cast<unsigned>(next->GetID()) : 0u, true);
    } else if (selected >= 0) {
        SelectRowSuppressed(std::min(after(selected), count - 1));
    }
    if (m_pView) {
        if (count > 0)
            m_pView->RefreshRows(0, count - 1);
        else
            m_pView->SetRowCount(0);
    }
}

void zcSectionEntries::OnLemmaInserted(void* sender, zcEntry* entry)
{
    (void)sender;
    if (!entry || !entry->IsKindOfClass(NODE_ENTRY) || !m_bLanguageSection || entry->GetParent() != m_pSection)
        return;
    // Read before the insertion, because the comparison below needs the row as it was.
    const long selected = m_pView ? m_pView->GetSelectedRow() : -1;
    const int first = AddEntryToLemmaList(entry);
    // A new row at or above the selected one pushes the selected entry down. The highlight follows
    // without selecting a different entry.
    if (selected >= 0 && first >= 0 && first <= selected && selected + 1 < static_cast<long>(m_Model.GetCount()))
        SelectRowSuppressed(selected + 1);
}

void zcSectionEntries::OnIndexBy(zcAttribute* indexBy)
{
    // Translation memories take their language from m_fnIndexByLanguage during the rebuild, so the
    // attribute is not stored.
    if (m_pDoc && zIsTMXDocument(m_pDoc)) {
        RebuildLemmaList();
        return;
    }
    moLog("CSection::OnIndexBy(%d)", std::max(m_pSection ? m_pSection->FindOurIndex() : 0, 0));
    // Kept because the rebuild drops the selection. The entry is selected again at the end,
    // provided it still has a row under the new index.
    zcEntry* previous = m_pSelectedEntry;
    m_pSortBy = indexBy;
    // The section's entries are requested before the rebuild, which reads the index attribute to
    // place the rows.
    if (m_bLanguageSection)
        zRequestLoadAll(static_cast<zcLanguage*>(m_pSection), false, nullptr, nullptr);
    RebuildLemmaList();
    UpdateSelectedEntry(-1, true);
    if (m_pView) {
        m_pView->RecentChanged();
        m_pView->IndexByChanged();
    }
    if (previous && m_Model.CountRowsOfEntry(previous) > 0)
        SetSelectedEntry(previous->GetID(), false);
}

void zcSectionEntries::OnEntryModified(zcEntry* entry)
{
    // The mark stays until the next save is handled, when DoUIHandlingForDocumentWasSaved empties
    // the set.
    m_setModified.insert(entry);
    if (m_pView) {
        m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
        if (entry == m_pSelectedEntry)
            m_pView->RequestPreviewRefresh();
    }
}

// ---- the list

void zcSectionEntries::RefreshAll()
{
    if (!m_pView)
        return;
    // The count is set before the repaint so that the view asks just for rows that exist; for an
    // empty list the count alone is enough.
    m_pView->SetRowCount(m_Model.GetCount());
    if (m_Model.GetCount() > 0)
        m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
}

bool zcSectionEntries::RebuildLemmaList(const std::function<bool(int done, int total)>& keepGoing)
{
    // The result is false when the progress callback stopped the build. The selection is dropped
    // in either case, so a caller that wants to keep it must select again, as OnIndexBy does.
    bool stopped = false;
    zcStopWatch watch;
    if (m_bLanguageSection) {
        zcFilter* filter = GetFilter();
        // Counts the entries put into a filtered list after the filter ran, so it starts again
        // with each build of a section.
        m_nAddedSince = 0;
        zcEntryListModel::zFilterPass pass;
        if (filter)
            pass = [filter](zcEntry* entry, int* matches) {
                // Without a request for a match count the highlights are not collected, which
                // spares the filter that work.
                if (!matches)
                    return filter->Pass(entry, nullptr);
                std::vector<zsHighlight> found;
                const bool ok = filter->Pass(entry, &found);
                *matches = static_cast<int>(found.size());
                return ok;
            };
        // Every filtered rebuild counts its matches.
        zcEntryListModel::zProgress progress;
        // The callback holds the stop watch and keepGoing by reference, so it may be used only
        // during BuildSection. With a view it shows the progress first and then asks keepGoing; a
        // missing keepGoing means go on.
        if (m_pView)
            progress = [this, &watch, &keepGoing](int done, int total) {
                m_pView->ShowProgress(done, total, static_cast<int>(watch.GetTime()));
                return !keepGoing || keepGoing(done, total);
            };
        else if (keepGoing)
            progress = keepGoing;
        // Without a filter the pass function is empty and no counting is asked for.
        const zsEntryListBuild built = m_Model.BuildSection(static_cast<zcLanguage*>(m_pSection), m_pSortBy, pass,
                                                            filter != nullptr, progress);
        m_nPassed = built.nPassed;
        m_nMatches = built.nMatches;
        stopped = built.bStopped;
    } else {
        if (m_fnIndexByLanguage)
            m_sIndexByLanguage = m_fnIndexByLanguage();
        m_Model.SetDocumentRows(MakeDocumentRows());
    }
    moLog("TIMETAKEN:SORT_BUILDLIST:Took %dms", static_cast<int>(watch.GetTime()));
    // Remembered before the pointers are cleared, so that the view hears of a change only when
    // something had been selected.
    const bool hadSelection = m_pSelectedEntry || m_pSelectedNode;
    m_pSelectedEntry = nullptr;
    m_pSelectedNode = nullptr;
    WriteRecord();
    RefreshAll();
    if (hadSelection && m_pView)
        m_pView->SelectionChanged(false);
    moLog("SECTION: RebuildEntryList(): %d ms [Load time]", static_cast<int>(watch.GetTime()));
    return !stopped;
}

// Makes the rows for documents without entries, in document order, and hands the new row objects
// to the caller. The result is empty without a root or a DTD, or for a document of another kind.
std::vector<zcSortedEntry*> zcSectionEntries::MakeDocumentRows()
{
    std::vector<zcSortedEntry*> rows;
    zcNode* root = m_pDoc ? m_pDoc->GetDocumentRoot() : nullptr;
    zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!root || !dtd)
        return rows;
    std::vector<zcNode*> nodes;
    if (m_pDoc->DocumentTypeIs(L"XML")) {
        m_nPassed = 0;
        zcFilter* filter = GetFilter();
        root->FindDescendantsOfClassKind(NODE_NODE, nodes);
        for (zcNode* node : nodes) {
            // A node without an element gets no row, whether or not a filter is active, and is not
            // counted as passed.
            if (!node->GetElement() || (filter && !filter->Pass(node, nullptr)))
                continue;
            ++m_nPassed;
            rows.push_back(new zcExperimentalXML(node));
        }
    } else if (zIsTMXDocument(m_pDoc)) {
        zcElement* tu = dtd->FindElementByName(L"tu");
        if (!tu || !dtd->FindElementByName(L"tuv") || !dtd->FindElementByName(L"seg"))
            return rows;  // not a translation memory this list can show
        root->FindDescendantsOfElementType(tu->GetID(), nodes);
        for (zcNode* unit : nodes) {
            auto* row = new zcExperimentalTMX(m_pDoc);
            row->Init(unit, m_sIndexByLanguage);
            // Without a chosen language no segment is shown: the unit keeps its row.
            if (m_sIndexByLanguage.empty())
                row->SetValAttr(nullptr, nullptr);
            rows.push_back(row);
        }
    } else if (zIsXLIFFDocument(m_pDoc)) {
        zcElement* file = dtd->FindElementByName(L"file");
        zcElement* source = dtd->FindElementByName(L"source");
        std::vector<zcNode*> files;
        if (file)
            root->FindDescendantsOfElementType(file->GetID(), files);
        // Without file nodes the segments are still listed, just without the file rows that would
        // group them.
        if (files.empty()) {
            moLogVisibleWarning("No file node in XLIFF document?");
            if (source) {
                root->FindDescendantsOfElementType(source->GetID(), nodes);
                for (zcNode* node : nodes)
                    rows.push_back(new zcExperimentalXLIFF(node));
            }
            return rows;
        }
        for (zcNode* f : files) {
            // Each file row comes directly before the rows of its own source nodes, so the list
            // reads as groups. Without a source element in the DTD the file rows stand alone.
            rows.push_back(new zcExperimentalXLIFFFile(f));
            if (!source)
                continue;
            std::vector<zcNode*> sources;
            f->FindDescendantsOfElementType(source->GetID(), sources);
            for (zcNode* node : sources)
                rows.push_back(new zcExperimentalXLIFF(node));
        }
    }
    return rows;
}

int zcSectionEntries::AddEntryToLemmaList(zcEntry* entry)
{
    if (!entry || !entry->IsKindOfClass(NODE_ENTRY))
        return -1;
    // Returns the entry's first row, as it may get several in an indexed list. No filter is asked
    // here, so the entry appears even if it would not pass.
    const int first = m_Model.AddEntry(entry);
    if (m_pView && first >= 0) {
        m_pView->SetRowCount(m_Model.GetCount());
        // The rows from the insertion down have moved, so the repaint runs to the end of the list.
        m_pView->RefreshRows(first, static_cast<long>(m_Model.GetCount()) - 1);
    }
    if (GetFilter())
        ++m_nAddedSince;
    return first;
}

void zcSectionEntries::EnsureEntryInLemmaList(zcEntry* entry)
{
    // An unfiltered list is expected to hold the entry already, so this acts just when a filter
    // may have left it out.
    if (!GetFilter() || !entry)
        return;
    if (m_Model.CountRowsOfEntry(entry) == 0)
        AddEntryToLemmaList(entry);
}

void zcSectionEntries::UpdateLemmaListOnEntryChange(zcEntry* entry)
{
    if (!entry)
        return;
    if (m_pSortBy) {
        std::vector<int> removed;
        const long selected = m_pView ? m_pView->GetSelectedRow() : -1;
        // Asked before the removal, since the row then no longer names the entry.
        const bool wasSelected = selected >= 0 && m_Model.GetEntry(selected) == entry;
        m_Model.RemoveEntry(entry, &removed);
        // An entry that had no rows, such as one hidden by a filter, is not brought in by a mere
        // edit.
        if (!removed.empty()) {
            // In an indexed list an edit can change the number of values as well as their order,
            // so the rows are made anew instead of being moved.
            const int first = m_Model.AddEntry(entry);
            RefreshAll();
            if (wasSelected && first >= 0)
                SelectRowSuppressed(first);
        }
    } else {
        std::vector<int> rows;
        // A plain list keeps its order here and only repaints the entry's rows; a changed lemma
        // sign is placed by OnLemmaSignHasChanged.
        m_Model.GetRowsOfEntry(entry, rows);
        if (m_pView)
            for (int row : rows)
                m_pView->RefreshRows(row, row);
    }
    TouchRecentLabel(entry);
}

void zcSectionEntries::TouchRecentLabel(const zcEntry* entry)
{
    // The recent list shows labels as well, so it is redrawn when one of its entries may read
    // differently.
    if (m_pView && std::find(m_apRecent.begin(), m_apRecent.end(), entry) != m_apRecent.end())
        m_pView->RecentChanged();
}

void zcSectionEntries::SwapLemmasInList(zcEntry* a, zcEntry* b)
{
    std::vector<int> ra, rb;
    m_Model.GetRowsOfEntry(a, ra);
    m_Model.GetRowsOfEntry(b, rb);
    // A direct swap is possible only when each entry has exactly one row. With several rows, or
    // none, the general update is used for both.
    if (ra.size() != 1 || rb.size() != 1) {
        UpdateLemmaListOnEntryChange(a);
        UpdateLemmaListOnEntryChange(b);
        return;
    }
    m_Model.Swap(ra[0], rb[0]);
    if (m_pView) {
        m_pView->RefreshRows(ra[0], ra[0]);
        m_pView->RefreshRows(rb[0], rb[0]);
    }
    TouchRecentLabel(a);
    TouchRecentLabel(b);
}

void zcSectionEntries::CheckIfEntryListSortByAttrChanged(zcEntry* entry, zcNode* node, zcAttribute* attribute)
{
    if (!m_pSortBy || attribute != m_pSortBy)
        return;
    if (!entry) {
        moLogError("soft assertion: pEntry!=NULL");
        return;
    }
    moLog("CheckIfEntryListSortByAttrChanged: Re-insert");
    // An entry may have several rows for different nodes. The selected row is taken if it matches
    // both the entry and the node; otherwise the model looks for that pair.
    long row = m_pView ? m_pView->GetSelectedRow() : -1;
    zcSortedEntry* selected = m_Model.GetRow(row);
    if (!selected || selected->GetEntry() != entry || selected->pValNode != node)
        row = m_Model.FindRow(entry, node);
    if (row < 0) {
        moLogVisibleWarning("Sort-by attribute edited, but it's not in the Entry List");
        moLogError("soft assertion: nListSel>=0");
        return;
    }
    // The row is moved to the place its new value calls for, and the highlight follows it there
    // without a new selection being made.
    const int place = m_Model.Resort(row);
    RefreshAll();
    SelectRowSuppressed(place);
}

void zcSectionEntries::CheckIfShouldAutoSortElement(zcNode* node)
{
    // A manager set on this object wins over the document's own.
    zcAutoSortManager* manager = m_pAutoSort ? m_pAutoSort : zDocumentAutoSortManager(m_pDoc, false);
    if (!node || !node->GetElement() || !node->GetParent() || !m_bLanguageSection || !manager)
        return;
    if (zcOptions* options = zGetOptions(); options && options->GetBool(L"/EditOptions", L"DisableAutoSortElements", false))
        return;
    zcNodeAutoSortConfig* config = manager->GetAutoSortConfig(static_cast<zcLanguage*>(m_pSection));
    if (!config)
        return;
    const std::vector<zcNodeCmp*>& cmps = config->GetElemNodeCmps(node->GetElement());
    if (cmps.empty())
        return;
    zcNode* parent = node->GetParent();
    const int old = parent->FindIndex(node);
    // Sorting stays within a run of neighbours of the same element; a sibling of another element
    // ends the search, so a node never jumps over it.
    auto sameElement = [node](zcNode* sibling) { return sibling && sibling->GetElement() == node->GetElement(); };
    int place = old;
    // Walks up while the node sorts before its neighbour. With a comparison by number, the last of
    // 1, 3, 5, 2 passes 5 and 3 and stops behind 1, at index 1.
    while (place > 0 && sameElement(parent->GetChild(place - 1)) && zNodeCmpHelper(node, parent->GetChild(place - 1), cmps) < 0)
        --place;
    // The search runs down only if the node did not move up. Equal neighbours are not passed in
    // either direction, so ties keep their order.
    if (place == old) {
        while (place + 1 < parent->GetNumChildren() && sameElement(parent->GetChild(place + 1)) &&
               zNodeCmpHelper(node, parent->GetChild(place + 1), cmps) >= 1)
            ++place;
    }
    if (place == old)
        return;
    moLog(place < old ? "ApplyAutoSortPrev" : "ApplyAutoSortNext");
    {
        zcDocumentWriteLock lock(m_pDoc);
        // The move would otherwise be announced as a removal and an insertion, and OnNodeRemoved
        // would then change the selection for a node that is still there.
        zcEventSuppressor inserted(&Evt_NodeInserted);
        zcEventSuppressor removed(&Evt_NodeRemoved);
        zcEventSuppressor postRemove(&Evt_NodePostRemove);
        parent->MoveChild(old, place);
    }
    // The tree shows the new order.
    if (m_pView)
        m_pView->RefreshControls(true, false, false, true);
}

std::vector<zcEntry*> zcSectionEntries::HomonymsToRenumber(zcEntry* entry) const
{
    std::vector<zcEntry*> out, left;
    // Entries of the group joined come first; those of the group left follow unless already
    // listed, so no entry of that second group is added twice.
    HomonymGroupsToRenumber(entry, out, left);
    for (zcEntry* e : left)
        if (std::find(out.begin(), out.end(), e) == out.end())
            out.push_back(e);
    return out;
}

void zcSectionEntries::HomonymGroupsToRenumber(zcEntry* entry, std::vector<zcEntry*>& joined,
                                               std::vector<zcEntry*>& left) const
{
    zHomonymGroupsToRenumber(entry, joined, left);
}

void zcSectionEntries::LemmaSignHasChanged(zcEntry* entry)
{
    if (!entry || !m_bLanguageSection)
        return;
    std::vector<zcEntry*> changed;
    // A refusal does not end the work: the entries that did change still have to get their new
    // places in the list.
    const bool refused = !zResortAfterLemmaSignChange(entry, changed);
    if (refused) {
        if (!NoUserInteraction() && m_pView)
            m_pView->ShowMessage(kCheckoutFailed, L"", true);
        moLog("OnLSChanged: Some failed");
    }
    OnLemmaSignHasChanged(entry, changed, false);
}

void zcSectionEntries::OnLemmaSignHasChanged(zcEntry* entry, const std::vector<zcEntry*>& changed, bool resortAll)
{
    // Every row of the renamed entry and of the entries whose homonym number moved goes to its
    // place by its new text; the selection follows the selected entry's row.
    std::vector<zcEntry*> moved(changed);
    // The edited entry is put first unless the list of changed entries already names it.
    if (entry && std::find(moved.begin(), moved.end(), entry) == moved.end())
        moved.insert(moved.begin(), entry);
    for (zcEntry* e : moved) {
        std::vector<int> rows;
        m_Model.GetRowsOfEntry(e, rows);
        if (m_pSortBy)
            continue;  // an indexed list is placed by its own values, handled below
        // Walked from the last row to the first, since moving a row can shift the ones after it.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            m_Model.Resort(*it);
    }
    bool refused = false;
    for (zcEntry* e : changed) {
        // The edited entry is not checked out again, and with resortAll none is. A refusal is
        // remembered and reported once after the loop, while the rows are updated regardless.
        if (!resortAll && e != entry) {
            zeChangedStatus status = CHANGEDSTATUS_NONE;
            if (!zRequestModify(e, status, false))
                refused = true;
        }
        UpdateLemmaListOnEntryChange(e);
    }
    if (refused) {
        if (!NoUserInteraction() && m_pView)
            m_pView->ShowMessage(kCheckoutFailed, L"", true);
        moLog("OnLSChanged: Some failed");
    }
    RefreshAll();
    // The selected entry's tree shows homonym numbers, its own and those of the entries its
    // references name, in its labels.
    if (m_pSelectedEntry && m_pView)
        m_pView->RefreshTreeLabels();
    if (entry == m_pSelectedEntry && entry) {
        moLog("OnLemmaSignHasChanged: Re-insert selected");
        const int row = m_Model.FindFirstRow(entry);
        if (row >= 0)
            SelectRowSuppressed(row);
    }
}

std::vector<zcEntry*> zcSectionEntries::GetFollowingEntries(size_t max) const
{
    std::vector<zcEntry*> out;
    const int current = GetCurrentEntryListIndex();
    if (current < 0)
        return out;
    // The selected entry counts as seen, and repeated rows are skipped. With rows A, A, B, C, B,
    // the first A selected and a limit of 2, the result is B and C.
    std::set<zcEntry*> seen{m_pSelectedEntry};
    for (long row = current + 1; row < static_cast<long>(m_Model.GetCount()) && out.size() < max; ++row) {
        zcEntry* entry = m_Model.GetEntry(row);
        if (entry && seen.insert(entry).second)
            out.push_back(entry);
    }
    return out;
}

int zcSectionEntries::GetCurrentEntryListIndex() const
{
    const long selected = m_pView ? m_pView->GetSelectedRow() : -1;
    // There is no selected entry in these documents, so the view's row is the answer.
    if (m_bXMLLike)
        return static_cast<int>(selected);
    if (!m_pSelectedEntry)
        return -1;
    // With several rows for one entry the highlighted one is preferred; the first row is used when
    // the highlight is missing or stands on another entry.
    if (selected >= 0 && m_Model.GetEntry(selected) == m_pSelectedEntry)
        return static_cast<int>(selected);
    return m_Model.FindFirstRow(m_pSelectedEntry);
}

// ---- selection

void zcSectionEntries::WriteRecord()
{
    // Found by its section, not by the place the window was built at: sections move.
    zcZedraAppContext* app = zZedraApp();
    zcSection* record = app && m_nSectionIndex >= 0 ? app->FindSection(m_pSection) : nullptr;
    if (!record)
        return;
    record->pSelectedEntry = m_pSelectedEntry;
    record->pSelectedNode = m_pSelectedNode;
}

void zcSectionEntries::SelectRowSuppressed(long row)
{
    if (!m_pView)
        return;
    // A counter, not a flag, so nested calls work. While it is above zero OnListSelection ignores
    // the view's notification; a caller that wants the entry to change must call
    // UpdateSelectedEntry itself.
    ++m_nSuppressSelection;
    m_pView->SelectRow(row);
    --m_nSuppressSelection;
}

void zcSectionEntries::UpdateSelectedEntry(long row, bool force)
{
    const long count = static_cast<long>(m_Model.GetCount());
    // A row past the end becomes the last one: row 12 of 10 rows gives 9. In an empty list it
    // gives -1, which deselects.
    if (row >= count)
        row = count - 1;
    zcNode* unitNode = nullptr;
    // Here the row's node is the whole selection; the entry checks and the loading below do not
    // apply.
    if (m_bXMLLike && row >= 0) {
        unitNode = m_Model.GetNode(row);
        m_ParseMatches.Clear();
        m_pSelectedEntry = nullptr;
        m_pSelectedNode = unitNode;
        WriteRecord();
        if (m_pView) {
            m_pView->SelectionChanged(true);
            m_pView->RequestPreviewRefresh();
        }
        return;
    }
    zcEntry* next = row >= 0 ? m_Model.GetEntry(row) : nullptr;
    bool valid = row >= 0;
    // A row without an entry leads to the deselecting branch, and force keeps the early return
    // from skipping it.
    if (row >= 0 && !next) {
        if (m_pView)
            m_pView->ShowMessage(L"Could not find entry. The entry may have been deleted, or the database may need to be "
                                 L"checked with the database adminstration tool.",
                                 L"Error", true);
        valid = false;
        force = true;
    } else if (next && m_bLanguageSection && static_cast<zcLanguage*>(m_pSection)->FindLemmaIndex(next) < 0) {
        moLogVisibleWarning("Something went wrong - entry to select no longer present");
        moLogError("soft assertion: m_pLanguage->FindLemmaIndex(pEntryToSelect)>=0");
        next = nullptr;
        valid = false;
    }
    const bool changed = next != m_pSelectedEntry || m_pSelectedNode != next;
    // Selecting the entry that is already selected stops here, which saves loading it and
    // redrawing the view. This holds only while the entry itself is the selected node.
    if (!m_bForceRefresh && !force && !changed && m_pSelectedNode == m_pSelectedEntry)
        return;
    // The entry must be loaded before it is analysed or shown; if loading fails, the selection is
    // cleared.
    if (next && !zRequestLoad(next)) {
        next = nullptr;
        valid = false;
    }
    m_ParseMatches.Clear();
    if (valid && next) {
        m_bForceRefresh = false;
        m_pSelectedEntry = next;
        if (m_fnParser)
            m_ParseMatches.Fill(m_fnParser(), next);
        WriteRecord();
        // SetSelectedNode does nothing when the node is unchanged. Clearing it first makes sure
        // the view is told about a forced or changed selection.
        if ((force || changed) && m_pSelectedNode == m_pSelectedEntry)
            m_pSelectedNode = nullptr;
        // The entry has to be stored before this call, which rejects a node that does not belong
        // to the selected entry.
        SetSelectedNode(m_pSelectedEntry, true);
        AddEntryToMRU(m_pSelectedEntry);
    } else {
        m_pSelectedEntry = nullptr;
        WriteRecord();
        SetSelectedNode(nullptr, true);
        // SetSelectedNode stays silent when no node was selected, so the view is told here as
        // well.
        if (m_pView)
            m_pView->SelectionChanged(false);
    }
    if (m_pView)
        m_pView->RefreshControls(true, true, false, true);
}

void zcSectionEntries::SetSelectedEntry(unsigned id, bool force)
{
    moLog("CSection::SetSelectedEntry(%d)", static_cast<int>(id));
    // ID 0 means deselect. An unknown ID is ignored and leaves the selection as it was.
    if (id == 0) {
        UpdateSelectedEntry(-1, force);
        return;
    }
    if (!m_bLanguageSection)
        return;
    auto* language = static_cast<zcLanguage*>(m_pSection);
    zcEntry* entry = language->FindEntryByID(id);
    if (!entry)
        return;
    int row = m_Model.FindFirstRow(entry);
    if (row < 0) {
        // In a filtered list a missing entry is given a row so that it can be shown; in an
        // unfiltered one the request ends here.
        if (!GetFilter())
            return;
        row = AddEntryToLemmaList(entry);
        force = true;
        if (row < 0)
            return;
    }
    // The highlight moves first and silently, then the entry is updated once. Without the
    // suppression the view's notification would run the update as well.
    SelectRowSuppressed(row);
    UpdateSelectedEntry(row, force);
}

void zcSectionEntries::SetSelectedNode(zcNode* node, bool fireEvent)
{
    if (node == m_pSelectedNode)
        return;
    // Outside node-based documents the node must lie in the selected entry. A foreign node clears
    // the selected node instead of being stored, and the view is not told.
    if (!(m_pDoc && zIsTMXDocument(m_pDoc)) && node && !m_bXMLLike && zGetNodeEntry(node, true) != m_pSelectedEntry) {
        m_pSelectedNode = nullptr;
        WriteRecord();
        return;
    }
    m_pSelectedNode = node;
    WriteRecord();
    if (m_pView)
        m_pView->SelectionChanged(fireEvent);
}

bool zcSectionEntries::SetNodeSelection(zcEntry* entry, zcNode* node, unsigned attributeID, bool focusAttribute,
                                        bool scrollOnly)
{
    if (entry && entry != m_pSelectedEntry) {
        // Selecting the entry may load it and replace or delete its nodes. The set tells
        // afterwards whether the pointers still stand for live nodes, so it must be filled before.
        zcNodeSet watch;
        watch.AddNode(entry);
        watch.AddNode(node);
        SetSelectedEntry(entry->GetID(), false);
        if (watch.NodeNotInSet(entry)) {
            moLog("Warning: SetNodeSelection:Entry dangling after SetSelectedEntry() - probably remotely deleted?");
            moLog("CSection::SetSelectedEntry(%d)", 0);
            UpdateSelectedEntry(-1, true);
            return false;
        }
        if (node && node != entry && watch.NodeNotInSet(node)) {
            moLog("Warning: SetNodeSelection:Node dangling after SetSelectedEntry() - probably remotely deleted?");
            // The entry stays selected here; only the node inside it was lost.
            return false;
        }
    }
    if (node) {
        // The tree's selection makes the node the selected node; without a tree it is made here.
        SetSelectedNode(node, true);
        // Without a view, or when neither focusing nor scrolling is asked for, selecting the node
        // is all that happens.
        if ((focusAttribute || scrollOnly) && m_pView)
            m_pView->FocusNode(node, attributeID, focusAttribute, scrollOnly);
    }
    return true;
}

void zcSectionEntries::SelectNextFilterMatch(zcFilter* filter, bool scrollOnly)
{
    moLog("zCMD_SELECT_NEXT_FILTER_MATCH");
    zLogUsage("cmd,zCMD_SELECT_NEXT_FILTER_MATCH");
    if (m_bXMLLike || !filter || m_Model.GetCount() == 0)
        return;
    const long count = static_cast<long>(m_Model.GetCount());
    long current = GetCurrentEntryListIndex();
    // With nothing selected the first row is selected to start from, and the search then goes on
    // from there.
    if (!m_pSelectedEntry) {
        moLog("Select first");
        zcEntry* first = m_Model.GetEntry(0);
        current = 0;
        if (!first || !SetNodeSelection(first, first, 0, scrollOnly, true)) {
            moLogVisibleWarning("Next-filter-match: Skipping, please try again");
            return;
        }
    }
    // The node of a match and the ID of its attribute (0: the node's text).
    auto target = [](zcEntry*, const zsHighlight& match, unsigned& attributeID) -> zcNode* {
        attributeID = match.attr ? static_cast<unsigned>(match.attr->GetID()) : 0;
        return match.node;
    };
    zcEntry* entry = m_pSelectedEntry;
    zcNode* found = nullptr;
    unsigned attributeID = 0;
    zcNode* start = m_pSelectedNode ? m_pSelectedNode : entry;
    // A node whose single child is text is replaced by that child. Otherwise a match in its own
    // text would count as lying further on, and the command would stop on it again.
    if (start && start->GetNumChildren() == 1 &&
        (start->GetChild(0)->IsClass(NODE_TEXTNODE) || start->GetChild(0)->IsClass(NODE_CDATA)))
        start = start->GetChild(0);
    std::vector<zsHighlight> matches;
    if (entry && filter->Pass(entry, &matches) && !matches.empty()) {
        std::vector<zcNode*> all;
        entry->GetAllDescendants(all);
        const auto at = std::find(all.begin(), all.end(), start);
        // Positions count the entry's descendants in list order. A start that is not among them
        // gets -1, so that any match in the entry lies after it.
        const long startPos = at == all.end() ? -1 : static_cast<long>(at - all.begin());
        for (const zsHighlight& match : matches) {
            unsigned id = 0;
            zcNode* node = target(entry, match, id);
            const auto pos = std::find(all.begin(), all.end(), node);
            // Only matches strictly after the start count, which is what makes repeated calls move
            // forward within an entry.
            if (node && pos != all.end() && static_cast<long>(pos - all.begin()) > startPos) {
                found = node;
                attributeID = id;
                break;
            }
        }
    }
    if (!found) {
        long tried = 0;
        // Goes once around the list from the next row. With 5 rows and row 3 current it tries 4,
        // 0, 1, 2 and at last 3 itself, so a single matching entry is found again.
        for (long row = (current + 1) % count; tried < count; row = (row + 1) % count, ++tried) {
            zcEntry* candidate = m_Model.GetEntry(row);
            matches.clear();
            if (!candidate || !filter->Pass(candidate, &matches))
                continue;
            entry = candidate;
            // An entry can pass without reporting a place, for instance when no highlight was
            // collected; then the entry itself becomes the target.
            found = matches.empty() ? candidate : target(candidate, matches.front(), attributeID);
            if (!found)
                found = candidate;
            break;
        }
        // The count is reached only when no row passed, since a hit leaves the loop before the
        // counter is raised.
        if (tried >= count) {
            moLog("Infinite loop protection");
            if (!found)
                return;
        }
    }
    moLog("Set next match: %d %d %d", entry ? static_cast<int>(entry->GetID()) : 0, static_cast<int>(found->GetID()),
          static_cast<int>(attributeID));
    if (!SetNodeSelection(entry, found, attributeID, scrollOnly, true))
        moLogVisibleWarning("Next-filter-match: Unselecting entry due to remote changes, please try again");
}

std::wstring zcSectionEntries::GetSelectedEntryTerm() const
{
    moLog("CSection::GetSelectedEntryTerm");
    if (!m_pSelectedEntry)
        return {};
    // Outside termbases the term is the lemma sign. In a termbase it is the value of the index
    // attribute, so the result is empty when the list is not indexed.
    if (!zIsTermDocument(m_pDoc))
        return m_pSelectedEntry->GetLemmaSignL();
    zcElement* element = m_pSortBy ? m_pSortBy->GetOwnerElement() : nullptr;
    if (!element)
        return {};
    // The attribute may sit on the entry itself; otherwise the first descendant with its owner
    // element supplies the value.
    zcNode* node = m_pSelectedEntry->GetElement() == element
                       ? m_pSelectedEntry
                       : m_pSelectedEntry->GetNthDescendantOfElementType(element->GetID(), 0);
    return node ? node->GetAttributeDisplayAsString(m_pSortBy, L",") : std::wstring();
}

zcNode* zcSectionEntries::GetSelectedEntryOrNode() const
{
    return m_bXMLLike ? m_pSelectedNode : m_pSelectedEntry;
}

void zcSectionEntries::OnListSelection(long row)
{
    // Row changes made by this class arrive here too and are dropped, because their callers update
    // the entry themselves.
    if (m_nSuppressSelection > 0)
        return;
    UpdateSelectedEntry(row, false);
}

void zcSectionEntries::EntryFirst()
{
    if (m_Model.GetCount() == 0)
        return;
    // The highlight is placed silently before the update, the same order SetSelectedEntry uses.
    SelectRowSuppressed(0);
    UpdateSelectedEntry(0, false);
}

void zcSectionEntries::EntryLast()
{
    if (m_Model.GetCount() == 0)
        return;
    const long last = static_cast<long>(m_Model.GetCount()) - 1;
    SelectRowSuppressed(last);
    UpdateSelectedEntry(last, false);
}

void zcSectionEntries::EntryNext()
{
    if (m_Model.GetCount() == 0)
        return;
    const long selected = m_pView ? m_pView->GetSelectedRow() : -1;
    long target = 0;
    // With no row highlighted the first one is taken; on the last row nothing happens, as there is
    // no wrapping.
    if (selected >= 0) {
        if (selected + 1 >= static_cast<long>(m_Model.GetCount()))
            return;
        target = selected + 1;
    }
    SelectRowSuppressed(target);
    UpdateSelectedEntry(target, false);
}

void zcSectionEntries::EntryPrevious()
{
    if (m_Model.GetCount() < 2)
        return;
    const int current = GetCurrentEntryListIndex();
    // Covers both the first row and no selection at all, which gives -1.
    if (current <= 0)
        return;
    SelectRowSuppressed(current - 1);
    UpdateSelectedEntry(current - 1, false);
}

// ---- quick search and recent entries

bool zcSectionEntries::OnDemandSource() const
{
    zcAppContext* app = zApp();
    // Without an application or an open source the answer is false, and entries are then selected
    // at once.
    zcIO* io = app ? app->GetCurrentIO() : nullptr;
    return io && (GetIOFlags(io) & 0x100) != 0;
}

void zcSectionEntries::OnQuickSearchChange(const std::wstring& text)
{
    if (!m_bLanguageSection)
        return;
    std::wstring script = static_cast<zcLanguage*>(m_pSection)->GetSearchScript();
    if (!script.empty()) {
        // A script that may run replaces the built-in search completely. When it may not, the text
        // still goes to SelectBySearchString below.
        if (zIsDocumentTrusted(m_pDoc)) {
            // Turns each two-character %n into a line break. In "a%nb" the mark is at 1, the text
            // shrinks to three characters, and the next search starts at 2, just behind the break.
            for (size_t at = script.find(L"%n"); at != std::wstring::npos; at = script.find(L"%n", at + 1))
                script.replace(at, 2, L"\n");
            std::wstring result;
            zLuaRunDocumentScriptFromString(m_pDoc, script, result, "main");
            return;
        }
        // Logged once per object, since this method runs at each change of the search text.
        if (!m_bScriptSkipLogged) {
            moLog("Quick search: the language's search script was skipped (the document is not trusted)");
            m_bScriptSkipLogged = true;
        }
    }
    SelectBySearchString(text);
}

long zcSectionEntries::SelectBySearchString(const std::wstring& text)
{
    if (!m_bLanguageSection)
        return -1;
    const long target = m_Model.FindSearchTarget(text);
    if (target < 0)
        return -1;
    // The highlight jumps at once, while opening the entry may be put off. With an on-demand
    // source a timer delays the loading, so fast typing does not fetch an entry for each letter.
    SelectRowSuppressed(target);
    if (OnDemandSource()) {
        if (m_pView)
            m_pView->StartSearchTimer();
    } else {
        UpdateSelectedEntry(target, false);
    }
    return target;
}

void zcSectionEntries::OnSearchTimer()
{
    // Uses the row highlighted when the timer fires, so of several quick jumps just the last one
    // opens its entry.
    UpdateSelectedEntry(m_pView ? m_pView->GetSelectedRow() : -1, false);
}

void zcSectionEntries::AddEntryToMRU(zcEntry* entry)
{
    // Choosing from the recent list must not reorder it, or its items would move while the user
    // steps through them.
    if (m_bNavigatingFromRecent)
        return;
    const auto it = std::find(m_apRecent.begin(), m_apRecent.end(), entry);
    // An entry already listed moves to the front instead of appearing twice: choosing A in B, C, A
    // gives A, B, C.
    if (it != m_apRecent.end())
        m_apRecent.erase(it);
    m_apRecent.insert(m_apRecent.begin(), entry);
    if (m_apRecent.size() > kMaxRecentEntries)
        m_apRecent.pop_back();
    if (m_pView)
        m_pView->RecentChanged();
}

void zcSectionEntries::OnMRU(long item)
{
    // The pointer is read before selecting, and an index outside the list gives null, which
    // selects nothing.
    zcEntry* entry = item >= 0 && static_cast<size_t>(item) < m_apRecent.size() ? m_apRecent[static_cast<size_t>(item)] : nullptr;
    m_bNavigatingFromRecent = true;
    // Forced, so that picking the entry already selected still refreshes it.
    if (entry)
        SetSelectedEntry(entry->GetID(), true);
    m_bNavigatingFromRecent = false;
}

void zcSectionEntries::RemoveFromMRU(const zcEntry* entry)
{
    const auto it = std::find(m_apRecent.begin(), m_apRecent.end(), entry);
    if (it == m_apRecent.end())
        return;
    m_apRecent.erase(it);
    if (m_pView)
        m_pView->RecentChanged();
}

void zcSectionEntries::SetRecentEntries(const std::vector<zcEntry*>& entries)
{
    m_apRecent.clear();
    // Keeps the given order, takes the first of any duplicates and stops adding at the limit.
    for (zcEntry* entry : entries)
        if (m_apRecent.size() < kMaxRecentEntries && std::find(m_apRecent.begin(), m_apRecent.end(), entry) == m_apRecent.end())
            m_apRecent.push_back(entry);
    if (m_pView)
        m_pView->RecentChanged();
}

std::wstring zcSectionEntries::GetEntryListLabel(const zcEntry* entry, bool changedMarker) const
{
    // The label also depends on whether the entry has a row at the moment.
    return zEntryListLabel(entry, changedMarker, m_pSortBy, entry && m_Model.CountRowsOfEntry(entry) > 0);
}

// ---- edit post-processing

void zcSectionEntries::SelectedEntryHasChanged(bool stamp)
{
    if (m_pSelectedEntry) {
        m_pSelectedEntry->SetChanged(true, stamp);
        UpdateLemmaListOnEntryChange(m_pSelectedEntry);
    }
    if (m_pView) {
        m_pView->RequestPreviewRefresh();
        m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
    }
    if (m_pDoc)
        m_pDoc->SetDirty();
}

void zcSectionEntries::OnAttributeEdited(zcEntry* entry, zcNode* node, zcAttribute* attribute)
{
    if (!entry)
        return;
    // Setting or clearing the entry's incomplete mark counts as a change but is not stamped as an
    // edit of its content.
    const bool stamp = !(node && node->GetElementTypeID() == ELEMID_ENTRY && attribute && attribute->GetID() == ATTRID_ENTRY_INCOMPLETE);
    entry->SetChanged(true, stamp);
    if (m_pDoc)
        m_pDoc->SetDirty();
    // False means that the entry or node has gone, so neither pointer may be touched after it.
    if (!ApplyEditRules(entry, node, attribute))
        return;
    // Sent with the owner as sender, which lets OnEntryChanged tell this window's own edits from
    // those of others.
    Evt_EntryChanged.Trigger(m_pOwner, entry);
    zNodeModified(m_pDoc, node ? node : entry, stamp, true);
    // Re-sorting comes last, after the entry's rows have been brought up to date by the edit
    // rules.
    if (attribute) {
        CheckIfEntryListSortByAttrChanged(entry, node, attribute);
        CheckIfShouldAutoSortElement(node);
    }
}

void zcSectionEntries::OnAttributeWritten(zcEntry* entry, zcNode* node, zcAttribute* attribute)
{
    // Runs the same list and sorting rules as OnAttributeEdited but neither marks the entry
    // changed nor sends events, so the caller has to have done that.
    if (!entry || !ApplyEditRules(entry, node, attribute) || !attribute)
        return;
    CheckIfEntryListSortByAttrChanged(entry, node, attribute);
    CheckIfShouldAutoSortElement(node);
}

bool zcSectionEntries::ApplyEditRules(zcEntry* entry, zcNode* node, zcAttribute* attribute)
{
    UpdateLemmaListOnEntryChange(entry);
    if (m_pView)
        m_pView->RequestPreviewRefresh();
    // The lemma sign step may check out other entries and reload data, so the entry and node are
    // watched from before it.
    zcNodeSet watch;
    watch.AddNode(entry);
    watch.AddNode(node);
    if (attribute) {
        OnAttributeEdited_CheckIfLemmaSignEdited(node, attribute);
        if (entry == m_pSelectedEntry)
            OnAttributeEdited_CheckIfTEEdited(node, attribute);
    }
    // Only an entry or node that is gone ends the sequence; any entry that still exists goes on.
    if (watch.NodeNotInSet(entry) || (node && watch.NodeNotInSet(node))) {
        moLogVisibleWarning("%s", kRemoteDeleted);
        return false;
    }
    return true;
}

void zcSectionEntries::OnAttributeEdited_CheckIfTEEdited(zcNode* node, zcAttribute* attribute)
{
    if (!node || !attribute || !m_bLanguageSection)
        return;
    for (const zcAttributeDesc& te : static_cast<zcLanguage*>(m_pSection)->m_aTEDesc)
        if (te.elemID == node->GetElementTypeID() && te.attrID == attribute->GetID()) {
            if (m_pView)
                m_pView->RefreshControls(false, true, false, false);
            return;
        }
}

void zcSectionEntries::OnAttributeEdited_CheckIfLemmaSignEdited(zcNode* node, zcAttribute* attribute)
{
    // The cast is valid because the node's class is tested first in the same condition. Homonym
    // numbering depends on the lemma sign, hence the call.
    if (node && attribute && node->IsClass(NODE_ENTRY) && attribute->GetID() == ATTRID_ENTRY_LEMMASIGN)
        LemmaSignHasChanged(static_cast<zcEntry*>(node));
}

bool zcSectionEntries::DoEdit_SetAttributeI(zcEntry* entry, zcNode* node, zcAttribute* attribute, int value)
{
    if (!entry || !node || !attribute)
        return false;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    // The entry must be checked out before it is written; the status tells why a request was
    // refused.
    if (zRequestModify(entry, status, false)) {
        {
            // The lock ends with this block. The follow-up must run outside it, as the event
            // handlers take a locked document for a change still in progress and put off their
            // refresh.
            zcDocumentWriteLock lock(m_pDoc);
            node->SetAttributeI(attribute, value);
        }
        OnAttributeEdited(entry, node, attribute);
        return true;
    }
    if (!NoUserInteraction() && m_pView)
        m_pView->ShowMessage(L"Edit failed (possibly externally modified)", L"", false);
    return status != CHANGEDSTATUS_NONE;
}

bool zcSectionEntries::DoEdit_SetMultiListItem(zcEntry* entry, zcNode* node, zcAttribute* attribute, int item, bool set)
{
    if (!entry || !node || !attribute)
        return false;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (zRequestModify(entry, status, false)) {
        {
            zcDocumentWriteLock lock(m_pDoc);
            if (!set)
                node->RemoveAttributeListID(attribute, static_cast<moID>(item));
            else if (!node->HasAttributeListID(attribute, static_cast<moID>(item)))
                node->AddAttributeListID(attribute, static_cast<moID>(item));
        }
        OnAttributeEdited(entry, node, attribute);
        return true;
    }
    // A refusal can mean that the entry was changed elsewhere; the window then shows its present
    // state.
    UpdateSectionUIIfEntryChanged(entry, status);
    return status != CHANGEDSTATUS_NONE;
}

void zcSectionEntries::UpdateSectionUIIfEntryChanged(zcEntry* entry, int status)
{
    if (status != CHANGEDSTATUS_CHANGEDELSEWHERE || !entry)
        return;
    if (entry == m_pSelectedEntry) {
        // Cleared first because SetSelectedNode ignores an unchanged node, and the view has to be
        // told although the same entry stays selected.
        m_pSelectedNode = nullptr;
        SetSelectedNode(entry, true);
        if (m_pView)
            m_pView->RefreshControls(true, true, true, true);
    }
    UpdateLemmaListOnEntryChange(entry);
}

bool zcSectionEntries::DoEdit_SetSingleListItem(zcEntry* entry, zcNode* node, zcAttribute* attribute, int item)
{
    if (!entry || !node || !attribute)
        return false;
    // Follows the same steps as the other edits, but any refusal gives a message and the result
    // false.
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (zRequestModify(entry, status, false)) {
        {
            zcDocumentWriteLock lock(m_pDoc);
            node->SetAttributeListID(attribute, static_cast<moID>(item));
        }
        OnAttributeEdited(entry, node, attribute);
        return true;
    }
    if (m_pView)
        m_pView->ShowMessage(L"Edit failed (entry was possibly externally modified, e.g. by another user - please "
                             L"reselect and try again, if entry still present)",
                             L"Edit failed due to entry-changed detection", false);
    return false;
}

void zcSectionEntries::OnNodeAdded(zcNode* node, const zcEntryMarks* before)
{
    if (!node)
        return;
    // A node without an entry still goes through the update of the selected entry.
    zcEntry* entry = zGetNodeEntry(node);
    if (entry)
        entry->SetChanged(true, true);
    SelectedEntryHasChanged(true);
    if (m_pView)
        m_pView->RefreshControls(false, false, true, false);
    // Text, error and CDATA nodes just take the focus; they own no attribute, so the list has no
    // row to make for them.
    if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_ERROR) || node->IsClass(NODE_CDATA)) {
        if (m_pView)
            m_pView->FocusNode(node, 0, false, false);
        return;
    }
    if (!node->IsClass(NODE_REFERENCES)) {
        if (m_pView)
            m_pView->FocusNode(node, 0, false, false);
    } else if (m_pView) {
        // A new cross-reference container opens the cross-reference editor, which takes it away
        // again when it is closed without a reference.
        zcNodeSet kept;
        kept.AddNode(node);
        m_pView->EditReferences(node, before);
        // The editor may have deleted the node, so it must not be read before this test.
        if (kept.NodeNotInSet(node))
            return;
    }
    if (m_pSortBy && entry && node->GetElement() == m_pSortBy->GetOwnerElement()) {
        // The entry's rows may have been made again above (the selected entry changed): the node
        // gets one row.
        int index = m_Model.FindRow(entry, node);
        // A row already made for this node is reused, so the value is not listed twice.
        if (index < 0) {
            auto* row = new zcSortedEntry(entry);
            // The value is set before the insertion, because the sorted place depends on it.
            row->SetValAttr(node, m_pSortBy);
            index = m_Model.InsertSorted(row);
        }
        RefreshAll();
        if (index >= 0)
            SelectRowSuppressed(index);
    }
}

void zcSectionEntries::OnInsertNewLemma(zcNode* node, bool select)
{
    if (!node)
        return;
    if (m_pDoc)
        m_pDoc->SetDirty();
    if (m_pDoc && m_pDoc->DocumentTypeIs(L"XML")) {
        // Rows of these documents follow the node's index among its siblings, so nothing is
        // sorted.
        const int index = m_Model.InsertAt(new zcExperimentalXML(node), node->FindOurIndex());
        if (m_pView) {
            m_pView->SetRowCount(m_Model.GetCount());
            m_pView->RefreshRows(index, static_cast<long>(m_Model.GetCount()) - 1);
        }
        return;
    }
    if (!m_bLanguageSection || !node->IsKindOfClass(NODE_ENTRY))
        return;
    auto* entry = static_cast<zcEntry*>(node);
    auto* language = static_cast<zcLanguage*>(m_pSection);
    zcNodeSet watch;
    watch.AddNode(entry);
    // Every homonym the new entry renumbers is checked out before anything changes; when one is
    // refused nobody is renumbered.
    bool failed = false;
    bool elsewhere = false;
    // The loop goes on after a refusal, so that both kinds are recorded for the decision below.
    for (zcEntry* e : HomonymsToRenumber(entry)) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        if (!zRequestModify(e, status, true)) {
            if (status == CHANGEDSTATUS_CHANGEDELSEWHERE)
                elsewhere = true;
            else
                failed = true;
        }
    }
    if (!watch.NodeInSet(entry))
        return;  // a reload while checking out took it away
    std::vector<zcEntry*> changed;
    // All or nothing: numbering just some homonyms could leave two entries with the same number.
    if (!failed && !elsewhere) {
        zcDocumentWriteLock lock(m_pDoc);
        language->FixHomonymNumbers(entry, changed);
    }
    // Added after the renumbering, so the row is placed and labelled with the final number. The
    // entry is listed even when the renumbering was refused.
    AddEntryToLemmaList(entry);
    for (zcEntry* e : changed)
        if (e != entry) {
            e->SetChanged(true, false);  // its new number is saved with it
            UpdateLemmaListOnEntryChange(e);
        }
    if (failed || elsewhere) {
        if (!NoUserInteraction() && m_pView)
            m_pView->ShowMessage(kCheckoutFailed, L"", true);
        moLog("Some failed");
    }
    if (select) {
        SetSelectedEntry(entry->GetID(), true);
    } else if (m_pSelectedEntry && m_pView && m_pView->GetSelectedRow() >= 0) {
        // The rows inserted above it moved the selected entry down.
        const int row = m_Model.FindFirstRow(m_pSelectedEntry);
        if (row >= 0 && row != m_pView->GetSelectedRow())
            SelectRowSuppressed(row);
    }
}

void zcSectionEntries::OnDocumentSaved()
{
    moLog("EntriesSaved");
    // Only records the save under the mutex and touches no view; the visible part is left to
    // HandlePendingSave. The raised counter makes the next check-out of an entry take a new
    // picture.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bDocumentWasSaved = true;
    ++m_nSaves;
}

bool zcSectionEntries::TakeDocumentSaved()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Read and cleared under one lock, so a save is reported to one caller and none can slip in
    // between.
    const bool saved = m_bDocumentWasSaved;
    m_bDocumentWasSaved = false;
    return saved;
}

bool zcSectionEntries::HandlePendingSave()
{
    {
        // The block releases the mutex before the call below, which locks it again; std::mutex is
        // not recursive, and holding it would block forever.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_bDocumentWasSaved)
            return false;
    }
    DoUIHandlingForDocumentWasSaved();
    return true;
}

void zcSectionEntries::DoUIHandlingForDocumentWasSaved()
{
    moLog("DoUIHandlingForDocumentWasSaved");
    moLog("{");
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Cleared before the view is updated, so that a save arriving during the update sets it
        // again and is handled in its turn.
        m_bDocumentWasSaved = false;
    }
    m_setModified.clear();
    if (m_pView) {
        if (m_Model.GetCount() > 0)
            m_pView->RefreshRows(0, static_cast<long>(m_Model.GetCount()) - 1);
        // Recent labels and the preview may show change marks, so they are refreshed along with
        // the rows after the set is emptied.
        m_pView->RecentChanged();
        m_pView->RequestPreviewRefresh();
    }
    moLog("}");
}
