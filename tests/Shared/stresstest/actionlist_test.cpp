/*
 * Checks how actions are drawn by weight and run, with counters in place of real work. Each
 * counting action raises a number owned by the test and returns a fixed result, which shows both
 * what ran and what the tick passed on. Seeding std::rand again must replay the same draws and the
 * same random texts.
 */
#include "Shared/stresstest/actionlist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

struct CountingAction : zcAction
{
    int* pCount;
    int nResult;
    CountingAction(int* count, int result) : pCount(count), nResult(result) {}
    int Do() override
    {
        ++*pCount;
        return nResult;
    }
};

struct Tester : zcStressTestGenericActionList
{
    int Tick() override { return DoRandomAction(); }
};

}  // namespace

TEST(StressActionList, DrawsFallIntoRowsByWeightInOrder)
{
    // Declared before the list, so the counters outlive the actions that point at them.
    int a = 0, b = 0, c = 0;
    zcActionList list;
    list.AddAction(7148, 5, L"List_Elements", L"zcAction_wxListCtrlRandomSelect", new CountingAction(&a, 0));
    list.AddAction(1, 0, L"Never", L"x", new CountingAction(&b, 0));
    list.AddAction(7149, 1, L"Notebook_DlgDTD", L"zcAction_wxNotebookSelect", new CountingAction(&c, 0));
    list.AddAction(2, 3, L"Null", L"x", nullptr);
    EXPECT_EQ(list.GetNumActions(), 3u) << "a null action is not added";
    EXPECT_EQ(list.TotalWeight(), 6);
    // With weights 5, 0 and 1, draws 0 to 4 fall into row 0 and draw 5 into row 2; row 1 has no
    // draw of its own. 6 and -1 lie outside the total and give -1.
    const std::pair<int, int> draws[] = {{0, 0}, {4, 0}, {5, 2}, {6, -1}, {-1, -1}};
    for (const auto& [r, row] : draws)
        EXPECT_EQ(list.RowForDraw(r), row) << "draw " << r;
}

TEST(StressActionList, RandomActionsFollowTheWeightsAndReplayFromTheSeed)
{
    int list = 0, tabs = 0;
    Tester tester;
    tester.Actions().AddAction(7148, 5, L"List_Elements", L"zcAction_wxListCtrlRandomSelect",
                               new CountingAction(&list, 0));
    tester.Actions().AddAction(7149, 1, L"Notebook_DlgDTD", L"zcAction_wxNotebookSelect", new CountingAction(&tabs, 3));
    std::srand(42);
    std::map<int, int> first;
    for (int i = 0; i < 600; ++i)
        ++first[tester.Tick()];
    EXPECT_EQ(list + tabs, 600);
    // About 500 and 100 of the 600 draws are expected; the bounds here and below leave room for
    // chance.
    EXPECT_GT(list, 3 * tabs) << "the element list five times as often as the tabs";
    EXPECT_GT(tabs, 50);
    EXPECT_EQ(first[3], tabs) << "an action's result is the tick's result";
    const int listBefore = list;
    std::srand(42);
    for (int i = 0; i < 600; ++i)
        tester.Tick();
    // The counter runs on through both rounds, so the second round's share is the difference.
    EXPECT_EQ(list - listBefore, listBefore) << "the same seed draws the same actions";
    Tester empty;
    EXPECT_EQ(empty.Tick(), 0) << "nothing to pick";
    EXPECT_EQ(empty.GetLastActionID(), -1);
}

TEST(StressActionList, JumblesKeepToTheirAlphabetAndLengthAndReplayFromTheSeed)
{
    std::srand(11);
    std::vector<std::wstring> first;
    std::map<size_t, int> lengths;
    for (int i = 0; i < 200; ++i) {
        first.push_back(zStressRandomJumble(L"ab(", 1, 4));
        ++lengths[first.back().size()];
        EXPECT_EQ(first.back().find_first_not_of(L"ab("), std::wstring::npos);
    }
    EXPECT_EQ(lengths.size(), 4u) << "every length from 1 to 4 occurs";
    EXPECT_EQ(lengths.begin()->first, 1u);
    std::srand(11);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(zStressRandomJumble(L"ab(", 1, 4), first[static_cast<size_t>(i)]);
    // An empty alphabet gives empty text even though the minimum length is 1.
    EXPECT_EQ(zStressRandomJumble(L"", 1, 4), L"");
    EXPECT_EQ(zStressRandomJumble(L"x", 3, 3), L"xxx");
    // An action calling a function gives its result as the tick's.
    int calls = 0;
    zcActionFuncC0 action([&calls] { return ++calls; });
    EXPECT_EQ(action.Do(), 1);
    EXPECT_EQ(action.Do(), 2);
}
