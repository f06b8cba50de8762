/*
 * Holds typed text back until its delay runs out, then parses it into its node. AddEditEvent keeps
 * at most one event per node and watches that node, ProcessQueue counts the delays down and passes
 * due events to DoEdit, and ForgetNode ends the watching once no queued event needs it. m_Events
 * and m_pWatched have to change together: a queued node missing from the set looks deleted to
 * IsGone, and its edit is dropped. DoEdit works under the document's write lock and tests after
 * the parsing, and again after each Evt_NodeModified, whether the node still exists.
 */
#include "Shared/editqueue/editqueue.h"

#include "Shared/editqueue/parseback.h"

#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"

#include <algorithm>

CEditController g_EditController;
zcNode* g_pXMLEditNodeBeingParsed = nullptr;

const wchar_t* const kEditDocumentMismatchMessage =
    L"The XML edit control encountered an error. We suggest you try select a different entry, then re-select the "
    L"entry you are working on, and try again. Also try 'Help/Check for updates' to make sure you are using the "
    L"latest version of this software.";

namespace {

const wchar_t* const kDeletedDuringEdit =
    L"Warning: Edit control node deleted from inside edit handler, you may need to reselect the entry or node";

// Freezes the window layer's painting around an edit.
struct ViewScope
{
    ViewScope(zcEditQueueView* view, zcNode* node) : m_pView(view), m_pNode(node)
    {
        if (m_pView)
            m_pView->BeginEdit(m_pNode);
    }
    ~ViewScope()
    {
        if (m_pView)
            m_pView->EndEdit(m_pNode);
    }
    zcEditQueueView* m_pView;
    // DoEdit sets this to null when the node dies during the edit, so that EndEdit is not handed a
    // freed pointer.
    zcNode* m_pNode;
};

} // namespace

CEditController::CEditController() = default;
// The node set unsubscribes from core events when destroyed; at program exit those may be gone
// already, so the set stays until the process ends.
CEditController::~CEditController() = default;

bool CEditController::IsGone(zcNode* node) const
{
    // As long as no set exists no node has been watched, and an unwatched node counts as gone.
    return !m_pWatched || m_pWatched->NodeNotInSet(node);
}

void CEditController::AddEditEvent(const zsEditEvent& event, int delay)
{
    if (g_bShowDebugInfo)
        moLogVisibleWarning(L"AddEditEvent:%d,%ls", delay, event.m_sText.c_str());
    if (event.m_pNode) {
        const auto queued = std::find_if(m_Events.begin(), m_Events.end(),
                                         [&](const zsEditEvent& e) { return e.m_pNode == event.m_pNode; });
        if (queued != m_Events.end()) {
            *queued = event;
            // The assignment above also copied the event's own m_nDelay, so the new delay has to
            // be written after it.
            queued->m_nDelay = delay;
            if (g_bShowDebugInfo)
                moLogVisibleWarning(L"AddEditEvent:REPLACE:%ls", event.m_sText.c_str());
            return;
        }
        // A node gets here only with its first queued event, as later ones replace that event and
        // return above. Events without a node are not watched and are always appended.
        if (!m_pWatched)
            m_pWatched = new zcNodeSet;
        m_pWatched->AddNode(event.m_pNode);
    }
    m_Events.push_back(event);
    m_Events.back().m_nDelay = delay;
}

void CEditController::ProcessQueue(int elapsed)
{
    zcDebugInfo scope("CEditController::ProcessQueue");
    // An event is due below 0, not at 0: with a delay of 100 and ticks of 50 it goes to 50, 0 and
    // -50, and runs on the third tick.
    for (zsEditEvent& e : m_Events)
        e.m_nDelay -= elapsed;
    // Every due event, in queue order. An edit may queue new events (not counted down this tick)
    // or clear the queue, so the next due event is looked up afresh each time.
    for (;;) {
        const auto next = std::find_if(m_Events.begin(), m_Events.end(), [](const zsEditEvent& e) { return e.m_nDelay < 0; });
        if (next == m_Events.end())
            return;
        // Out of the queue first: the edit may queue new events or clear the queue.
        const zsEditEvent due = *next;
        m_Events.erase(next);
        // A node that went while its event waited (deleted in the tree, by a script, by another
        // user) is never touched.
        if (due.m_pNode && IsGone(due.m_pNode)) {
            moLog("CEditController::ProcessQueue: the edited node was deleted; the edit is dropped");
        } else {
            if (g_bShowDebugInfo)
                moLogVisibleWarning(L"DoEdit:%ls", due.m_sText.c_str());
            DoEdit(due);
        }
        // If the edit queued the same node again, ForgetNode finds that event and leaves the node
        // watched.
        ForgetNode(due.m_pNode);
    }
}

