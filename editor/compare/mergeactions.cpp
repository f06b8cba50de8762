/*
 * Takes entries of the other dictionary of a comparison into the current one, by adding, replacing
 * or merging them, for one row or a batch of rows. An action first settles the user's rights and
 * check-outs, then changes the document under its write lock, and after releasing it tells the
 * host and compares the row again. References need extra care: sense references into rewritten
 * content are saved as positions and attached again, and references that cannot be mapped are
 * gathered in m_aLost for one message. In a batch, unmapped references wait in m_aDeferred until
 * EndBatch, when the rows' entries are in, and the actions show no messages of their own.
 */
#include "editor/compare/mergeactions.h"

#include <algorithm>
#include <set>

#include "Shared/editing/editgate.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"

namespace
{
const wchar_t kMayNotAdd[] = L"You may not add entries to this dictionary.";

zcEntry* AsEntry(zcNode* node)
{
    return node && node->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(node) : nullptr;
}

// Null for a null document, a document without a dictionary, or an index outside
// 0..GetNumLanguages()-1.
zcLanguage* SectionOf(zcDocument* doc, int index)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    return dict && index >= 0 && index < dict->GetNumLanguages() ? dict->GetLanguage(index) : nullptr;
}

bool IsSense(const zcNode* node)
{
    return node && node->GetElement() && node->GetElementTypeID() == ELEMID_SENSE;
}

/// The 1-based place of a sense among its parent's sense children.
int SensePosition(zcNode* sense)
{
    zcNode* parent = sense->GetParent();
    if (!parent)
        return 0;
    int n = 0;
    // Children that are not senses are passed over without counting: among [form, sense A, sense
    // B], B has place 2. The count goes up before the comparison, so the sense itself is included.
    // RecreateSenseRefs has to count in the same way.
    for (zcNode* child : parent->GetChildren()) {
        if (IsSense(child))
            ++n;
        if (child == sense)
            return n;
    }
    return 0;
}

// For messages: "bank [2]" for homonym 2, plain "bank" when the homonym number is 0, "-" without
// an entry.
std::wstring EntryName(zcEntry* entry)
{
    if (!entry)
        return L"-";
    std::wstring name = entry->GetLemmaSignL();
    if (entry->GetHomNum() > 0)
        name += L" [" + std::to_wstring(entry->GetHomNum()) + L"]";
    return name;
}

bool IsTextLike(const zcNode* node)
{
    const int cls = node->GetClassType();
    return cls == NODE_TEXTNODE || cls == NODE_CDATA || cls == NODE_ERROR;
}

// Matches only fields that name the element as a whole. A field with an attribute does not exclude
// the element; DoMerge passes the same list on to the clone context.
bool ElementIgnored(const zsMergeOptions& options, const zcElement* elem)
{
    return std::any_of(options.aIgnoreFields.begin(), options.aIgnoreFields.end(),
                       [elem](const zcCloneContext::zcField& f) { return f.pElem == elem && !f.pAttr; });
}

// No restrictions let everything pass; otherwise one matching pair is enough. Pairs without an
// attribute or with an item ID of 0 or less are skipped, so a list holding nothing else lets
// nothing pass.
bool PassesRestrictions(const zsMergeOptions& options, zcNode* sub)
{
    if (options.aRestrictions.empty())
        return true;
    for (const zsMergeRestriction& r : options.aRestrictions) {
        if (!r.pAttr || r.nItemID <= 0)
            continue;
        if (r.pAttr->GetType() == ATTR_LIST) {
            if (static_cast<int>(sub->GetAttributeListID(r.pAttr)) == r.nItemID)
                return true;
        } else if (r.pAttr->IsMultiList()) {
            if (sub->HasAttributeListID(r.pAttr, static_cast<unsigned>(r.nItemID)))
                return true;
        }
    }
    return false;
}

// `elem` is the target document's element, as the source node's own element belongs to another
// DTD. Text, CDATA and error nodes need none. Null tells the caller that no node could be made.
zcNode* AllocateLike(zcDocument* doc, zcNode* src, zcElement* elem)
{
    switch (src->GetClassType()) {
    case NODE_TEXTNODE:
        return doc->AllocateTextNode();
    case NODE_CDATA:
        return doc->AllocateCDataNode();
    case NODE_ERROR:
        return doc->AllocateErrorNode();
    default:
        return elem ? doc->AllocateElement(elem) : nullptr;
    }
}
} // namespace

