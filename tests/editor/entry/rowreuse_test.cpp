// Which previous rows' windows the attribute panel's next rows take over.
#include "editor/entry/rowreuse.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using C = zeF1ControlClass;

zsF1ControlKey K(C c, bool readOnly = false, bool rtl = false)
{
    zsF1ControlKey key;
    key.m_eClass = c;
    key.m_bReadOnly = readOnly;
    key.m_bRTL = rtl;
    return key;
}

TEST(F1RowReuse, TheSameLayoutKeepsEveryRowInItsPlace)
{
    const std::vector<zsF1ControlKey> rows = {K(C::Heading), K(C::Text), K(C::Choice), K(C::Combo, false, true),
                                              K(C::Xml), K(C::Heading), K(C::Text, true)};
    EXPECT_EQ(zMatchF1Rows(rows, rows), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(F1RowReuse, RowsFindTheirWindowsWhereTheLayoutShifted)
{
    // A heading and a text row more at the top: the old rows serve the rows they fit below.
    const std::vector<zsF1ControlKey> had = {K(C::Heading), K(C::Text), K(C::Text), K(C::Choice)};
    const std::vector<zsF1ControlKey> wanted = {K(C::Heading), K(C::Heading), K(C::Text), K(C::Text), K(C::Choice)};
    EXPECT_EQ(zMatchF1Rows(had, wanted), (std::vector<int>{0, -1, 2, 1, 3}));
    // Fewer rows: the ones that fit are kept, the rest are left to be destroyed.
    EXPECT_EQ(zMatchF1Rows(wanted, had), (std::vector<int>{0, 3, 2, 4}));
}

TEST(F1RowReuse, WhatCannotChangeOnAWindowKeepsItFromARowThatNeedsOtherwise)
{
    struct Case
    {
        zsF1ControlKey had, wanted;
        bool fits;
    };
    const std::vector<Case> cases = {
        {K(C::Text), K(C::Text, true), false},             // a read-only field is made read-only
        {K(C::Combo), K(C::Combo, false, true), false},    // a combo's direction is made with it
        {K(C::Combo), K(C::Combo, true), false},
        {K(C::Text), K(C::Combo), false},
        {K(C::Choice), K(C::Xml), false},
        {K(C::Choice, false), K(C::Choice, false), true},
    };
    for (const Case& c : cases) {
        // With a row of the wanted kind further on, the wanted row takes that one instead.
        const std::vector<int> taken = zMatchF1Rows({c.had, c.wanted}, {c.wanted});
        EXPECT_EQ(taken, (std::vector<int>{c.fits ? 0 : 1})) << static_cast<int>(c.wanted.m_eClass);
        // Without one, it takes the left-over row (for its labels) and makes its control anew.
        EXPECT_EQ(zMatchF1Rows({c.had}, {c.wanted}), (std::vector<int>{0}));
    }
}

TEST(F1RowReuse, EachPreviousRowIsTakenOnceAndNewRowsComeLast)
{
    const std::vector<zsF1ControlKey> had = {K(C::Text), K(C::Choice)};
    const std::vector<zsF1ControlKey> wanted = {K(C::Choice), K(C::Choice), K(C::Xml), K(C::Text), K(C::Text)};
    EXPECT_EQ(zMatchF1Rows(had, wanted), (std::vector<int>{-1, 1, -1, 0, -1}));  // the choice keeps its place
    EXPECT_EQ(zMatchF1Rows({}, wanted), (std::vector<int>(5, -1)));
    EXPECT_TRUE(zMatchF1Rows(had, {}).empty());
}

TEST(F1RowReuse, KeysFollowTheRowKinds)
{
    zsF1RowPlan plan;
    plan.m_bReadOnly = true;
    plan.m_eKind = zeF1RowKind::CData;
    EXPECT_EQ(zF1ControlKeyFor(plan, false), K(C::Text, true));
    plan.m_eKind = zeF1RowKind::NewText;
    EXPECT_EQ(zF1ControlKeyFor(plan, false), K(C::Xml));  // a new box of text content
    plan.m_nAttrID = 5;
    EXPECT_EQ(zF1ControlKeyFor(plan, false), K(C::Text, true));
    plan.m_eKind = zeF1RowKind::Combo;
    EXPECT_EQ(zF1ControlKeyFor(plan, true), K(C::Combo, true, true));
    plan.m_eKind = zeF1RowKind::NewChoice;
    EXPECT_EQ(zF1ControlKeyFor(plan, true), K(C::Choice));
}

} // namespace
