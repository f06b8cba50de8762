#pragma once
// The statistics census of a section window: how often each element type, attribute and list
// item occurs, how many children of each type the instances have, text, CDATA and error nodes,
// and references by type, counted in one walk for two node sets.
//
// Contract:
// - The own set is the section the window shows (or, without a section, the subtree it shows);
//   the other set is every other section of the dictionary. Records carry an own count and an
//   all count (own plus other). Entry filters are ignored: every node of both sets counts.
// - A run never loads entries: the caller asks for a full load first (zRequestLoadAll) and shows
//   nothing when that fails. A run takes the document's read lock for its walk and changes
//   nothing in the document.
// - Without the extended flag a run fills only the element counts, the node and error counts,
//   the reference maps and the node counters; attribute and child records exist but stay empty.
// - A node whose element type is not in the structure definition is counted in the node totals
//   but under no element record; the run logs once how many such nodes it passed over.
// - GUI thread. Nothing here throws.
#include <map>
#include <vector>

#include "quendle/base/lsmap.h"

class zcAttribute;
class zcDictionary;
class zcDocument;
class zcElement;
class zcNode;
class zcProgress;
class CHtmlProvider;

/// Orders int keys as unsigned numbers (the reference maps' order).
struct zsUnsignedLess
{
    bool operator()(int a, int b) const { return (unsigned)a < (unsigned)b; }
};
using zStatsRefMap = std::map<int, int, zsUnsignedLess>;

/// The counts of one attribute of one element type.
struct zsStatsAttribute
{
    int m_nCount = 0;           ///< own instances whose attribute has a value
    int m_nCountAll = 0;        ///< the same over both sets
    zcLSMap m_ListItems;        ///< list item ID -> occurrences, own set (list attributes only)
    zcLSMap m_ListItemsOther;   ///< the same in the other set only (never merged into m_ListItems)
    std::map<int, int> m_NumSelected;  ///< own set, multiple lists: items selected -> instances
};

/// The record [parent type p][child type c]: how many c children the p instances have.
struct zsStatsChild
{
    zcLSMap m_Distribution;     ///< n -> own instances of p with exactly n children of c (n >= 1)
    zcLSMap m_DistributionAll;  ///< the same over both sets
    int m_nParents = 0;         ///< own instances of p with at least one c child
    int m_nParentsAll = 0;      ///< the same over both sets
};

/// The counts of one element type.
struct zsStatsElement
{
    zcElement* m_pElement = nullptr;
    int m_nCount = 0;     ///< own instances
    int m_nCountAll = 0;  ///< instances in both sets
    std::vector<zsStatsAttribute> m_vAttributes;  ///< one per attribute, in attribute order
    std::vector<zsStatsChild> m_vChildren;        ///< one per element record, in record order
    zcLSMap m_NumChildren;    ///< own set: number of children (any kind) -> instances
    int m_nTextChildren = 0;  ///< own set: text children of all instances
    int m_nCDATAChildren = 0;
    int m_nErrorChildren = 0;
};

/// Document-wide counts of a run.
struct zsStatsCensus
{
    int m_nText = 0, m_nTextAll = 0;
    int m_nCDATA = 0, m_nCDATAAll = 0;
    int m_nErrors = 0, m_nErrorsAll = 0;
    std::map<unsigned, int> m_ErrorTypes;  ///< own set: error type -> error nodes
    /// A second list of element records in the order of the element list; only m_NumChildren is
    /// filled, with the same counts as the first list.
    std::vector<zsStatsElement> m_vChildCountElements;
    /// Own set: references per reference type ID (key 0 and every type of the structure present
    /// from the start); reference nodes per number of referenced entries; references per number
    /// of senses they narrow their entry to.
    zStatsRefMap m_RefTypes, m_NumRefEntries, m_NumRefSenses;
    zStatsRefMap m_RefTypesAll, m_NumRefEntriesAll, m_NumRefSensesAll;  ///< the same over both sets
    void Clear();
};

/// The element-ID lookup table of a run: (element ID, record position), sorted by ID.
using zStatsElementTable = std::vector<std::pair<unsigned, int>>;

/// The record position of the element ID in the sorted table, or -1 when it is not there.
int zStatsElementIndex(const zStatsElementTable& table, unsigned elemID);

/// Adds 1 to the key of each list item the attribute holds on the node: every selected item of a
/// multiple list, the item of a list, the item whose text equals a text attribute's value or an
/// integer attribute's decimal text. A text or number that names no item adds nothing. Nothing
/// for an attribute without a list.
void statsDLIC(zcLSMap* map, const zcNode* node, const zcAttribute* attr);

/// One census run. `section` is the language section forming the own set, or null; without a
/// section (or in a dictionary without sections) the own set is the subtree of `root` (null: the
/// whole dictionary) and the other set is empty. The caller passes a cleared census, an empty
/// element list and zeroed counters: the run appends one record per element type of the
/// structure (the built-in dictionary and section types excepted, in structure order) and adds
/// the numbers of nodes it gathered into the own set and into both sets to the counters.
/// With a progress display it reports as it goes; false when the user cancelled (the records
/// then hold part of the counts and are to be discarded).
bool statsCalc(zcDictionary* dict, zcNode* root, zcNode* section, zsStatsCensus* census,
               std::vector<zsStatsElement>* elements, bool extended, int* ownNodes, int* allNodes,
               zcProgress* progress = nullptr);

/// The statistics context of one section window: its document, its preview view (where the
/// pages go; not owned), and the counts of the last run, which every statistics page reads.
class CStatisticsView
{
public:
    CStatisticsView(zcDocument* doc, CHtmlProvider* html) : m_pDoc(doc), m_pHtml(html) {}

    /// Forgets the last run's counts and counts afresh (see statsCalc); false when cancelled,
    /// and then the context holds no counts.
    bool Recount(zcNode* root, zcNode* section, bool extended, zcProgress* progress = nullptr);

    zcDocument* m_pDoc;
    CHtmlProvider* m_pHtml;
    int m_bSortByCount = 0;  ///< 1: the element table sorted by total count; else structure order
    std::vector<zsStatsElement> m_vElements;
    zsStatsCensus m_Census;
    int m_nOwnNodes = 0;
    int m_nAllNodes = 0;
};
