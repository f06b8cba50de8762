/*
 * Records the change marks of the entry around a node and can put them back after a pair of steps
 * that cancel out. The constructor copies edit flags, stamp fields, dirty state and node count;
 * Restore compares the count first and only then writes.
 */
#include "editor/entry/entrymarks.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace
{
size_t CountNodes(const zcNode* node)
{
    size_t n = 1;
    for (const zcNode* child : node->GetChildren())
        n += CountNodes(child);
    return n;
}
} // namespace

zcEntryMarks::zcEntryMarks(zcNode* node)
{
    zcEntry* own = node ? zGetNodeEntry(node) : nullptr;
    if (!own)
        return;
    m_pDoc = zGetNodeDoc(own);
    m_bDirty = m_pDoc && m_pDoc->IsDirty();
    // Counted over the top-level entry, so an extra node anywhere in it shows. With 12 nodes
    // before, an add that also makes a parent gives 14, and removing one leaves 13: Restore
    // refuses.
    m_nNodes = CountNodes(zGetNodeEntry(node, true));
    for (zcEntry* entry : {own, zGetNodeEntry(node, true)}) {
        // The node's own entry may be the top-level one; it is then stored once. Either way the
        // last element is the top-level entry, which Restore relies on.
        if (!entry || (!m_aEntries.empty() && m_aEntries.front().pEntry == entry))
            continue;
        Marks marks;
        marks.pEntry = entry;
        marks.nFlags = entry->GetEditFlags();
        // The fields a change stamps (see the model's stamping of a changed entry).
        if (zcElement* elem = entry->GetElement())
            for (unsigned i = 0; i < elem->GetNumAttributes(); ++i) {
                const zcAttribute* a = elem->GetAttribute(i);
                if (a->GetDefaultType() == ATTRDEF_DATECHANGED)
                    marks.aDates.emplace_back(a, entry->GetAttributeS(a));
                else if (a->GetDefaultType() == ATTRDEF_USERCHANGED)
                    marks.aUsers.emplace_back(a, entry->GetAttributeI(a));
            }
        m_aEntries.push_back(std::move(marks));
    }
}

bool zcEntryMarks::Restore() const
{
    if (!m_pDoc || m_aEntries.empty() || CountNodes(m_aEntries.back().pEntry) != m_nNodes)
        return false;
    {
        zcDocumentWriteLock lock(m_pDoc);
        for (const Marks& marks : m_aEntries) {
            for (const auto& [attr, text] : marks.aDates)
                marks.pEntry->SetAttributeS(attr, text.c_str());
            for (const auto& [attr, user] : marks.aUsers)
                marks.pEntry->SetAttributeI(attr, user);
            // Flags go last, so they overwrite whatever the attribute writes above did to them.
            marks.pEntry->SetEditFlags(marks.nFlags);
        }
    }
    if (!m_bDirty)
        m_pDoc->ClearDirty();
    return true;
}
