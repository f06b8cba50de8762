/*
 * Counts the nodes of one or two node sets into per-type records and document-wide maps, and wraps
 * that in the view's Recount. statsCalc takes the read lock, splits the roots into an own and an
 * other list, and drives one zcCensusRun in a fixed order: Prepare, AddUnits for the progress
 * total, WalkSet, Finish. During the walk an element or attribute hit goes to either the own or
 * the all field, so the all field holds just the other set until the merge, while child
 * distributions and reference maps are fed directly. A cancelled run stops before the merge, and
 * Recount discards it.
 */
#include "editor/statistics/statscensus.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/references.h"
#include "quendle/runtime/progress.h"

// Also drops the zero entries Prepare seeds in the reference maps and the records it appends, so a
// cleared census has to go through Prepare again before a walk.
void zsStatsCensus::Clear()
{
    m_nText = m_nTextAll = m_nCDATA = m_nCDATAAll = m_nErrors = m_nErrorsAll = 0;
    m_ErrorTypes.clear();
    m_vChildCountElements.clear();
    m_RefTypes.clear();
    m_NumRefEntries.clear();
    m_NumRefSenses.clear();
    m_RefTypesAll.clear();
    m_NumRefEntriesAll.clear();
    m_NumRefSensesAll.clear();
}

int zStatsElementIndex(const zStatsElementTable& table, unsigned elemID)
{
    auto it = std::lower_bound(table.begin(), table.end(), elemID,
                               [](const std::pair<unsigned, int>& e, unsigned id) { return e.first < id; });
    // lower_bound stops at the first ID not below the one sought, so the equality test tells a hit
    // from a near miss: in {(3,1),(7,0)} ID 7 gives 0, while ID 5 also lands on 7 and gives -1.
    return it != table.end() && it->first == elemID ? it->second : -1;
}

void statsDLIC(zcLSMap* map, const zcNode* node, const zcAttribute* attr)
{
    const zcAttrList* list = attr ? attr->GetList() : nullptr;
    if (!map || !node || !list)
        return;
    // 0 stands for no item: it is the start value, a failed text lookup is taken to return it, and
    // it is filtered out before the map is touched.
    unsigned id = 0;
    switch (attr->GetType()) {
        case ATTR_LISTN:
        case ATTR_LISTNS:
            // A multiple list is counted item by item and returns here, because the single id
            // below can carry one item at most.
            for (int item : node->GetAttributeListN(attr))
                map->Increment(item);
            return;
        case ATTR_LIST:
            id = node->GetAttributeListID(attr);
            break;
        case ATTR_CDATA:
            id = list->FindByText(node->GetAttributeS(attr));
            break;
        case ATTR_NDATA:
            id = list->FindByText(std::to_wstring(node->GetAttributeI(attr)).c_str());
            break;
        default:
            return;
    }
    if (id != 0)
        map->Increment((int)id);
}

namespace
{

void Bump(zStatsRefMap& map, int key) { ++map[key]; }

// One run's walk over the own and the other set.
class zcCensusRun
{
public:
    zcCensusRun(zsStatsCensus& census, std::vector<zsStatsElement>& elements, bool extended, zcProgress* progress)
        : m_Census(census), m_Elements(elements), m_bExtended(extended), m_pProgress(progress)
    {
    }

