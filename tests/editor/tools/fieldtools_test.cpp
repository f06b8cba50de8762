// The copy-field tool over real entries: where the value comes from (queries on the node, then
// its entry; extraction groups; the condition), appending, list items, the children-first walk,
// refused check-outs and Cancel; the field-list parser; the work list by section and filter.
#include "editor/tools/fieldtools.h"

#include <gtest/gtest.h>

#include "quendle/model/checkout.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/query.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Looks up the Lemma element and two of its attributes once per test. The lookup follows the base
// class's SetUp because it needs the document's structure; the pointers belong to that structure
// and must not be deleted here.
class FieldToolsTest : public EditingTest
{
protected:
    zcElement* lemma = nullptr;
    zcAttribute* pron = nullptr;
    zcAttribute* etym = nullptr;
    void SetUp() override
    {
        EditingTest::SetUp();
        lemma = Elem(L"Lemma");
        pron = lemma->FindAttributeByName(L"Pronunciation");
        etym = lemma->FindAttributeByName(L"Etymology");
    }
    // Sets just the target and the queries. Extraction, condition, appending and adding list items
    // keep their defaults, so a test that needs one of them sets it on the returned job.
    zsCopyFieldJob Job(zcElement* e, zcAttribute* a, std::vector<std::wstring> queries)
    {
        zsCopyFieldJob job;
        job.pElement = e;
        job.pAttribute = a;
        job.aQueries = std::move(queries);
        return job;
    }
};

// Stops when asked for the position `cancelAt`.
struct zsCancellingProgress : zcProgress
{
    // -1 matches no position counted from 0, so a test has to choose a position to cancel at.
    int cancelAt = -1;
    int inits = 0;
    std::vector<int> positions;
    void Init(const std::wstring&, const std::wstring&, int, int) override { ++inits; }
    // Records the position before answering, so the cancelled one is in the list too. It returns
    // false for exactly one position; the tool has to stop by itself after that and not ask until
    // it gets another answer.
    bool Update(int pos, const std::wstring&) override
    {
        positions.push_back(pos);
        return pos != cancelAt;
    }
};

