/*
 * Checks the table a stress run draws its actions from, the queue of actions with a due time, and
 * the stack of testers. The table tests call Init first, then change weights, groups or single
 * rows and look at what Pick or EnabledFamilies makes of them. Random draws take a generator
 * seeded by the test, so a sequence can be repeated exactly. The queue hands out at most one
 * action per call, and the stack ticks its top tester until that one reports its end.
 */
#include "Shared/stresstest/actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Shared/stresstest/programmed.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstest.h"

TEST(StressActions, CatalogueHoldsEveryActionWithItsDefaultWeights)
{
    zcStressActionTable table;
    table.Init();
    EXPECT_EQ(table.Rows().size(), 80u);
    // This total and the row count are fixed on purpose: adding an action or changing a default
    // weight means changing them here too.
    EXPECT_EQ(table.TotalWeight(), 1058);
    std::set<int> ids;
    for (const zsStressTestAction& row : table.Rows())
        ids.insert(row.nID);
    // 80 different IDs with 0 as the smallest and 79 as the largest leave no gap, so each number
    // in that range is used exactly once.
    EXPECT_EQ(ids.size(), 80u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 79);
    // Catalogue order is not ID order.
    EXPECT_EQ(table.Rows()[12].nID, SA_SECTION_DELETE_MULTI);

    zcStressActionTable small;
    // These arguments leave out two of the 80 rows, SA_FRAME_MAXIMIZE among them. Together the two
    // weigh 4, which the total below takes off.
    small.Init(false, true);
    EXPECT_EQ(small.Rows().size(), 78u);
    EXPECT_EQ(small.Find(SA_FRAME_MAXIMIZE), nullptr);
    small.EnableGroup(zeStressGroup::Maximize, false);  // no rows: nothing changes
    EXPECT_EQ(small.TotalWeight(), 1058 - 4);
}

TEST(StressActions, NamesLookUpTheFirstRowAndUnknownIDsAreNamedAsErrors)
{
    zcStressActionTable table;
    table.Init();
    EXPECT_EQ(table.FindByName(L"MONKEY_USERS"), SA_USERS);
    EXPECT_EQ(table.FindByName(L"ADD_TEXT_NODE"), SA_ADD_TEXT_NODE);
    EXPECT_EQ(table.FindByName(L"add_text_node"), -1);
    // A name also matches with "MONKEY_" in front: the names scripts and configurations use.
    EXPECT_EQ(table.FindByName(L"MONKEY_NEWENTRY"), SA_NEWENTRY);
    // The row's own name already begins with MONKEY_, so it is found both as it stands and with
    // the prefix put in front once more.
    EXPECT_EQ(table.FindByName(L"MONKEY_MONKEY_USERS"), SA_USERS);
    // The prefix alone leaves no name to look up, and the prefix must match in case as well, as
    // the next line shows.
    EXPECT_EQ(table.FindByName(L"MONKEY_"), -1);
    EXPECT_EQ(table.FindByName(L"monkey_NEWENTRY"), -1);
    EXPECT_EQ(table.NameOf(SA_NEWTE), L"NEWTE");
    // An ID that is not in the table still gives a printable name that carries the number.
    EXPECT_EQ(table.NameOf(123), L"? ERROR[123]");
}

TEST(StressActions, PickFollowsTheWeightsAndNeverTakesDisabledOrWeightlessRows)
{
    zcStressActionTable table;
    table.Init();
    table.KeepOnly({SA_NEWENTRY, SA_CLOSE, SA_SAVE});
    // The row stays in the table with its weight but can no longer be drawn, which leaves weights
    // 32 and 1 out of 33.
    table.Enable(SA_SAVE, false);
    zcStressRandom random(42);
    std::map<int, int> counts;
    for (int i = 0; i < 33000; ++i)
        ++counts[table.Pick(random)];
    // Must come before the lookups below, because operator[] of a std::map adds a missing key. A
    // disabled row, or a -1 from Pick, would show up here as a third key.
    EXPECT_EQ(counts.size(), 2u);
    // Of 33000 draws about 32000 should go to this action and 1000 to the other; the tolerance of
    // 0.01 is 330 draws either way.
    EXPECT_NEAR(counts[SA_NEWENTRY] / 33000.0, 32.0 / 33.0, 0.01);
    EXPECT_NEAR(counts[SA_CLOSE] / 33000.0, 1.0 / 33.0, 0.01);

    // With no row left there is nothing to draw, and Pick says so with -1.
    table.KeepOnly({});
    EXPECT_EQ(table.Pick(random), -1);
}

TEST(StressActions, TheSameSeedGivesTheSameSequence)
{
    zcStressActionTable table;
    table.Init();
    // Each call makes a new generator, so no random state carries over from one sequence to the
    // next. The table is shared, so the test also relies on Pick leaving it as it was.
    auto sequence = [&](uint32_t seed) {
        zcStressRandom random(seed);
        std::vector<int> out;
        for (int i = 0; i < 200; ++i)
            out.push_back(table.Pick(random));
        return out;
    };
    EXPECT_EQ(sequence(1234), sequence(1234));
    EXPECT_NE(sequence(1234), sequence(1235));
}

