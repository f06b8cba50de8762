/*
 * Subscribes to five document events and drops the held match once one of them may have left it
 * stale. Every handler ends in Forget(), which empties the shared position and the global
 * highlights before it calls the owner, so a repaint finds nothing old. Handlers are registered
 * under `this`, and the destructor removes them by the same key.
 */
#include "editor/search/positionwatch.h"

#include "editor/search/searchengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"

zcFindPositionWatch::zcFindPositionWatch(zsFindPosition& pos, const void* self, std::function<void()> onReset)
    : m_Position(pos), m_pSelf(self), m_fnOnReset(std::move(onReset))
{
    // The sender is compared by address, so an edit or deletion announced with the owner's own
    // pointer leaves the position standing.
    const auto unlessOwn = [this](zcEvent*, void* sender, void*) {
        if (sender != m_pSelf)
            Forget();
    };
    Evt_EntryChanged.AddHandler(this, unlessOwn);
    Evt_EntryPreDelete.AddHandler(this, unlessOwn);
    Evt_NodeDeleteFromDoc.AddHandler(this, [this](zcEvent*, void*, void*) { Forget(); });
    // Freed nodes: only those holding the match (scratch trees come and go during a search).
    Evt_NodeDeleteFromMem.AddHandler(this, [this](zcEvent*, void*, void* data) {
        auto* node = static_cast<zcNode*>(data);
        const zsFindPosition& p = m_Position;
        if (node && (node == p.pEntry || (p.pNode && (p.pNode == node || p.pNode->IsDescendantOf(node)))))
            Forget();
    });
    // (parent, node): the node has left its parent already, so its entry is the parent's.
    Evt_NodePostRemove.AddHandler(this, [this](zcEvent*, void* parent, void* node) {
        zcEntry* entry = m_Position.pEntry;
        if (entry && (node == entry || zGetNodeEntry(static_cast<zcNode*>(parent), true) == entry))
            Forget();
    });
}

zcFindPositionWatch::~zcFindPositionWatch()
{
    Evt_EntryChanged.RemoveHandler(this);
    Evt_EntryPreDelete.RemoveHandler(this);
    Evt_NodeDeleteFromDoc.RemoveHandler(this);
    Evt_NodeDeleteFromMem.RemoveHandler(this);
    Evt_NodePostRemove.RemoveHandler(this);
}

void zcFindPositionWatch::Forget()
{
    // Highlights count as something to forget too: they are cleared and reported even when no
    // position is held.
    if (m_Position.nEntry < 0 && !m_Position.pNode && g_SearchHighlights.empty())
        return;
    m_Position.Reset();
    g_SearchHighlights.clear();
    if (m_fnOnReset)
        m_fnOnReset();
}
