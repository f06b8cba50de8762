// The statistics census over small dictionaries made here: own and all counts, the extended
// fields, references, list items, child histograms and the node counters.
#include "editor/statistics/statscensus.h"

#include <gtest/gtest.h>

#include <functional>

#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{

// Bundles what one statsCalc call returns, so a test can look records up by element ID instead of
// by position. The records hold pointers to element types (m_pElement), which both lookups follow,
// so a run must not be used after the dictionary it was counted from is gone.
struct zsRun
{
    zsStatsCensus census;
    std::vector<zsStatsElement> elements;
    int own = 0, all = 0;
    bool ok = false;
    // Finds the record by a linear search on the element ID. A missing ID fails the test but does
    // not stop it: the first record is returned so that the caller's expectations still have
    // something to read. That fallback needs at least one record.
    const zsStatsElement& Rec(moID id) const
    {
        for (const zsStatsElement& e : elements)
            if (e.m_pElement->GetID() == id)
                return e;
        ADD_FAILURE() << "no record for element " << id;
        return elements.front();
    }
    // Gives a record's index, or -1 when the type has no record. The index matters beyond
    // presence: m_vChildren of a record and m_vChildCountElements of the census are in the same
    // order as the records, so tests use it to reach the matching item there.
    int Pos(moID id) const
    {
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].m_pElement->GetID() == id)
                return (int)i;
        return -1;
    }
};

// Runs the census and gathers its outputs. Callers pass either a section with a null root, which
// counts the whole dictionary with that section as the own part, or a root node with a null
// section. The result of the call is kept in ok and is left for the test to check.
zsRun Census(zsSmallDoc& d, zcNode* root, zcNode* section, bool extended, zcProgress* progress = nullptr)
{
    zsRun r;
    r.ok = statsCalc(d.dict, root, section, &r.census, &r.elements, extended, &r.own, &r.all, progress);
    return r;
}

// Two sections: section 0 has "bank" (two senses: 3 TEs and 1 TE) and "bark" (one sense, one TE),
// section 1 has "oever" (one sense with 2 TEs) and "schors" (one sense with 2 TEs and a
// Definition).
void Fill(zsSmallDoc& d)
{
    // The node totals expected further down come from here. Section 0 has 1 section node + 2
    // entries + 3 senses + 5 TEs with a text each = 16. Section 1 has 1 + 2 + 2 + 5 * 2 = 15, its
    // four TEs and the Definition each holding a text. A node added here changes these sums and
    // the child histograms.
    zcEntry* bank = d.Entry(0, L"bank");
    zcNode* s1 = d.Child(bank, ELEMID_SENSE);
    for (const wchar_t* t : {L"oever", L"rand", L"wal"})
        d.TextChild(s1, ELEMID_TE, t);
    d.TextChild(d.Child(bank, ELEMID_SENSE), ELEMID_TE, L"bank");
    d.TextChild(d.Child(d.Entry(0, L"bark"), ELEMID_SENSE), ELEMID_TE, L"schors");
    zcNode* s3 = d.Child(d.Entry(1, L"oever"), ELEMID_SENSE);
    d.TextChild(s3, ELEMID_TE, L"bank");
    d.TextChild(s3, ELEMID_TE, L"shore");
    zcNode* s4 = d.Child(d.Entry(1, L"schors"), ELEMID_SENSE);
    d.TextChild(s4, ELEMID_TE, L"bark");
    d.TextChild(s4, ELEMID_TE, L"rind");
    d.TextChild(s4, ELEMID_DEFINITION, L"outer layer");
}

}  // namespace