    // Step one: the records and the lookup table.
    void Prepare(zcDTD* dtd)
    {
        // Table positions count from this run's first record, so records already in the list are
        // left alone. m_vChildCountElements has no such offset: it is indexed by the bare position
        // and has to be empty on entry.
        const size_t first = m_Elements.size();
        for (unsigned i = 0; dtd && i < dtd->GetNumElements(); ++i) {
            zcElement* elem = dtd->GetElement(i);
            if (!elem || zIsSpecialElement(elem->GetID()))
                continue;
            m_Table.emplace_back(elem->GetID(), (int)(m_Elements.size() - first));
            zsStatsElement rec;
            rec.m_pElement = elem;
            m_Elements.push_back(rec);
            // The copy is taken before the vectors are sized, so the second list carries no
            // attribute or child records.
            m_Census.m_vChildCountElements.push_back(rec);
        }
        // Structure order need not be ID order, and the lookup is a binary search. Positions
        // travel with their IDs: types 9 and 4, in that order, become (4,1), (9,0).
        std::sort(m_Table.begin(), m_Table.end());
        m_nFirst = first;
        const size_t n = m_Elements.size() - first;
        for (size_t k = first; k < m_Elements.size(); ++k) {
            zsStatsElement& rec = m_Elements[k];
            rec.m_vAttributes.resize(rec.m_pElement->GetNumAttributes());
            rec.m_vChildren.resize(n);
        }
        m_ChildCounts.assign(n, 0);
        m_Census.m_RefTypes[0] = 0;
        m_Census.m_RefTypesAll[0] = 0;
        for (int i = 0; dtd && i < dtd->GetNumCrossRefTypes(); ++i)
            if (zcRefType* type = dtd->GetCrossRefTypeByIndex((unsigned)i)) {
                m_Census.m_RefTypes[type->GetID()] = 0;
                m_Census.m_RefTypesAll[type->GetID()] = 0;
            }
    }

    // The progress display counts the children of the set roots (the entries).
    void AddUnits(zcNode* root) { m_nUnits += root ? root->GetNumChildren() : 0; }

    // Walks the set root and its subtree; false when cancelled.
    bool WalkSet(zcNode* root, bool own, int& nodes)
    {
        if (!root)
            return true;
        m_bOwn = own;
        m_pNodes = &nodes;
        // The root is counted without recursion and its children are then walked in full one by
        // one, which gives a point after each child where progress is shown and a cancel takes
        // effect.
        Visit(root, false);
        for (zcNode* child : root->GetChildren()) {
            Visit(child, true);
            ++m_nUnitsDone;
            if (m_pProgress && m_pProgress->ShouldUpdate()) {
                // Doubles keep the product with 100 from overflowing long; 50 of 200 units give
                // 25.
                const int pct = m_nUnits ? (int)((double)m_nUnitsDone * 100.0 / (double)m_nUnits) : 0;
                if (!m_pProgress->Update(pct, std::to_wstring(m_nUnitsDone) + L"/" + std::to_wstring(m_nUnits)))
                    return false;
            }
        }
        return true;
    }

    // Final merge: own counts into the all counts, histogram key sets aligned and sorted.
    void Finish()
    {
        // Own 3 and other 5 arrive as m_nCount 3 and m_nCountAll 5 and leave as 3 and 8, so a
        // second call would add the own counts again. m_nParentsAll needs no sum, since
        // CountElement raises it for both sets.
        for (size_t k = m_nFirst; k < m_Elements.size(); ++k) {
            zsStatsElement& rec = m_Elements[k];
            rec.m_nCountAll += rec.m_nCount;
            for (zsStatsAttribute& a : rec.m_vAttributes)
                a.m_nCountAll += a.m_nCount;
            for (zsStatsChild& c : rec.m_vChildren)
                AlignAndSort(c.m_Distribution, c.m_DistributionAll);
            AlignAndSort(rec.m_NumChildren, m_Census.m_vChildCountElements[k - m_nFirst].m_NumChildren);
        }
        if (m_nSkipped > 0)
            zcLog::LogStr("STATS: " + std::to_string(m_nSkipped) +
                          " nodes of element types missing from the structure were not counted by type");
    }

private:
    static void AlignAndSort(zcLSMap& a, zcLSMap& b)
    {
        // Each map lends its keys to the other as zeros: own {1,3} against all {1,2,3} gives the
        // own map a 2 with count 0. Sorting comes after both loops, so the added keys are put in
        // place too.
        for (const auto& [key, value] : a.Entries())
            b.AddZero(key);
        for (const auto& [key, value] : b.Entries())
            a.AddZero(key);
        a.SortKeys();
        b.SortKeys();
    }