// Each row is run on an entry of its own. The expected value alone decides the other checks: if it
// differs from the value before the run, there must be a changed node, a check-out and a changed
// mark, and otherwise none of the three.
TEST_F(FieldToolsTest, ValueComesFromTheFirstQueryWithAResultFilteredAndExtracted)
{
    const struct
    {
        const wchar_t* lemmaSign;
        const wchar_t* etymology;
        const wchar_t* pronunciation;  // before the run
        // Tried in order until one gives text; that text is then extracted and written. With
        // Etymology "Latin" the second query, @LemmaSign, has no effect.
        std::vector<std::wstring> queries;
        // Empty takes the query result whole. Otherwise the texts of the groups are used, so "k"
        // matches "kat" but yields nothing, as it has no group.
        const wchar_t* extract;
        // Empty means no condition. Otherwise its result is matched against the next column:
        // "Latin" passes ^Lat and lets the lemma sign through, while "Greek" leaves the target
        // empty.
        const wchar_t* condQuery;
        const wchar_t* condMatch;
        bool append;
        const wchar_t* expected;
    } cases[] = {
        {L"kat", L"", L"", {L"@LemmaSign"}, L"", L"", L"", false, L"kat"},
        // An empty first query result falls through to the second, an empty expression is skipped.
        {L"kat", L"", L"", {L"@Etymology", L"", L"@LemmaSign"}, L"", L"", L"", false, L"kat"},
        {L"kat", L"Latin", L"", {L"@Etymology", L"@LemmaSign"}, L"", L"", L"", false, L"Latin"},
        // Two groups over two matches: the four group texts joined.
        {L"k1=v1;k2=v2", L"", L"", {L"@LemmaSign"}, L"(\\w+)=(\\w+)", L"", L"", false, L"k1v1k2v2"},
        // No match, or a match without groups, leaves the value as it was.
        {L"kat", L"", L"", {L"@LemmaSign"}, L"(\\d+)", L"", L"", false, L""},
        {L"kat", L"", L"", {L"@LemmaSign"}, L"k", L"", L"", false, L""},
        // A value present is kept, or appended to without separator.
        {L"kat", L"", L"old", {L"@LemmaSign"}, L"", L"", L"", false, L"old"},
        {L"kat", L"", L"old", {L"@LemmaSign"}, L"", L"", L"", true, L"oldkat"},
        // The condition: the query result must match the pattern.
        {L"kat", L"Latin", L"", {L"@LemmaSign"}, L"", L"@Etymology", L"^Lat", false, L"kat"},
        {L"kat", L"Greek", L"", {L"@LemmaSign"}, L"", L"@Etymology", L"^Lat", false, L""},
        // Nothing found anywhere: unchanged.
        {L"kat", L"", L"", {L"@Etymology", L"Sense/TE"}, L"", L"", L"", false, L""},
    };
    // The tests here that count or refuse check-outs through `gate` switch the driver on first.
    UseDriver(true);
    for (const auto& c : cases) {
        zcEntry* e = Entry(en, c.lemmaSign);
        e->SetAttributeDisplayByString(etym, c.etymology);
        e->SetAttributeDisplayByString(pron, c.pronunciation);
        zsCopyFieldJob job = Job(lemma, pron, c.queries);
        job.sRegexExtract = c.extract;
        job.sConditionQuery = c.condQuery;
        job.sConditionMatch = c.condMatch;
        job.bAppend = c.append;
        // Read after the attributes have been prepared, so that only requests made by the tool are
        // counted.
        const int before = gate.requests;
        zsFieldToolRun run;
        // The result is true for every row, also where nothing is written; whether something
        // changed is read from `run`.
        EXPECT_TRUE(zCopyField(doc.get(), e, e, job, &run));
        EXPECT_EQ(e->GetAttributeDisplayAsString(pron), c.expected) << c.lemmaSign << " " << c.extract;
        // A row such as "old" kept as "old" counts as unchanged, although its query did find a
        // value.
        const bool changed = std::wstring(c.expected) != c.pronunciation;
        EXPECT_EQ(run.nChangedNodes, changed ? 1 : 0) << c.lemmaSign;
        // No value, no check-out; a change marks the entry changed.
        EXPECT_EQ(gate.requests > before, changed) << c.lemmaSign;
        EXPECT_EQ(e->HasChanged(), changed) << c.lemmaSign;
    }
}

TEST_F(FieldToolsTest, QueriesAreTriedOnTheNodeAndThenOnItsEntry)
{
    zcElement* example = Elem(L"Example");
    zcAttribute* source = example->FindAttributeByName(L"Source");
    zcAttribute* sentence = example->FindAttributeByName(L"Sentence");
    zcEntry* e = Entry(en, L"hond");
    zcNode* sense = Child(e, ELEMID_SENSE);
    zcNode* own = Child(sense, ELEMID_EXAMPLE);
    own->SetAttributeDisplayByString(sentence, L"the dog barks");
    zcNode* bare = Child(sense, ELEMID_EXAMPLE);
    // One job serves both examples. The first has a sentence of its own and takes it; the second
    // has none, and neither example has a lemma sign, so its value has to come from the entry.
    zsCopyFieldJob job = Job(example, source, {L"@Sentence", L"@LemmaSign"});
    ASSERT_TRUE(zCopyField(doc.get(), e, e, job));
    EXPECT_EQ(own->GetAttributeDisplayAsString(source), L"the dog barks");
    // "@Sentence" gives nothing on the bare example nor on the entry; "@LemmaSign" on the entry.
    EXPECT_EQ(bare->GetAttributeDisplayAsString(source), L"hond");
}