// Boxes 0 and 1 are independent; 2, 3 and 4 exclude one another. Switching box 3 on leaves
// bReplaceIfNewer as the one set flag of the three, and switching any of them off clears all
// three.
void zSetBatchOption(zsBatchOptions& options, int box, bool on)
{
    switch (box) {
    case 0:
        options.bSelection = on;
        break;
    case 1:
        options.bAddAll = on;
        break;
    case 2:
    case 3:
    case 4:
        options.bReplaceAlways = options.bReplaceIfNewer = options.bMergeAll = false;
        (box == 2 ? options.bReplaceAlways : box == 3 ? options.bReplaceIfNewer : options.bMergeAll) = on;
        break;
    default:
        break;
    }
}

// `texts` holds, in order, the heading and the labels for added, replaced, merged and refused. A
// missing label becomes an empty string, and the refused line appears only when there were
// refusals.
std::wstring zBatchSummaryText(const zsBatchSummary& summary, const std::vector<std::wstring>& texts)
{
    auto text = [&texts](size_t i) { return i < texts.size() ? texts[i] : std::wstring(); };
    std::wstring out = text(0) + L":                       \n";
    out += text(1) + L": " + std::to_wstring(summary.nAdded) + L"\n";
    out += text(2) + L": " + std::to_wstring(summary.nReplaced) + L"\n";
    out += text(3) + L": " + std::to_wstring(summary.nMerged);
    if (summary.nRefused > 0)
        out += L"\n" + text(4) + L": " + std::to_wstring(summary.nRefused);
    return out;
}

// Looks one level deep, at the direct children of the entry element, which are the nodes DoMerge
// tests. The attributes come from the other dictionary's DTD because PassesRestrictions reads them
// on that dictionary's nodes.
std::vector<zcAttribute*> zMergeRestrictionAttributes(zcDocument* other)
{
    std::vector<zcAttribute*> out;
    zcElement* entry = other && other->GetDTD() ? other->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
    if (!entry)
        return out;
    for (unsigned i = 0; i < entry->GetNumChildren(); ++i)
        if (zcElement* child = entry->GetChildElement(i))
            for (unsigned a = 0; a < child->GetNumAttributes(); ++a)
                if (zcAttribute* attr = child->GetAttribute(a); attr && attr->IsListType() && attr->GetList())
                    out.push_back(attr);
    return out;
}

// Switching a pair on twice keeps one copy, and switching off an absent pair does nothing, so one
// erase is enough.
void zSetMergeRestriction(std::vector<zsMergeRestriction>& restrictions, zcAttribute* attr, int itemID, bool on)
{
    const zsMergeRestriction pair{attr, itemID};
    auto it = std::find(restrictions.begin(), restrictions.end(), pair);
    if (on && it == restrictions.end())
        restrictions.push_back(pair);
    else if (!on && it != restrictions.end())
        restrictions.erase(it);
}

// Rows that have no entry on the current side are left out; the order of the list is kept.
std::vector<zcEntry*> zCompareTagTargets(const std::vector<zsCompareItem*>& listedRows)
{
    std::vector<zcEntry*> out;
    for (const zsCompareItem* row : listedRows)
        if (zcEntry* entry = row ? AsEntry(row->pNode) : nullptr)
            out.push_back(entry);
    return out;
}

// ---------------------------------------------------------------- sense references

void zcMergeActions::SaveSenseRefs(zcEntry* entry, zcNode* node, std::vector<zsSavedSenseRef>& saved)
{
    // Saves the sense references from outside `node` to senses below it, then removes them, before
    // the caller deletes those senses. RecreateSenseRefs is the counterpart, to be called when the
    // new content is in place.
    std::vector<zcReferences*> referrers;
    LemmaFindReferrers(entry, referrers);
    const moID entryID = entry->GetID();
    for (zcReferences* refs : referrers) {
        if (refs->IsDescendantOf(node))
            continue;  // goes with the rewritten content
        std::vector<moID> senses;
        for (int k = 0; k < refs->GetNumRefSenses(entryID); ++k) {
            zcNode* sense = refs->GetRefSense(entryID, k);
            // A reference to `node` itself is left alone: the callers replace what is below it,
            // while the node stays.
            if (!sense || sense == node || !sense->IsDescendantOf(node))
                continue;
            zsSavedSenseRef record;
            record.pRefs = refs;
            record.nRefType = refs->GetRefTypeBySense(sense->GetID());
            // Climbing from the sense and inserting at the front puts the outermost step first:
            // the second subsense of the third sense is saved as {3, 2}.
            for (zcNode* s = sense; IsSense(s) && s != entry; s = s->GetParent())
                record.aPath.insert(record.aPath.begin(), SensePosition(s));
            saved.push_back(record);
            senses.push_back(sense->GetID());
        }
        // Removed after the loop, because the loop goes by index over the same list and a removal
        // inside it would shift the references not yet read.
        for (moID id : senses)
            refs->RemoveRefSense(id);
    }
}