void CEditController::Clear()
{
    // The set is emptied but not freed, so AddEditEvent can go on using it.
    m_Events.clear();
    if (m_pWatched)
        m_pWatched->Clear();
}

void CEditController::ForgetNode(zcNode* node)
{
    if (!node)
        return;
    for (const zsEditEvent& e : m_Events)
        if (e.m_pNode == node)
            return;
    if (m_pWatched)
        m_pWatched->RemoveNode(node);
}

CEditController::Result CEditController::DoEdit(const zsEditEvent& event)
{
    zcDebugInfo scope("XETextModTimer");
    zcNode* node = event.m_pNode;
    // Without a node the view still gets a matching BeginEdit and EndEdit, both with null, and no
    // document is touched.
    if (!node) {
        ViewScope view(m_pView, nullptr);
        return Result::Done;
    }
    // Tested before the lock and the view scope, so a dropped event leaves the document and the
    // display's state as they were.
    zcDocument* inDoc = zGetNodeDoc(node);
    if (!inDoc || inDoc != event.m_pDoc) {
        moLogVisibleWarningStr(kEditDocumentMismatchMessage);
        if (!inDoc)
            ZSOFTASSERT(inDoc != nullptr, "pInDoc!=NULL");
        else
            ZSOFTASSERT(inDoc == event.m_pDoc, "pInDoc==Edit.m_pDoc");
        return Result::Dropped;
    }
    zcDocumentWriteLock lock(inDoc);
    // A separate set, because a Clear during the edit empties m_pWatched and would make a living
    // node look deleted.
    zcNodeSet alive;
    alive.AddNode(node);
    // Declared after the lock and therefore destroyed before it: EndEdit still runs with the
    // document locked.
    ViewScope view(m_pView, node);
    {
        zcDebugInfo tmt0("TMT-0");
        // A node outside any entry skips these marks, but its text is parsed all the same.
        if (zcEntry* entry = zGetNodeEntry(node)) {
            // Save writes top-level entries: an edit inside a sub-entry marks its entry too.
            entry->SetChanged(true, true);
            if (zcEntry* top = zGetNodeEntry(node, true); top != entry)
                top->SetChanged(true, true);
            inDoc->SetDirty();
            if (m_pView)
                m_pView->EntryChanged(entry);
            zNodeModified(inDoc, node, true, true);
        }
    }
    std::wstring text = event.m_sText;
    if (event.m_bSingleLine) {
        // For example "a\r\nb" becomes "a%nb"; a "\r" on its own simply disappears.
        std::wstring flat;
        flat.reserve(text.size());
        for (wchar_t c : text) {
            if (c == L'\n')
                flat += L"%n";
            else if (c != L'\r')
                flat += c;
        }
        text.swap(flat);
    }
    {
        zcDebugInfo parse("TMT-Parse");
        ZSOFTASSERT(g_pXMLEditNodeBeingParsed == nullptr, "g_pXMLEditNodeBeingParsed==NULL");
        g_pXMLEditNodeBeingParsed = node;
        // The result is not needed: text that does not parse is kept in an error node under this
        // node, and the edit still ends as Done.
        zParseNodeTextLenient(node, text, inDoc, event.m_nFirstChild);
        g_pXMLEditNodeBeingParsed = nullptr;
    }
    if (alive.NodeNotInSet(node)) {
        moLogVisibleWarningStr(kDeletedDuringEdit);
        view.m_pNode = nullptr;
        return Result::NodeDeleted;
    }
    zcDebugInfo display("TMT-Display");
    Evt_NodeModified.Trigger(node, node);
    if (alive.NodeNotInSet(node)) {
        moLogVisibleWarningStr(kDeletedDuringEdit);
        view.m_pNode = nullptr;
        return Result::NodeDeleted;
    }
    // Fetched only now, because the parsing replaced children and the handlers that just ran may
    // have changed them again.
    zcNode* first = node->GetChild(0);
    if (first && first->IsKindOfClass(NODE_TEXTNODE))
        Evt_NodeModified.Trigger(first, first);
    if (alive.NodeNotInSet(node)) {
        moLogVisibleWarningStr(kDeletedDuringEdit);
        view.m_pNode = nullptr;
        return Result::NodeDeleted;
    }
    return Result::Done;
}

void zProcessEditEvents(int elapsed)
{
    g_EditController.ProcessQueue(elapsed);
}

void zClearEditEvents()
{
    g_EditController.Clear();
}