TEST_F(FieldToolsTest, ChildrenAreFilledBeforeTheirParent)
{
    zcElement* senseType = Elem(L"Sense");
    zcAttribute* tag = NewAttr(senseType, L"Tag");
    zcEntry* e = Entry(en, L"huis");
    // Builds a sense within a sense, with the translation on the inner one only. A walk from the
    // top down would reach the outer sense while the inner tag was still empty and leave the outer
    // one without a value.
    zcNode* outer = Child(e, ELEMID_SENSE);
    zcNode* inner = Child(outer, ELEMID_SENSE);
    Text(Child(inner, ELEMID_TE), L"house");
    // The outer sense has no TE of its own: it can only take the inner sense's new tag.
    ASSERT_TRUE(zCopyField(doc.get(), e, e, Job(senseType, tag, {L"TE", L"Sense/@Tag"})));
    // The inner sense gets "house" from its TE; the outer one then finds no TE and reads that new
    // tag through Sense/@Tag.
    EXPECT_EQ(inner->GetAttributeDisplayAsString(tag), L"house");
    EXPECT_EQ(outer->GetAttributeDisplayAsString(tag), L"house");
}

TEST_F(FieldToolsTest, ListItemsAreAddedOnlyWhenAllowed)
{
    auto* list = new zcAttrList(L"Register");
    list->AddListItem(1, L"formal", true);
    // The list becomes part of the document's structure here and is not deleted by the test. The
    // attribute needs both the list type and this list before it can take a value.
    doc->GetDTD()->AddAttrListLoad(list);
    zcAttribute* reg = NewAttr(lemma, L"Register");
    reg->SetType(ATTR_LIST);
    reg->SetList(list);
    const struct
    {
        const wchar_t* etymology;
        bool addItems;
        const wchar_t* expected;
        // The number of values not taken. A rejected value leaves the attribute empty and the
        // entry unmarked, and zCopyField still returns true.
        int rejected;
    } cases[] = {
        {L"formal", false, L"formal", 0},
        {L"slang", true, L"slang", 0},
        // An item the list lacks is not invented: the value is reported as not taken.
        {L"vulgar", false, L"", 1},
    };
    // The rows share one list, so "slang" stays in it after the second row; the third uses a
    // different word to have one that the list lacks.
    for (const auto& c : cases) {
        zcEntry* e = Entry(en, c.etymology);
        e->SetAttributeDisplayByString(etym, c.etymology);
        zsCopyFieldJob job = Job(lemma, reg, {L"@Etymology"});
        job.bAddListItems = c.addItems;
        zsFieldToolRun run;
        ASSERT_TRUE(zCopyField(doc.get(), e, e, job, &run));
        EXPECT_EQ(e->GetAttributeDisplayAsString(reg), c.expected) << c.etymology;
        EXPECT_EQ(run.nRejected, c.rejected) << c.etymology;
        EXPECT_EQ(e->HasChanged(), c.rejected == 0) << c.etymology;
    }
    // Position 0 stands for "not found". The accepted item is now in the list itself, while the
    // refused one has left no trace there.
    EXPECT_NE(list->FindByText(L"slang"), 0u);
    EXPECT_EQ(list->FindByText(L"vulgar"), 0u);
}

TEST_F(FieldToolsTest, ListItemsNeedTheStructurePrivilege)
{
    std::wstring warning;
    // Before user management is switched on there is nobody to check, so adding is allowed and the
    // warning stays empty.
    EXPECT_TRUE(zCopyFieldMayAddListItems(doc.get(), nullptr, &warning));
    EXPECT_EQ(warning, L"");
    zcUserManager* um = doc->GetUserManager();
    um->SetHashIterations(1000);
    zcUser* u = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    // Takes away each of these privileges first, so the outcome does not depend on what a new user
    // is given by default.
    for (int p : {100, 200, 300, 301, 302, 400})
        u->RemovePrivilege(p);
    u->SetPrivilege(301);
    um->SetEnabled(true);
    um->ForceLogon(u);
    // Privilege 301 alone is not enough. The refusal comes with a text that mentions the
    // privilege, which the caller can show.
    EXPECT_FALSE(zCopyFieldMayAddListItems(doc.get(), nullptr, &warning));
    EXPECT_NE(warning.find(L"privilege"), std::wstring::npos) << warning;
    // Granting 100 to the user who is already logged on takes effect at the next check, without
    // another logon.
    u->SetPrivilege(100);
    EXPECT_TRUE(zCopyFieldMayAddListItems(doc.get(), nullptr, &warning));
}