// Finds senses by position alone, since the saved nodes are gone. A reference is therefore
// attached to whatever sense now stands at the saved place.
void zcMergeActions::RecreateSenseRefs(zcEntry* entry, const std::vector<zsSavedSenseRef>& saved)
{
    moLog("CMP: TryRecreateSenseRefs (%d refs)", static_cast<int>(saved.size()));
    for (const zsSavedSenseRef& record : saved) {
        zcNode* node = entry;
        std::wstring path;
        for (int n : record.aPath) {
            path += (path.empty() ? L"" : L".") + std::to_wstring(n);
            zcNode* next = nullptr;
            int seen = 0;
            // Path {3, 2} takes the third sense among the entry's children, then the second among
            // that sense's children. If the entry now has two senses, `next` stays null at the
            // first step and the walk ends with the path text "3".
            for (zcNode* child : node->GetChildren())
                if (IsSense(child) && ++seen == n) {
                    next = child;
                    break;
                }
            node = next;
            if (!node)
                break;
        }
        // An empty path leaves `node` at the entry, which is no sense, so it counts as lost.
        if (node && node != entry && IsSense(node) && !record.aPath.empty()) {
            record.pRefs->AddRefSense(entry->GetID(), node->GetID(), record.nRefType);
            moLog(L"SENSEREF: %ls attached again", path.c_str());
        } else {
            // The empty last field, sTarget, is what marks this record as a lost sense for
            // LostRefsMessage; NoteUnresolved fills it instead of the path.
            m_aLost.push_back({EntryName(zGetNodeEntry(record.pRefs, true)), path, {}});
            moLog(L"SENSEREF: %ls leads to no sense; the reference to the entry stays", path.c_str());
        }
    }
}

void zcMergeActions::NoteUnresolved(zcEntry* other, zcCloneContext& ctx)
{
    for (const std::wstring& target : ctx.asUnresolvedRefs) {
        zsLostSenseRef lost;
        lost.sReferrer = EntryName(other);
        lost.sTarget = target;
        m_aLost.push_back(std::move(lost));
    }
    // Emptied so that a context used again does not report the same targets twice.
    ctx.asUnresolvedRefs.clear();
}

std::wstring zcMergeActions::LostRefsMessage() const
{
    std::wstring senses, targets;
    size_t shownSenses = 0, shownTargets = 0, allSenses = 0, allTargets = 0;
    for (const zsLostSenseRef& lost : m_aLost) {
        const bool target = !lost.sTarget.empty();
        size_t& shown = target ? shownTargets : shownSenses;
        ++(target ? allTargets : allSenses);
        // The count goes on past 30 while the text stops growing: with 45 lost senses, 30 lines
        // are listed and the closing line says 45 in all. Senses and targets have separate limits.
        if (++shown <= 30)
            (target ? targets : senses) += L"\n" + lost.sReferrer + (target ? L": " + lost.sTarget : L": sense " + lost.sPath);
    }
    std::wstring text;
    if (allSenses) {
        text = L"These references to senses could not be attached again, as their sense no longer exists (the "
               L"references to the entries stay):" + senses;
        if (allSenses > 30)
            text += L"\n... (" + std::to_wstring(allSenses) + L" in all)";
    }
    if (allTargets) {
        // The blank line is put in only when the senses' part stands before it.
        text += std::wstring(text.empty() ? L"" : L"\n\n") +
                L"These references of the other dictionary were not taken over, as what they lead to is not in "
                L"this dictionary (add it, then take the entry over again):" + targets;
        if (allTargets > 30)
            text += L"\n... (" + std::to_wstring(allTargets) + L" in all)";
    }
    return text;
}

void zcMergeActions::MapTakenOverRefs(zcCloneContext& ctx, zcEntry* entry, zcEntry* other, zsCompareItem* row)
{
    // apRefL holds the copied reference nodes and apRefR their sources, pair by pair, as CloneTree
    // left them when run with bRefsAtEnd. The caller holds the write lock and has put the new
    // content in its final place first.
    for (size_t i = 0; i < ctx.apRefL.size() && i < ctx.apRefR.size(); ++i) {
        zcCloneContext refs;
        refs.pTargetDoc = m_Engine.GetCurrent();
        refs.pSourceDoc = m_Engine.GetOther();
        refs.bMapReferences = true;
        ctx.apRefL[i]->Clone(ctx.apRefR[i], refs);
        // What a reference leads to may be added by a later row of the batch, so it is tried again
        // at the end rather than noted as lost now.
        if (m_bInBatch && !refs.asUnresolvedRefs.empty())
            m_aDeferred.push_back({ctx.apRefL[i], ctx.apRefR[i], entry, other, row});
        else
            NoteUnresolved(other, refs);
    }
}