    void Visit(zcNode* node, bool recurse)
    {
        // The node total rises whatever the class; a class that is not text, CDATA or error is
        // handled as an element. CountElement has finished with its scratch vectors before the
        // recursion below starts, so nested nodes can share them.
        ++*m_pNodes;
        const int cls = node->GetClassType();
        if (cls == NODE_TEXTNODE)
            ++(m_bOwn ? m_Census.m_nText : m_Census.m_nTextAll);
        else if (cls == NODE_CDATA)
            ++(m_bOwn ? m_Census.m_nCDATA : m_Census.m_nCDATAAll);
        else if (cls == NODE_ERROR) {
            ++(m_bOwn ? m_Census.m_nErrors : m_Census.m_nErrorsAll);
            if (m_bOwn)
                ++m_Census.m_ErrorTypes[static_cast<zcErrorNode*>(node)->GetErrorType()];
        }
        else
            CountElement(node);
        if (recurse)
            for (zcNode* child : node->GetChildren())
                Visit(child, true);
    }

    void CountElement(zcNode* node)
    {
        zcElement* elem = node->GetElement();
        // Prepare leaves special types out of the table, so they return here before they could be
        // logged as missing from the structure.
        if (elem && zIsSpecialElement(elem->GetID()))
            return;
        const int pos = elem ? zStatsElementIndex(m_Table, elem->GetID()) : -1;
        // The pointer comparison also rejects an element object that merely shares its ID with a
        // record's.
        if (pos < 0 || m_Elements[m_nFirst + (size_t)pos].m_pElement != elem) {
            ++m_nSkipped;
            return;
        }
        zsStatsElement& rec = m_Elements[m_nFirst + (size_t)pos];
        // References are counted ahead of the extended check, since a short run fills their maps
        // too.
        if (elem->GetClass() == NODE_REFERENCES)
            if (auto* refs = dynamic_cast<zcReferences*>(node))
                CountReferences(refs);
        ++(m_bOwn ? rec.m_nCount : rec.m_nCountAll);
        if (!m_bExtended)
            return;
        if (m_bOwn) {
            rec.m_NumChildren.Increment(node->GetNumChildren());
            m_Census.m_vChildCountElements[(size_t)pos].m_NumChildren.Increment(node->GetNumChildren());
        }
        // One pass over the children into a count per element record.
        m_Touched.clear();
        // Children b, c, b leave counts b=2, c=1 and m_Touched {b, c}. A position enters m_Touched
        // on its first hit, so the next loop handles each type once without scanning all records.
        for (zcNode* child : node->GetChildren()) {
            const int c = child->GetClassType();
            if (c == NODE_TEXTNODE || c == NODE_CDATA || c == NODE_ERROR) {
                if (m_bOwn)
                    ++(c == NODE_TEXTNODE ? rec.m_nTextChildren : c == NODE_CDATA ? rec.m_nCDATAChildren : rec.m_nErrorChildren);
                continue;
            }
            zcElement* ce = child->GetElement();
            const int cp = ce ? zStatsElementIndex(m_Table, ce->GetID()) : -1;
            if (cp < 0)
                continue;
            if (m_ChildCounts[(size_t)cp]++ == 0)
                m_Touched.push_back(cp);
        }
        for (int cp : m_Touched) {
            const int n = m_ChildCounts[(size_t)cp];
            // Restores the zero that the next node's first-hit test relies on.
            m_ChildCounts[(size_t)cp] = 0;
            zsStatsChild& cr = rec.m_vChildren[(size_t)cp];
            if (m_bOwn) {
                ++cr.m_nParents;
                cr.m_Distribution.Increment(n);
            }
            ++cr.m_nParentsAll;
            // Parents without a child of this type add no key 0; for the own set their number is
            // m_nCount less m_nParents.
            cr.m_DistributionAll.Increment(n);
        }
        const unsigned numAttrs = std::min<unsigned>((unsigned)rec.m_vAttributes.size(), elem->GetNumAttributes());
        for (unsigned i = 0; i < numAttrs; ++i) {
            const zcAttribute* attr = elem->GetAttribute(i);
            zsStatsAttribute& ar = rec.m_vAttributes[i];
            if (zAttributeHasValue(node, attr, true))
                ++(m_bOwn ? ar.m_nCount : ar.m_nCountAll);
            if (!attr->GetList())
                continue;
            if (m_bOwn) {
                // An instance with nothing selected counts under key 0.
                if (attr->IsMultiList())
                    ++ar.m_NumSelected[(int)node->GetAttributeListN(attr).size()];
                statsDLIC(&ar.m_ListItems, node, attr);
            }
            else
                statsDLIC(&ar.m_ListItemsOther, node, attr);
        }
    }

