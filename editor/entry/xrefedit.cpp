/*
 * Models the editing of one references node: it flattens the referenced entries and senses into
 * display rows, lists the entries and senses that could be added, and carries out the changes.
 * Each change checks its arguments first, then asks for rights and check-out through BeginChange,
 * alters the node and calls EndChange under the document's write lock, and finally rebuilds the
 * rows. Rows hold plain node pointers and are addressed by index, so an index or row reference
 * taken before a change must not be used after it. Separate functions tidy up when the editor
 * closes and produce the node descriptions and the frames around referenced senses.
 */
#include "editor/entry/xrefedit.h"

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "editor/entry/entrymarks.h"
#include "editor/entry/nodedelete.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/query.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"

namespace
{
// Goes by the class of the element rather than its name, so every element the structure classes as
// a sense counts.
bool IsSenseNode(const zcNode* node)
{
    return node && node->GetElement() && node->GetElement()->GetClass() == NODE_SENSE;
}
} // namespace

zcRefEditModel::zcRefEditModel(zcReferences* refs, zcLanguage* section)
    : m_pRefs(refs), m_pSection(section)
{
    zcDocument* doc = refs ? zGetNodeDoc(refs) : nullptr;
    if (doc && doc->GetProperties()) {
        m_bAllNodeTypes = doc->GetProperties()->GetBool(L"References", L"AllowRefsToAllNodeTypes", false);
        m_bAllSections = doc->GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", false);
    }
    // Slot 0 stands for "no type". GetTypeNames relies on this order, since names and IDs are
    // matched by index.
    m_aTypeIDs.push_back(0);
    if (zcDTD* dtd = doc ? doc->GetDTD() : nullptr)
        for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i)
            m_aTypeIDs.push_back(static_cast<moID>(dtd->GetCrossRefTypeByIndex(static_cast<unsigned>(i))->GetID()));
    // When references may cross sections, the list opens on the section of the first referenced
    // entry, where that entry resolves, instead of the section passed in.
    if (m_bAllSections && refs && refs->GetNumRefEntries() > 0)
        if (zcEntry* first = refs->GetRefEntry(0))
            if (zcLanguage* s = zGetNodeSection(first))
                m_pSection = s;
    // Has to come last, because the row texts look up type names through m_aTypeIDs.
    RebuildRefs();
}

std::vector<std::wstring> zcRefEditModel::SectionChoices() const
{
    std::vector<std::wstring> out;
    zcDictionary* dict = m_pRefs ? zGetNodeDictionary(m_pRefs) : nullptr;
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i) {
        // Sections are numbered from 1, as in "1.  English"; one without a name keeps its number
        // so that positions still match the dictionary's.
        const wchar_t* name = dict->GetLanguage(i)->GetName();
        out.push_back(std::to_wstring(i + 1) + L".  " + (name ? name : L""));
    }
    return out;
}

std::vector<std::wstring> zcRefEditModel::GetTypeNames() const
{
    std::vector<std::wstring> out{L"-"};
    zcDocument* doc = m_pRefs ? zGetNodeDoc(m_pRefs) : nullptr;
    // There is more than slot 0 only if the constructor found a document with a DTD, so a null doc
    // is not reached here. A type that no longer resolves gives an empty name, which keeps the
    // indexes aligned.
    for (size_t i = 1; i < m_aTypeIDs.size(); ++i) {
        zcRefType* t = doc->GetDTD()->GetCrossRefTypeByID(static_cast<unsigned>(m_aTypeIDs[i]));
        out.push_back(t ? t->GetName() : L"");
    }
    return out;
}

int zcRefEditModel::GetNumListedEntries() const
{
    return m_pSection ? m_pSection->GetNumEntries() : 0;
}

zcEntry* zcRefEditModel::GetListedEntry(int index) const
{
    return m_pSection && index >= 0 && index < m_pSection->GetNumEntries() ? m_pSection->GetEntry(index) : nullptr;
}

// Lemma "bank" with homonym 2 gives "bank [2]". The dash appears only when lemma and homonym
// number are both missing; an entry without an element gives an empty string.
std::wstring zcRefEditModel::FormatLBString(zcEntry* entry)
{
    if (!entry || !entry->GetElement())
        return L"";
    std::wstring text = entry->GetLemmaSignL();
    if (entry->GetHomNum() != 0)
        text += L" [" + std::to_wstring(entry->GetHomNum()) + L"]";
    return text.empty() ? L"-" : text;
}

std::wstring zcRefEditModel::EntryRowText(int index) const
{
    return FormatLBString(GetListedEntry(index));
}