void zcMergeActions::ResolveDeferredRefs()
{
    std::vector<zsDeferredRefs> deferred;
    // Taken out of the member first, so the list is empty for whatever runs next, and the loops
    // below work on their own copy.
    deferred.swap(m_aDeferred);
    if (deferred.empty())
        return;
    zcDocument* doc = m_Engine.GetCurrent();
    {
        zcDocumentWriteLock lock(doc);
        for (const zsDeferredRefs& d : deferred) {
            zcCloneContext refs;
            refs.pTargetDoc = doc;
            refs.pSourceDoc = m_Engine.GetOther();
            refs.bMapReferences = true;
            // The same copy is mapped a second time from its source, now that the batch's entries
            // are in. What is still unresolved after this is final and goes to m_aLost.
            d.pCopy->Clone(d.pSource, refs);
            NoteUnresolved(d.pOther, refs);
            if (zcLanguage* section = zGetNodeSection(d.pEntry))
                section->m_bRebuildRefCache = true;  // rebuilt by its next user
        }
    }
    // Runs after the lock is released. An entry with several deferred reference nodes is announced
    // once, but a row is compared for each of them.
    std::set<zcEntry*> refreshed;
    for (const zsDeferredRefs& d : deferred) {
        if (refreshed.insert(d.pEntry).second)
            m_Host.EntryContentChanged(d.pEntry);
        // DoAdd passes no row when the row already showed another entry of this dictionary; a row
        // that no longer shows this entry is skipped too.
        if (d.pRow && d.pRow->pNode == d.pEntry)
            m_Engine.RecompareCounted(*d.pRow, d.pEntry, d.pOther);
    }
}

void zcMergeActions::ReportLost(size_t from)
{
    // `from` is the size of m_aLost when the action began, so an action that lost nothing shows no
    // message. In a batch the losses stay in m_aLost for the caller.
    if (!m_bInBatch && m_aLost.size() > from)
        m_Host.ShowMessage(LostRefsMessage(), false);
}

// ---------------------------------------------------------------- the questions

bool zcMergeActions::MayEdit(zcEntry* entry)
{
    // Has to be called before the write lock is taken and before any content changes, so that a
    // refusal leaves the entry as it was.
    zcDocument* doc = m_Engine.GetCurrent();
    if (!zUserCanEditEntries(doc)) {
        if (!m_bInBatch)
            m_Host.ShowMessage(L"You may not edit entries in this dictionary.", true);
        return false;
    }
    // The entries holding sense references into this one change too.
    std::vector<zcEntry*> touched{entry};
    std::vector<zcReferences*> referrers;
    LemmaFindReferrers(entry, referrers);
    // Referrers with no sense reference into the entry are left out, as SaveSenseRefs and
    // RecreateSenseRefs do not write to them. An owner with several such nodes is asked for once.
    for (zcReferences* refs : referrers)
        if (refs->GetNumRefSenses(entry->GetID()) > 0)
            if (zcEntry* owner = zGetNodeEntry(refs, true);
                owner && owner != entry && std::find(touched.begin(), touched.end(), owner) == touched.end())
                touched.push_back(owner);
    // The first refusal ends the asking and the whole action: content rewritten without the right
    // to change a referrer could not have its sense references attached again.
    for (zcEntry* e : touched)
        if (!zRequestModify(e, true)) {
            if (!m_bInBatch)
                m_Host.ShowMessage(L"Could not check out or modify all required entries.", true);
            return false;
        }
    return true;
}

// ---------------------------------------------------------------- the actions

zeMergeOutcome zcMergeActions::Add(zsCompareItem* row, zsCompareItem** newRow)
{
    // The list is cleared here and not in DoAdd, because a batch calls DoAdd for many rows and
    // gathers their losses. Replace and Merge do the same.
    m_aLost.clear();
    return DoAdd(row, newRow);
}

zeMergeOutcome zcMergeActions::Replace(zsCompareItem* row)
{
    m_aLost.clear();
    return DoReplace(row);
}