    void CountReferences(zcReferences* refs)
    {
        // A node with two references of type 5 adds 1 to key 2 of m_NumRefEntries and 2 to key 5
        // of m_RefTypes. The all maps are fed from both sets here, which is why Finish leaves them
        // out.
        const int n = refs->GetNumRefEntries();
        if (m_bOwn)
            Bump(m_Census.m_NumRefEntries, n);
        Bump(m_Census.m_NumRefEntriesAll, n);
        for (int j = 0; j < n; ++j) {
            const int type = (int)refs->GetRefType(j);
            const int senses = refs->GetNumRefSenses(refs->GetRefEntryID(j));
            if (m_bOwn) {
                Bump(m_Census.m_RefTypes, type);
                Bump(m_Census.m_NumRefSenses, senses);
            }
            Bump(m_Census.m_RefTypesAll, type);
            Bump(m_Census.m_NumRefSensesAll, senses);
        }
    }

    zsStatsCensus& m_Census;
    std::vector<zsStatsElement>& m_Elements;
    const bool m_bExtended;
    zcProgress* const m_pProgress;
    size_t m_nFirst = 0;
    zStatsElementTable m_Table;
    std::vector<int> m_ChildCounts;  // per element record, zero between nodes
    std::vector<int> m_Touched;      // records counted for the current node
    bool m_bOwn = true;
    int* m_pNodes = nullptr;
    long m_nSkipped = 0;
    long m_nUnits = 0, m_nUnitsDone = 0;
};

}  // namespace

bool statsCalc(zcDictionary* dict, zcNode* root, zcNode* section, zsStatsCensus* census,
               std::vector<zsStatsElement>* elements, bool extended, int* ownNodes, int* allNodes,
               zcProgress* progress)
{
    if (!census || !elements)
        return true;
    zcNode* top = dict ? static_cast<zcNode*>(dict) : root;
    zcDocument* doc = top ? zGetNodeDoc(top) : nullptr;
    // Held until the function returns, so the structure, the section list and both walks see the
    // same document state.
    zcDocumentReadLock lock(doc);
    zcLog::LogStr("STATS: CalculateStats");
    zcCensusRun run(*census, *elements, extended, progress);
    run.Prepare(doc ? doc->GetDTD() : nullptr);

    std::vector<zcNode*> own, other;
    // A section that is not in this dictionary leaves the own list empty. Without a section, root
    // is walked, or the dictionary when root is null; with neither, nothing is.
    if (section && dict && dict->GetNumSections() > 0) {
        for (int i = 0; i < dict->GetNumSections(); ++i)
            if (zcNode* s = dict->GetSection(i))
                (s == section ? own : other).push_back(s);
    }
    else if (zcNode* r = root ? root : dict)
        own.push_back(r);
    // Both sets are sized before either is walked, so the percentage runs against a fixed total.
    for (zcNode* r : own)
        run.AddUnits(r);
    for (zcNode* r : other)
        run.AddUnits(r);
    int nOwn = 0, nOther = 0;
    // A cancel in either loop skips the merge and leaves the caller's node counters unchanged.
    for (zcNode* r : own)
        if (!run.WalkSet(r, true, nOwn))
            return false;
    for (zcNode* r : other)
        if (!run.WalkSet(r, false, nOther))
            return false;
    census->m_nTextAll += census->m_nText;
    census->m_nCDATAAll += census->m_nCDATA;
    census->m_nErrorsAll += census->m_nErrors;
    run.Finish();
    if (ownNodes)
        *ownNodes += nOwn;
    if (allNodes)
        *allNodes += nOwn + nOther;
    return true;
}

bool CStatisticsView::Recount(zcNode* root, zcNode* section, bool extended, zcProgress* progress)
{
    // statsCalc appends records and adds to the counters, so leftovers would mix into the new run.
    m_vElements.clear();
    m_Census.Clear();
    m_nOwnNodes = m_nAllNodes = 0;
    zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    if (statsCalc(dict, root, section, &m_Census, &m_vElements, extended, &m_nOwnNodes, &m_nAllNodes, progress))
        return true;
    m_vElements.clear();
    m_Census.Clear();
    m_nOwnNodes = m_nAllNodes = 0;
    return false;
}