// Binary search for the first entry whose lemma does not sort before the typed text, which
// requires the section to be sorted by CmpLemmaSignsSS. With ant, bee, cat in alphabetical order,
// "bat" gives 1 (bee), while "dog" runs past the end and is held at 2 (cat). Returns -1 only for
// an empty list.
int zcRefEditModel::FindLemma(const std::wstring& typed) const
{
    const int n = GetNumListedEntries();
    if (n == 0)
        return -1;
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const std::wstring lemma = GetListedEntry(mid)->GetLemmaSignL();
        if (m_pSection->CmpLemmaSignsSS(lemma.c_str(), typed.c_str()) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < n ? lo : n - 1;
}

// Follows the order of the listed section, not that of the references, so the result need not be
// the first reference. Gives -1 when the listed section holds none of them.
int zcRefEditModel::FirstReferencedListed() const
{
    for (int i = 0; m_pRefs && i < GetNumListedEntries(); ++i)
        if (m_pRefs->HasRefEntry(GetListedEntry(i)->GetID()))
            return i;
    return -1;
}

std::wstring zcRefEditModel::SenseString(zcNode* sense) const
{
    zcDocument* doc = zGetNodeDoc(sense);
    std::wstring numbers;
    // Climbs while the parent is itself a sense and puts each number in front. Subsense 3 of sense
    // 2 first gives "3 " and then "2 3 ", so the text starts "2 3 : ".
    for (zcNode* s = sense; IsSenseNode(s); s = s->GetParent()) {
        // The numbering the styles give the sense, else its place among its sibling senses.
        std::wstring number = zGetAutoNumbersString(s, doc ? doc->GetCurrentStyles() : nullptr);
        if (number.empty()) {
            int position = 1;
            if (zcNode* parent = s->GetParent())
                for (zcNode* c : parent->GetChildren()) {
                    if (c == s)
                        break;
                    // Only siblings of the same element type count, so other elements between the
                    // senses do not shift the number.
                    if (c->GetElementTypeID() == s->GetElementTypeID())
                        ++position;
                }
            number = std::to_wstring(position);
        }
        numbers = number + L" " + numbers;
    }
    std::wstring text = numbers + L": ";
    bool first = true;
    zcLanguage* section = zGetNodeSection(sense);
    if (section && doc && doc->GetDTD()) {
        // The subtree is searched once per description, so values are grouped in the order of the
        // descriptions and not by their place in the entry. The search starts at the children and
        // does enter nested senses.
        for (const zcAttributeDesc& d : section->m_aSenseDesc) {
            zcElement* e = doc->GetDTD()->GetElementByID(d.elemID);
            zcAttribute* a = e ? e->FindAttributeByID(d.attrID) : nullptr;
            if (!a)
                continue;
            // Children are pushed in reverse so that they are popped in document order; the other
            // stacks in this file do the same.
            std::vector<zcNode*> stack(sense->GetChildren().rbegin(), sense->GetChildren().rend());
            while (!stack.empty()) {
                zcNode* n = stack.back();
                stack.pop_back();
                if (n->GetElementTypeID() == d.elemID) {
                    const std::wstring v = n->GetAttributeDisplayAsString(a);
                    if (!v.empty()) {
                        text += (first ? L"" : L", ") + v;
                        first = false;
                    }
                }
                for (auto it = n->GetChildren().rbegin(); it != n->GetChildren().rend(); ++it)
                    stack.push_back(*it);
            }
        }
    }
    // Definitions and translation equivalents say what the sense is.
    std::vector<zcNode*> stack(sense->GetChildren().rbegin(), sense->GetChildren().rend());
    while (!stack.empty()) {
        zcNode* n = stack.back();
        stack.pop_back();
        const int cls = n->GetElement() ? n->GetElement()->GetClass() : -1;
        if (cls == NODE_DEFINITION || cls == NODE_TE) {
            const std::wstring v = zQueryS(n, L"/");
            if (!v.empty()) {
                text += (first ? L"" : L", ") + v;
                first = false;
            }
        }
        // Nested senses are not entered, otherwise the definitions of a subsense would be listed
        // as if they described its parent.
        if (!IsSenseNode(n))
            for (auto it = n->GetChildren().rbegin(); it != n->GetChildren().rend(); ++it)
                stack.push_back(*it);
    }
    if (sense->GetElement() && sense->GetElement()->AllowsPCDATA()) {
        std::wstring own = zQueryS(sense, L"/");
        // A text of 200 characters becomes its first 150 plus "...", which keeps one long sense
        // from swamping its row.
        if (own.size() > 150)
            own = own.substr(0, 150) + L"...";
        text += L" " + own;
    }
    return text + L" " + HelperNodeDataString(sense);
}

std::vector<zcRefEditModel::SenseRow> zcRefEditModel::SensesOf(zcEntry* entry) const
{
    std::vector<SenseRow> rows;
    // The entry's content may not be loaded yet, so it is requested before the walk; if that fails
    // there are no rows.
    if (!entry || !zRequestLoadSafe(entry))
        return rows;
    std::vector<std::pair<zcNode*, int>> stack{{entry, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        // A heading row with a null node, which AddSense turns down. If all node types are
        // allowed, the subentry gets a second row below that can be chosen.
        if (node->GetClassType() == NODE_SUBENTRY)
            rows.push_back({node->GetElementName() + L": " + static_cast<zcEntry*>(node)->GetLemmaSignL(), nullptr});
        if (IsSenseNode(node))
            rows.push_back({SenseString(node), node});
        else if (m_bAllNodeTypes && node->GetElement() && node != entry)
            rows.push_back({std::wstring(static_cast<size_t>(depth), L' ') + HelperNodeDataString(node), node});
        for (auto it = node->GetChildren().rbegin(); it != node->GetChildren().rend(); ++it)
            stack.push_back({*it, depth + 1});
    }
    return rows;
}

std::wstring zcRefEditModel::FormatRefsString(zcEntry* entry) const
{
    std::wstring text = FormatLBString(entry);
    // A reference that names no senses means the whole entry, and the row says so.
    if (m_pRefs->GetNumRefSenses(entry->GetID()) == 0)
        text += L" [" + zTranslate("EDITREFERENCE_ALL_SENSES") + L"]";
    const moID type = m_pRefs->GetRefTypeByEntry(entry->GetID());
    std::wstring typeText;
    if (type == 0) {
        typeText = L"-";
    } else {
        // Stays in place when the stored type matches none of the IDs gathered by the constructor.
        typeText = L"Error: Invalid cross-reference type";
        const auto names = GetTypeNames();
        for (size_t i = 1; i < m_aTypeIDs.size(); ++i)
            if (m_aTypeIDs[i] == type)
                typeText = names[i];
    }
    return text + L" (" + typeText + L")";
}

void zcRefEditModel::RebuildRefs()
{
    m_aRows.clear();
    if (!m_pRefs)
        return;
    for (int i = 0; i < m_pRefs->GetNumRefEntries(); ++i) {
        const moID id = m_pRefs->GetRefEntryID(i);
        zcEntry* entry = m_pRefs->GetRefEntry(i);
        if (!entry) {
            // The row keeps the entry ID although there is no node, which is what lets Remove
            // delete a dead reference. Its senses are not listed.
            m_aRows.push_back({L"[INVALID CROSS-REFERENCE]", nullptr, id, 0, false});
            continue;
        }
        m_aRows.push_back({FormatRefsString(entry), entry, id, 0, false});
        for (int s = 0; s < m_pRefs->GetNumRefSenses(id); ++s) {
            zcNode* sense = m_pRefs->GetRefSense(id, s);
            const std::wstring text =
                sense ? SenseString(sense) : L"UNKNOWN[ID=" + std::to_wstring(m_pRefs->GetRefSenseID(id, s)) + L"]";
            // The position s is stored as well, because a sense that does not resolve can only be
            // removed by its index under the entry.
            m_aRows.push_back({L"  " + text, sense, id, s, true});
        }
    }
}

// Returns 0 for a bad row and for an unresolved one, the same value as for "no type".
moID zcRefEditModel::RowType(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_aRows.size()) || !m_aRows[static_cast<size_t>(row)].m_pNode)
        return 0;
    const RefRow& r = m_aRows[static_cast<size_t>(row)];
    return r.m_bSenseRow ? m_pRefs->GetRefTypeBySense(r.m_pNode->GetID()) : m_pRefs->GetRefTypeByEntry(r.m_nEntryID);
}