TEST(StatsCensus, OneSectionShownHasEveryAllCountEqualToItsOwnAndNoExtraNode)
{
    zsSmallDoc d(1);
    d.TextChild(d.Child(d.Entry(0, L"bank"), ELEMID_SENSE), ELEMID_TE, L"oever");
    d.TextChild(d.Child(d.Entry(0, L"bark"), ELEMID_SENSE), ELEMID_TE, L"schors");
    // The extended flag is needed here: without it the attribute and child fields stay at 0, and
    // the comparisons in the loop below would hold without showing anything.
    const zsRun r = Census(d, nullptr, d.Section(0), true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.own, 1 + 2 * 4);  // the section, and entry, sense, TE and text per entry
    EXPECT_EQ(r.all, r.own);
    EXPECT_EQ(r.Rec(ELEMID_ENTRY).m_nCount, 2);
    EXPECT_EQ(r.Rec(ELEMID_TE).m_nCount, 2);
    for (const zsStatsElement& e : r.elements) {
        EXPECT_EQ(e.m_nCountAll, e.m_nCount) << zToUTF8(e.m_pElement->GetName());
        for (const zsStatsAttribute& a : e.m_vAttributes)
            EXPECT_EQ(a.m_nCountAll, a.m_nCount);
        for (const zsStatsChild& c : e.m_vChildren) {
            EXPECT_EQ(c.m_nParentsAll, c.m_nParents);
            // Equal entries include equal keys: with no second section there is no child count
            // that could appear in the own histogram with 0.
            EXPECT_EQ(c.m_DistributionAll.Entries(), c.m_Distribution.Entries());
        }
    }
    // Texts have no element record. They are counted in the census itself, and they are also part
    // of the node totals above.
    EXPECT_EQ(r.census.m_nText, 2);
    EXPECT_EQ(r.census.m_nTextAll, 2);
}

TEST(StatsCensus, AWindowOnANodeThatIsNoSectionCountsItsSubtreeAsOwn)
{
    zsSmallDoc d(2);
    Fill(d);
    zcNode* bank = d.Section(0)->GetChild(0);
    // With a root node and no section, the rest of the dictionary stays out of both counts: TE
    // gives 4 for own and for all, although Fill makes 9 of them.
    const zsRun r = Census(d, bank, nullptr, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.own, 1 + 2 + 4 * 2);  // entry, two senses, four TEs with their texts
    EXPECT_EQ(r.all, r.own);
    EXPECT_EQ(r.Rec(ELEMID_ENTRY).m_nCount, 1);
    EXPECT_EQ(r.Rec(ELEMID_TE).m_nCount, 4);
    EXPECT_EQ(r.Rec(ELEMID_TE).m_nCountAll, 4);
}

TEST(StatsCensus, OwnAndAllCountsOfTwoSections)
{
    zsSmallDoc d(2);
    Fill(d);
    const zsRun r = Census(d, nullptr, d.Section(0), true);
    ASSERT_TRUE(r.ok);
    struct Case { moID elem; int own, all; };
    // Example occurs nowhere in the dictionary but still has a record, with 0 in both counts.
    // Without one, Rec would report a failure for it.
    for (const Case& c : {Case{ELEMID_ENTRY, 2, 4}, Case{ELEMID_SENSE, 3, 5}, Case{ELEMID_TE, 5, 9},
                          Case{ELEMID_DEFINITION, 0, 1}, Case{ELEMID_EXAMPLE, 0, 0}}) {
        EXPECT_EQ(r.Rec(c.elem).m_nCount, c.own) << c.elem;
        EXPECT_EQ(r.Rec(c.elem).m_nCountAll, c.all) << c.elem;
    }
    // 16 nodes for the section shown and 15 more for the other, 31 together. The last 5 * 2 stands
    // for four TEs and one Definition, each with its text.
    EXPECT_EQ(r.own, 1 + 2 + 3 + 5 * 2);
    EXPECT_EQ(r.all, r.own + 1 + 2 + 2 + 5 * 2);
    EXPECT_EQ(r.census.m_nText, 5);
    EXPECT_EQ(r.census.m_nTextAll, 10);
    // Records in structure order, the dictionary and section types left out.
    EXPECT_EQ(r.Pos(ELEMID_DICTIONARY), -1);
    EXPECT_EQ(r.Pos(ELEMID_SECTION), -1);
    // Both lists must have the same length, because a position found in one is used as an index
    // into the other.
    ASSERT_EQ(r.census.m_vChildCountElements.size(), r.elements.size());
}