TEST_F(FieldToolsTest, RunOverEntriesSkipsRefusedEntriesAndEndsInThePostEditSequence)
{
    UseDriver(true);
    zcEntry* a = Entry(en, L"a");
    zcEntry* b = Entry(en, L"b");
    zcEntry* c = Entry(en, L"c");
    // The refused entry is placed between two free ones, which shows that a refusal skips that
    // entry and does not end the run.
    gate.refused.insert(b);
    const zsFieldToolRun run =
        zCopyFieldOverEntries(doc.get(), {a, b, c}, Job(lemma, pron, {L"@LemmaSign"}), nullptr);
    EXPECT_EQ(a->GetAttributeDisplayAsString(pron), L"a");
    EXPECT_EQ(b->GetAttributeDisplayAsString(pron), L"");
    EXPECT_EQ(c->GetAttributeDisplayAsString(pron), L"c");
    EXPECT_TRUE(a->HasChanged());
    EXPECT_FALSE(b->HasChanged());
    EXPECT_TRUE(doc->IsDirty());
    // Two entries changed and one refused, yet three done: nDone counts entries dealt with,
    // whatever the outcome.
    EXPECT_EQ(run.nChangedEntries, 2);
    EXPECT_EQ(run.nRefused, 1);
    EXPECT_EQ(run.nDone, 3);
    const std::wstring report = zFieldToolReport(L"Copy field", run);
    EXPECT_NE(report.find(L"1 entries were left unchanged"), std::wstring::npos) << report;
}

TEST(FieldToolReport, RefusedEntriesAreSentToTheLogOnlyWhenTheMessageDoesNotNameThem)
{
    const struct
    {
        // The sentence depends on how the two numbers compare. None named sends the reader to the
        // log, all named points below, and fewer named than refused, such as 1 of 3, mentions both
        // places.
        int refused;
        size_t named;
        const wchar_t* says;  // empty: no sentence at all
    } cases[] = {
        {0, 0, L""},
        {2, 0, L"2 entries were left unchanged because they could not be checked out (another user may be editing "
               L"them); see the log for their names."},
        {2, 2, L"2 entries were left unchanged because they could not be checked out; they are named below."},
        {3, 1, L"3 entries were left unchanged because they could not be checked out; those held by other users "
               L"are named below, the others in the log."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zRefusedEntriesNote(c.refused, c.named), c.says) << c.refused << " " << c.named;

    // What the tool's closing box shows: the report, then the collected names below it.
    zcCheckoutRefusals refusals;
    refusals.Add({7, L"pear", L"Bob"});
    zsFieldToolRun run;
    run.nTotal = run.nDone = 3;
    run.nRefused = 1;
    // The report is told how many names were collected. Here that is 1, equal to the refused
    // count, so it must announce the names and not the log; AppendTo then puts them underneath.
    const std::wstring shown = refusals.AppendTo(zFieldToolReport(L"Copy field", run, refusals.Get().size()));
    EXPECT_EQ(shown.find(L"see the log"), std::wstring::npos) << shown;
    const size_t sentence = shown.find(L"they are named below."), names = shown.find(L"\"pear\" (Bob)");
    ASSERT_NE(sentence, std::wstring::npos) << shown;
    ASSERT_NE(names, std::wstring::npos) << shown;
    // The sentence says "below", so it has to stand before the names.
    EXPECT_LT(sentence, names) << shown;
}

TEST_F(FieldToolsTest, CancelStopsBetweenEntriesAndKeepsWhatWasDone)
{
    std::vector<zcEntry*> entries;
    for (const wchar_t* l : {L"a", L"b", L"c", L"d", L"e"})
        entries.push_back(Entry(en, l));
    zsCancellingProgress progress;
    // Positions count the entries from 0. Update refuses position 2, which is asked before the
    // third entry is touched, so exactly the entries 0 and 1 are done.
    progress.cancelAt = 2;
    const zsFieldToolRun run =
        zCopyFieldOverEntries(doc.get(), entries, Job(lemma, pron, {L"@LemmaSign"}), &progress);
    EXPECT_TRUE(run.bCancelled);
    EXPECT_EQ(run.nDone, 2);
    EXPECT_EQ(progress.inits, 1);
    // The values written before the cancel stay; nothing is rolled back. Entries from index 2 on
    // must still be empty.
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i]->GetAttributeDisplayAsString(pron).empty(), i >= 2) << i;
    const std::wstring report = zFieldToolReport(L"Copy field", run);
    EXPECT_NE(report.find(L"cancelled after 2 of 5 entries"), std::wstring::npos) << report;
}