zeMergeOutcome zcMergeActions::Merge(zsCompareItem* row)
{
    m_aLost.clear();
    return DoMerge(row);
}

zeMergeOutcome zcMergeActions::DoAdd(zsCompareItem* row, zsCompareItem** newRow)
{
    // Set before the first return, so the caller can test it after every outcome.
    if (newRow)
        *newRow = nullptr;
    zcEntry* other = row ? AsEntry(row->pNodeOther) : nullptr;
    zcDocument* doc = m_Engine.GetCurrent();
    zcLanguage* section = SectionOf(doc, m_Engine.GetSection());
    if (!other || !section)
        return zeMergeOutcome::Nothing;
    moLog("CMP: DoAdd");
    const size_t lostFrom = m_aLost.size();
    if (!zUserCanAddEntries(doc)) {
        if (!m_bInBatch)
            m_Host.ShowMessage(kMayNotAdd, true);
        return zeMergeOutcome::Refused;
    }
    zcEntry* entry = nullptr;
    {
        zcDocumentWriteLock lock(doc);
        entry = AsEntry(doc->AllocateElementByID(ELEMID_ENTRY));
        if (!entry)
            return zeMergeOutcome::Stopped;
        zcCloneContext ctx;
        ctx.pTargetDoc = doc;
        ctx.pSourceDoc = m_Engine.GetOther();
        ctx.bOverwriteAttributes = true;
        ctx.bSkipDuplicates = false;
        // The references are collected during the copy and mapped by MapTakenOverRefs once the
        // entry is in the section, so that references to the entry itself have something to find.
        ctx.bRefsAtEnd = true;
        entry->CloneTree(other, ctx);
        entry->SetChanged(true, false);
        entry->SetNew(true, false);
        // A negative result means the section did not take the entry. The tree then still belongs
        // to this method and is freed here.
        if (section->InsertEntry(entry) < 0) {
            doc->DeleteTreeFromMem(entry);
            return zeMergeOutcome::Stopped;
        }
        // With a current entry already in the row, the new one gets a row of its own below, so
        // there is no row to compare again when deferred references are resolved.
        MapTakenOverRefs(ctx, entry, other, row->pNode ? nullptr : row);
        ++m_Engine.m_nAdded;
        section->m_bRebuildRefCache = true;  // rebuilt by its next user
    }
    // Called after the lock's scope has ended. The second argument is false in a batch; EndBatch
    // then passes the last inserted entry on once.
    m_Host.EntryInserted(entry, !m_bInBatch);
    if (m_bInBatch)
        m_pLastInserted = entry;
    // An empty current side takes the new entry. Otherwise the row keeps its pair, and the added
    // entry gets a new row, which is handed back through `newRow`.
    if (!row->pNode) {
        m_Engine.RecompareCounted(*row, entry, other);
    } else {
        zsCompareItem* added = m_Engine.InsertCurrentOnlyRow(row, entry);
        if (newRow)
            *newRow = added;
    }
    ReportLost(lostFrom);
    return zeMergeOutcome::Done;
}

