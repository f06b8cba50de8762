#include "editor/structure/selectlist.h"

#include <gtest/gtest.h>

#include "quendle/model/dtd.h"
#include "structurefixture.h"

using namespace structuretest;

// The chooser's rows: row 0 asks for a new list, row r the list at index r - 1 (by its ID, which
// is not its place).
TEST(ListChooser, RowsAnswerTheListIDs)
{
    auto doc = NewDictionary();
    zcDTD* dtd = doc->GetDTD();
    const unsigned before = dtd->GetNumLists();
    const wchar_t* names[] = {L"alpha", L"beta", L"gamma"};
    moID ids[3];
    for (int i = 0; i < 3; ++i) {
        auto* list = new zcAttrList(names[i]);
        list->SetID(dtd->AssignListID() + 100);  // IDs that differ from any row number
        ids[i] = list->GetID();
        dtd->AddAttrList(list);
    }
    const int first = static_cast<int>(before) + 1;  // the row of "alpha"
    struct Case
    {
        int row;
        moID expected;
    } cases[] = {
        {0, 0},                                     // untouched: the preselected create-new row
        {-1, 0},                                    // no row
        {first, ids[0]},
        {first + 2, ids[2]},                        // the third added list's ID, not its row
        {first + 3, 0},                             // past the lists
    };
    for (const Case& c : cases)
        EXPECT_EQ(zListIDForChooserRow(dtd, c.row), c.expected) << "row " << c.row;
}

TEST(ListChooser, WithoutListsOnlyTheCreateRowAnswers)
{
    zcDTD dtd;
    EXPECT_EQ(zListIDForChooserRow(&dtd, 0), 0u);
    EXPECT_EQ(zListIDForChooserRow(&dtd, 1), 0u);
    EXPECT_EQ(zListIDForChooserRow(nullptr, 1), 0u);
}