TEST(StatsCensus, ChildHistogramsOfTheExtendedRun)
{
    zsSmallDoc d(2);
    Fill(d);
    const zsRun r = Census(d, nullptr, d.Section(0), true);
    const zsStatsElement& sense = r.Rec(ELEMID_SENSE);
    // A child record is picked by the child type's position among the records, not by its element
    // ID.
    const zsStatsChild& te = sense.m_vChildren[(size_t)r.Pos(ELEMID_TE)];
    // Own senses hold 3, 1 and 1 TEs; the other section's 2 and 2.
    EXPECT_EQ(te.m_nParents, 3);
    EXPECT_EQ(te.m_nParentsAll, 5);
    using E = std::vector<std::pair<int, int>>;
    // Each pair is a number of TEs and the number of senses holding that many. Own senses with 3,
    // 1 and 1 give 1 twice and 3 once, and the key 2 comes from the other section. Adding that
    // section's 2 and 2 turns its 0 into 2.
    EXPECT_EQ(te.m_Distribution.Entries(), (E{{1, 2}, {2, 0}, {3, 1}}));
    EXPECT_EQ(te.m_DistributionAll.Entries(), (E{{1, 2}, {2, 2}, {3, 1}}));
    // A child count seen only in the other section is present with 0 in the own histogram.
    const zsStatsChild& def = sense.m_vChildren[(size_t)r.Pos(ELEMID_DEFINITION)];
    EXPECT_EQ(def.m_Distribution.Entries(), (E{{1, 0}}));
    EXPECT_EQ(def.m_DistributionAll.Entries(), (E{{1, 1}}));
    EXPECT_EQ(def.m_nParents, 0);
    EXPECT_EQ(def.m_nParentsAll, 1);
    // Children of every kind per instance, own set, mirrored in the census's second list.
    EXPECT_EQ(sense.m_NumChildren.Entries(), (E{{1, 2}, {3, 1}}));
    EXPECT_EQ(r.census.m_vChildCountElements[(size_t)r.Pos(ELEMID_SENSE)].m_NumChildren.Entries(),
              sense.m_NumChildren.Entries());
    EXPECT_EQ(r.Rec(ELEMID_TE).m_nTextChildren, 5);
}

TEST(StatsCensus, WithoutTheExtendedFlagRecordsExistButOnlyTheMainCountsAreFilled)
{
    zsSmallDoc d(2);
    Fill(d);
    zcEntry* bank = static_cast<zcEntry*>(d.Section(0)->GetChild(0));
    // An error node belongs to the main counts, so it has to show up, under its type number, even
    // though the extended flag is off.
    zcErrorNode* err = d.doc->AllocateErrorNode();
    err->SetErrorType(7);
    bank->AddChildLast(err);
    d.Refs(bank)->AddRefEntry(static_cast<zcEntry*>(d.Section(0)->GetChild(1)), d.RefType(L"see"));
    // The attribute is set so that the zero attribute counts checked below come from the missing
    // flag and not from a dictionary without attributes.
    d.Section(0)->GetChild(0)->GetChild(0)->SetAttributeDeprecatedByString(d.Attr(ELEMID_SENSE, L"POS"), L"noun", false);
    const zsRun r = Census(d, nullptr, d.Section(0), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Rec(ELEMID_TE).m_nCount, 5);
    EXPECT_EQ(r.Rec(ELEMID_REFERENCES).m_nCount, 1);
    EXPECT_EQ(r.census.m_nErrors, 1);
    EXPECT_EQ(r.census.m_ErrorTypes, (std::map<unsigned, int>{{7u, 1}}));
    EXPECT_EQ(r.census.m_RefTypes.at((int)d.RefType(L"see")), 1);
    // The key is the number of referenced entries in a References node, the value how many nodes
    // have that number. Here it is one node with one entry.
    EXPECT_EQ(r.census.m_NumRefEntries.at(1), 1);
    for (const zsStatsElement& e : r.elements) {
        // The lists have their full size even when nothing is filled in, so an index taken from an
        // attribute or from a record position is valid in either kind of run.
        ASSERT_EQ(e.m_vAttributes.size(), e.m_pElement->GetNumAttributes());
        ASSERT_EQ(e.m_vChildren.size(), r.elements.size());
        EXPECT_EQ(e.m_NumChildren.GetNumMapEntries(), 0);
        EXPECT_EQ(e.m_nTextChildren, 0);
        for (const zsStatsAttribute& a : e.m_vAttributes) {
            EXPECT_EQ(a.m_nCount + a.m_nCountAll, 0);
            EXPECT_EQ(a.m_ListItems.GetNumMapEntries(), 0);
        }
        for (const zsStatsChild& c : e.m_vChildren)
            EXPECT_EQ(c.m_nParentsAll + c.m_DistributionAll.GetNumMapEntries(), 0);
    }
}