zeMergeOutcome zcMergeActions::DoReplace(zsCompareItem* row)
{
    zcEntry* entry = row ? AsEntry(row->pNode) : nullptr;
    zcEntry* other = row ? AsEntry(row->pNodeOther) : nullptr;
    zcDocument* doc = m_Engine.GetCurrent();
    if (!entry || !other || !doc)
        return zeMergeOutcome::Nothing;
    moLog("CDlgCompare::DoReplace");
    if (!MayEdit(entry))
        return zeMergeOutcome::Refused;
    const size_t lostFrom = m_aLost.size();
    std::set<zcEntry*> referrers;
    {
        zcDocumentWriteLock lock(doc);
        // The whole new content first, apart from the document's entries.
        zcNode* copy = doc->AllocateElementByID(ELEMID_ENTRY, false);
        // Up to here the entry is untouched, so giving up needs no undoing.
        if (!copy)
            return zeMergeOutcome::Stopped;
        zcCloneContext ctx;
        ctx.pTargetDoc = doc;
        ctx.pSourceDoc = m_Engine.GetOther();
        ctx.bOverwriteAttributes = true;
        ctx.bSkipDuplicates = false;
        ctx.bRefsAtEnd = true;
        copy->CloneTree(other, ctx);

        // Then the swap, which cannot fail half-way.
        const int homonym = entry->GetHomNum();
        std::vector<zsSavedSenseRef> saved;
        // With the entry itself as the node, this covers senses at every depth. It has to come
        // before the deletion, as the positions are read from the old content.
        SaveSenseRefs(entry, entry, saved);
        while (entry->GetNumChildren() > 0)
            doc->DeleteTreeFromDoc(entry->GetChild(0));
        // Without the reset, an attribute that is set in the old entry and absent from the new one
        // could keep its old value.
        for (unsigned i = 0; i < entry->GetNumAttributes(); ++i)
            entry->ResetAttributeValue(static_cast<int>(i));
        zcCloneContext own;
        // The copy was already converted to this document, so source and target are the same here.
        // Clone brings over the entry's own values; the children follow by being moved.
        own.pTargetDoc = own.pSourceDoc = doc;
        entry->Clone(copy, own);
        // The children are moved, not cloned again, because ctx.apRefL points at reference nodes
        // among them and MapTakenOverRefs still needs those. Taking the first and adding it last
        // keeps their order.
        while (copy->GetNumChildren() > 0) {
            zcNode* child = copy->GetChild(0);
            copy->RemoveChild(child);
            entry->AddChildLast(child);
        }
        zDeleteTree(copy);
        MapTakenOverRefs(ctx, entry, other, row);
        // The entry keeps the number it had: homonym 2 stays 2 even when the other dictionary
        // calls it 1.
        entry->SetHomNum(homonym);
        RecreateSenseRefs(entry, saved);
        // Collected under the lock and announced after it. The set makes sure that an owner of
        // several references is announced once, and the entry itself has its own call.
        for (const zsSavedSenseRef& record : saved)
            if (zcEntry* owner = zGetNodeEntry(record.pRefs, true); owner && owner != entry)
                referrers.insert(owner);
        if (zcLanguage* section = zGetNodeSection(entry))
            section->m_bRebuildRefCache = true;  // rebuilt by its next user
    }
    m_Host.EntryContentChanged(entry);
    for (zcEntry* owner : referrers)
        m_Host.EntryContentChanged(owner);
    m_Engine.RecompareCounted(*row, entry, other);
    ReportLost(lostFrom);
    return zeMergeOutcome::Done;
}

