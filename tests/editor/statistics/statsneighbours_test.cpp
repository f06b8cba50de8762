// Structure censuses: an element type's neighbourhood, the child/parent census per section and
// the entity census.
#include "editor/statistics/statsneighbours.h"

#include <gtest/gtest.h>

#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

// Checks three kinds of census on small trees built by hand. statsCED collects the neighbourhood
// of one element type, zDoStatsCountChildParent counts child and parent pairs per section column,
// and zFindEntities counts entity names. Each test builds its tree first, runs one census and
// compares the result, mostly as whole maps, so that an unexpected key fails just like a wrong
// number. A null element pointer stands for nodes without an element type, and a default
// descriptor for a missing neighbour.
TEST(StatsNeighbours, ElementDetailsOfTranslationEquivalents)
{
    zsSmallDoc d(1);
    // Call order is sibling order here: the first sense holds TE, TE, Example and the second
    // Definition, TE. The sibling counts below follow from that.
    zcNode* s1 = d.Child(d.Entry(0, L"bank"), ELEMID_SENSE);
    d.TextChild(s1, ELEMID_TE, L"oever");
    d.TextChild(s1, ELEMID_TE, L"rand");
    d.Child(s1, ELEMID_EXAMPLE);
    zcNode* s2 = d.Child(d.Entry(0, L"bark"), ELEMID_SENSE);
    d.TextChild(s2, ELEMID_DEFINITION, L"outer layer");
    d.TextChild(s2, ELEMID_TE, L"schors");
    zcElement* te = d.Elem(ELEMID_TE);
    zcElement* sense = d.Elem(ELEMID_SENSE);
    zsElementDetails det;
    statsCED(d.doc.get(), te, nullptr, det);
    // Sense holds TEs; Subentry, Lemma and the others the structure permits never do.
    EXPECT_EQ(det.m_Parents.at(sense), 3);
    // Permitted parents are keys even with a count of 0, so the loop checks that each key really
    // allows a TE and that sense alone has instances.
    for (const auto& [p, n] : det.m_Parents) {
        zcChildRelation rel;
        EXPECT_TRUE(p->GetChildByID(ELEMID_TE, rel)) << zToUTF8(p->GetName());
        if (p != sense)
            EXPECT_EQ(n, 0);
    }
    // The TEs hold nothing but text nodes, which have no element and so share the null key: three
    // TEs, three text children.
    EXPECT_EQ(det.m_Children, (std::map<zcElement*, int>{{nullptr, 3}}));
    // One distinct set of child types, the set holding just null, seen on three TEs.
    EXPECT_EQ(det.m_ChildSets, (std::map<std::set<zcElement*>, int>{{{nullptr}, 3}}));
    // Example counts 1 although both TEs of the first sense have it as a sibling, so the number is
    // not one per TE. TE itself is no key.
    EXPECT_EQ(det.m_Siblings, (std::map<zcElement*, int>{{d.Elem(ELEMID_EXAMPLE), 1}, {d.Elem(ELEMID_DEFINITION), 1}}));
    // The first TE of the first sense has the null node on its left.
    const zcNodeTypeDescriptor none, teDesc(NODE_TE, te);
    // The three TEs have on their left nothing, a TE and a Definition, which makes one each.
    EXPECT_EQ(det.m_LeftSiblings, (std::map<zcNodeTypeDescriptor, int>{
                                      {none, 1}, {teDesc, 1}, {zcNodeTypeDescriptor(NODE_DEFINITION, d.Elem(ELEMID_DEFINITION)), 1}}));
    // Unlike on the left, a missing right neighbour is not recorded: the last TE of the second
    // sense adds nothing, so three TEs give two counts.
    EXPECT_EQ(det.m_RightSiblings, (std::map<zcNodeTypeDescriptor, int>{
                                       {teDesc, 1}, {zcNodeTypeDescriptor(NODE_EXAMPLE, d.Elem(ELEMID_EXAMPLE)), 1}}));
    // Two places to the right there is a node for the very first TE only, namely the Example.
    EXPECT_EQ(det.m_RightSiblings2, (std::map<zcNodeTypeDescriptor, int>{
                                        {zcNodeTypeDescriptor(NODE_EXAMPLE, d.Elem(ELEMID_EXAMPLE)), 1}}));
}

TEST(StatsNeighbours, ElementDetailsOfAnElementWithoutChildrenHoldTheEmptySet)
{
    zsSmallDoc d(1);
    d.Child(d.Child(d.Entry(0, L"x"), ELEMID_SENSE), ELEMID_EXAMPLE);
    zsElementDetails det;
    statsCED(d.doc.get(), d.Elem(ELEMID_EXAMPLE), nullptr, det);
    // The innermost braces are an empty set used as a key: a childless instance is counted under
    // it while m_Children gains no key.
    EXPECT_EQ(det.m_ChildSets, (std::map<std::set<zcElement*>, int>{{{}, 1}}));
    EXPECT_TRUE(det.m_Children.empty());
    EXPECT_EQ(det.m_LeftSiblings, (std::map<zcNodeTypeDescriptor, int>{{zcNodeTypeDescriptor(), 1}}));
    EXPECT_TRUE(det.m_RightSiblings.empty());
}