bool zcRefEditModel::CanMoveUp(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_aRows.size()))
        return false;
    const RefRow& r = m_aRows[static_cast<size_t>(row)];
    // Row 0 is always an entry row, so an entry row further down has at least one entry above it
    // to change places with.
    return r.m_pNode && !r.m_bSenseRow && row > 0;
}

bool zcRefEditModel::CanMoveDown(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_aRows.size()))
        return false;
    const RefRow& r = m_aRows[static_cast<size_t>(row)];
    if (!r.m_pNode || r.m_bSenseRow)
        return false;
    // The rows directly below may be this entry's own senses, so the search goes on to the next
    // entry row. With rows A, a1, a2, B, A can move down because of B, and B cannot. An unresolved
    // entry counts as a place too.
    for (size_t i = static_cast<size_t>(row) + 1; i < m_aRows.size(); ++i)
        if (!m_aRows[i].m_bSenseRow)
            return true;
    return false;
}

int zcRefEditModel::FindRow(const zcNode* node) const
{
    // A null node must find nothing; without the test it would match the first unresolved row,
    // whose pointer is null as well.
    for (size_t i = 0; node && i < m_aRows.size(); ++i)
        if (m_aRows[i].m_pNode == node)
            return static_cast<int>(i);
    return -1;
}

