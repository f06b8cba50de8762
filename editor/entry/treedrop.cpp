#include "editor/entry/treedrop.h"

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "editor/entry/nodeedit.h"
#include "quendle/base/assert.h"
#include "quendle/filter/nodeaction.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"

namespace
{
bool IsText(const zcNode* n) { return n->IsClass(NODE_TEXTNODE); }
bool IsCData(const zcNode* n) { return n->IsClass(NODE_CDATA); }
}  // namespace

bool zGetDropPlace(zcNode* source, zcNode* target, zsDropPlace& place)
{
    place = {};
    if (!source || !target || target == source || target->IsDescendantOf(source))
        return false;
    if (zMayAddChildNode(target, source))
    {
        place.pParent = target;
        return true;
    }
    if (zIsEntryNode(target))
        return false;
    zcNode* parent = target->GetParent();
    if (!parent)
        return false;
    bool before = false;
    if (IsText(source) || IsText(target))
        before = IsText(source);
    else if (IsCData(source) || IsCData(target))
        before = IsCData(source);
    else
        before = source->GetElementTypeID() == target->GetElementTypeID();
    const bool sameParent = source->GetParent() == parent;
    // A node that already lives under the parent is not a new child for the count limits.
    if ((!sameParent && !zMayAddChildNode(parent, source)) || parent == source || parent->IsDescendantOf(source))
        return false;
    place.pParent = parent;
    place.nIndex = before ? target->FindOurIndex() : -1;
    return true;
}

zsDropMove zMoveDraggedNode(zcNode* source, zcNode* target)
{
    zsDropMove move;
    zsDropPlace place;
    if (!zGetDropPlace(source, target, place))
        return move;
    zcNode* parent = place.pParent;
    zcDocument* doc = zGetNodeDoc(parent);
    zcLanguage* toSection = zGetNodeSection(parent);
    if (!doc || !zGetNodeEntry(parent) || !zGetNodeEntry(source) || !toSection || toSection != zGetNodeSection(source))
        return move;
    moLogN("6[%d]", place.nIndex);
    zNodeModified(doc, source, true, true);
    zcNode* oldParent = source->GetParent();
    int index = place.nIndex;
    if (index >= 0 && oldParent == parent && parent->FindIndex(source) < index)
        --index;  // taking it out shifts the place before the target
    source->RemoveNode();
    // "At the end" is the last place the structure's order of children allows: an element
    // appended after children the order puts behind it would be read back from a file into a
    // structure of another shape.
    if (index >= 0)
        parent->InsertChild(index, source);
    else if (source->IsElementNode())
        parent->AddChildOrdered(source);
    else
        parent->AddChildLast(source);
    if (source->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0 || source->IsKindOfClass(NODE_REFERENCES) ||
        parent->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0)
    {
        doc->m_bReferencesChanged = true;
        move.bReferencesChanged = true;
    }
    zNodeModified(doc, source, true, true);
    if (IsText(source) || IsCData(source))
    {
        CalculateAutoNumbering(parent);
        if (oldParent)
            CalculateAutoNumbering(oldParent);
    }
    else if (source->GetElement())
    {
        CalculateAutoNumberingForElement(parent, source->GetElementTypeID());
        if (oldParent)
            CalculateAutoNumberingForElement(oldParent, source->GetElementTypeID());
    }
    move.bMoved = true;
    move.pOldParent = oldParent;
    move.pNewParent = parent;
    return move;
}

// ---- the reference cache while a drop rewrites an entry -----------------------------------------

zcRefCacheChangeTrackingHelper::zcRefCacheChangeTrackingHelper(zcDocument* doc, zcLanguage* section, zcNode* entry)
    : m_pDoc(doc)
{
    ZASSERT(m_pDoc != nullptr);
    m_nSectionID = section ? section->GetID() : 0;
    m_nEntryID = entry ? entry->GetID() : 0;
    if (entry) {
        std::vector<zcNode*> nodes;
        entry->GetAllDescendants(nodes);
        for (const zcNode* n : nodes)
            if (n->GetID())
                m_EntryNodes.insert(n->GetID());
        m_EntryNodes.insert(m_nEntryID);
    }
    Evt_NodeDeleteFromDoc.AddHandler(this, zEventFunction([this](zcEvent*, void*, void* node) {
        OnNodeDeleteFromDoc(static_cast<zcNode*>(node));
    }));
}

zcRefCacheChangeTrackingHelper::~zcRefCacheChangeTrackingHelper()
{
    Evt_NodeDeleteFromDoc.RemoveHandler(this);
    if (!m_bCommitted)
        MarkSectionStale();
}

void zcRefCacheChangeTrackingHelper::MarkSectionStale()
{
    if (!m_pDoc)
        return;
    if (auto* section = dynamic_cast<zcLanguage*>(m_nSectionID ? m_pDoc->FindNodeByID(m_nSectionID) : nullptr))
        section->m_bRebuildRefCache = true;
    m_pDoc->MarkReferencesStale();
}

