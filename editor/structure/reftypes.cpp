/*
 * Edits the cross-reference types and label sets held in the document's zcDTD. Each changing
 * function checks its arguments, alters the definition inside its own write-lock scope and then
 * calls Announce, which locks again for the document's flags and triggers the event unlocked.
 * Deleting a type also reaches into the document tree, where references still using it are moved
 * to type 0. Sets are filled in type order, which lets a label be addressed by its type's
 * position.
 */
#include "editor/structure/reftypes.h"

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"

namespace {

zcDTD* DTD(zcDocument* doc)
{
    return doc ? doc->GetDTD() : nullptr;
}

/// Marks the change and announces it once the write lock is released.
void Announce(zcDocument* doc, zcEvent& event, void* sender)
{
    {
        // Callers have closed their own lock scope before they get here, so no handler runs inside
        // a lock held by this code.
        zcDocumentWriteLock lock(doc);
        doc->m_bReferencesChanged = true;
        doc->SetDirty();
    }
    event.Trigger(sender, nullptr);
}

// Walks the tree afresh on each call and returns an empty list when the document has no root.
std::vector<zcReferences*> ReferenceNodes(zcDocument* doc)
{
    std::vector<zcNode*> nodes;
    if (zcNode* root = doc->GetDocumentRoot())
        root->FindDescendantsOfClassType(NODE_REFERENCES, nodes);
    std::vector<zcReferences*> refs;
    refs.reserve(nodes.size());
    // The cast is unchecked and relies on the search having asked for NODE_REFERENCES only.
    for (zcNode* n : nodes)
        refs.push_back(static_cast<zcReferences*>(n));
    return refs;
}

// One references node can hold several references of different types; a single match is enough.
bool UsesType(const zcReferences* refs, int id)
{
    for (int k = 0; k < refs->GetNumRefEntries(); ++k)
        if ((int)refs->GetRefType(k) == id)
            return true;
    return false;
}

}  // namespace

int zAddRefType(zcDocument* doc, const std::wstring& name, void* sender)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || name.empty())
        return -1;
    int id;
    {
        zcDocumentWriteLock lock(doc);
        // The ID is picked and used under one write lock, so no other writer can take the same one
        // in between.
        id = (int)dtd->GetUnusedCrossRefTypeID();
        dtd->AddCrossRefType(new zcRefType(id, name.c_str()));
        // Each existing set gets a label for the new ID, which keeps label positions in step with
        // type positions.
        for (int i = 0; i < dtd->GetNumRefLabelSets(); ++i)
            dtd->GetRefLabelSet(i)->AddLabel(id, name.c_str(), name.c_str());
    }
    Announce(doc, Evt_RefTypesChanged, sender);
    return id;
}

bool zRenameRefType(zcDocument* doc, int index, const std::wstring& name, void* sender)
{
    zcDTD* dtd = DTD(doc);
    // The sign is tested before the cast, because -1 as unsigned would become a huge position.
    zcRefType* type = dtd && index >= 0 ? dtd->GetCrossRefTypeByIndex((unsigned)index) : nullptr;
    if (!type || name.empty())
        return false;
    {
        zcDocumentWriteLock lock(doc);
        type->SetName(name.c_str());
    }
    Announce(doc, Evt_RefTypesChanged, sender);
    return true;
}

bool zSwapRefTypes(zcDocument* doc, int a, int b, void* sender)
{
    zcDTD* dtd = DTD(doc);
    // Without a definition n is 0, so the range test below rejects any index.
    const int n = dtd ? dtd->GetNumCrossRefTypes() : 0;
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return false;
    {
        zcDocumentWriteLock lock(doc);
        dtd->SwopCrossRefTypes(a, b);
    }
    Announce(doc, Evt_RefTypesChanged, sender);
    return true;
}