TEST(StatsCensus, ReferenceMapsHoldEveryTypeAndAReferencesNodeWithoutEntriesUnderKeyZero)
{
    zsSmallDoc d(2);
    Fill(d);
    zcEntry* bank = static_cast<zcEntry*>(d.Section(0)->GetChild(0));
    zcEntry* bark = static_cast<zcEntry*>(d.Section(0)->GetChild(1));
    zcEntry* oever = static_cast<zcEntry*>(d.Section(1)->GetChild(0));
    d.Refs(bark);  // no referenced entry
    zcReferences* refs = d.Refs(bank);
    refs->AddRefEntry(bark, d.RefType(L"see"));
    refs->AddRefSense(oever->GetID(), oever->GetChild(0)->GetID(), d.RefType(L"compare"));
    d.Refs(oever)->AddRefEntry(bank, d.RefType(L"see"));
    const zsRun r = Census(d, nullptr, d.Section(0), false);
    ASSERT_TRUE(r.ok);
    // The node under "bark" is empty and gives key 0. The one under "bank" gives key 2, as its
    // reference to a sense counts as a referenced entry too. In the other section "oever" has one
    // entry, which adds key 1 to the map of all sections.
    EXPECT_EQ(r.census.m_NumRefEntries, (zStatsRefMap{{0, 1}, {2, 1}}));
    EXPECT_EQ(r.census.m_NumRefEntriesAll, (zStatsRefMap{{0, 1}, {1, 1}, {2, 1}}));
    // References to a sense are counted apart: "bark" has none and "bank" has one. "oever" refers
    // to an entry without a sense, so it raises key 0 from 1 to 2 in the map of all sections.
    EXPECT_EQ(r.census.m_NumRefSenses, (zStatsRefMap{{0, 1}, {1, 1}}));
    EXPECT_EQ(r.census.m_NumRefSensesAll, (zStatsRefMap{{0, 2}, {1, 1}}));
    // The expected maps start with 0 for key 0 and for each reference type of the DTD, because the
    // census lists types that are not in use as well. Comparing whole maps also catches a type too
    // many.
    zStatsRefMap types{{0, 0}};
    for (int i = 0; i < d.dtd->GetNumCrossRefTypes(); ++i)
        types[(int)d.dtd->GetCrossRefTypeByIndex((unsigned)i)->GetID()] = 0;
    ASSERT_GE(types.size(), 3u);
    zStatsRefMap own = types, all = types;
    own[(int)d.RefType(L"see")] = 1;
    own[(int)d.RefType(L"compare")] = 1;
    all[(int)d.RefType(L"see")] = 2;
    all[(int)d.RefType(L"compare")] = 1;
    EXPECT_EQ(r.census.m_RefTypes, own);
    EXPECT_EQ(r.census.m_RefTypesAll, all);
}