TEST(StatsNeighbours, ChildParentColumnsForOneAndTwoSections)
{
    struct Case
    {
        int sections;
        // Maps from column to count. The column numbered like the section count is the total: two
        // sections give columns 0 and 1 plus total 2 (2 + 1 = 3), while one section gives column 1
        // alone.
        std::map<int, int> senseUnderLemma, exampleUnderSense;
    };
    for (const Case& c : {Case{1, {{1, 2}}, {{1, 0}}}, Case{2, {{0, 2}, {1, 1}, {2, 3}}, {{0, 0}, {1, 0}, {2, 0}}}}) {
        zsSmallDoc d(c.sections);
        zcNode* e = d.Entry(0, L"bank");
        d.TextChild(d.Child(e, ELEMID_SENSE), ELEMID_TE, L"oever");
        d.Child(e, ELEMID_SENSE);
        if (c.sections == 2)
            d.Child(d.Entry(1, L"oever"), ELEMID_SENSE);
        zsChildParentCounts counts;
        zDoStatsCountChildParent(d.doc.get(), counts);
        // A key needs both node type and element; text nodes pair their type with a null element.
        const zcNodeTypeDescriptor lemma(NODE_ENTRY, d.Elem(ELEMID_ENTRY)), sense(NODE_SENSE, d.Elem(ELEMID_SENSE));
        const zcNodeTypeDescriptor te(NODE_TE, d.Elem(ELEMID_TE)), text(NODE_TEXTNODE, nullptr);
        // Zero entries of permitted relations merge with the counts of real nodes: one key each.
        ASSERT_EQ(counts[sense].size(), 2u) << c.sections;  // under Lemma and under Subentry
        // operator[] adds missing keys, so the size check has to stand before these lookups.
        EXPECT_EQ(counts[sense][lemma], c.senseUnderLemma) << c.sections;
        EXPECT_EQ(counts[zcNodeTypeDescriptor(NODE_EXAMPLE, d.Elem(ELEMID_EXAMPLE))][sense], c.exampleUnderSense);
        // The total column is read with at, which throws if the column is absent instead of
        // quietly yielding 0.
        EXPECT_EQ(counts[text][te].at(c.sections), 1);
        // The root is counted under the null parent in the whole-document column only.
        EXPECT_EQ(counts[zcNodeTypeDescriptor(d.dict)][zcNodeTypeDescriptor()], (std::map<int, int>{{c.sections, 1}}));
    }
}

TEST(StatsNeighbours, EntityCensus)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        zsEntityCensus expected;
    };
    // A name runs from the last ampersand to the next semicolon. In "&a&b;" the second ampersand
    // starts afresh, so b is counted and a is dropped; a second semicolon finds no open name and
    // adds nothing.
    const Case cases[] = {
        {"an ampersand, amp, a semicolon, x, an ampersand, lt and a semicolon", L"&amp;x&lt;", {{L"amp", 1}, {L"lt", 1}}},
        {"a doubled semicolon", L"&amp;;x&lt;", {{L"amp", 1}, {L"lt", 1}}},
        {"a name twice", L"&amp;x&lt;&amp;", {{L"amp", 2}, {L"lt", 1}}},
        {"an ampersand inside ends no name", L"&a&b;", {{L"b", 1}}},
        {"no semicolon", L"&amp", {}},
        {"a space before the name", L"& amp;", {}},
        {"repeated", L"a &nbsp;b&nbsp;&ndash;", {{L"nbsp", 2}, {L"ndash", 1}}},
    };
    for (const Case& c : cases) {
        // A new document and a new census for each case keep the names of one text out of the
        // next.
        zsSmallDoc d(1);
        d.TextChild(d.Child(d.Entry(0, L"x"), ELEMID_SENSE), ELEMID_TE, c.text);
        zsEntityCensus census;
        // Counting starts at the dictionary, so the text is reached through section, entry, sense
        // and TE.
        zFindEntities(d.dict, census);
        EXPECT_EQ(census, c.expected) << c.name;
    }
}

TEST(StatsNeighbours, EntityCensusReadsAttributeValues)
{
    zsSmallDoc d(1);
    zcEntry* e = d.Entry(0, L"caf&eacute;");
    d.Child(e, ELEMID_SENSE)->SetAttributeDeprecatedByString(d.Attr(ELEMID_SENSE, L"POS"), L"noun", false);
    // Child 0 is the sense added just above. This text brings two names, and the one in the
    // headword makes the expected three.
    d.TextChild(e->GetChild(0), ELEMID_TE, L"&eacute;t&eacute;");
    zsEntityCensus census;
    zFindEntities(d.dict, census);
    EXPECT_EQ(census, (zsEntityCensus{{L"eacute", 3}}));
}