zeMergeOutcome zcMergeActions::DoMerge(zsCompareItem* row)
{
    zcEntry* entry = row ? AsEntry(row->pNode) : nullptr;
    zcEntry* other = row ? AsEntry(row->pNodeOther) : nullptr;
    zcDocument* doc = m_Engine.GetCurrent();
    if (!entry || !other || !doc || !doc->GetDTD())
        return zeMergeOutcome::Nothing;
    moLog("CMP: DoMerge");
    if (!MayEdit(entry))
        return zeMergeOutcome::Refused;
    const size_t lostFrom = m_aLost.size();
    std::wstring stoppedAt;
    std::set<zcEntry*> referrers;
    {
        zcDocumentWriteLock lock(doc);
        zcDTD* dtd = doc->GetDTD();
        // Used to find duplicates only: counting and highlighting are switched off so that these
        // tests add nothing to the differences shown for the row.
        zsCompareContext duplicate = m_Engine.Merge().m_CompareContext;
        duplicate.bStrictAttributeTypes = m_Options.tree.bAttrTypesStrict;
        duplicate.bCompareElementIDs = false;
        duplicate.bCompareElementTypesByName = m_Options.tree.bCompareElementTypesByName;
        duplicate.bCompareNodeIDs = m_Options.tree.bCompareNodeIDs;
        duplicate.bCountDifferences = false;
        duplicate.bCollectHighlights = false;
        zcCloneContext ctx;
        ctx.pTargetDoc = doc;
        ctx.pSourceDoc = m_Engine.GetOther();
        ctx.bSkipDuplicates = m_Options.bSkipDuplicates;
        ctx.pDuplicateCompare = &duplicate;
        ctx.aIgnoreFields = m_Options.aIgnoreFields;
        ctx.bMapReferences = true;
        // Merges the entry's own data; its children are dealt with one by one below.
        entry->Clone(other, ctx);

        const std::vector<zcNode*> subs(other->GetChildren().begin(), other->GetChildren().end());
        for (zcNode* sub : subs) {
            // Matched by name, since the other dictionary has its own DTD. Null for text nodes and
            // for elements this dictionary does not define.
            zcElement* elem = sub->GetElement() ? dtd->FindElementByName(sub->GetElement()->GetName()) : nullptr;
            // Two ways to pair children: by element and node ID, or by comparing their content.
            // The restrictions apply to the first way only, which also passes over text nodes, as
            // they have no element.
            if (m_Options.bSameID) {
                if (!elem || ElementIgnored(m_Options, elem) || !PassesRestrictions(m_Options, sub))
                    continue;
                zcNode* match = nullptr;
                for (zcNode* child : entry->GetChildren())
                    if (child->GetElement() == elem && child->GetID() == sub->GetID()) {
                        match = child;
                        break;
                    }
                // The matching node stays and its content is replaced, so references to the node
                // itself remain valid. References to senses below it are saved and attached again
                // by position. Without a match the child is added as a new one.
                if (match) {
                    std::vector<zsSavedSenseRef> saved;
                    SaveSenseRefs(entry, match, saved);
                    while (match->GetNumChildren() > 0)
                        doc->DeleteTreeFromDoc(match->GetChild(0));
                    zcCloneContext same;
                    same.pTargetDoc = doc;
                    same.pSourceDoc = m_Engine.GetOther();
                    same.bOverwriteAttributes = true;
                    same.bSkipDuplicates = false;
                    same.bMapReferences = true;
                    match->CloneTree(sub, same);
                    NoteUnresolved(other, same);
                    RecreateSenseRefs(entry, saved);
                    for (const zsSavedSenseRef& record : saved)
                        if (zcEntry* owner = zGetNodeEntry(record.pRefs, true); owner && owner != entry)
                            referrers.insert(owner);
                    continue;
                }
            } else {
                // Text is compared with nodes of the same class, elements with children of the
                // same element. An element unknown here is skipped, while text always has a
                // counterpart.
                const bool textLike = IsTextLike(sub);
                if (!textLike && (!elem || ElementIgnored(m_Options, elem)))
                    continue;
                bool isDuplicate = false;
                for (zcNode* child : entry->GetChildren()) {
                    const bool sameKind = textLike ? child->GetClassType() == sub->GetClassType()
                                                   : !IsTextLike(child) && child->GetElement() == elem;
                    // A fresh copy for each comparison, so that nothing one comparison leaves in
                    // it reaches the next. Children added earlier in this merge are compared too:
                    // of two identical notes in the other entry, the first is added and the second
                    // is found to be a duplicate.
                    zsCompareContext cc = duplicate;
                    if (sameKind && child->CompareTree(sub, cc)) {
                        isDuplicate = true;
                        break;
                    }
                }
                if (isDuplicate)
                    continue;
                if (!textLike && entry->GetElement()) {
                    zcChildRelation relation;
                    // An element the structure allows once is merged into the one already there,
                    // as adding a second would break the DTD's rule. If none is there yet, it is
                    // made like any other.
                    if (entry->GetElement()->GetChildByID(elem->GetID(), relation) &&
                        (relation.eConstraint == CHILD_ONE || relation.eConstraint == CHILD_ZEROORONE))
                        if (zcNode* existing = entry->GetNthChildOfElementType(elem->GetID(), 0)) {
                            existing->CloneTree(sub, ctx);
                            continue;
                        }
                }
            }
            zcNode* made = AllocateLike(doc, sub, elem);
            if (!made) {
                // Leaves the loop but not the method: what was merged so far is kept, so the steps
                // after the lock still have to run.
                stoppedAt = elem ? elem->GetName() : L"text";
                break;
            }
            entry->AddChildOrdered(made);
            made->CloneTree(sub, ctx);
        }
        // One call for the whole loop, as `ctx` gathers the unresolved references of the entry and
        // of the children cloned with it. Children matched by ID use their own context and are
        // noted there.
        NoteUnresolved(other, ctx);
        if (zcLanguage* section = zGetNodeSection(entry))
            section->m_bRebuildRefCache = true;  // rebuilt by its next user
    }
    // What was merged is marked and shown, also when the merge stopped.
    m_Host.EntryContentChanged(entry);
    for (zcEntry* owner : referrers)
        m_Host.EntryContentChanged(owner);
    m_Engine.RecompareCounted(*row, entry, other);
    ReportLost(lostFrom);
    if (!stoppedAt.empty()) {
        moLog(L"CMP: the merge stopped: no node of %ls could be made", stoppedAt.c_str());
        if (!m_bInBatch)
            m_Host.ShowMessage(L"The merge stopped: a node of \"" + stoppedAt +
                               L"\" could not be made. What was merged before it is kept.",
                           true);
        return zeMergeOutcome::Stopped;
    }
    return zeMergeOutcome::Done;
}