TEST(StatsCensus, ListItemsAndSelectionCountsOfListAttributes)
{
    zsSmallDoc d(2);
    Fill(d);
    zcAttribute* pos = d.Attr(ELEMID_SENSE, L"POS");
    zcAttribute* usage = d.Attr(ELEMID_SENSE, L"Usage");
    // The selection counts below rest on this type: Usage can hold several items at once, while
    // for POS m_NumSelected has to stay empty.
    ASSERT_EQ(usage->GetType(), ATTR_LISTN);
    zcNode* bank1 = d.Section(0)->GetChild(0)->GetChild(0);
    zcNode* bank2 = d.Section(0)->GetChild(0)->GetChild(1);
    zcNode* oever1 = d.Section(1)->GetChild(0)->GetChild(0);
    bank1->SetAttributeDeprecatedByString(pos, L"noun", false);
    bank2->SetAttributeDeprecatedByString(pos, L"verb", false);
    oever1->SetAttributeDeprecatedByString(pos, L"noun", false);
    bank1->SetAttributeDeprecatedByString(usage, L"formal,rare", false);
    // The histograms are keyed by what FindByText returns for an item, so the expected keys are
    // looked up here instead of being written out.
    const int noun = (int)pos->GetList()->FindByText(L"noun"), verb = (int)pos->GetList()->FindByText(L"verb");
    const int formal = (int)usage->GetList()->FindByText(L"formal"), rare = (int)usage->GetList()->FindByText(L"rare");
    const zsRun r = Census(d, nullptr, d.Section(0), true);
    const zsStatsElement& sense = r.Rec(ELEMID_SENSE);
    const zsStatsAttribute& p = sense.m_vAttributes[(size_t)pos->GetAttributeIndex()];
    const zsStatsAttribute& u = sense.m_vAttributes[(size_t)usage->GetAttributeIndex()];
    using E = std::vector<std::pair<int, int>>;
    EXPECT_EQ(p.m_nCount, 2);
    EXPECT_EQ(p.m_nCountAll, 3);
    EXPECT_EQ(p.m_ListItems.Entries(), (E{{noun, 1}, {verb, 1}}));
    // Holds the other section's items alone. "verb" is used just in the section shown, and it does
    // not appear here with 0.
    EXPECT_EQ(p.m_ListItemsOther.Entries(), (E{{noun, 1}}));
    EXPECT_TRUE(p.m_NumSelected.empty());
    // Two own senses with no usage selected, one with two.
    EXPECT_EQ(u.m_NumSelected, (std::map<int, int>{{0, 2}, {2, 1}}));
    EXPECT_EQ(u.m_ListItems.Entries(), (E{{formal, 1}, {rare, 1}}));
    // The sense with "formal,rare" counts once as having the attribute, although it adds one to
    // each of its two items.
    EXPECT_EQ(u.m_nCount, 1);
}

TEST(StatsCensus, TextAndIntegerAttributesCountTheListItemTheirTextNames)
{
    zsSmallDoc d(1);
    zcElement* lemma = d.Elem(ELEMID_ENTRY);
    auto* list = new zcAttrList(L"Levels");
    list->SetID(d.dtd->AssignListID());
    list->AddListItem((int)d.dtd->AssignListID(), L"A1", true);
    list->AddListItem((int)d.dtd->AssignListID(), L"7", true);
    d.dtd->AddAttrList(list);
    // Both attributes share the one list, so the same items serve a text value and an integer
    // value. The list must have its two items before the entries below are counted against it.
    auto addAttr = [&](const wchar_t* name, zeType type) {
        auto* a = new zcAttribute(lemma);
        a->SetID(d.dtd->AssignTypeID());
        a->SetName(name);
        a->SetType(type);
        a->SetList(list);
        lemma->AddAttribute(a);
        return a;
    };
    zcAttribute* text = addAttr(L"Level", ATTR_CDATA);
    zcAttribute* number = addAttr(L"Rank", ATTR_NDATA);
    struct Case { const wchar_t* text; int number; };
    // "A1" comes twice and "B2" once as text; 7 comes twice and 3 once as number. The number 7 is
    // matched with the item whose text is "7".
    for (const Case& c : {Case{L"A1", 7}, Case{L"B2", 7}, Case{L"A1", 3}}) {
        zcEntry* e = d.Entry(0, L"x");
        e->SetAttributeS(text, c.text);
        e->SetAttributeI(number, c.number);
    }
    const zsRun r = Census(d, nullptr, d.Section(0), true);
    const zsStatsElement& rec = r.Rec(ELEMID_ENTRY);
    using E = std::vector<std::pair<int, int>>;
    // "B2" and 3 name no item and add nothing.
    EXPECT_EQ(rec.m_vAttributes[(size_t)text->GetAttributeIndex()].m_ListItems.Entries(),
              (E{{(int)list->FindByText(L"A1"), 2}}));
    EXPECT_EQ(rec.m_vAttributes[(size_t)number->GetAttributeIndex()].m_ListItems.Entries(),
              (E{{(int)list->FindByText(L"7"), 2}}));
    // The attribute is counted on all three entries, whether or not its value names an item of the
    // list.
    EXPECT_EQ(rec.m_vAttributes[(size_t)text->GetAttributeIndex()].m_nCount, 3);
}