bool zcRefEditModel::BeginChange()
{
#ifdef ZD_READER
    // The reader changes no document.
    return false;
#endif
    zcDocument* doc = m_pRefs ? zGetNodeDoc(m_pRefs) : nullptr;
    zcEntry* entry = m_pRefs ? zGetNodeEntry(m_pRefs) : nullptr;
    // The right to edit is asked before the check-out. Callers put this call last in their
    // conditions and outside the write lock, so a request that would change nothing never asks for
    // a check-out.
    return doc && entry && zUserCanEditEntries(doc) && zRequestModify(entry, true);
}

// Under the write lock: the references' own entry and document, never the frame's current one.
void zcRefEditModel::EndChange()
{
    zcDocument* doc = zGetNodeDoc(m_pRefs);
    m_bChanged = true;
    // The section's reference cache no longer matches the node, so it is flagged to be rebuilt.
    if (zcLanguage* section = zGetNodeSection(m_pRefs))
        section->m_bRebuildRefCache = true;
    if (zcEntry* entry = zGetNodeEntry(m_pRefs)) {
        entry->SetChanged(true, true);
        // Fires while the caller still holds the document's write lock.
        Evt_EntryChanged.Trigger(nullptr, entry);
    }
    doc->SetDirty();
    zNodeModified(doc, m_pRefs, true, true);
}

bool zcRefEditModel::AddEntry(zcEntry* entry)
{
    if (!entry || !m_pRefs || m_pRefs->HasRefEntry(entry->GetID()) || !BeginChange())
        return false;
    {
        // The inner block ends the write lock before RebuildRefs, which only reads.
        zcDocumentWriteLock lock(zGetNodeDoc(m_pRefs));
        m_pRefs->AddRefEntry(entry->GetID(), DefaultType());
        EndChange();
    }
    RebuildRefs();
    return true;
}

bool zcRefEditModel::AddSense(zcNode* sense)
{
    zcEntry* entry = sense ? zGetNodeEntry(sense, true) : nullptr;
    if (!entry || !m_pRefs || m_pRefs->HasRefSense(entry->GetID(), sense->GetID()) || !BeginChange())
        return false;
    {
        zcDocumentWriteLock lock(zGetNodeDoc(m_pRefs));
        // The type belongs to the entry, not to the single sense, so a sense added to an entry
        // already referenced takes over its type. Adding the first sense also narrows the
        // reference from the whole entry to that sense.
        const moID type = m_pRefs->HasRefEntry(entry->GetID()) ? m_pRefs->GetRefTypeByEntry(entry->GetID()) : DefaultType();
        m_pRefs->AddRefSense(entry->GetID(), sense->GetID(), type);
        EndChange();
    }
    RebuildRefs();
    return true;
}

bool zcRefEditModel::Remove(int row)
{
    if (row < 0 || row >= static_cast<int>(m_aRows.size()) || !BeginChange())
        return false;
    const RefRow r = m_aRows[static_cast<size_t>(row)];
    {
        zcDocumentWriteLock lock(zGetNodeDoc(m_pRefs));
        if (r.m_bSenseRow) {
            // A sense that resolves is removed by its own ID; otherwise there is no node to ask,
            // and the entry ID with the stored position identifies it.
            if (r.m_pNode)
                m_pRefs->RemoveRefSense(r.m_pNode->GetID());
            else
                m_pRefs->RemoveRefSenseByIndex(r.m_nEntryID, static_cast<unsigned>(r.m_nSenseIndex));
        } else {
            m_pRefs->RemoveRefEntry(r.m_nEntryID);
        }
        EndChange();
    }
    RebuildRefs();
    return true;
}