namespace {
// Tells a batch's progress how far it is before row `i` of `n`; false when the user cancelled.
bool ProgressGoesOn(const std::function<bool(int percent)>& progress, size_t i, size_t n)
{
    // Without a callback the batch goes on. The fraction is cut off: row 3 of 8 gives 37. Callers
    // pass i < n, so n is not 0 here and 100 is not reported.
    return !progress || progress(static_cast<int>(static_cast<float>(i) / static_cast<float>(n) * 100.0f));
}
} // namespace

zsBatchSummary zcMergeActions::Batch(const zsBatchOptions& options, const std::vector<zsCompareItem*>& rows,
                                     const std::function<bool(int percent)>& progress)
{
    moLog("CDlgCompare::DoBatchMerge");
    zsBatchSummary summary;
    BeginBatch();
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        if (!ProgressGoesOn(progress, i, n)) {
            // EndBatch still runs after a cancel: the rows already done are kept, and their
            // deferred references have to be resolved.
            summary.bCancelled = true;
            break;
        }
        zsCompareItem* row = rows[i];
        if (!row)
            continue;
        zeMergeOutcome outcome = zeMergeOutcome::Nothing;
        int* count = nullptr;
        // Rows whose two entries do not differ (nResult 0) are left alone. Replacing comes before
        // merging when both options would apply; with bReplaceIfNewer alone, a differing row of
        // another class is not touched.
        if (row->pNode && row->pNodeOther && row->nResult != 0) {
            if (options.bReplaceAlways ||
                (options.bReplaceIfNewer && zGetCompareClass(*row) == COMPARE_DIFFERENTNEWER)) {
                outcome = DoReplace(row);
                count = &summary.nReplaced;
            } else if (options.bMergeAll) {
                outcome = DoMerge(row);
                count = &summary.nMerged;
            }
        } else if (!row->pNode && row->pNodeOther && options.bAddAll) {
            outcome = DoAdd(row, nullptr);
            count = &summary.nAdded;
        }
        // `count` is set in each branch that calls an action, and without one the outcome stays
        // Nothing, so the pointer is not null here.
        if (outcome == zeMergeOutcome::Done || outcome == zeMergeOutcome::Stopped)
            ++*count;
        else if (outcome == zeMergeOutcome::Refused)
            ++summary.nRefused;
    }
    EndBatch();
    return summary;
}

// Unlike Batch, this also adds an entry for a row that already has a current one; the extra rows
// made for those are returned through `newRows`.
zsBatchSummary zcMergeActions::AddRows(const std::vector<zsCompareItem*>& rows,
                                       const std::function<bool(int percent)>& progress,
                                       std::vector<zsCompareItem*>* newRows)
{
    moLog("CMP: AddRows,%zu", rows.size());
    zsBatchSummary summary;
    BeginBatch();
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        if (!ProgressGoesOn(progress, i, n)) {
            summary.bCancelled = true;
            break;
        }
        zsCompareItem* row = rows[i];
        if (!row || !row->pNodeOther)
            continue;
        zsCompareItem* added = nullptr;
        const zeMergeOutcome outcome = DoAdd(row, &added);
        if (outcome == zeMergeOutcome::Done)
            ++summary.nAdded;
        if (added && newRows)
            newRows->push_back(added);
        if (outcome == zeMergeOutcome::Refused) {
            // The right is the document's: no later row would pass.
            ++summary.nRefused;
            break;
        }
    }
    EndBatch();
    return summary;
}

// To be called after AddRows, which shows nothing itself. m_aLost keeps the batch's losses until
// the next action or batch clears it.
void zcMergeActions::ReportAddedRows(const zsBatchSummary& summary)
{
    if (summary.nRefused > 0)
        m_Host.ShowMessage(kMayNotAdd, true);
    if (!m_aLost.empty())
        m_Host.ShowMessage(LostRefsMessage(), false);
}

void zcMergeActions::BeginBatch()
{
    // Starts from empty lists, so losses and deferred references of an earlier run do not mix in.
    // While the flag is set, the actions hold back their messages and unmapped references are
    // deferred; EndBatch has to follow on every path.
    m_aLost.clear();
    m_aDeferred.clear();
    m_bInBatch = true;
    m_pLastInserted = nullptr;
}

void zcMergeActions::EndBatch()
{
    // The deferred references are resolved after the last row and before the host hears that the
    // batch has ended, so the views it updates then show the mapped references.
    m_bInBatch = false;
    ResolveDeferredRefs();
    // The views follow once, not once per row: a batch may add thousands of entries.
    zcEntry* last = m_pLastInserted;
    m_pLastInserted = nullptr;
    // Null when the batch inserted no entry, for example when it only replaced or merged.
    m_Host.BatchEnded(last);
}