TEST(StressActions, WeightsNeverGoNegative)
{
    zcStressActionTable table;
    table.Init();
    // A negative weight is accepted but stored as 0; false is returned for an ID the table does
    // not have.
    EXPECT_TRUE(table.SetWeight(SA_NEWTE, -5));
    EXPECT_EQ(table.Find(SA_NEWTE)->nWeight, 0);
    EXPECT_FALSE(table.SetWeight(500, 3));
}

// The search text of the F3 and corpus searches: small letters or one of the ten words, both
// kinds over a few seeds, and the same text again from the same seed.
TEST(StressActions, RandomSearchTextIsLettersOrOneOfTheTenWords)
{
    const std::set<std::wstring> words = {L"dog", L"the", L"a",    L"hello", L"eat",
                                          L"ice-cream", L"1998", L"frog", L"man", L"yellow"};
    std::set<std::wstring> seenWords;
    int letterTexts = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        zcStressRandom random(seed);
        const std::wstring text = zStressRandomSearchText(random);
        zcStressRandom again(seed);
        EXPECT_EQ(zStressRandomSearchText(again), text) << seed;
        // The words are sorted out first because ice-cream and 1998 would fail the check for small
        // letters below. Random letters that happen to spell dog count as a word.
        if (words.count(text)) {
            seenWords.insert(text);
            continue;
        }
        ++letterTexts;
        EXPECT_GE(text.size(), 1u) << seed;
        EXPECT_LE(text.size(), 15u) << seed;
        for (wchar_t c : text)
            EXPECT_TRUE(c >= L'a' && c <= L'z') << seed;
    }
    // Over the 400 seeds each of the ten words must turn up at least once; the bounds below ask
    // for a fair share of both kinds.
    EXPECT_EQ(seenWords, words);
    EXPECT_GT(letterTexts, 100);
    EXPECT_LT(letterTexts, 300);
}

TEST(StressProgrammedActions, DueTimeOrdersEntriesAndEqualTimesKeepTheirOrder)
{
    zcProgrammedActions list;
    // Added first but due last, so the order of adding alone can't give the expected result.
    list.Add(5000, SA_SAVE, L"late");
    list.Add(0, SA_NEWTE, L"first");
    list.Add(0, SA_NEWDEF, L"second");
    zsProgrammedAction a;
    ASSERT_TRUE(list.TakeDue(10, a));
    EXPECT_EQ(a.nID, SA_NEWTE);
    list.Add(0, SA_CLOSE, L"added later, still before the late one");
    ASSERT_TRUE(list.TakeDue(10, a));
    EXPECT_EQ(a.nID, SA_NEWDEF);
    ASSERT_TRUE(list.TakeDue(10, a));
    EXPECT_EQ(a.nID, SA_CLOSE);
    // An entry is due from its exact time on: at 4999 it is held back, at 5000 it is handed out.
    EXPECT_FALSE(list.TakeDue(4999, a));
    ASSERT_TRUE(list.TakeDue(5000, a));
    EXPECT_EQ(a.sArgument, L"late");
    EXPECT_TRUE(list.Empty());
}

namespace
{
// Ends after a set number of ticks. With n = 2 the first tick leaves 1 and returns 0, the second
// leaves 0 and returns -1, which makes the stack remove it.
struct CountingTester : zcStressTest
{
    int left;
    explicit CountingTester(int n) : left(n) {}
    int Tick() override { return --left > 0 ? 0 : -1; }
};
}  // namespace

TEST(StressTestStack, AFinishedTesterIsRemovedAndPopFindsItAnywhere)
{
    zcStressTestStack stack;
    EXPECT_FALSE(stack.TickTop());
    stack.Push(std::make_unique<CountingTester>(2));
    EXPECT_TRUE(stack.TickTop());
    EXPECT_EQ(stack.Size(), 1u);
    // The tick that ends the tester still counts as one, so the result is true although the stack
    // is empty afterwards. Only a call on an empty stack gives false.
    EXPECT_TRUE(stack.TickTop());
    EXPECT_EQ(stack.Size(), 0u);

    stack.Push(std::make_unique<CountingTester>(100));
    zcStressTest* first = stack.Top();
    stack.Push(std::make_unique<CountingTester>(100));
    // The first tester lies under the second, so Pop has to reach past the top.
    stack.Pop(first);
    EXPECT_EQ(stack.Size(), 1u);
    EXPECT_NE(stack.Top(), first);
}

TEST(StressProgrammedActions, TheScriptedSequenceReplacesWhatWasQueuedWithEightActionsInOrder)
{
    zcProgrammedActions list;
    // One entry is due now and one much later. Both must be gone, so the script clears the whole
    // queue and not just what is due.
    list.Add(0, SA_SAVE, L"dropped");
    list.Add(90000, SA_CLOSE, L"dropped too");
    zQueueScriptedActions(list);
    const std::vector<int> expected = {SA_NEWENTRY,    SA_DELETEENTRY, SA_NEWENTRY,    SA_DELETEENTRY,
                                       SA_NEWENTRY,    SA_DELETEENTRY, SA_DELETEENTRY, SA_NEWENTRY};
    std::vector<int> taken;
    zsProgrammedAction a;
    // All due at once, taken one per tick in order.
    while (list.TakeDue(0, a)) {
        taken.push_back(a.nID);
        EXPECT_TRUE(a.sArgument.empty());
    }
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(list.Empty());
}

