// The entry list's rows: section order, sort-by rows, one comparison for placing and searching,
// the entry -> rows index through inserts, renames and removals, and the row labels.
#include "editor/section/entrylistmodel.h"

#include <gtest/gtest.h>

#include "editor/section/entrylabel.h"
#include "quendle/filter/entryrows.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Checks what an entry list shows and finds by building small sections of entries and comparing
// the model's rows with worked results. Model tests create entries in the section first, then call
// BuildSection, because the rows reflect the section as it stood at that call; later changes are
// passed on through AddEntry, RemoveEntry or Resort. Label tests follow a row on its way to text:
// zDescribeEntryListRow collects facts from the row and a context, and zFormatEntryListLabel turns
// those facts and a set of markers into the label. One label test fills in the facts by hand, so
// the formatting is checked without a document.
class EntryListModel : public EditingTest
{
protected:
    std::vector<std::wstring> Texts(const zcEntryListModel& m)
    {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < m.GetCount(); ++i)
            out.push_back(m.GetText(static_cast<long>(i)));
        return out;
    }
    /// An entry with one sense per value, each sense's `attr` set to the value.
    zcEntry* WithValues(const wchar_t* lemma, zcAttribute* attr, std::vector<const wchar_t*> values)
    {
        // Each value gets its own sense under the entry, so a model sorted by this attribute can
        // place the same entry in several separate rows.
        zcEntry* e = Entry(en, lemma);
        for (const wchar_t* v : values)
            Child(e, ELEMID_SENSE)->SetAttributeDisplayByString(attr, v);
        return e;
    }
};

TEST_F(EntryListModel, RowsFollowTheSectionAndTheIndexFindsEachEntrysRow)
{
    zcEntry* pear = Entry(en, L"pear");
    zcEntry* apple = Entry(en, L"apple");
    zcEntry* fig = Entry(en, L"fig");
    zcEntryListModel m;
    m.BuildSection(en, nullptr);
    // The entries were created as pear, apple, fig, so matching the creation order would fail
    // here.
    EXPECT_EQ(Texts(m), (std::vector<std::wstring>{L"apple", L"fig", L"pear"}));
    EXPECT_EQ(m.FindFirstRow(apple), 0);
    EXPECT_EQ(m.FindFirstRow(fig), 1);
    EXPECT_EQ(m.FindFirstRow(pear), 2);
    // The scan counter is the only outward sign of how a row was found. Zero means the three
    // lookups above did not fall back to walking the whole list.
    EXPECT_EQ(m.GetFullScans(), 0u);
    // Accessors check their ranges.
    EXPECT_EQ(m.GetRow(-1), nullptr);
    EXPECT_EQ(m.GetEntry(3), nullptr);
    EXPECT_EQ(m.GetNode(3), nullptr);
    EXPECT_EQ(m.GetText(7), L"");
    // The list as text: rows in order, one line break between rows, none after the last.
    EXPECT_EQ(m.GetListText(), L"apple\r\nfig\r\npear");
    zcEntryListModel empty;
    EXPECT_EQ(empty.GetListText(), L"");
    // With three rows the valid indexes are 0 to 2, so 3 is the first one past the end. Both calls
    // must refuse it and leave the rows alone, since the inserts below count on them.
    EXPECT_FALSE(m.Swap(0, 3));
    EXPECT_FALSE(m.RemoveAt(3));

    // A new entry goes to its sorted place and every other entry's row is found after it.
    zcEntry* banana = Entry(en, L"banana");
    // "banana" sorts between "apple" and "fig", so it takes row 1 and pushes "fig" to 2 and "pear"
    // to 3.
    EXPECT_EQ(m.AddEntry(banana), 1);
    EXPECT_EQ(m.FindFirstRow(pear), 3);
    std::vector<int> removed;
    m.RemoveEntry(fig, &removed);
    // The removed row numbers are those from before the removal: "fig" stood at 2 after "banana"
    // went in.
    EXPECT_EQ(removed, (std::vector<int>{2}));
    EXPECT_EQ(Texts(m), (std::vector<std::wstring>{L"apple", L"banana", L"pear"}));
    EXPECT_EQ(m.FindFirstRow(fig), -1);
    // Still zero after an insert, a removal and a lookup of an entry that is gone, so even the -1
    // for "fig" came without a scan.
    EXPECT_EQ(m.GetFullScans(), 0u);
}