void zcRefCacheChangeTrackingHelper::OnNodeDeleteFromDoc(zcNode* node)
{
    // Only nodes of the target entry as it was when the drop began (a node without an ID of its
    // own, a text, holds no reference and is named by none).
    if (!node || !node->GetID() || !m_EntryNodes.count(node->GetID()))
        return;
    if (node->IsKindOfClass(NODE_REFERENCES) || node->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0) {
        MarkSectionStale();
        return;
    }
    // A deleted node may be a sense the entries referring to the target entry name.
    auto* entry = dynamic_cast<zcEntry*>(m_nEntryID ? m_pDoc->FindNodeByID(m_nEntryID) : nullptr);
    if (!entry)
        return;
    std::vector<zcReferences*> referrers;
    LemmaFindReferrers(entry, referrers);
    for (zcReferences* refs : referrers)
        if (zcLanguage* section = zGetNodeSection(refs))
            section->m_bRebuildRefCache = true;
    if (!referrers.empty())
        m_pDoc->MarkReferencesStale();
}

// ---- the drop -----------------------------------------------------------------------------------

namespace
{
void NoteEntry(std::vector<zcEntry*>& list, zcEntry* entry)
{
    if (entry && std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}

/// Asks for every entry in turn; the first refusal ends the drop.
bool CheckOut(const std::vector<zcEntry*>& entries, bool autoCheckout, void* parent, zsDropOutcome& out)
{
    for (zcEntry* e : entries) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        if (!zRequestModify(e, status, autoCheckout, parent)) {
            out.bRefused = true;
            out.eStatus = status;
            out.pRefusedEntry = e;
            return false;
        }
    }
    return true;
}
}  // namespace

zsDropOutcome zDropDraggedNode(zcNode* source, zcNode* target, bool autoCheckout, void* parent,
                               zcNodeEditViews* views)
{
    zsDropOutcome out;
    if (!source || !target || target == source || target->IsDescendantOf(source))
        return out;
    zcDocument* doc = zGetNodeDoc(source);
    zcEntry* from = zGetNodeEntry(source);
    if (!doc || !from)
        return out;
    if (!zUserCanEditEntries(doc)) {
        out.bRefused = true;
        return out;
    }
    // The source's entry is asked first, as the drag began there.
    if (!CheckOut({from}, autoCheckout, parent, out))
        return out;
    zsDropPlace place;
    if (!zGetDropPlace(source, target, place)) {
        zcLog::LogStr("T");
        return out;
    }
    zcEntry* to = zGetNodeEntry(place.pParent);
    if (!to || zGetNodeSection(place.pParent) != zGetNodeSection(source))
        return out;
    // Every entry the drop writes: both entries, their top-level entries (saves write those) and,
    // when the node changes entries, those whose references follow it.
    std::vector<zcEntry*> entries;
    for (zcEntry* e : {from, zGetNodeEntry(source, true), to, zGetNodeEntry(place.pParent, true)})
        NoteEntry(entries, e);
    if (from != to) {
        std::vector<zcReferences*> referrers;
        SubtreeFindReferrers(source, referrers);
        for (zcReferences* refs : referrers) {
            NoteEntry(entries, zGetNodeEntry(refs));
            NoteEntry(entries, zGetNodeEntry(refs, true));
        }
    }
    if (!CheckOut(std::vector<zcEntry*>(entries.begin() + 1, entries.end()), autoCheckout, parent, out))
        return out;

    zcDocumentWriteLock lock(doc);
    zcRefCacheChangeTrackingHelper tracking(doc, zGetNodeSection(place.pParent), to);
    const zsDropMove move = zMoveDraggedNode(source, target);
    if (!move.bMoved)
        return out;
    out.bMoved = true;
    out.pOldParent = move.pOldParent;
    out.pNewParent = move.pNewParent;
    out.pSelect = source;
    // The file would read texts side by side back as one: they are joined now, the dragged one
    // keeping the text. The windows hear of every node that goes before it is freed.
    const auto leaving = [&](zcNode* gone, zcNode* survivor) {
        if (gone == out.pSelect)
            out.pSelect = survivor;
        if (views)
            views->NodeLeaving(gone, survivor);
    };
    for (zcNode* p : {move.pNewParent, move.pOldParent})
        if (p)
            out.nJoined += zJoinAdjacentTextNodes(doc, p, source, leaving);
    if (source->IsClass(NODE_TEXTNODE) || source->IsClass(NODE_CDATA)) {
        CalculateAutoNumbering(move.pNewParent);
        if (move.pOldParent)
            CalculateAutoNumbering(move.pOldParent);
    }
    if (from != to)
        for (zcReferences* refs : zReferencesFollowMovedNode(source)) {
            NoteEntry(out.aChanged, zGetNodeEntry(refs));
            NoteEntry(out.aChanged, zGetNodeEntry(refs, true));
        }
    for (zcNode* p : {move.pNewParent, move.pOldParent})
        if (p)
            zNodeModified(doc, p, true, true);
    for (zcEntry* e : {from, zGetNodeEntry(move.pOldParent ? move.pOldParent : move.pNewParent, true), to,
                       zGetNodeEntry(move.pNewParent, true)})
        NoteEntry(out.aChanged, e);
    for (zcEntry* e : out.aChanged)
        e->SetChanged(true, true);
    doc->SetDirty();
    tracking.Commit();
    for (zcEntry* e : out.aChanged)
        Evt_EntryChanged.Trigger(nullptr, e);
    return out;
}
