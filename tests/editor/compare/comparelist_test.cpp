// The compare dialog's result list without its window: headings, title, button states, the rows
// listed by the show boxes and the selection across rebuilds and deletions.
#include "editor/compare/comparelist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "quendle/model/node.h"

namespace {

// ---------------------------------------------------------------- headings

TEST(CompareList, AHeadingOfSixtyCharactersKeepsItsLastFortySevenAfterThreeDots)
{
    const std::wstring path = L"/home/lexicographer/dictionaries/2026/english-dutch.zddict";
    // Both lengths are checked first so that the 13 below can be trusted: 60 characters less the
    // 47 kept leaves 13 to drop, and the three dots bring the result to 50.
    ASSERT_EQ(path.size(), 58u);
    const std::wstring sixty = L"/x" + path;
    ASSERT_EQ(sixty.size(), 60u);
    EXPECT_EQ(zCompareColumnHeading(sixty), L"..." + sixty.substr(13));
    EXPECT_EQ(zCompareColumnHeading(sixty).size(), 50u);
}

TEST(CompareList, AHeadingOfExactlyFiftyCharactersOrFewerStandsWhole)
{
    const std::wstring fifty(50, L'a');
    EXPECT_EQ(zCompareColumnHeading(fifty), fifty);
    EXPECT_EQ(zCompareColumnHeading(L""), L"");
    // One character over the limit already costs four: of the 51, the first four go, and 46 times
    // "a" plus the "b" make up the 47 kept behind the dots.
    EXPECT_EQ(zCompareColumnHeading(fifty + L"b"), L"..." + fifty.substr(4) + L"b");
}

TEST(CompareList, AHeadingIsShortenedByCharactersNotBytes)
{
    // Greek and Hebrew letters take two bytes in UTF-8, a CJK character three: 50 of them stand.
    const std::wstring greek(50, L'\x03b1');
    EXPECT_EQ(zCompareColumnHeading(greek), greek);
    // 61 characters in two scripts. The 14 dropped are the ten Hebrew letters and the first four
    // CJK ones, so what stays is 47 whole characters of a single kind; a cut counted in bytes
    // would leave another number of them.
    std::wstring mixed = std::wstring(10, L'\x05d0') + std::wstring(51, L'\x4e2d');
    const std::wstring shortened = zCompareColumnHeading(mixed);
    EXPECT_EQ(shortened, L"..." + std::wstring(47, L'\x4e2d'));
}

// ---------------------------------------------------------------- title

zsCompareTitleParts Parts()
{
    zsCompareTitleParts p;
    p.sTitle = L"Compare";
    // The five places are filled in this order: same, different, current only, other only and the
    // sum. The sum has no field of its own in the parts; zCompareTitle adds the four counts up.
    p.sStats = L"Same: %d, Different: %d, Current only: %d, Other only: %d, Total: %d";
    return p;
}

TEST(CompareList, TheTitleGivesTheCountsAndTheirSumWhenAnyIsNotZero)
{
    zsCompareTitleParts p = Parts();
    // With all four counts at zero the whole counts text is left out along with its " - ", rather
    // than shown as a row of zeros.
    EXPECT_EQ(zCompareTitle(p), L"Compare");
    p.nSame = 7;
    p.nDifferent = 3;
    p.nOnlyInCurrent = 2;
    p.nOnlyInOther = 1;
    EXPECT_EQ(zCompareTitle(p), L"Compare - Same: 7, Different: 3, Current only: 2, Other only: 1, Total: 13");
    // Starting again from Parts() clears the counts set above. One count that is not zero is
    // enough to bring the text back, with the zeros of the others written out.
    p = Parts();
    p.nOnlyInOther = 4;
    EXPECT_EQ(zCompareTitle(p), L"Compare - Same: 0, Different: 0, Current only: 0, Other only: 4, Total: 4");
}

TEST(CompareList, TheTitlePartsFollowInTheirOrder)
{
    struct Case
    {
        bool both;
        int left, right, added, selected;
        const wchar_t* expected;
    };
    // The left and right numbers depend on the flag and not on their values, so 0 and 0 are still
    // shown when it is set and 5 and 6 stay out when it is not. The added and selected numbers go
    // by value: a zero leaves its part out, together with the bar before it.
    const Case cases[] = {
        {false, 5, 6, 0, 0, L"Compare - S1"},
        {true, 5, 6, 0, 0, L"Compare - S1 | Left: 5, Right: 6"},
        {true, 0, 0, 0, 0, L"Compare - S1 | Left: 0, Right: 0"},
        {true, 5, 6, 2, 0, L"Compare - S1 | Left: 5, Right: 6 | Added: 2"},
        {true, 5, 6, 0, 2, L"Compare - S1 | Left: 5, Right: 6 | Selected: 2"},
        {true, 5, 6, 3, 1, L"Compare - S1 | Left: 5, Right: 6 | Added: 3 | Selected: 1"},
        {false, 0, 0, 0, 4, L"Compare - S1 | Selected: 4"},
    };
    for (const Case& c : cases) {
        zsCompareTitleParts p = Parts();
        // A counts text with a single place takes the first count and ignores the rest. nSame has
        // to be other than zero here, since otherwise the counts part would be missing from every
        // expected title.
        p.sStats = L"S%d";
        p.nSame = 1;
        p.bBothDictionaries = c.both;
        p.nLeft = c.left;
        p.nRight = c.right;
        p.nAdded = c.added;
        p.nSelected = c.selected;
        EXPECT_EQ(zCompareTitle(p), c.expected);
    }
}

TEST(CompareList, ACancelledCompareSaysSoInItsTitle)
{
    zsCompareTitleParts p = Parts();
    p.bCancelled = true;
    p.sCancelled = L"Compare cancelled";
    p.bBothDictionaries = true;
    // No counts were set, so their part is absent, while the zero left and right numbers show
    // because of the flag. The cancel text stands last, after a bar.
    EXPECT_EQ(zCompareTitle(p), L"Compare | Left: 0, Right: 0 | Compare cancelled");
}

TEST(CompareList, TheCountsTextIsNeverAFormat)
{
    zsCompareTitleParts p = Parts();
    // Given to a printf-like function, %s and %n would read arguments that are not there or write
    // through them. Just the %d is replaced, with the nSame of 1, and even the doubled percent
    // sign stays doubled.
    p.sStats = L"%s %n %d%%";
    p.nSame = 1;
    EXPECT_EQ(zCompareTitle(p), L"Compare - %s %n 1%%");
}

// ---------------------------------------------------------------- button states

struct Rows
{
    // The items below point at these two nodes inside the same object, so a copied Rows would
    // still point into the one it was copied from. Keep it as a local that outlives the cases
    // using it.
    zcElementNode current, other;
    zsCompareItem onlyCurrent, onlyOther, same, different;
    Rows()
    {
        onlyCurrent.nResult = -1;
        onlyCurrent.pNode = &current;
        onlyOther.nResult = 1;
        onlyOther.pNodeOther = &other;
        // nResult is left at its default here: a pair with both nodes and a result of 0 counts as
        // same.
        same.pNode = &current;
        same.pNodeOther = &other;
        // Copying takes over both node pointers, and the result of 1 then makes the pair
        // different. onlyOther has that same result of 1, so it is the missing pNode that tells
        // the two apart.
        different = same;
        different.nResult = 1;
    }
};

TEST(CompareList, ButtonStatesFollowTheSelectedRowsAndTheRights)
{
    Rows r;
    // The rights are given in the order add, edit, delete, which is not the order of the button
    // states in the table below.
    const zsCompareRights all{true, true, true}, none{}, addOnly{true, false, false}, editOnly{false, true, false},
        deleteOnly{false, false, true};
    struct Case
    {
        std::vector<zsCompareItem*> selected;
        zsCompareRights rights;
        zsCompareButtonStates expected;  // delete, add, merge, replace
        const char* what;
    };
    // Delete needs exactly one row, present in the current dictionary alone, and the delete right.
    // Merge and replace need exactly one different pair and the edit right. Add needs the add
    // right and is refused for a single current-only row, but with two or more rows selected it is
    // on whatever their classes, even for two current-only ones.
    const Case cases[] = {
        {{}, all, {false, false, false, false}, "nothing selected"},
        {{&r.onlyCurrent}, all, {true, false, false, false}, "current only"},
        {{&r.onlyCurrent}, deleteOnly, {true, false, false, false}, "current only, delete right"},
        {{&r.onlyCurrent}, none, {false, false, false, false}, "current only, no rights"},
        {{&r.onlyCurrent}, addOnly, {false, false, false, false}, "current only, add right"},
        {{&r.onlyOther}, all, {false, true, false, false}, "other only"},
        {{&r.onlyOther}, none, {false, false, false, false}, "other only, no rights"},
        {{&r.same}, all, {false, true, false, false}, "same pair"},
        {{&r.different}, all, {false, true, true, true}, "different pair"},
        {{&r.different}, addOnly, {false, true, false, false}, "different pair, add right"},
        {{&r.different}, editOnly, {false, false, true, true}, "different pair, edit right"},
        {{&r.different}, deleteOnly, {false, false, false, false}, "different pair, delete right"},
        {{&r.onlyCurrent, &r.different}, all, {false, true, false, false}, "two rows"},
        {{&r.onlyCurrent, &r.onlyCurrent}, all, {false, true, false, false}, "two current-only rows"},
        {{&r.onlyOther, &r.different}, editOnly, {false, false, false, false}, "two rows, edit right"},
        {{&r.onlyOther, &r.same, &r.different}, addOnly, {false, true, false, false}, "three rows, add right"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zCompareButtonStates(c.selected, c.rights), c.expected) << c.what;
}

// ---------------------------------------------------------------- listed rows and selection

class CompareListRows : public ::testing::Test
{
protected:
    // Rows in compare order: classes current, same, other, different, same, current, same.
    void SetUp() override
    {
        const int results[] = {-1, 0, 1, 1, 0, -1, 0};
        for (int result : results) {
            auto item = std::make_unique<zsCompareItem>();
            item->nResult = result;
            // The size is still the index of the row being made, so this picks out row 3: with a
            // result of 1 and both nodes it becomes the different pair. Row 2 has the same result
            // but no pNode and so is the other-only row.
            if (result <= 0 || m_Items.size() == 3)
                item->pNode = &m_Node;
            if (result >= 0)
                item->pNodeOther = &m_Node;
            m_Items.push_back(std::move(item));
        }
    }
    // Rows are held by pointer, so erasing one from m_Items moves the others to lower indices
    // without changing their addresses. After an erase, Row(i) therefore names a different row
    // than before.
    zsCompareItem* Row(size_t i) const { return m_Items[i].get(); }
    zcCompareList::zVisibleFunction ShowSame(bool show) const
    {
        // The flag is captured by value because the function returned outlives this call. With
        // show set, the class is not asked for at all.
        return [show](const zsCompareItem& item) { return show || zGetCompareClass(item) != COMPARE_SAME; };
    }
    std::vector<zsCompareItem*> Listed(const zcCompareList& list) const
    {
        std::vector<zsCompareItem*> rows;
        for (long i = 0; i < list.GetCount(); ++i)
            rows.push_back(list.RowAt(i));
        return rows;
    }

    // Declared before the rows so that it is destroyed after them. One node serves both sides of
    // all rows, as these tests tell rows apart by which side is filled and by the result.
    zcElementNode m_Node;
    std::vector<std::unique_ptr<zsCompareItem>> m_Items;
};

TEST_F(CompareListRows, EveryRowIsListedInCompareOrderAndFoundByItsIndex)
{
    zcCompareList list;
    list.Rebuild(m_Items, ShowSame(true));
    ASSERT_EQ(list.GetCount(), 7);
    for (long i = 0; i < 7; ++i) {
        EXPECT_EQ(list.RowAt(i), Row(static_cast<size_t>(i)));
        EXPECT_EQ(list.IndexOf(Row(static_cast<size_t>(i))), i);
    }
    // One below and one past the seven rows give null, and a row that was never listed gives -1,
    // so callers can pass an index from the window without checking it first.
    EXPECT_EQ(list.RowAt(-1), nullptr);
    EXPECT_EQ(list.RowAt(7), nullptr);
    zsCompareItem stranger;
    EXPECT_EQ(list.IndexOf(&stranger), -1);
}

TEST_F(CompareListRows, TheShowBoxesListExactlyTheRowsTheyLetThroughInEveryCombination)
{
    // Five boxes give 32 combinations, one bit for each box. The expected rows come from asking
    // the settings about each row directly, so the list has to agree with IsItemVisible in content
    // and in order.
    for (int boxes = 0; boxes < 32; ++boxes) {
        zcCompareSettings settings;
        settings.m_bShowOnlyInCurrent = boxes & 1;
        settings.m_bShowOnlyInOther = boxes & 2;
        settings.m_bShowSame = boxes & 4;
        settings.m_bShowDifferent = boxes & 8;
        settings.m_bShowDifferentNewer = boxes & 16;
        std::vector<zsCompareItem*> expected;
        for (const auto& item : m_Items)
            if (settings.IsItemVisible(*item))
                expected.push_back(item.get());
        zcCompareList list;
        list.Rebuild(m_Items, settings);
        EXPECT_EQ(Listed(list), expected) << "show boxes " << boxes;
    }
}

TEST_F(CompareListRows, HidingSameRowsKeepsTheSelectionOfTheRemainingRows)
{
    zcCompareList list;
    list.Rebuild(m_Items, ShowSame(true));
    // Selected by the user in this order: the other-only row, a same row, the first row.
    ASSERT_TRUE(list.Select(2));
    ASSERT_TRUE(list.Select(4));
    ASSERT_TRUE(list.Select(0));
    list.Rebuild(m_Items, ShowSame(false));
    EXPECT_EQ(Listed(list), (std::vector<zsCompareItem*>{Row(0), Row(2), Row(3), Row(5)}));
    // The order of selecting was 2, 4, 0. Row 4 is hidden and drops out, and the rebuild puts the
    // two that remain into list order, so the user's order does not survive it.
    EXPECT_EQ(list.SelectedRows(), (std::vector<zsCompareItem*>{Row(0), Row(2)}));
    EXPECT_EQ(list.SelectedIndices(), (std::vector<long>{0, 1}));
    EXPECT_EQ(list.IndexOf(Row(4)), -1);
    // Rows 1, 4 and 6 are gone, which leaves row 5 as the last of four.
    EXPECT_EQ(list.IndexOf(Row(5)), 3);

    // Shown again, the same rows come back unselected; the others keep their selection.
    list.Rebuild(m_Items, ShowSame(true));
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(list.SelectedRows(), (std::vector<zsCompareItem*>{Row(0), Row(2)}));
    // Row 2 sits at index 2 again because row 1 is back above it. The selection follows the row
    // and not the index it had.
    EXPECT_EQ(list.SelectedIndices(), (std::vector<long>{0, 2}));
    EXPECT_FALSE(list.IsSelected(4));
}

// One bit for each show box, so 31 turns all on and 31 & ~4 hides just the same rows.
zcCompareSettings Boxes(int boxes)
{
    zcCompareSettings settings;
    settings.m_bShowOnlyInCurrent = boxes & 1;
    settings.m_bShowOnlyInOther = boxes & 2;
    settings.m_bShowSame = boxes & 4;
    settings.m_bShowDifferent = boxes & 8;
    settings.m_bShowDifferentNewer = boxes & 16;
    return settings;
}

// The reference result for the rebuilds that reuse kinds: every row is asked anew and nothing is
// remembered between calls.
std::vector<zsCompareItem*> FreshlyVisible(const std::vector<std::unique_ptr<zsCompareItem>>& items,
                                           const zcCompareSettings& settings)
{
    std::vector<zsCompareItem*> rows;
    for (const auto& item : items)
        if (settings.IsItemVisible(*item))
            rows.push_back(item.get());
    return rows;
}

TEST_F(CompareListRows, AfterAShowBoxTheListedRowsAreThoseEveryRowReadAgainGives)
{
    // A show box rebuilds from the kinds read at the last full rebuild: every box combination,
    // reached from the one before (all on, then a walk that turns boxes on and off), lists what
    // reading every row gives.
    zcCompareList list;
    list.Rebuild(m_Items, Boxes(31));
    for (int step = 0; step < 64; ++step) {
        // 13 has no factor in common with 32, so 32 steps in a row visit each combination once and
        // the 64 steps visit each twice. The walk starts 7, 20, 1, 14 and mostly changes several
        // boxes at a time.
        const int boxes = (step * 13 + 7) % 32;
        const zcCompareSettings settings = Boxes(boxes);
        // The false asks for the kinds read by the full rebuild above to be used again, which
        // holds as long as no row has changed in between.
        list.Rebuild(m_Items, settings, false);
        EXPECT_EQ(Listed(list), FreshlyVisible(m_Items, settings)) << "show boxes " << boxes;
    }
}

TEST_F(CompareListRows, RowsChangedSinceTheLastRebuildAreReadAgainAtTheNextShowBox)
{
    zcCompareList list;
    list.Rebuild(m_Items, Boxes(31));
    list.Rebuild(m_Items, Boxes(31 & ~4), false);
    ASSERT_EQ(Listed(list), (std::vector<zsCompareItem*>{Row(0), Row(2), Row(3), Row(5)}));

    // A same pair became different, the different pair same, the first current-only row lost
    // its entry to the other side; the list is told.
    Row(1)->nResult = 1;
    Row(3)->nResult = 0;
    Row(0)->pNode = nullptr;
    Row(0)->pNodeOther = &m_Node;
    Row(0)->nResult = 1;
    // Without this call the next rebuild with false would go by the kinds read before the edits
    // and, for instance, still take row 1 for a same pair.
    list.RowsChanged();
    for (int boxes : {31 & ~4, 31 & ~1, 31 & ~2 & ~8, 4}) {
        list.Rebuild(m_Items, Boxes(boxes), false);
        EXPECT_EQ(Listed(list), FreshlyVisible(m_Items, Boxes(boxes))) << "show boxes " << boxes;
    }

    // A deleted row leaves the engine's rows: the kinds of the rows below it are not taken for
    // their neighbours'.
    list.Rebuild(m_Items, Boxes(31));
    // The list is told while the row still exists, and only then is it erased. From here on the
    // engine has one row fewer, and the kinds kept for rows 3 to 6 must move down with them.
    ASSERT_TRUE(list.RemoveRow(Row(2)));
    m_Items.erase(m_Items.begin() + 2);
    list.Rebuild(m_Items, Boxes(31 & ~2), false);
    EXPECT_EQ(Listed(list), FreshlyVisible(m_Items, Boxes(31 & ~2)));
    list.Rebuild(m_Items, Boxes(31 & ~4), false);
    EXPECT_EQ(Listed(list), FreshlyVisible(m_Items, Boxes(31 & ~4)));
}

TEST(CompareListSelection, ARebuildKeepsTheSelectedRowsStillListedWhetherFewOrManyAreSelected)
{
    // 300 rows, every third one same; the selection made in reverse order, of few rows and of
    // many, then the same rows hidden: the selected rows still listed stay, in list order.
    zcElementNode node;
    std::vector<std::unique_ptr<zsCompareItem>> items;
    for (int i = 0; i < 300; ++i) {
        auto item = std::make_unique<zsCompareItem>();
        item->pNode = item->pNodeOther = &node;
        // Both sides are filled, so the result alone decides: 100 rows are same and 200 different.
        item->nResult = i % 3 == 0 ? 0 : 1;
        items.push_back(std::move(item));
    }
    zcCompareSettings noSame;
    noSame.m_bShowSame = false;
    for (int selected : {1, 2, 5, 64, 65, 200, 300}) {
        zcCompareList list;
        list.Rebuild(items, zcCompareSettings());
        // The selected rows are spread evenly over the list and picked from the bottom up. For 5
        // they are 240, 180, 120, 60 and 0, all same rows, so nothing may stay selected after
        // hiding; 1 and 2 end empty as well, while 300 leaves 200.
        for (long i = selected - 1; i >= 0; --i)
            ASSERT_TRUE(list.Select(i * 300 / selected));
        std::vector<zsCompareItem*> expectedRows;
        std::vector<long> expectedIndices;
        // Worked out before the rebuild, since IsSelected goes by the indices of the moment.
        // `listed` counts the different rows passed so far, selected or not, which is the index a
        // row will have once the same rows are hidden: row 4 follows rows 1 and 2 and gets 2.
        for (long i = 0, listed = 0; i < 300; ++i) {
            if (i % 3 == 0)
                continue;
            if (list.IsSelected(i)) {
                expectedRows.push_back(items[static_cast<size_t>(i)].get());
                expectedIndices.push_back(listed);
            }
            ++listed;
        }
        list.Rebuild(items, noSame, false);
        EXPECT_EQ(list.SelectedRows(), expectedRows) << selected << " selected";
        EXPECT_EQ(list.SelectedIndices(), expectedIndices) << selected << " selected";
    }
}

TEST_F(CompareListRows, SelectionKeepsTheUsersOrderAndDeselectRemovesOneRow)
{
    zcCompareList list;
    list.Rebuild(m_Items, ShowSame(true));
    // Select and Deselect return whether the selection changed, so a second selection of row 5, an
    // index past the end and deselecting a row that was not selected all give false.
    EXPECT_TRUE(list.Select(5));
    EXPECT_TRUE(list.Select(1));
    EXPECT_FALSE(list.Select(5)) << "a row is selected once";
    EXPECT_FALSE(list.Select(9)) << "no row there";
    EXPECT_EQ(list.SelectedIndices(), (std::vector<long>{5, 1}));
    EXPECT_TRUE(list.Deselect(5));
    EXPECT_FALSE(list.Deselect(3));
    EXPECT_EQ(list.SelectedRows(), (std::vector<zsCompareItem*>{Row(1)}));
}

TEST_F(CompareListRows, SyncingWithTheListsSelectionAppendsNewRowsInIndexOrder)
{
    zcCompareList list;
    list.Rebuild(m_Items, ShowSame(true));
    list.Select(3);
    list.Select(1);
    // The list now shows rows 1, 2 and 6 selected (3 went when the user clicked without Ctrl).
    EXPECT_TRUE(list.SyncSelection({6, 1, 2, 2, 40}));
    // Row 1 was selected before and stays in front, 3 drops out, and 2 and 6 are appended by index
    // although 6 was given first. The repeated 2 counts once and 40, past the last row, is
    // ignored.
    EXPECT_EQ(list.SelectedIndices(), (std::vector<long>{1, 2, 6}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<zsCompareItem*>{Row(1), Row(2), Row(6)}));
    // The same set in another order is no change, so the selection keeps its own order and the
    // caller learns that there is nothing to update.
    EXPECT_FALSE(list.SyncSelection({2, 6, 1}));
    EXPECT_TRUE(list.SyncSelection({}));
    EXPECT_TRUE(list.SelectedRows().empty());
}

TEST_F(CompareListRows, SelectAllAppendsTheRowsNotYetSelected)
{
    zcCompareList list;
    list.Rebuild(m_Items, ShowSame(false));
    list.Select(2);
    list.SelectAll();
    // With the same rows hidden the list has four rows. Index 2 was picked first and stays in
    // front; the others follow by index.
    EXPECT_EQ(list.SelectedIndices(), (std::vector<long>{2, 0, 1, 3}));
    EXPECT_EQ(list.SelectedRows().size(), 4u);
}

TEST_F(CompareListRows, ADeletedSelectedRowLeavesTheSelectionAndTheRowsBelowMoveUp)
{
    zcCompareList list;
    list.Rebuild(m_Items, ShowSame(true));
    list.Select(6);
    list.Select(5);
    list.Select(0);
    // The engine hands the current-only row 5 over before releasing it.
    EXPECT_TRUE(list.RemoveRow(Row(5)));
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(list.SelectedRows(), (std::vector<zsCompareItem*>{Row(6), Row(0)}));
    // Removing a row keeps the user's order, with row 6 before row 0, and just lowers the indices
    // below the gap: row 6 moves from 6 to 5.
    EXPECT_EQ(list.SelectedIndices(), (std::vector<long>{5, 0}));
    EXPECT_EQ(list.IndexOf(Row(5)), -1);
    EXPECT_EQ(list.IndexOf(Row(6)), 5);
    EXPECT_EQ(list.RowAt(5), Row(6));
    // The selection names no released row, also after the next rebuild.
    m_Items.erase(m_Items.begin() + 5);
    list.Rebuild(m_Items, ShowSame(true));
    // Unlike RemoveRow, the rebuild sorts the selection into list order, so the same two rows now
    // come the other way round.
    EXPECT_EQ(list.SelectedIndices(), (std::vector<long>{0, 5}));
    zsCompareItem stranger;
    EXPECT_FALSE(list.RemoveRow(&stranger));
}

TEST_F(CompareListRows, AHiddenSelectedRowIsDroppedFromTheSelectionWhenDeleted)
{
    zcCompareList list;
    list.Rebuild(m_Items, ShowSame(true));
    list.Select(0);
    list.Rebuild(m_Items, [](const zsCompareItem& item) { return zGetCompareClass(item) != COMPARE_ONLYINCURRENT; });
    // The rebuild that hides a row also drops it from the selection. RemoveRow can therefore
    // answer false for a hidden row without leaving a pointer to it behind.
    EXPECT_TRUE(list.SelectedRows().empty());
    EXPECT_FALSE(list.RemoveRow(Row(0))) << "a hidden row is not listed";
}

} // namespace