TEST(StressActions, EveryActionHasAFamilyAndTheEnabledFamiliesFollowWeightsAndGroups)
{
    zcStressActionTable table;
    table.Init();
    std::set<std::string> names;
    for (int f = 0; f < kStressFamilies; ++f)
        names.insert(zStressFamilyName(static_cast<zeStressFamily>(f)));
    // A set drops duplicates, so the sizes match only if no two families share a name.
    EXPECT_EQ(names.size(), static_cast<size_t>(kStressFamilies));
    EXPECT_EQ(table.EnabledFamilies().size(), static_cast<size_t>(kStressFamilies));
    const struct
    {
        int id;
        zeStressFamily family;
    } cases[] = {{SA_SAVE, zeStressFamily::Run},          {SA_NEWTE, zeStressFamily::Entries},
                 {SA_SORTBY, zeStressFamily::Filters},    {SA_INDEXBY, zeStressFamily::Filters},
                 {SA_DLGFIND, zeStressFamily::Replace},   {SA_EXPORTRTF, zeStressFamily::Exports},
                 {SA_PREVIEWCLICK, zeStressFamily::Links}, {SA_USERS_CHECKOUT, zeStressFamily::Users},
                 {SA_F6_SEARCH, zeStressFamily::Corpus},  {SA_QUEUE_SCRIPTED, zeStressFamily::Run}};
    for (const auto& c : cases)
        EXPECT_EQ(zStressActionFamily(c.id), c.family) << c.id;
    // Switched off by its group, or with every row at weight 0, a family is not enabled.
    table.EnableGroup(zeStressGroup::Corpus, false);
    // Both rows of the family must go to 0, since one row that can still be drawn keeps it
    // enabled.
    table.SetWeight(SA_USERS, 0);
    table.SetWeight(SA_USERS_CHECKOUT, 0);
    const std::vector<zeStressFamily> enabled = table.EnabledFamilies();
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), zeStressFamily::Corpus), 0);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), zeStressFamily::Users), 0);
    EXPECT_EQ(enabled.size(), static_cast<size_t>(kStressFamilies - 2));
}

// A family drawn at its weight still exercises nothing on a document that lacks what its actions
// act on: on a file without user accounts the users family is not one the run can be asked for.
TEST(StressActions, AFamilyIsEnabledOnlyWhereTheDocumentGivesOneOfItsActionsATarget)
{
    zcStressActionTable table;
    table.Init();
    const struct
    {
        bool accounts;
        bool checkouts;
        int usersWeight;
        int checkoutWeight;
        bool enabled;
    } cases[] = {
        {false, false, 2, 2, false},  // a file without accounts
        {true, false, 2, 2, true},    // a file with accounts the run's user manages
        {false, true, 2, 2, true},    // a database without accounts: its check-outs
        {true, true, 2, 2, true},
        {true, false, 0, 2, false},  // accounts, but their action is off
        {false, true, 2, 0, false},  // check-outs, but their action is off
    };
    // The table is shared by all cases, so both weights are set anew each time and nothing is left
    // over from the case before.
    for (const auto& c : cases) {
        table.SetWeight(SA_USERS, c.usersWeight);
        table.SetWeight(SA_USERS_CHECKOUT, c.checkoutWeight);
        zsStressDocumentTargets targets;
        targets.bUserAccounts = c.accounts;
        targets.bCheckouts = c.checkouts;
        const std::vector<zeStressFamily> enabled = table.EnabledFamilies(targets);
        // The family counts as enabled when one and the same action has both a weight and a
        // target. With accounts only and weights 0 and 2, the weighted action lacks check-outs and
        // the other has no weight, so the family is off.
        EXPECT_EQ(std::count(enabled.begin(), enabled.end(), zeStressFamily::Users), c.enabled ? 1 : 0)
            << c.accounts << c.checkouts << c.usersWeight << c.checkoutWeight;
        // Every other family keeps what its weights give it.
        EXPECT_EQ(enabled.size(), static_cast<size_t>(kStressFamilies - (c.enabled ? 0 : 1)));
        // Having a target does not depend on the weight: it holds for SA_USERS with accounts even
        // where its weight is 0.
        EXPECT_EQ(zStressActionHasTarget(SA_USERS, targets), c.accounts);
        EXPECT_EQ(zStressActionHasTarget(SA_USERS_CHECKOUT, targets), c.checkouts);
    }
    // An action that needs neither accounts nor check-outs has a target on a document without
    // them.
    EXPECT_TRUE(zStressActionHasTarget(SA_DLGFIND, zsStressDocumentTargets{false, false}));
}