bool zcRefEditModel::MoveUp(int row)
{
    if (!CanMoveUp(row) || !BeginChange())
        return false;
    const moID id = m_aRows[static_cast<size_t>(row)].m_nEntryID;
    {
        zcDocumentWriteLock lock(zGetNodeDoc(m_pRefs));
        // On -1 the method leaves before EndChange, so the entry is not marked changed or
        // announced and the rows stay valid, although the check-out has already been asked for.
        if (m_pRefs->MoveU(id) == -1)
            return false;
        EndChange();
    }
    RebuildRefs();
    return true;
}

bool zcRefEditModel::MoveDown(int row)
{
    if (!CanMoveDown(row) || !BeginChange())
        return false;
    // The entry ID is the lasting handle here; the row number shifts by the sense rows of the
    // neighbour it passes, so use FindRow to locate the entry afterwards.
    const moID id = m_aRows[static_cast<size_t>(row)].m_nEntryID;
    {
        zcDocumentWriteLock lock(zGetNodeDoc(m_pRefs));
        if (m_pRefs->MoveD(id) == -1)
            return false;
        EndChange();
    }
    RebuildRefs();
    return true;
}

bool zcRefEditModel::SetRowType(int row, moID type)
{
    if (row < 0 || row >= static_cast<int>(m_aRows.size()) || !m_aRows[static_cast<size_t>(row)].m_pNode)
        return false;
    const RefRow& r = m_aRows[static_cast<size_t>(row)];
    // Setting the type on a sense row sets it for the entry that owns the sense, and so for all of
    // its rows. The ID is copied out because r points into m_aRows, which RebuildRefs clears.
    const moID entryID = r.m_bSenseRow ? m_pRefs->GetRefEntryIDFromSenseID(r.m_pNode->GetID()) : r.m_nEntryID;
    if (m_pRefs->GetRefTypeByEntry(entryID) == type || !BeginChange())
        return false;
    {
        zcDocumentWriteLock lock(zGetNodeDoc(m_pRefs));
        m_pRefs->SetRefType(entryID, type);
        EndChange();
    }
    RebuildRefs();
    return true;
}

zsNodeEditOutcome zRefEditorClosed(zcReferences* refs, bool changed, const zcEntryMarks* before,
                                   zcNodeEditViews* views)
{
    // Only a references node that is still in a tree and has no entries left is deleted. If
    // nothing was changed, it is left alone unless the caller supplied the earlier marks.
    if (!refs || !refs->GetParent() || refs->GetNumRefEntries() > 0 || (!changed && !before))
        return zsNodeEditOutcome();
    zsNodeEditOutcome out = zNodeDelete(refs, views);
    // When the editor itself changed nothing, deleting the empty node should not leave the entry
    // marked as changed, so the marks taken before are put back.
    if (out.bChanged && !changed && before)
        before->Restore();
    return out;
}

std::wstring HelperNodeDataString(zcNode* node)
{
    if (!node)
        return L"";
    // Counts every sibling whatever its type, unlike the fallback number in SenseString. The
    // second child, an element "Sense" with ID 57 and three children, reads "2 Sense    [children
    // 3][ID 57]" if it has no attribute values or leading text.
    int position = 1;
    if (zcNode* parent = node->GetParent())
        for (zcNode* c : parent->GetChildren()) {
            if (c == node)
                break;
            ++position;
        }
    std::wstring text = std::to_wstring(position) + L" " + node->GetElementName();
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
        zcAttribute* a = node->GetAttrDesc(static_cast<int>(i));
        const std::wstring v = a ? node->GetAttributeDisplayAsString(a) : L"";
        if (!v.empty())
            text += L" " + std::wstring(a->GetName()) + L"=\"" + v + L"\"";
    }
    // Only text that comes first is shown; text after another child is left out.
    if (zcNode* first = node->GetChild(0))
        if (first->GetClassType() == NODE_TEXTNODE)
            text += L" " + static_cast<zcText*>(first)->GetText();
    text += L"    ";
    if (node->GetNumChildren() > 0)
        text += L"[children " + std::to_wstring(node->GetNumChildren()) + L"]";
    return text + L"[ID " + std::to_wstring(node->GetID()) + L"]";
}

std::vector<zsHighlight> zRefEditorSenseFrames(zcReferences* refs, zcEntry* target)
{
    std::vector<zsHighlight> frames;
    if (!refs || !target)
        return frames;
    // Covers the senses referenced in this one entry and skips those that do not resolve. A
    // reference may name the entry node itself, and that is skipped so the whole entry is not
    // framed.
    for (int k = 0; k < refs->GetNumRefSenses(target->GetID()); ++k)
        if (zcNode* sense = refs->GetRefSense(target->GetID(), k); sense && sense != target)
            frames.push_back(zMakeNodeFrame(sense, L"00A000", BORDER_DOTTED));
    return frames;
}