TEST(StatsCensus, ANodeOfAnElementTypeOutsideTheStructureIsCountedUnderNoRecord)
{
    zsSmallDoc d(1);
    zcNode* sense = d.Child(d.Entry(0, L"bank"), ELEMID_SENSE);
    // Not added to the DTD's element types, so the census has no record for it. Being declared
    // after the dictionary, it is destroyed first, so no node may still refer to it when the test
    // ends.
    zcElement stray(d.dtd);
    stray.SetID(9999);
    stray.SetName(L"Stray");
    {
        zcNode* n = d.Child(sense, ELEMID_TE);
        // The node is made as a TE and then switched to the stray type, so it sits in the tree
        // like an ordinary child of the sense.
        n->SetElement(&stray, true);
    }
    const zsRun r = Census(d, nullptr, d.Section(0), true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.own, 4);  // section, entry, sense and the stray node
    int counted = 0;
    for (const zsStatsElement& e : r.elements)
        counted += e.m_nCount;
    EXPECT_EQ(counted, 2);  // the entry and the sense; the first record got nothing extra
    // Guards against an unknown type being counted at position 0. The first record must show its
    // true count: 1 if it is the entry's, otherwise 0.
    EXPECT_EQ(r.elements.front().m_nCount, r.elements.front().m_pElement->GetID() == ELEMID_ENTRY ? 1 : 0);
    d.Section(0)->DeleteAllChildren();  // before the element type it names goes
}

TEST(StatsCensus, ACancelledRunReturnsFalseAndTheContextKeepsNoCounts)
{
    // Lets the first update pass and refuses the second, so the run is stopped after it has begun.
    // ShouldUpdate returns true so that no update is held back.
    struct zcCancel : zcProgress
    {
        int updates = 0;
        void Init(const std::wstring&, const std::wstring&, int, int) override {}
        bool Update(int, const std::wstring&) override { return ++updates < 2; }
        bool ShouldUpdate() override { return true; }
    } cancel;
    zsSmallDoc d(2);
    Fill(d);
    CStatisticsView view(d.doc.get(), nullptr);
    EXPECT_FALSE(view.Recount(nullptr, d.Section(0), true, &cancel));
    // Exactly two updates: the run must not ask again after the refusal.
    EXPECT_EQ(cancel.updates, 2);
    EXPECT_TRUE(view.m_vElements.empty());
    EXPECT_EQ(view.m_nOwnNodes + view.m_nAllNodes, 0);
    ASSERT_TRUE(view.Recount(nullptr, d.Section(0), true));
    EXPECT_EQ(view.m_nAllNodes, 1 + 2 + 3 + 5 * 2 + 1 + 2 + 2 + 5 * 2);
    // A second run starts afresh.
    ASSERT_TRUE(view.Recount(nullptr, d.Section(0), true));
    // One record per element type, less the dictionary and the section. If the second run added to
    // the first one's records, the number would be twice as large.
    EXPECT_EQ(view.m_vElements.size(), d.dtd->GetNumElements() - 2);
}

TEST(StatsCensus, ElementIndexFindsIDsOfTheSortedTableOnly)
{
    // Pairs of element ID and record position, sorted by ID. The lookup must return the stored
    // position, not the place in the table: ID 8 is the third pair but gives 3. The misses cover a
    // gap (6), an ID below the first (0) and one above the last (101).
    const zStatsElementTable table{{4, 0}, {5, 1}, {8, 3}, {100, 2}};
    struct Case { unsigned id; int pos; };
    for (const Case& c : {Case{4, 0}, Case{5, 1}, Case{8, 3}, Case{100, 2}, Case{6, -1}, Case{0, -1}, Case{101, -1}})
        EXPECT_EQ(zStatsElementIndex(table, c.id), c.pos) << c.id;
    EXPECT_EQ(zStatsElementIndex({}, 4), -1);
}