TEST_F(EntryListModel, QuickSearchUsesTheOrderOfTheList)
{
    for (const wchar_t* w : {L"a", L"c", L"bank", L"bank", L"zebra"})
        Entry(en, w);
    std::vector<zcEntry*> changed;
    // Numbers the two "bank" entries as homonyms, which lets the last check of this test tell the
    // first of the equal rows from the second.
    en->FixHomonymNumbers(en->GetEntry(1), changed);
    zcEntryListModel m;
    EXPECT_EQ(m.FindSearchTarget(L"x"), -1);  // empty list
    m.BuildSection(en, nullptr);
    // Sorted, the rows are a, bank, bank, c, zebra. The target is the first row that does not sort
    // before the typed text, or the last row when there is none: "banks" passes both "bank" rows
    // and lands on 3, while "zz" passes everything and stays on 4.
    struct Case { const wchar_t* typed; int row; } cases[] = {
        {L"", 0},
        {L"a", 0},
        {L"b", 1},       // sorts between "a" and "bank": the first "bank"
        {L"bank", 1},    // several equal rows: the first of them
        {L"banks", 3},   // "c"
        {L"zz", 4},      // after every row: the last
        {L"zebra", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.FindSearchTarget(c.typed), c.row) << zToUTF8(c.typed);
    EXPECT_EQ(m.GetEntry(1)->GetHomNum(), 1);
}

TEST_F(EntryListModel, SortByRowsOneEachNodeOrADashAndNumbersSortAsNumbers)
{
    zcElement* sense = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* number = NewAttr(sense, L"Number");
    // The type has to be set before the section is built, because the order is chosen from the
    // attribute: this one sorts numerically, while the "Key" attribute further down, left at its
    // initial type, sorts by collation.
    number->SetType(ATTR_NDATA);
    zcEntry* three = WithValues(L"three", number, {L"10", L"9", L"-2"});
    zcEntry* none = Entry(en, L"none");
    WithValues(L"other", number, {L"9"});
    ASSERT_EQ(zEntryListOrderFor(number), zeEntryListOrder::Numeric);
    zcEntryListModel m;
    m.BuildSection(en, number);
    // Compared as text, "10" would come before "9". As numbers the order is -2, 0 for the dash, 9,
    // 9, 10.
    EXPECT_EQ(Texts(m), (std::vector<std::wstring>{L"-2", L"-", L"9", L"9", L"10"}));
    EXPECT_EQ(m.CountRowsOfEntry(three), 3u);
    // An entry without any sense still gets one row, so sorting by an attribute does not make it
    // vanish from the list.
    EXPECT_EQ(m.CountRowsOfEntry(none), 1u);
    // Equal numbers keep the section's order ("other" before "three"); "-" counts as 0.
    EXPECT_EQ(m.GetEntry(2)->GetLemmaSignL(), L"other");
    EXPECT_EQ(m.GetEntry(3), three);
    std::vector<int> rows;
    m.GetRowsOfEntry(three, rows);
    // The rows of one entry need not be adjacent: -2 is at 0, 9 at 3 behind the equal 9 of
    // "other", and 10 at 4.
    EXPECT_EQ(rows, (std::vector<int>{0, 3, 4}));
    // Searching by number in a numeric list.
    EXPECT_EQ(m.FindSearchTarget(L"9"), 2);
    // No row holds 5, so the search stops at the first number that is not smaller, the 9 in row 2.
    EXPECT_EQ(m.FindSearchTarget(L"5"), 2);

    // A text attribute sorts by the section's sort method.
    zcAttribute* text = NewAttr(sense, L"Key");
    WithValues(L"k1", text, {L"pear", L"apple"});
    ASSERT_EQ(zEntryListOrderFor(text), zeEntryListOrder::Collation);
    m.BuildSection(en, text);
    // Counted from the end, so the check holds whatever number of rows the entries without a "Key"
    // put in front.
    EXPECT_EQ(m.GetText(static_cast<long>(m.GetCount()) - 2), L"apple");
    EXPECT_EQ(m.GetText(static_cast<long>(m.GetCount()) - 1), L"pear");
}

TEST_F(EntryListModel, LeadingIntegers)
{
    // An optional sign and the digits after it are read up to the first other character. Without a
    // digit the result is 0, which is why a "-" row sorts as zero in a numeric list.
    struct Case { const wchar_t* text; long long value; } cases[] = {
        {L"", 0}, {L"x1", 0}, {L"12abc", 12}, {L"-7", -7}, {L"+3", 3}, {L"-", 0}, {L"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zLeadingInteger(c.text), c.value) << zToUTF8(c.text);
}

TEST_F(EntryListModel, ARenamedEntrysRowMovesAndIsFoundAgain)
{
    for (const wchar_t* w : {L"alpha", L"beta", L"gamma", L"delta"})
        Entry(en, w);
    zcEntry* beta = en->FindEntries(L"beta")[0];
    zcEntryListModel m;
    m.BuildSection(en, nullptr);
    // The model is not told about the rename. Its rows still stand as alpha, beta, delta, gamma,
    // so the entry now called "omega" sits at row 1, out of order.
    beta->SetLemmaSign(L"omega");
    std::vector<zcEntry*> affected;
    en->OnLemmaSignChanged(beta, affected, true);
    // Found although its text changed since it was placed; then moved to its new place.
    const int row = m.FindFirstRow(beta);
    EXPECT_EQ(row, 1);
    // Resort takes the present row and returns the new one. "omega" sorts after "gamma", so it
    // moves from 1 to 3.
    EXPECT_EQ(m.Resort(row), 3);
    EXPECT_EQ(Texts(m), (std::vector<std::wstring>{L"alpha", L"delta", L"gamma", L"omega"}));
    // Taken after the first lookup, which may have needed a scan because the row was out of place.
    // Only the growth from here on matters.
    const size_t scans = m.GetFullScans();
    EXPECT_EQ(m.FindFirstRow(beta), 3);
    EXPECT_EQ(m.GetFullScans(), scans);  // placed by its new text: found without a scan
}

TEST_F(EntryListModel, DocumentRowsKeepTheirOrderAndAreNotSearched)
{
    zcEntry* e = Entry(en, L"x");
    // The second row holds the section itself, so these rows can stand for nodes that are not
    // entries.
    std::vector<zcSortedEntry*> rows{new zcExperimentalXML(e), new zcExperimentalXML(en)};
    zcEntryListModel m;
    m.SetDocumentRows(rows);
    EXPECT_EQ(m.GetOrder(), zeEntryListOrder::Document);
    EXPECT_EQ(m.GetNode(0), e);
    EXPECT_EQ(m.GetNode(1), en);
    // The node of row 0 is an entry, yet GetEntry gives null: callers have to use GetNode for this
    // kind of row.
    EXPECT_EQ(m.GetEntry(0), nullptr);
    EXPECT_EQ(m.FindSearchTarget(L"x"), -1);
    // There is no sort order to place a row by, so a sorted insert is refused with -1. InsertAt
    // still works and brings the index 99 down to the end, row 2.
    EXPECT_EQ(m.InsertSorted(new zcSortedEntry(e)), -1);
    EXPECT_EQ(m.InsertAt(new zcExperimentalXML(e), 99), 2);
}

// ---- labels

TEST(EntryListLabel, RowLabels)
{
    const zsEntryListMarkers plain = zEntryListMarkers(false);
    // Unicode's right-to-left override, left-to-right override and pop directional formatting.
    // They are invisible in an editor, so they are built from their code points.
    const std::wstring rlo(1, wchar_t(0x202E)), lro(1, wchar_t(0x202D)), pop(1, wchar_t(0x202C));
    auto entry = [](std::wstring text) {
        zsEntryListRowFacts f;
        f.sText = std::move(text);
        f.bHasEntry = true;
        return f;
    };
    struct Case { const char* what; zsEntryListRowFacts facts; std::wstring label; };
    std::vector<Case> cases;
    cases.push_back({"plain", entry(L"house"), L"house"});
    cases.push_back({"empty text", entry(L""), L"\"\""});
    {
        zsEntryListRowFacts f = entry(L"bank");
        f.bHasHomNumAttribute = true;
        f.nHomNum = 2;
        cases.push_back({"homonym", f, L"bank [2]"});
        f.bHasHomNumAttribute = false;
        cases.push_back({"number without the attribute", f, L"bank"});
    }
    {
        zsEntryListRowFacts f = entry(L"");
        f.bChanged = true;
        f.bTagged = true;
        f.bSnapshot = true;
        // Markers follow a fixed order: star, tag, checked out, snapshot. Without the star its
        // three leading spaces remain, so the next case has four spaces before the diamond.
        cases.push_back({"empty, changed, tagged, snapshot", f, L"\"\"   * \u2666 \u2318"});
        f.bChanged = false;
        f.bCheckedOut = true;
        f.bSnapshot = false;
        cases.push_back({"tagged and checked out", f, L"\"\"    \u2666 \u2713"});
    }
    {
        zsEntryListRowFacts f = entry(L"db");
        f.bNotLoaded = true;
        cases.push_back({"not loaded", f, L"db \u00B7"});
    }
    {
        zsEntryListRowFacts f = entry(L"\u05E9\u05DC\u05D5\u05DD");
        f.bRightToLeft = true;
        f.bHasHomNumAttribute = true;
        f.nHomNum = 1;
        // The whole label is overridden to run right to left, and the number is overridden back
        // inside it so that "[1]" keeps its reading order. Two pops close the inner and then the
        // outer override.
        cases.push_back({"right to left", f, rlo + L"\u05E9\u05DC\u05D5\u05DD " + lro + L"[1]" + pop + pop});
    }
    {
        zsEntryListRowFacts f = entry(L"car");
        f.sFirstTerm = L"automobile";
        cases.push_back({"term under a synonym", f, L"car => automobile"});
    }
    {
        zsEntryListRowFacts f = entry(L"x");
        f.bEntryClass = false;
        f.sElementName = L"Sense";
        f.bChanged = true;
        // The word "node" and the element name follow the text directly, without a space, and the
        // star for the change is left out.
        cases.push_back({"not an entry node", f, L"xnode Sense"});
    }
    {
        zsEntryListRowFacts f;
        f.sText = L"unit";
        f.bChanged = true;  // a row without an entry shows no entry markers
        cases.push_back({"row without entry", f, L"unit"});
    }
    {
        zsEntryListRowFacts f = entry(std::wstring(2000, L'a'));
        cases.push_back({"long text cut", f, std::wstring(1500, L'a')});
    }
    for (const Case& c : cases)
        EXPECT_EQ(zFormatEntryListLabel(c.facts, plain), c.label) << c.what;
    const zsEntryListMarkers emoji = zEntryListMarkers(true);
    EXPECT_EQ(emoji.sCheckedOut, L" \U0001F513");
    EXPECT_EQ(emoji.sTag, L" \U0001F3F7\uFE0F");
    EXPECT_EQ(emoji.sSnapshot, L" \U0001F4F7");
}

TEST_F(EntryListModel, RowFactsComeFromTheEntryAndTheSection)
{
    zcEntry* bank1 = Entry(en, L"bank");
    zcEntry* bank2 = Entry(en, L"bank");
    std::vector<zcEntry*> changed;
    en->FixHomonymNumbers(bank1, changed);
    bank2->SetChanged(true, false);
    zcEntryListModel m;
    m.BuildSection(en, nullptr);
    // "bank2" is changed, listed as modified and has a snapshot, while "bank1" is only tagged. No
    // marker is shared, so one showing up on the wrong row is noticed.
    std::set<zcEntry*> modified{bank2};
    zcSnapshots snapshots;
    snapshots.CreateSnapshot(bank2->GetID(), "<p/>");
    zsEntryListContext context;
    // The context holds plain pointers to locals of this test, which must outlive each call that
    // uses it.
    context.pDoc = doc.get();
    context.pLanguage = en;
    context.pModified = &modified;
    context.pSnapshots = &snapshots;
    context.isTagged = [&](const zcEntry* e) { return e == bank1; };
    const zsEntryListMarkers plain = zEntryListMarkers(false);
    EXPECT_EQ(zFormatEntryListLabel(zDescribeEntryListRow(m.GetRow(0), context), plain), L"bank [1]    \u2666");
    EXPECT_EQ(zFormatEntryListLabel(zDescribeEntryListRow(m.GetRow(1), context), plain), L"bank [2]   * \u2713 \u2318");
    EXPECT_EQ(zEntryListLabel(bank2, true, nullptr, true), L"bank [2] (*)");
    EXPECT_EQ(zEntryListLabel(bank2, false, nullptr, true), L"bank [2]");
    EXPECT_EQ(zEntryListLabel(nullptr, true, nullptr, false), L"(null)");
    // An entry its data source has not loaded shows the dot and "..." in the term column.
    struct NotLoaded : zsLazyIO {
        // Answers false for every node, so the row counts as not loaded whichever ID is asked for.
        bool IsNodeLoaded(uint32_t) override { return false; }
    } notLoaded;
    context.pIO = &notLoaded;
    EXPECT_EQ(zFormatEntryListLabel(zDescribeEntryListRow(m.GetRow(0), context), plain), L"bank [1]    \u2666 \u00B7");
    EXPECT_EQ(zEntryListTermColumn(m.GetRow(0), context), L"...");
}
TEST_F(EntryListModel, TermbaseRowsUnderASynonymShowTheFirstTermAndTheOtherFields)
{
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* term = NewAttr(senseE, L"Term");
    zcAttribute* note = NewAttr(senseE, L"Note");
    zcEntry* car = Entry(en, L"car");
    for (const wchar_t* t : {L"automobile", L"car"}) {
        zcNode* s = Child(car, ELEMID_SENSE);
        s->SetAttributeDisplayByString(term, t);
        // The temporary string lives until the end of the full expression, so the pointer stays
        // valid during the call.
        s->SetAttributeDisplayByString(note, std::wstring(L"note of ").append(t).c_str());
    }
    zcSpecialType* fields = doc->FindSpecial(SPECIAL_TERM_TERM, true);
    // Each pair names an element and one of its attributes. The middle pair has element 0 and must
    // be passed over without leaving a gap in the column.
    fields->aDesc = {zcAttributeDesc(ELEMID_SENSE, term->GetID()), zcAttributeDesc(0, 1),
                     zcAttributeDesc(ELEMID_SENSE, note->GetID())};
    zcEntryListModel m;
    m.BuildSection(en, term);
    ASSERT_EQ(m.GetCount(), 2u);
    zsEntryListContext context;
    context.pDoc = doc.get();
    context.pLanguage = en;
    context.bTermDocument = true;
    context.pIndexBy = term;
    const zsEntryListMarkers plain = zEntryListMarkers(false);
    EXPECT_EQ(zFormatEntryListLabel(zDescribeEntryListRow(m.GetRow(0), context), plain), L"automobile");
    // Row 0 is the first term itself and needs no arrow. Row 1 is another term of the same entry,
    // so it points back to "automobile".
    EXPECT_EQ(zFormatEntryListLabel(zDescribeEntryListRow(m.GetRow(1), context), plain), L"car => automobile");
    // Column 1 leaves out the indexed field and the pair without an element.
    EXPECT_EQ(zEntryListTermColumn(m.GetRow(1), context), L"[note of automobile]");
    context.pIndexBy = nullptr;
    // Without an indexed field nothing is left out, so the term comes back ahead of the note. Both
    // values are from the entry's first sense, although row 1 stands for "car".
    EXPECT_EQ(zEntryListTermColumn(m.GetRow(1), context), L"[automobile, note of automobile]");
    // In the recent entries an indexed entry is labelled by its first value.
    EXPECT_EQ(zEntryListLabel(car, false, term, true), L"automobile");
    EXPECT_EQ(zEntryListLabel(car, false, term, false), L"car");
}
} // namespace