TEST_F(FieldToolsTest, FieldListFromText)
{
    zcElement* sense = Elem(L"Sense");
    zcElement* example = Elem(L"Example");
    zcAttribute* sentence = example->FindAttributeByName(L"Sentence");
    const struct
    {
        const wchar_t* text;
        // A piece is an element name, one slash and an attribute name; nothing after the slash
        // stands for the element itself and gives a null attribute. Pieces without a slash, with
        // two slashes or with an unknown name are dropped without an error. A repeated attribute
        // pair is stored once, but a repeated "Sense/" is stored twice.
        zFieldList expected;
    } cases[] = {
        {L"Lemma/Pronunciation;Lemma/Pronunciation", {{lemma, pron}}},
        {L"Sense/;Sense/", {{sense, nullptr}, {sense, nullptr}}},
        {L"Example/Sentence;Sense/", {{example, sentence}, {sense, nullptr}}},
        {L"Sense", {}},
        {L"Lemma/Pronunciation/x", {}},
        {L"Nothing/", {}},
        {L"Lemma/Nothing", {}},
        {L";;", {}},
    };
    for (const auto& c : cases) {
        zFieldList fields;
        zGetFieldListFromStr(doc.get(), fields, c.text);
        EXPECT_EQ(fields, c.expected) << c.text;
    }
    // The list is appended to, and a pair already there is not added again.
    zFieldList fields{{lemma, pron}};
    // The first piece is in the list already and is passed over, so just Etymology is added after
    // it.
    zGetFieldListFromStr(doc.get(), fields, L"Lemma/Pronunciation;Lemma/Etymology");
    EXPECT_EQ(fields, (zFieldList{{lemma, pron}, {lemma, etym}}));
    // A null document leaves the list as it was, with its two pairs.
    zGetFieldListFromStr(nullptr, fields, L"Sense/");
    EXPECT_EQ(fields.size(), 2u);
}

// Passes entries whose lemma sign starts with "a".
struct zsStartsWithA : zcFilter
{
    // Returns a reference, so the value is static and outlives the call.
    const zGUID& GetGUID() const override
    {
        static zGUID id;
        return id;
    }
    // The cast assumes that the node is an entry, so this filter must not be given other nodes. An
    // entry without a lemma sign does not pass.
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        const wchar_t* l = static_cast<zcEntry*>(node)->GetLemmaSign();
        return l && l[0] == L'a';
    }
    std::wstring GetFilterString() override { return L"a*"; }
};

TEST_F(FieldToolsTest, WorkListBySectionAndFilter)
{
    zcEntry* a1 = Entry(en, L"aa");
    zcEntry* b1 = Entry(en, L"bb");
    zcEntry* a2 = Entry(af, L"ab");
    zsStartsWithA filter;
    // Set for section 0 alone, the one with "aa" and "bb". The document is given the address of a
    // local object, so the filter has to be taken off again before the test returns.
    doc->SetFilter(0, &filter);
    // Starts as true so that the false expected next proves that the function writes the flag even
    // when filters are not asked for.
    bool filtered = true;
    EXPECT_EQ(zFieldToolWorkList(doc.get(), nullptr, false, &filtered), (std::vector<zcEntry*>{a1, b1, a2}));
    EXPECT_FALSE(filtered);
    // The second section has no filter: all of its entries.
    EXPECT_EQ(zFieldToolWorkList(doc.get(), nullptr, true, &filtered), (std::vector<zcEntry*>{a1, a2}));
    // The flag is true as soon as one of the sections in the list was filtered, here the first,
    // which loses "bb".
    EXPECT_TRUE(filtered);
    // Filtering is asked for, but this section has no filter, so its entries all come back and the
    // flag reports that nothing was filtered.
    EXPECT_EQ(zFieldToolWorkList(doc.get(), af, true, &filtered), (std::vector<zcEntry*>{a2}));
    EXPECT_FALSE(filtered);
    // Must come before `filter` goes out of scope, since the document lives on into the fixture's
    // teardown.
    doc->SetFilter(0, nullptr);
}
} // namespace