// Takes the read lock itself, so zDeleteRefType calls it before opening its write lock.
std::vector<zcEntry*> zEntriesUsingRefType(zcDocument* doc, int id)
{
    std::vector<zcEntry*> entries;
    if (!doc)
        return entries;
    zcDocumentReadLock lock(doc);
    for (zcReferences* refs : ReferenceNodes(doc)) {
        if (!UsesType(refs, id))
            continue;
        zcEntry* entry = zGetNodeEntry(refs);
        // An entry with three matching references turns up three times but is added once, at its
        // first place. References without an entry are passed over.
        if (entry && std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
    }
    return entries;
}

zsRefTypeDeletion zDeleteRefType(zcDocument* doc, int index, void* sender)
{
    zsRefTypeDeletion result;
    zcDTD* dtd = DTD(doc);
    zcRefType* type = dtd && index >= 0 ? dtd->GetCrossRefTypeByIndex((unsigned)index) : nullptr;
    if (!type)
        return result;
    // References store the type's ID, not its position, so the index is turned into an ID before
    // the search.
    const int id = type->GetID();
    const std::vector<zcEntry*> entries = zEntriesUsingRefType(doc, id);
    // The loop goes on after a refusal, so aRefused names every entry that stands in the way, not
    // just the first.
    for (zcEntry* entry : entries)
        if (!zRequestModify(entry, true))
            result.aRefused.push_back(entry);
    if (!result.aRefused.empty())
        return result;
    {
        zcDocumentWriteLock lock(doc);
        // The nodes are collected again under the write lock. References that belong to no entry
        // are reset here too, although they never appear in the entries list.
        for (zcReferences* refs : ReferenceNodes(doc))
            for (int k = 0; k < refs->GetNumRefEntries(); ++k)
                if ((int)refs->GetRefType(k) == id)
                    refs->SetRefTypeByIndex(k, 0);
        for (zcEntry* entry : entries)
            entry->SetChanged(true, true);
        // The type goes last, when the references found above no longer carry its ID.
        dtd->DeleteCrossRefType((unsigned)id);
        result.bDeleted = true;
        result.aChanged = entries;
    }
    Announce(doc, Evt_RefTypesChanged, sender);
    // These handlers run after the type has gone and its references have been reset.
    for (zcEntry* entry : result.aChanged)
        Evt_EntryChanged.Trigger(sender, entry);
    return result;
}

int zAddRefLabelSet(zcDocument* doc, const std::wstring& name, void* sender)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || name.empty())
        return -1;
    int index;
    {
        zcDocumentWriteLock lock(doc);
        auto* set = new zcRefLabelSet;
        set->SetName(name.c_str());
        for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
            const zcRefType* t = dtd->GetCrossRefTypeByIndex((unsigned)i);
            set->AddLabel(t->GetID(), t->GetName(), t->GetName());
        }
        dtd->AddRefLabelSet(set);
        // The new set is taken to be the last one: with two sets before, the count is now 3 and
        // the index 2.
        index = dtd->GetNumRefLabelSets() - 1;
    }
    Announce(doc, Evt_RefLabelsChanged, sender);
    return index;
}

int zCloneRefLabelSet(zcDocument* doc, int index, const std::wstring& name, void* sender)
{
    zcDTD* dtd = DTD(doc);
    const zcRefLabelSet* source = dtd ? dtd->GetRefLabelSet(index) : nullptr;
    if (!source || name.empty())
        return -1;
    int added;
    {
        zcDocumentWriteLock lock(doc);
        auto* set = new zcRefLabelSet;
        set->SetName(name.c_str());
        // Goes through the types rather than the source's labels and looks each text up by ID, so
        // the copy is built in the current type order.
        for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
            const int id = dtd->GetCrossRefTypeByIndex((unsigned)i)->GetID();
            set->AddLabel(id, source->GetLabelS(id), source->GetLabelP(id));
        }
        dtd->AddRefLabelSet(set);
        added = dtd->GetNumRefLabelSets() - 1;
    }
    Announce(doc, Evt_RefLabelsChanged, sender);
    return added;
}

bool zRenameRefLabelSet(zcDocument* doc, int index, const std::wstring& name, void* sender)
{
    zcDTD* dtd = DTD(doc);
    zcRefLabelSet* set = dtd ? dtd->GetRefLabelSet(index) : nullptr;
    if (!set)
        return false;
    {
        zcDocumentWriteLock lock(doc);
        set->SetName(name.c_str());
    }
    Announce(doc, Evt_RefLabelsChanged, sender);
    return true;
}

bool zRemoveRefLabelSet(zcDocument* doc, int index, void* sender)
{
    zcDTD* dtd = DTD(doc);
    if (!dtd || !dtd->GetRefLabelSet(index))
        return false;
    {
        zcDocumentWriteLock lock(doc);
        dtd->DeleteRefLabelSet(index);
    }
    Announce(doc, Evt_RefLabelsChanged, sender);
    return true;
}

bool zSetRefLabel(zcDocument* doc, int set, int label, bool plural, const std::wstring& text, void* sender)
{
    zcDTD* dtd = DTD(doc);
    zcRefLabelSet* s = dtd ? dtd->GetRefLabelSet(set) : nullptr;
    // The label is a position, not a type ID: a set of five labels accepts 0 to 4. The text is not
    // checked, so a label can be emptied.
    if (!s || label < 0 || label >= s->GetNumLabels())
        return false;
    {
        zcDocumentWriteLock lock(doc);
        if (plural)
            s->SetLabelByIndexP(label, text.c_str());
        else
            s->SetLabelByIndexS(label, text.c_str());
    }
    Announce(doc, Evt_RefLabelsChanged, sender);
    return true;
}
