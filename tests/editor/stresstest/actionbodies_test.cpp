// Every row of the stress tester's catalogue has a body, except the rows a later version gives
// their target, which say what brings it; and each body lies in the file of the row's family.
#include "editor/stresstest/actionbodies.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Shared/stresstest/actions.h"

TEST(StressActionBodies, EveryRowHasABodyButTheFiveLeftToLaterVersions)
{
    zcStressActionTable table;
    table.Init();
    const std::set<int> left = {SA_F6_SEARCH, SA_F6_CREATE_FILE, SA_CORPUS_REMOVE_FILE};
    std::set<int> found;
    for (const zsStressTestAction& row : table.Rows()) {
        const std::wstring leftFor = zStressActionLeftFor(row.nID);
        const bool hasBody = zMonkeyActionBody(row.nID) != zeMonkeyBody::None;
        EXPECT_NE(hasBody, !leftFor.empty()) << "row " << row.nID << ": a body, or what brings it, never both";
        if (!hasBody) {
            found.insert(row.nID);
            EXPECT_NE(leftFor.find(L"W4-"), std::wstring::npos) << "row " << row.nID;
        }
    }
    EXPECT_EQ(found, left);
    EXPECT_EQ(zMonkeyActionBody(SA_F6_TOGGLE_AUTOSEARCH), zeMonkeyBody::Corpus);
    EXPECT_NE(std::wstring(zStressActionLeftFor(SA_F6_CREATE_FILE)).find(L"W4-20"), std::wstring::npos);
}

TEST(StressActionBodies, EachBodyLiesInTheFileOfItsFamily)
{
    using F = zeStressFamily;
    using B = zeMonkeyBody;
    zcStressActionTable table;
    table.Init();
    for (const zsStressTestAction& row : table.Rows()) {
        const B body = zMonkeyActionBody(row.nID);
        const F family = zStressActionFamily(row.nID);
        switch (body) {
        case B::None:
            break;
        case B::Run:
            EXPECT_EQ(family, F::Run) << row.nID;
            break;
        case B::Entries:
            EXPECT_EQ(family, F::Entries) << row.nID;
            break;
        case B::Filters:
            EXPECT_EQ(family, F::Filters) << row.nID;
            break;
        case B::Dialogs:
            EXPECT_TRUE(family == F::Replace || family == F::Exports) << row.nID;
            break;
        case B::Links:
            EXPECT_EQ(family, F::Links) << row.nID;
            break;
        case B::Users:
            EXPECT_EQ(family, F::Users) << row.nID;
            break;
        case B::Corpus:
            EXPECT_EQ(family, F::Corpus) << row.nID;
            break;
        }
    }
    // The rows a later version brings belong to a family of their own or to the entries'.
    EXPECT_EQ(zStressActionFamily(SA_F6_SEARCH), F::Corpus);
    EXPECT_EQ(zStressActionFamily(SA_TREEVIEW_DRAGANDDROP), F::Entries);
}
