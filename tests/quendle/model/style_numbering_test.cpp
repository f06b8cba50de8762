// Numbering of nested senses: positions stored by renumbering, and the shown text chosen per
// depth by the attribute style's rules (always, two or more, two or more deep).
#include <gtest/gtest.h>

#include <string>

#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/model/styles.h"

namespace {

class NumberingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        doc.CreateEmptyZedraDTD();
        sense = new zcElement(nullptr);
        sense->SetID(301);
        sense->SetName(L"Meaning");
        ASSERT_TRUE(doc.GetDTD()->AddElementLoad(sense));
        num = new zcAttribute(sense);
        num->SetID(1);
        num->SetName(L"Num");
        num->SetType(ATTR_NDATA);
        num->SetDefaultType(ATTRDEF_AUTONUMBER);
        sense->AddAttribute(num);

        set = new zcStyles(L"S");
        doc.AddStyleSet(set);
        zCreateDefaultStyles(&doc, set);

        entry = doc.AllocateElementByID(ELEMID_ENTRY);
        s1 = Add(entry);
        s2 = Add(entry);
        s11 = Add(s1);
        s12 = Add(s1);
        s13 = Add(s1);
        s21 = Add(s2);
        s211 = Add(s21);
    }
    void TearDown() override { doc.DeleteTreeFromMem(entry); }

    zcNode* Add(zcNode* parent)
    {
        zcNode* n = doc.AllocateElement(sense);
        parent->AddChildLast(n);
        return n;
    }

    zcDocument doc;
    zcElement* sense = nullptr;
    zcAttribute* num = nullptr;
    zcStyles* set = nullptr;
    zcNode *entry = nullptr, *s1, *s2, *s11, *s12, *s13, *s21, *s211;
};

TEST_F(NumberingFixture, RenumberingStoresPositionsPerParent)
{
    EXPECT_TRUE(zFixAutoNumbering(entry));
    const std::pair<zcNode*, int> expected[] = {{s1, 1}, {s2, 2}, {s11, 1}, {s12, 2},
                                                {s13, 3}, {s21, 1}, {s211, 1}};
    for (const auto& [node, n] : expected)
        EXPECT_EQ(node->GetAttributeI(num), n);
    EXPECT_FALSE(zFixAutoNumbering(entry));  // nothing left to change

    // Moving a sense renumbers its old and new siblings.
    s1->RemoveChild(s12);
    s2->AddChildLast(s12);
    EXPECT_TRUE(CalculateAutoNumbering(entry));
    EXPECT_EQ(s13->GetAttributeI(num), 2);
    EXPECT_EQ(s12->GetAttributeI(num), 2);
    EXPECT_FALSE(CalculateAutoNumbering(nullptr));
}

// Every edit announces its change: the announcement renumbers the entry, so the numbers in
// memory are the ones a reopened file gets.
TEST_F(NumberingFixture, AnAnnouncedChangeRenumbersItsEntry)
{
    zFixAutoNumbering(entry);
    s1->RemoveChild(s12);
    zNodeModified(&doc, s1, false, false);
    EXPECT_EQ(s13->GetAttributeI(num), 2) << "the sense after a removed one moves up";
    s21->AddChildLast(s12);
    zNodeModified(&doc, s12, false, false);
    EXPECT_EQ(s12->GetAttributeI(num), 2) << "a sense added after another takes the next number";
    EXPECT_EQ(s211->GetAttributeI(num), 1);
}

TEST_F(NumberingFixture, TextFollowsTheRuleOfEachDepth)
{
    zFixAutoNumbering(entry);
    zcStyleAttribute* style = set->FindAttributeStyle(sense, num);
    ASSERT_NE(style, nullptr);

    // No rules: plain digits.
    EXPECT_EQ(zGetAutoNumberString(s2, num, style), L"2");

    style->aAutoNumber = {
        {AUTONUMBER_ROMANU, true, false, false},       // depth 1: always
        {AUTONUMBER_ALPHABETL, false, true, false},    // depth 2: when it has siblings
        {AUTONUMBER_CIRCLEDDIGIT, false, false, true}, // depth 3 and deeper: when deep
    };
    struct Case {
        zcNode* node;
        const wchar_t* expected;
    } cases[] = {
        {s1, L"I"}, {s2, L"II"}, {s11, L"a"}, {s13, L"c"},
        {s21, L""},         // an only child at depth 2 shows nothing
        {s211, L"\u2460"},  // depth 3
    };
    for (const auto& c : cases)
        EXPECT_EQ(zGetAutoNumberString(c.node, num, nullptr, false, set), c.expected);
    EXPECT_EQ(zGetAutoNumberString(s21, num, style, true), L"a");  // forced
    EXPECT_EQ(zGetAutoNumberStringOverrideNumber(s1, num, style, 4), L"IV");
    EXPECT_EQ(zGetAutoNumbersString(s12, set), L"b");

    style->aAutoNumber = {{AUTONUMBER_HIDE, true, true, true}};
    EXPECT_EQ(zGetAutoNumberString(s1, num, style), L"");
    EXPECT_EQ(zGetAutoNumberString(nullptr, num, style), L"");
}

}  // namespace