namespace
{
// Extends the copy-field fixture with an Example attribute that can hold several list items at
// once, so the conversion can be tested on plain text and on a list. The list is added to the
// structure before the attribute refers to it.
class AttributeToTextTest : public FieldToolsTest
{
protected:
    zcElement* example = nullptr;
    zcAttribute* sentence = nullptr;
    zcAttribute* kinds = nullptr;
    void SetUp() override
    {
        FieldToolsTest::SetUp();
        example = Elem(L"Example");
        sentence = example->FindAttributeByName(L"Sentence");
        auto* list = new zcAttrList(L"Kinds");
        list->AddListItem(1, L"idiom", true);
        list->AddListItem(2, L"proverb", true);
        doc->GetDTD()->AddAttrListLoad(list);
        kinds = NewAttr(example, L"Kinds");
        kinds->SetType(ATTR_LISTN);
        kinds->SetList(list);
    }
    // Gives a node's whole content as one UTF-8 string, so that a test can show that nothing in an
    // entry has changed by comparing two of them.
    std::string Xml(zcNode* n) { return std::string(wxString(n->GenerateXML(true, false, true)).utf8_str()); }
};

TEST_F(AttributeToTextTest, ValuesBecomeTheLastTextChildAndTheAttributeIsEmptied)
{
    UseDriver(true);
    zcEntry* e = Entry(en, L"kat");
    zcNode* sense = Child(e, ELEMID_SENSE);
    zcNode* empty = Child(sense, ELEMID_EXAMPLE);
    zcNode* withChild = Child(sense, ELEMID_EXAMPLE);
    Text(withChild, L"first ");
    withChild->SetAttributeDisplayByString(sentence, L"the cat sleeps");
    zcNode* listed = Child(sense, ELEMID_EXAMPLE);
    // Sets the value by item numbers, 1 for idiom and 2 for proverb. The assertion after it makes
    // sure that the display texts resolve before the conversion relies on them.
    listed->SetAttributeRawByString(kinds, L"1,2", true, L",");
    ASSERT_EQ(listed->GetAttributeDisplayAsString(kinds, L","), L"idiom,proverb");

    // Both conversions add to the same counters: the first changes one node through its sentence,
    // the second one through its list, which makes the 2 expected below.
    zsFieldToolRun run;
    ASSERT_TRUE(zConvertAttributeToText(doc.get(), e, example, sentence, &run));
    ASSERT_TRUE(zConvertAttributeToText(doc.get(), e, example, kinds, &run));
    // An empty value adds nothing.
    EXPECT_EQ(empty->GetNumChildren(), 0);
    // A node with children gets the text after them.
    ASSERT_EQ(withChild->GetNumChildren(), 2);
    // The query "/" gives the node's full text. The old text "first " comes before the converted
    // one, which proves the order of the two children.
    EXPECT_EQ(zQuery(withChild, L"/"), L"first the cat sleeps");
    EXPECT_EQ(withChild->GetAttributeDisplayAsString(sentence), L"");
    // A list value is written as its item texts joined by ",".
    EXPECT_EQ(zQuery(listed, L"/"), L"idiom,proverb");
    EXPECT_EQ(listed->GetAttributeDisplayAsString(kinds), L"");
    EXPECT_EQ(run.nChangedNodes, 2);
    EXPECT_TRUE(e->HasChanged());
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(AttributeToTextTest, ARefusedCheckOutLeavesTheEntryAsItWas)
{
    UseDriver(true);
    zcEntry* held = Entry(en, L"held");
    zcEntry* free = Entry(en, L"free");
    // Both entries get the same content, so the check-out is the one thing that can make their
    // results differ.
    for (zcEntry* e : {held, free})
        Child(Child(e, ELEMID_SENSE), ELEMID_EXAMPLE)->SetAttributeDisplayByString(sentence, L"s");
    gate.refused.insert(held);
    // Taken before the run. Comparing the XML also catches a text child added without its
    // attribute being emptied, which the changed mark alone could hide.
    const std::string before = Xml(held);
    const zsFieldToolRun run = zConvertAttributeToTextOverEntries(doc.get(), {held, free}, example, sentence, nullptr);
    EXPECT_EQ(Xml(held), before);
    EXPECT_FALSE(held->HasChanged());
    EXPECT_TRUE(free->HasChanged());
    EXPECT_EQ(run.nRefused, 1);
    EXPECT_EQ(run.nChangedEntries, 1);
}

// A driver whose document lock can be held or not.
struct zsLockIO : zsLazyIO
{
    // Starts as not held; the test switches it to see the same call answered both ways.
    bool locked = false;
    bool CheckDocLock() override { return locked; }
};

TEST_F(AttributeToTextTest, AllowingTextNeedsThePrivilegeTheLockAndAFullLoad)
{
    zsLockIO lockIO;
    // An empty string means allowed; any other is the reason for the refusal. Without a driver
    // there is no lock to ask for, so the null driver passes.
    EXPECT_EQ(zAllowTextRefusal(doc.get(), nullptr, 1), L"");
    // The same call with 0 as its last argument is refused, even with no driver and no user
    // management.
    EXPECT_NE(zAllowTextRefusal(doc.get(), nullptr, 0), L"");
    // With a driver the lock is required, and the message tells the user what to do. Once `locked`
    // is true the same call passes.
    EXPECT_NE(zAllowTextRefusal(doc.get(), &lockIO, 1).find(L"lock the database"), std::wstring::npos);
    lockIO.locked = true;
    EXPECT_EQ(zAllowTextRefusal(doc.get(), &lockIO, 1), L"");
    zcUserManager* um = doc->GetUserManager();
    um->SetHashIterations(1000);
    zcUser* u = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    for (int p : {100, 200, 300, 301, 302, 400})
        u->RemovePrivilege(p);
    u->SetPrivilege(301);
    um->SetEnabled(true);
    um->ForceLogon(u);
    // The lock is still held here, so the refusal can only come from the user's privileges: the
    // conditions must hold together, and one does not replace another.
    EXPECT_NE(zAllowTextRefusal(doc.get(), &lockIO, 1).find(L"privilege"), std::wstring::npos);
}

TEST_F(AttributeToTextTest, LookupsByIDStoreNullForMissingTypes)
{
    zElementByID elements;
    zAttributeByID attributes;
    zFindElemByID(doc->GetDTD(), elements, example->GetID());
    zFindElemByID(doc->GetDTD(), elements, 987654);
    EXPECT_EQ(elements.at(example->GetID()), example);
    // An ID that was looked up and not found is kept with a null value, so at() finds it and does
    // not throw. Callers have to test the pointer as well as the key.
    EXPECT_EQ(elements.at(987654), nullptr);
    const struct
    {
        unsigned elemID, attrID;
        zcAttribute* expected;
    } cases[] = {
        {example->GetID(), sentence->GetID(), sentence},
        {example->GetID(), 55555, nullptr},
        {987654, sentence->GetID(), nullptr},  // cached as null
        {123456, sentence->GetID(), nullptr},  // not cached
    };
    for (const auto& c : cases) {
        // The map is keyed by attribute ID alone, and several rows use the same one. Without
        // clearing, the result of an earlier row would answer for a later one with another
        // element.
        attributes.clear();
        zFindAttrByID(doc->GetDTD(), elements, attributes, c.elemID, c.attrID);
        // The key is counted before it is read with [], which would itself insert a null and make
        // an absent result look like a stored one.
        ASSERT_EQ(attributes.count(c.attrID), 1u) << c.elemID;
        EXPECT_EQ(attributes[c.attrID], c.expected) << c.elemID << " " << c.attrID;
    }
    zElementByID none;
    // Without a structure nothing is stored, not even a null, unlike an ID that the structure does
    // not know.
    zFindElemByID(nullptr, none, example->GetID());
    EXPECT_TRUE(none.empty());
}
} // namespace

namespace
{
TEST_F(FieldToolsTest, SplitSettingsGrammar)
{
    zcElement* example = Elem(L"Example");
    zcAttribute* sentence = example->FindAttributeByName(L"Sentence");
    zcAttribute* translation = example->FindAttributeByName(L"Translation");
    const struct
    {
        const wchar_t* text;
        bool ok;
        // An empty piece gives a null attribute, which stands for the element's own text. A
        // leading or doubled ";" makes such a piece, but one at the end adds nothing: "Sentence;"
        // gives a single attribute.
        std::vector<zcAttribute*> expected;
        const wchar_t* missing;
    } cases[] = {
        {L"", true, {nullptr}, L""},
        {L"Sentence", true, {sentence}, L""},
        {L"Sentence;", true, {sentence}, L""},
        {L";Sentence", true, {nullptr, sentence}, L""},
        {L"Sentence;;Translation", true, {sentence, nullptr, translation}, L""},
        // One unknown name stops the tool even beside valid ones.
        {L"Sentence;Nothing", false, {}, L"Nothing"},
        {L"sentence", false, {}, L"sentence"},
    };
    for (const auto& c : cases) {
        // Starts with an attribute in the list, so the comparison shows that old contents are
        // dropped, also when an unknown name makes the call fail and the list must end up empty.
        std::vector<zcAttribute*> out{translation};
        std::wstring missing;
        EXPECT_EQ(zSplitFieldAttributes(example, c.text, out, &missing), c.ok) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
        // Names the piece that was not found. Names are compared with case, so "sentence" is
        // unknown although "Sentence" exists.
        EXPECT_EQ(missing, c.missing) << c.text;
    }
    // Just the exact texts "0" and "false" switch a flag off in these rows. An empty text, another
    // case or a leading space leaves it on.
    const struct
    {
        const wchar_t* text;
        bool on;
    } flags[] = {{L"0", false}, {L"false", false}, {L"", true}, {L"1", true}, {L"False", true}, {L" 0", true}};
    for (const auto& f : flags)
        EXPECT_EQ(zSplitFieldFlag(f.text), f.on) << f.text;
}
} // namespace

namespace
{
TEST_F(FieldToolsTest, SplitRunSkipsRefusedEntriesAndCountsTheRest)
{
    UseDriver(true);
    zcEntry* held = EntryWithTEs(en, L"held", {L"a, b"});
    // Cut at ", " and at "; " into c, d and e (f, g). The comma within the parentheses is no cut
    // because the job respects them; otherwise "e (f" and "g)" would be separate pieces.
    zcEntry* free = EntryWithTEs(en, L"free", {L"c, d; e (f, g)"});
    zcEntry* plain = EntryWithTEs(en, L"plain", {L"h"});
    gate.refused.insert(held);
    zsSplitFieldJob job;
    job.pElement = Elem(L"TE");
    job.aAttributes = {nullptr};
    // Holds two separators, ", " and "; ", with "{|}" between them. The spaces belong to the
    // separators, so the pieces carry no blanks at their start.
    job.sSeparators = L", {|}; ";
    job.bRespectParentheses = true;
    const zsFieldToolRun run = zSplitFieldOverEntries(doc.get(), {held, free, plain}, job, nullptr);
    EXPECT_EQ(zQueryAll(held, L"Sense/TE"), std::vector<std::wstring>{L"a, b"});
    EXPECT_EQ(zQueryAll(free, L"Sense/TE"), (std::vector<std::wstring>{L"c", L"d", L"e (f, g)"}));
    EXPECT_EQ(zQueryAll(plain, L"Sense/TE"), std::vector<std::wstring>{L"h"});
    EXPECT_EQ(run.nRefused, 1);
    // Only `free` counts as changed: `held` was refused, and `plain` has no separator in its text,
    // so it is neither changed nor refused and keeps its unchanged mark.
    EXPECT_EQ(run.nChangedEntries, 1);
    EXPECT_FALSE(held->HasChanged());
    EXPECT_FALSE(plain->HasChanged());
    EXPECT_TRUE(free->HasChanged());
    EXPECT_TRUE(doc->IsDirty());
}
} // namespace
