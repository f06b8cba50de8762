// Replace all over the sample as the current document with a check-out controller: the counts,
// every entry saved as native XML and read back equal to a plain text replacement of its XML,
// refused and failing entries left exactly as they were, a Cancel that leaves no entry
// half-changed, and the edge cases of one entry's texts.
#include "editor/search/replaceall.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../entry/entry_fixture.h"
#include "Shared/editing/nodesetup.h"
#include "Shared/editing/structure.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "quendle/xml/nativexml.h"
#include "quendle/loc/locengine.h"
#include "Shared/testdata/fixture.h"
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/storage/zedrafile.h"

namespace
{
// The tests judge the replace code against a second, much simpler one: ReplacedText works on an
// entry's XML as a flat string, and the result is compared with what the document writes. The
// helpers therefore share no code with the search. Entries are matched up by ID because a reopened
// document has its own node objects.
class ReplaceAll : public SampleDocTest
{
protected:
    // Lists the entries language by language, each in section order. The pointers refer to nodes
    // of the test's document, so the list must be taken again if entries are added or removed.
    std::vector<zcEntry*> AllEntries()
    {
        std::vector<zcEntry*> all;
        for (int l = 0; l < doc->GetDictionary()->GetNumLanguages(); ++l)
            for (int i = 0; i < Section(l)->GetNumEntries(); ++i)
                all.push_back(Section(l)->GetEntry(i));
        return all;
    }
    /// Entry ID -> its XML.
    static std::map<moID, std::wstring> XMLByID(const std::vector<zcEntry*>& entries)
    {
        // The map is sorted by ID, so two of them compare equal whatever order the entries were
        // read in. Strings are held by value and serve as a snapshot that later edits of the
        // entries don't touch.
        std::map<moID, std::wstring> xml;
        for (zcEntry* e : entries)
            xml[e->GetID()] = e->GenerateXML();
        return xml;
    }
    // Counts are added to *count, not set, so the caller starts it at zero; null means no count is
    // wanted. An empty 'from' must not be passed: it is found at each position and the loop would
    // not end.
    static std::wstring ReplacedText(std::wstring text, const std::wstring& from, const std::wstring& to, int* count)
    {
        // The search goes on behind the inserted text, so a replacement holding the search text is
        // not replaced again. With 'q' to 'qq', "q q" becomes "qq q", the search resumes at 2,
        // finds the second 'q' at 3 and gives "qq qq" with a count of 2.
        for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
            if (count)
                ++*count;
        }
        return text;
    }
    /// The document written as native XML and read into a fresh one: its entries' XML by ID.
    std::map<moID, std::wstring> SavedAndReopened()
    {
        std::string saved;
        // EXPECT is used here and below because ASSERT returns without a value and so does not
        // compile in a function that returns one. After a failure the caller still gets a map, and
        // its comparison is likely to fail too.
        EXPECT_TRUE(zWriteNativeXML(doc.get(), saved));
        zcDocument reopened;
        reopened.CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = &reopened;
        r.pErrors = &errors;
        EXPECT_EQ(zReadNativeXMLText(r, saved), 0);
        std::vector<zcEntry*> entries;
        for (int l = 0; l < reopened.GetDictionary()->GetNumLanguages(); ++l)
            for (int i = 0; i < reopened.GetDictionary()->GetLanguage(l)->GetNumEntries(); ++i)
                entries.push_back(reopened.GetDictionary()->GetLanguage(l)->GetEntry(i));
        // The XML is copied out as strings before the local document and its nodes are destroyed
        // at the return.
        return XMLByID(entries);
    }
    // Elements without children are passed over, so a test can empty some TEs and still reach the
    // one that holds text. The first child is cast without a check: name an element here whose
    // first child is a text node. XML-mode replacement rebuilds the nodes, so the result must be
    // fetched again after it.
    zcText* FirstText(zcEntry* entry, const wchar_t* element)
    {
        std::vector<zcNode*> found;
        entry->FindDescendantsOfElementType(Elem(element)->GetID(), found);
        for (zcNode* n : found)
            if (!n->GetChildren().empty())
                return static_cast<zcText*>(n->GetChildren()[0]);
        ADD_FAILURE() << "no text in " << zToUTF8(element);
        return nullptr;
    }
};

/// Answers Cancel at the given update; every call is an update.
struct zsCancelAt : zcProgress
{
    // Counted from 1. Nothing resets nUpdates, not even Init, so one object serves one run.
    int nCancelAt;
    int nUpdates = 0;
    explicit zsCancelAt(int at) : nCancelAt(at) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    // The counter goes up before the comparison: with nCancelAt 8 the calls 1 to 7 answer true and
    // the eighth answers false.
    bool Update(int, const std::wstring&) override { return ++nUpdates < nCancelAt; }
    bool ShouldUpdate() override { return true; }
};

TEST_F(ReplaceAll, EveryChangedEntrySavesAndReopensAsItsXMLWithTheWordReplaced)
{
    // In definitions' text nodes of many entries, and in example sentences (attributes) of the
    // homonyms "bark" 1 and 2 and entries with cross-references.
    const struct
    {
        // The first row's texts hold nothing that XML escapes; the second row's replacement holds
        // '&', '<' and '>', so it also shows that a typed replacement is stored as text and
        // escaped when written.
        const wchar_t* find;
        const wchar_t* repl;
    } rows[] = {{L"kind of", L"sort of"}, {L"talked about", L"spoke & wrote <about>"}};
    for (const auto& row : rows) {
        // The second row runs on the document the first one has already changed, so the entries
        // and the expected XML are worked out anew for each row.
        const std::vector<zcEntry*> all = AllEntries();
        std::map<moID, std::wstring> expected;
        int occurrences = 0, changedEntries = 0;
        // The replacement as it reads escaped in the XML.
        const std::wstring escapedRepl =
            ReplacedText(ReplacedText(ReplacedText(row.repl, L"&", L"&amp;", nullptr), L"<", L"&lt;", nullptr), L">",
                         L"&gt;", nullptr);
        // The ampersand has to be escaped before the angle brackets, or the '&' of "&lt;" would be
        // escaped once more. The second row's replacement thus reads "spoke &amp; wrote
        // &lt;about&gt;" in the expected XML. Entries without a match go into the map too,
        // unchanged.
        for (const auto& [id, xml] : XMLByID(all)) {
            int n = 0;
            expected[id] = ReplacedText(xml, row.find, escapedRepl, &n);
            occurrences += n;
            // The comparison adds 1 for an entry with a match, however many it holds, while
            // occurrences adds up all of them. The two totals are checked against nChanged and
            // nReplacements.
            changedEntries += n > 0;
        }
        // Guards the test itself: with one matching entry or none, the checks below would say
        // little about a run over many entries.
        ASSERT_GT(changedEntries, 1) << zToUTF8(row.find);

        zsSearchContext ctx;
        // ReplacedText compares letter by letter, so the search has to be case-sensitive as well
        // for the counts to agree.
        ctx.bCaseSensitive = true;
        std::vector<zcEntry*> matching, failed;
        std::wstring error;
        ASSERT_TRUE(zCollectMatchingEntries(all, row.find, ctx, matching, failed, nullptr, error));
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(static_cast<int>(matching.size()), changedEntries);
        // The replacement is passed as typed, not escaped; escaping is left to the XML writer.
        const zsReplaceAllCounts counts = zReplaceAll(doc.get(), matching, row.find, row.repl, ctx, nullptr);
        EXPECT_EQ(counts.nChanged, changedEntries);
        EXPECT_EQ(counts.nReplacements, occurrences);
        EXPECT_EQ(counts.nSkipped, 0);
        EXPECT_FALSE(counts.bCancelled);
        for (zcEntry* e : matching)
            EXPECT_TRUE(e->HasChanged());
        // The map covers the whole dictionary, so this fails as well if an entry without a match
        // was altered, lost or added on the way through the file.
        EXPECT_EQ(SavedAndReopened(), expected) << zToUTF8(row.find);
    }
}

TEST_F(ReplaceAll, RefusedEntriesAreSkippedCountedAndLeftAsTheyWere)
{
    std::vector<zcEntry*> matching, failed;
    zsSearchContext ctx;
    std::wstring error;
    ASSERT_TRUE(zCollectMatchingEntries(AllEntries(), L"kind of", ctx, matching, failed, nullptr, error));
    // With ten matches or more the loop below refuses at least two entries, those at positions 4
    // and 9, with entries that go through between them.
    ASSERT_GE(matching.size(), 10u);
    std::set<zcEntry*> refused;
    // Positions 4, 9, 14 and so on are refused. The local set repeats what the gate is told, so
    // that the results can be checked per entry.
    for (size_t i = 4; i < matching.size(); i += 5) {
        refused.insert(matching[i]);
        gate.refused.insert(matching[i]);
    }
    const std::map<moID, std::wstring> before = XMLByID(matching);
    const zsReplaceAllCounts counts = zReplaceAll(doc.get(), matching, L"kind of", L"sort of", ctx, nullptr);
    EXPECT_EQ(counts.nSkipped, static_cast<int>(refused.size()));
    // Each skipped entry leaves one text in aSkipped, which the summary lists.
    EXPECT_EQ(counts.aSkipped.size(), refused.size());
    EXPECT_EQ(counts.nChanged, static_cast<int>(matching.size() - refused.size()));
    for (zcEntry* e : matching) {
        const bool wasRefused = refused.count(e) > 0;
        // Checks both directions at once: a refused entry must have the same XML as before, and
        // one that was let through must differ. The next line asks the same of the changed mark.
        EXPECT_EQ(e->GenerateXML() == before.at(e->GetID()), wasRefused) << zToUTF8(e->GetLemmaSignL());
        EXPECT_EQ(e->HasChanged(), !wasRefused);
    }
    EXPECT_NE(zDescribeReplaceAll(counts).find(L"the entry could not be checked out"), std::wstring::npos);
}

TEST_F(ReplaceAll, CancelKeepsWholeEntriesAndCountsTheOnesNotReached)
{
    std::vector<zcEntry*> matching, failed;
    zsSearchContext ctx;
    std::wstring error;
    ASSERT_TRUE(zCollectMatchingEntries(AllEntries(), L"kind of", ctx, matching, failed, nullptr, error));
    // Both states are worked out before the run, so that each entry can afterwards be held against
    // its old and its fully replaced form.
    const std::map<moID, std::wstring> before = XMLByID(matching);
    std::map<moID, std::wstring> after;
    for (const auto& [id, xml] : before)
        after[id] = ReplacedText(xml, L"kind of", L"sort of", nullptr);

    // The run asks once before each entry. The eighth question is answered with Cancel, so the
    // entries at positions 0 to 6 are done and the one at position 7 is not begun.
    zsCancelAt cancel(8);
    const zsReplaceAllCounts counts = zReplaceAll(doc.get(), matching, L"kind of", L"sort of", ctx, &cancel);
    EXPECT_TRUE(counts.bCancelled);
    EXPECT_EQ(counts.nChanged, 7);
    // Changed and not reached add up to the whole list here, since no entry is refused in this
    // test.
    EXPECT_EQ(counts.nNotReached, static_cast<int>(matching.size()) - 7);
    int replaced = 0;
    for (zcEntry* e : matching) {
        const std::wstring xml = e->GenerateXML();
        // An entry with two matches of which one was replaced would equal neither form, and that
        // is how a half-done entry would show.
        EXPECT_TRUE(xml == before.at(e->GetID()) || xml == after.at(e->GetID())) << zToUTF8(xml);
        replaced += xml == after.at(e->GetID());
    }
    EXPECT_EQ(replaced, counts.nChanged) << "the summary's count is what the entries carry";
    EXPECT_NE(zDescribeReplaceAll(counts).find(std::to_wstring(counts.nNotReached) + L" not reached"),
              std::wstring::npos);

    // A Cancel while collecting changes nothing and reports no list.
    zsCancelAt early(3);
    std::vector<zcEntry*> partial;
    // False is returned for a Cancel as for an invalid expression, and the caller must not go on
    // to replace with what was collected up to then.
    EXPECT_FALSE(zCollectMatchingEntries(AllEntries(), L"kind of", ctx, partial, failed, &early, error));
}

TEST_F(ReplaceAll, AnEntryTheEngineGivesUpOnStaysIdentical)
{
    zcEntry* apple = Lemma(0, L"apple");
    zcEntry* bark = Lemma(0, L"bark");
    ASSERT_TRUE(apple && bark);
    // The expression below can split a run of 40 letters 'a' into groups in 2 to the power of 39
    // ways, and as no 'c' follows, a backtracking engine tries them until it hits its limit.
    // SetText does not mark the entry as changed, which the HasChanged check at the end depends
    // on.
    FirstText(apple, L"TE")->SetText((std::wstring(40, L'a') + L"b").c_str());
    const std::wstring appleBefore = apple->GenerateXML();
    zsSearchContext ctx;
    ctx.bRegEx = true;
    std::vector<zcEntry*> matching, failed;
    std::wstring error;
    // The second alternative gives "bark" a match, so one list holds an entry that fails and one
    // that succeeds.
    const std::wstring find = L"(a+)+c|talked";
    // Giving up on one entry is not a failure of the whole call: it returns true, puts the entry
    // into 'failed' and leaves the reason in 'error'.
    ASSERT_TRUE(zCollectMatchingEntries({apple, bark}, find, ctx, matching, failed, nullptr, error));
    EXPECT_EQ(failed, std::vector<zcEntry*>{apple});
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(matching, std::vector<zcEntry*>{bark});
    // "apple" is handed over although collecting had sorted it out, so the replacing code has to
    // cope with the engine giving up by itself: it skips the entry and goes on to "bark".
    const zsReplaceAllCounts counts = zReplaceAll(doc.get(), {apple, bark}, find, L"spoke", ctx, nullptr);
    EXPECT_EQ(counts.nSkipped, 1);
    EXPECT_EQ(counts.nChanged, 1);
    EXPECT_EQ(apple->GenerateXML(), appleBefore);
    EXPECT_FALSE(apple->HasChanged());

    // An expression that does not compile stops before any entry.
    zsSearchContext bad;
    bad.bRegEx = true;
    // Here the call does return false, unlike above: an expression that can't be compiled fails
    // for each entry alike, so there is no list to work with.
    EXPECT_FALSE(zCollectMatchingEntries({bark}, L"(unclosed", bad, matching, failed, nullptr, error));
    EXPECT_FALSE(error.empty());
}

// The dialog collects first and replaces in the entries that matched: those the search gave up
// on never reach the run, yet they were left as they were and the summary counts them.
TEST_F(ReplaceAll, EntriesTheSearchGaveUpOnAreSkippedInTheSummary)
{
    zcEntry* apple = Lemma(0, L"apple");
    ASSERT_TRUE(apple);
    // The same trap with the letters exchanged: the text ends in 'c' and the expression wants a
    // 'b'.
    FirstText(apple, L"TE")->SetText((std::wstring(40, L'a') + L"c").c_str());
    const std::wstring appleBefore = apple->GenerateXML();
    zsSearchContext ctx;
    ctx.bRegEx = true;
    std::vector<zcEntry*> matching, failed;
    std::wstring error;
    const std::wstring find = L"(a+)+b|talked";
    ASSERT_TRUE(zCollectMatchingEntries(AllEntries(), find, ctx, matching, failed, nullptr, error));
    ASSERT_EQ(failed, std::vector<zcEntry*>{apple});
    ASSERT_GT(matching.size(), 2u);
    // The run sees the matching entries alone and so knows nothing of "apple". The counts are not
    // const because the next call adds to them.
    zsReplaceAllCounts counts = zReplaceAll(doc.get(), matching, find, L"spoke", ctx, nullptr);
    // Must come before the summary is made. It adds the entries in 'failed' to the skipped ones,
    // with the search's error as the reason, which takes nSkipped from 0 to 1.
    zCountGivenUp(counts, failed, error);
    EXPECT_EQ(counts.nChanged, static_cast<int>(matching.size()));
    EXPECT_EQ(counts.nSkipped, 1);
    const std::wstring summary = zDescribeReplaceAll(counts);
    // The full stop belongs to the check: after a run that was not cancelled, no "not reached"
    // part may follow the skipped count.
    EXPECT_NE(summary.find(L", 1 skipped."), std::wstring::npos) << zToUTF8(summary);
    // The first sentence is followed by one line per skipped entry, its headword, a colon and the
    // reason.
    EXPECT_NE(summary.find(L"\napple: the search gave up"), std::wstring::npos) << zToUTF8(summary);
    EXPECT_EQ(apple->GenerateXML(), appleBefore);
    EXPECT_FALSE(apple->HasChanged());
}

// Each entry a run changes is announced once as changed, with the sender the stamps name (the
// dialog), in every kind of run: field by field, bulk pairs and XML; unchanged entries are not.
TEST_F(ReplaceAll, EveryChangedEntryIsAnnouncedOnceWithItsSender)
{
    // Its address alone matters, as a sender no other object can have; the value is not read.
    int sender = 0;
    std::vector<std::pair<void*, void*>> seen;
    // The event hands over the sender first and the entry second. The handler refers to local
    // variables, so it is removed at the end of the test, by the same key it was added with.
    Evt_EntryChanged.AddHandler(this, [&](zcEvent*, void* a, void* b) { seen.emplace_back(a, b); });
    zcBulkReplace bulk;
    std::wstring error;
    // Prepared once, before the table: a row keeps a pointer to this object, which therefore has
    // to live as long as the rows do.
    ASSERT_TRUE(bulk.Prepare(L"talked%nkind of", L"spoke%nsort of", zsSearchContext(), error));
    const struct
    {
        const char* what;
        // The mode and the pairs together choose the kind of run. The bulk row leaves its find and
        // replace texts empty, since its pairs come from the prepared object.
        zsReplaceAllWork work;
        const wchar_t *find, *replace;
    } rows[] = {
        {"field by field", {SEARCHMODE_FIELDS, nullptr}, L"talked", L"spoke"},
        {"bulk pairs", {SEARCHMODE_FIELDS, &bulk}, L"", L""},
        {"XML", {SEARCHMODE_XML, nullptr}, L"(b)ark", L"$1oom"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // One handler serves all rows, so what the previous row announced has to go first.
        seen.clear();
        zsSearchContext ctx;
        // The XML row needs expressions for its group: "bark" matches "(b)ark", $1 is "b", and the
        // result is "boom". The other rows search for plain words.
        ctx.bRegEx = row.work.eMode == SEARCHMODE_XML;
        zsReplaceStamps stamps;
        stamps.pSender = &sender;
        const std::vector<zcEntry*> all = AllEntries();
        // The whole dictionary is passed, not a collected list, so the run also meets entries
        // without a match, and these must stay silent.
        const zsReplaceAllCounts counts = zReplaceAll(doc.get(), all, row.find, row.replace, ctx, nullptr, stamps,
                                                      nullptr, row.work);
        ASSERT_GT(counts.nChanged, 2);
        // The changed marks give a second source for the announced set: the events are compared
        // with what the entries themselves say, then with the run's count.
        std::set<void*> changed;
        for (zcEntry* e : all)
            if (e->HasChanged())
                changed.insert(e);
        std::set<void*> announced;
        for (const auto& [a, b] : seen) {
            EXPECT_EQ(a, &sender);
            // insert reports false in 'second' when the entry is already in the set, which means
            // it was announced before.
            EXPECT_TRUE(announced.insert(b).second) << "an entry announced twice";
        }
        EXPECT_EQ(announced, changed);
        EXPECT_EQ(static_cast<int>(announced.size()), counts.nChanged);
        // Clears the marks for the next row; otherwise its set of changed entries would still hold
        // those of this row and not match the announcements.
        for (zcEntry* e : all)
            e->SetChanged(false, false);
    }
    Evt_EntryChanged.RemoveHandler(this);
}

// XML mode rebuilds the entry's children: the old ones leave through the document, each
// announced while none of the new ones is there yet, so that a view holding a row on one lets
// go before it is freed (a panel kept its row on a freed TE and crashed on the next key).
TEST_F(ReplaceAll, XMLModeTakesTheOldChildrenOutThroughTheDocumentFirst)
{
    zcEntry* apple = Lemma(0, L"apple");
    ASSERT_TRUE(apple);
    // From the text up to its TE and on to the sense. The check below makes sure that this sense
    // is a direct child of the entry, and so one of the nodes XML mode exchanges.
    zcNode* sense = FirstText(apple, L"TE")->GetParent()->GetParent();
    // A copy of the list, since the entry's own list changes during the replacement. Once that has
    // run, these pointers are used as keys alone and are not followed.
    const std::vector<zcNode*> old(apple->GetChildren().begin(), apple->GetChildren().end());
    ASSERT_TRUE(std::find(old.begin(), old.end(), sense) != old.end());
    std::set<zcNode*> announced;
    bool newAmongOld = false;
    Evt_NodeDeleteFromDoc.AddHandler(this, [&](zcEvent*, void*, void* node) {
        announced.insert(static_cast<zcNode*>(node));
        // Looks at the entry's children at the moment of each announcement. Once a child that was
        // not there at the start has been seen, the flag stays set.
        for (zcNode* child : apple->GetChildren())
            newAmongOld = newAmongOld || std::find(old.begin(), old.end(), child) == old.end();
    });
    // A node set holding the old TE, as the attribute panel holds its rows.
    zcNode* heldTE = FirstText(apple, L"TE")->GetParent();
    // Registered under a key of its own, the address of heldTE, so that it stands beside the
    // handler above and each can be removed alone.
    Evt_NodeDeleteFromDoc.AddHandler(&heldTE, [&](zcEvent*, void*, void* node) {
        // The announced node may be the sense above the TE and not the TE itself, so ancestors
        // have to be compared too. The null test comes first because later announcements still
        // arrive after the holder has let go.
        if (heldTE && (heldTE == node || heldTE->IsDescendantOf(static_cast<zcNode*>(node))))
            heldTE = nullptr;
    });
    std::wstring reason;
    const int replaced = zReplaceAllInEntryXML(doc.get(), apple, L"</TE>", L"!</TE>", true, reason);
    // Both handlers are taken off before the first ASSERT, which may leave the test early: they
    // refer to local variables that would then be gone.
    Evt_NodeDeleteFromDoc.RemoveHandler(this);
    Evt_NodeDeleteFromDoc.RemoveHandler(&heldTE);
    ASSERT_GT(replaced, 0) << zToUTF8(reason);
    for (zcNode* child : old)
        EXPECT_TRUE(announced.count(child)) << "an old child left without being announced";
    EXPECT_FALSE(newAmongOld) << "a new child came before the old ones had left";
    EXPECT_EQ(heldTE, nullptr) << "the holder of the old TE was never told";
    EXPECT_NE(FirstText(apple, L"TE")->GetText().find(L'!'), std::wstring::npos);
    EXPECT_TRUE(apple->HasChanged());
}

TEST_F(ReplaceAll, TextEdgeCases)
{
    zcEntry* apple = Lemma(0, L"apple");
    ASSERT_TRUE(apple);
    // The rows replace this element's text nodes again and again, so the element is kept and not a
    // pointer to one of its texts.
    zcNode* te = FirstText(apple, L"TE")->GetParent();
    // Only this TE has text.
    std::vector<zcNode*> tes;
    // An expression such as "x*" matches in other texts as well, so the remaining TEs are emptied
    // and the counts come from the one under test.
    apple->FindDescendantsOfElementType(Elem(L"TE")->GetID(), tes);
    for (zcNode* other : tes)
        if (other != te)
            other->DeleteAllChildren();
    // Each row gives the text nodes before and after, one string per node, since where one node
    // ends and the next begins matters as well. The last row's expression matches the empty string
    // before each letter and at the end of "abc", which makes 4 replacements.
    const struct
    {
        std::vector<std::wstring> texts;  // the TE's text nodes
        const wchar_t* find;
        const wchar_t* repl;
        bool regex;
        std::vector<std::wstring> after;
        int replacements;
    } rows[] = {
        // One pass: each 'a' becomes 'aa' once.
        {{L"a a"}, L"a", L"aa", false, {L"aa aa"}, 2},
        // An emptied text node goes; the one after it is still replaced.
        {{L"x", L"xy"}, L"x", L"", false, {L"y"}, 2},
        // Markup in a replacement stays text.
        {{L"one"}, L"one", L"<b>&amp;</b>", false, {L"<b>&amp;</b>"}, 1},
        {{L"ab cd"}, L"(\\w)(\\w)", L"$2$1", true, {L"ba dc"}, 2},
        {{L"abc"}, L"x*", L"-", true, {L"-a-b-c-"}, 4},
    };
    for (const auto& row : rows) {
        // Brings the TE back to the row's own texts, whatever the previous row left behind.
        te->DeleteAllChildren();
        for (const std::wstring& t : row.texts)
            te->AddChildLast(new zcText(t.c_str(), static_cast<unsigned>(t.size())));
        zsSearchContext ctx;
        ctx.bRegEx = row.regex;
        // Limits the search to TE elements. Without this the 'a' of the first row would also be
        // found in the headword "apple" and the count would be more than 2.
        ctx.bAllElements = false;
        ctx.elements.insert(Elem(L"TE"));
        std::wstring reason;
        // The result is the number of replaced matches, not of text nodes: "a a" is one node and
        // gives 2.
        EXPECT_EQ(zReplaceAllInEntry(doc.get(), apple, row.find, row.repl, ctx, reason), row.replacements)
            << zToUTF8(row.find) << " " << zToUTF8(reason);
        // Read node by node, so that a text node left empty would show up as an additional empty
        // string.
        std::vector<std::wstring> texts;
        for (zcNode* c : te->GetChildren())
            texts.push_back(static_cast<zcText*>(c)->GetText());
        EXPECT_EQ(texts, row.after) << zToUTF8(row.find);
    }
}

// Values Find may show but Replace never rewrites: automatic numbers (the program writes them)
// and Lua scripts (program code, not dictionary text).
TEST_F(ReplaceAll, AutomaticNumbersAndScriptsAreNotMatches)
{
    zcEntry* apple = Lemma(0, L"apple");
    // The attribute is created on the entry's own element with the script type. Its value below
    // holds the word "return", so it would be found if it were treated as ordinary text.
    zcAttribute* script = zCreateAttribute(doc.get(), Elem(L"Lemma"), L"Script", ATTRDEF_IMPLIED, ATTR_LUASCRIPT);
    ASSERT_TRUE(script);
    apple->SetAttributeS(script, L"return 1");
    const struct
    {
        const wchar_t* element;
        const wchar_t* find;
        const char* why;
    } rows[] = {{L"Sense", L"1", "Sense's Number is numbered automatically"},
                {L"Lemma", L"return", "the entry's Lua script"}};
    for (const auto& row : rows) {
        zsSearchContext ctx;
        // The search is narrowed to the element in question, so that a '1' or "return" elsewhere
        // in the entry can't take part.
        ctx.bAllElements = false;
        ctx.elements.insert(Elem(row.element));
        std::vector<zcEntry*> matching, failed;
        std::wstring error;
        // Finding nothing counts as success: the call returns true and leaves the list empty.
        ASSERT_TRUE(zCollectMatchingEntries({apple}, row.find, ctx, matching, failed, nullptr, error));
        EXPECT_TRUE(matching.empty()) << row.why;
        std::wstring reason;
        // Asked directly, without the collected list in between, the replacement has to pass over
        // these values too. It returns 0 for no match, not the -1 of a failure.
        EXPECT_EQ(zReplaceAllInEntry(doc.get(), apple, row.find, L"9", ctx, reason), 0) << row.why;
    }
    EXPECT_EQ(apple->GetAttributeDisplayAsString(script), L"return 1");
}

// "Update timestamps" and "Update 'modified by'" decide what Replace and Replace all stamp on the
// entries they change, each on its own.
TEST_F(ReplaceAll, ReplacementsStampTheChangeDateAndUserOnlyWhenAsked)
{
    zcElement* lemma = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* date = zAddAttribute(doc.get(), lemma, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr);
    ASSERT_NE(date, nullptr);
    ASSERT_TRUE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
    zcAttribute* by = nullptr;
    // The attribute is found by its default type, as its name is not known here. The check after
    // the loop fails if the call above has created none.
    for (unsigned i = 0; i < lemma->GetNumAttributes(); ++i)
        if (lemma->GetAttribute(i)->GetDefaultType() == ATTRDEF_USERCHANGED)
            by = lemma->GetAttribute(i);
    ASSERT_NE(by, nullptr);
    zcUserManager* users = doc->GetUserManager();
    ASSERT_NE(users, nullptr);
    users->SetHashIterations(1000);
    // The stamp takes its user from the acting one, so somebody has to be acting during the
    // replacements. PopActingUser at the end undoes this.
    users->SetActingUser(users->AddUser(L"ann", L"pw", L"", L""));

    zcEntry* apple = Lemma(0, L"apple");
    const std::vector<zcEntry*> list{apple};
    // Two ways of replacing with four settings each make eight rounds on the same entry. That is
    // why the text and both stamps are put back at the start of each round.
    for (const bool all : {false, true})
        for (const zsReplaceStamps stamps : {zsReplaceStamps{true, true}, zsReplaceStamps{false, true},
                                             zsReplaceStamps{true, false}, zsReplaceStamps{false, false}}) {
            SCOPED_TRACE(std::string(all ? "Replace all" : "Replace") + " timestamps " +
                         (stamps.bTimestamps ? "on" : "off") + ", modified by " + (stamps.bModifiedBy ? "on" : "off"));
            FirstText(apple, L"TE")->SetText(std::wstring(L"old word"));
            // A date far in the past, so that a stamp written now is sure to differ from it. For
            // the user, 0 stands for nobody.
            apple->SetAttributeS(date, L"2001-01-01 00:00:00");
            apple->SetAttributeI(by, 0);
            zsSearchContext ctx;
            std::wstring error;
            if (all) {
                ASSERT_EQ(zReplaceAllInEntry(doc.get(), apple, L"old word", L"new word", ctx, error, stamps), 1)
                    << zToUTF8(error);
            } else {
                // A single replacement works on a match found before: zFindNext stores it in
                // 'pos', and ReplaceOne is given the same list, search text and context along with
                // it.
                zsFindPosition pos;
                ASSERT_EQ(zFindNext(list, L"old word", ctx, pos).eResult, zeFindResult::Found);
                ASSERT_EQ(ReplaceOne(doc.get(), list, L"old word", L"new word", ctx, pos, error, stamps),
                          zeReplaceResult::Replaced)
                    << zToUTF8(error);
            }
            EXPECT_EQ(FirstText(apple, L"TE")->GetText(), L"new word");
            // The changed mark does not depend on the two settings: an entry without stamps still
            // has to be saved.
            EXPECT_TRUE(apple->HasChanged());
            // Compared with the setting and not just with true, so that a stamp written without
            // being asked for fails the test as much as a missing one.
            EXPECT_EQ(std::wstring(apple->GetAttributeS(date)) != L"2001-01-01 00:00:00", stamps.bTimestamps);
            EXPECT_EQ(apple->GetAttributeI(by) != 0, stamps.bModifiedBy);
        }
    users->PopActingUser();
}

// XML mode replaces every match of the entry's XML in one pass ('q' to 'qq' doubles once, not
// again and again), keeps node IDs, and leaves an entry whose new markup does not parse, puts
// text into an element that takes none, or whose expression is invalid, exactly as it was.
TEST_F(ReplaceAll, XMLModeReplacesInOnePassAndKeepsAnEntryWhoseMarkupBreaks)
{
    zcEntry* apple = Lemma(0, L"apple");
    zcText* te = FirstText(apple, L"TE");
    te->SetText(std::wstring(L"q q"));
    // The number is kept, not the node: XML mode builds new nodes, and the new TE has to carry the
    // same ID.
    const moID teID = te->GetParent()->GetID();
    const std::wstring before = apple->GenerateXMLChildren(true, true);
    // Makes the comparison further down valid. It replaces 'q' throughout the entry's XML, which
    // is right only as long as no tag, attribute or other text holds one.
    ASSERT_EQ(std::count(before.begin(), before.end(), L'q'), 2) << "only the text holds the letter";
    std::wstring reason;
    EXPECT_EQ(zReplaceAllInEntryXML(doc.get(), apple, L"q", L"qq", true, reason), 2) << zToUTF8(reason);
    // The text is looked up again because 'te' points to a node from before the rebuild.
    EXPECT_EQ(FirstText(apple, L"TE")->GetText(), L"qq qq");
    EXPECT_EQ(FirstText(apple, L"TE")->GetParent()->GetID(), teID);
    EXPECT_TRUE(apple->HasChanged());
    EXPECT_EQ(apple->GenerateXMLChildren(true, true), ReplacedText(before, L"q", L"qq", nullptr));

    struct Case
    {
        const char* what;
        const wchar_t *find, *replace;
        bool caseSensitive;
        // The number of replacements, 0 when nothing matched, or -1 when the entry had to be left
        // alone. The find text is an expression here without a switch being set, which is why
        // "(qq" is invalid. A replacement goes in as markup, unlike in field mode, so "<b>&"
        // breaks the XML.
        int result;
    } const cases[] = {
        {"nothing matches", L"zzz", L"y", true, 0},
        {"the case differs", L"QQ QQ", L"y", true, 0},
        {"a closing tag broken", L"</TE>", L"</T>", true, -1},
        {"an invalid expression", L"(qq", L"y", true, -1},
        {"markup typed into the replacement", L"qq qq", L"<b>&", false, -1},
        // A sense takes no text of its own: saved, the file would read back with the type changed.
        {"text put where its element takes none", L"</TE>", L"</TE>stray", true, -1},
    };
    // No case may change the entry, so each of them starts from the same "qq qq".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The successful replacement above has marked the entry as changed. The mark is cleared so
        // that the check at the end of the loop speaks of this case alone.
        apple->SetChanged(false, false);
        const std::wstring now = apple->GenerateXMLChildren(true, true);
        EXPECT_EQ(zReplaceAllInEntryXML(doc.get(), apple, c.find, c.replace, c.caseSensitive, reason), c.result);
        // A search without a match is no error and gives no reason; a result of -1 has to come
        // with one for the summary.
        EXPECT_EQ(reason.empty(), c.result >= 0);
        EXPECT_EQ(apple->GenerateXMLChildren(true, true), now);
        EXPECT_FALSE(apple->HasChanged());
    }
    // The expression is valid and would match, so the refused check-out alone is what stops this
    // replacement.
    gate.refused.insert(apple);
    EXPECT_EQ(zReplaceAllInEntryXML(doc.get(), apple, L"qq", L"q", true, reason), -1);
    EXPECT_EQ(FirstText(apple, L"TE")->GetText(), L"qq qq");
}

// Bulk replace: the lines of the two texts make the pairs ("%n" is the line mark the F12
// editor writes into a one-line field); replace lines go by line number.
TEST(BulkReplace, PairsComeFromTheLinesOfTheFindAndReplaceTexts)
{
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    const struct
    {
        const wchar_t *find, *replace;
        Pairs pairs;
    } rows[] = {
        {L"a%nc", L"1", {{L"a", L"1"}, {L"c", L""}}},
        {L"a%n%nc", L"1%n2%n3", {{L"a", L"1"}, {L"c", L"3"}}},
        {L"a\r\nb", L"x\ry", {{L"a", L"x"}, {L"b", L"y"}}},
        {L"one", L"", {{L"one", L""}}},
        {L"%n", L"x", {}},
        {L"", L"x", {}},
    };
    for (const auto& row : rows) {
        Pairs got;
        for (const zsBulkPair& p : zBulkPairs(row.find, row.replace))
            got.emplace_back(p.sFind, p.sReplace);
        EXPECT_EQ(got, row.pairs) << zToUTF8(row.find) << " / " << zToUTF8(row.replace);
    }
    zsSearchContext ctx;
    ctx.bRegEx = true;
    zcBulkReplace bulk;
    std::wstring error;
    // One bad line refuses the whole set, and the message names it, counted from 1: "(broken" is
    // the second line.
    EXPECT_FALSE(bulk.Prepare(L"fine%n(broken", L"x", ctx, error));
    EXPECT_NE(error.find(L"Line 2"), std::wstring::npos) << zToUTF8(error);
    // Texts without a single pair are refused as well, so a prepared object has something to
    // search for.
    EXPECT_FALSE(bulk.Prepare(L"%n", L"x", ctx, error));
}

// The pairs are applied in turn, each to what the ones before left, in every text holding a
// match of one of them; the switches apply to every pair.
TEST_F(ReplaceAll, BulkPairsApplyInTurnToEachText)
{
    zcEntry* apple = Lemma(0, L"apple");
    ASSERT_TRUE(apple);
    // Unlike in XML mode, this pointer stays good through all the rows: the text node is edited in
    // place, and no row empties it.
    zcText* te = FirstText(apple, L"TE");
    // Only this TE has text.
    std::vector<zcNode*> tes;
    apple->FindDescendantsOfElementType(Elem(L"TE")->GetID(), tes);
    for (zcNode* other : tes)
        if (other != te->GetParent())
            other->DeleteAllChildren();
    const struct
    {
        const wchar_t* text;
        const wchar_t *find, *replace;
        bool regex, wholeWord;
        const wchar_t* after;
        // Adds up the replacements of all pairs, including those made in text an earlier pair has
        // put there. For "b a" the first pair gives "b b" with 1 replacement, and the second turns
        // both into "c c", which makes 3.
        int replacements;
    } rows[] = {
        {L"a", L"a%nb", L"b%nc", false, false, L"c", 2},
        {L"b a", L"a%nb", L"b%nc", false, false, L"c c", 3},
        {L"cat catalog", L"cat%ndog", L"dog%nbird", false, true, L"bird catalog", 2},
        {L"ab cd", L"(\\w)(\\w)%nba", L"$2$1%nX", true, false, L"X dc", 3},
        {L"kept", L"zzz%nyyy", L"1%n2", false, false, L"kept", 0},
    };
    // In the regex row the first pair swaps the letters, "ab cd" to "ba dc", with 2 replacements.
    // The second pair then finds the "ba" that was not there before. In the whole-word row
    // "catalog" stays, as "cat" is only a part of it.
    for (const auto& row : rows) {
        SCOPED_TRACE(zToUTF8(row.text) + " with " + zToUTF8(row.find));
        te->SetText(std::wstring(row.text));
        zsSearchContext ctx;
        ctx.bCaseSensitive = true;
        ctx.bRegEx = row.regex;
        ctx.bWholeWord = row.wholeWord;
        ctx.bAllElements = false;
        ctx.elements.insert(Elem(L"TE"));
        zcBulkReplace bulk;
        std::wstring error;
        ASSERT_TRUE(bulk.Prepare(row.find, row.replace, ctx, error)) << zToUTF8(error);
        EXPECT_EQ(zReplaceAllInEntryBulk(doc.get(), apple, bulk, error), row.replacements) << zToUTF8(error);
        EXPECT_EQ(FirstText(apple, L"TE")->GetText(), row.after);
    }
}

// Replace all with bulk pairs over the sample: an entry holding only the second line's word is
// collected too, and the saved and reopened document equals its XML with the lines replaced in
// turn.
TEST_F(ReplaceAll, BulkReplaceAllSavesAsTheLinesReplacedInTurn)
{
    const std::vector<zcEntry*> all = AllEntries();
    std::map<moID, std::wstring> expected;
    int first = 0, second = 0, entries = 0;
    for (const auto& [id, xml] : XMLByID(all)) {
        int a = 0, b = 0;
        // The inner call runs first and the outer one works on its result, the same order as the
        // lines of the bulk text.
        expected[id] = ReplacedText(ReplacedText(xml, L"talked", L"spoke", &a), L"kind of", L"sort of", &b);
        first += a;
        second += b;
        // The sum is taken before the comparison, so an entry holding both words counts once.
        entries += a + b > 0;
    }
    ASSERT_GT(first, 1);
    ASSERT_GT(second, 1);
    zsSearchContext ctx;
    ctx.bCaseSensitive = true;
    zcBulkReplace bulk;
    std::wstring error;
    ASSERT_TRUE(bulk.Prepare(L"talked%nkind of", L"spoke%nsort of", ctx, error));
    zsReplaceAllWork work;
    work.pBulk = &bulk;
    std::vector<zcEntry*> matching, failed;
    // The work must be passed here as well as to the run below. Without it "talked%nkind of" would
    // be taken as one search text and not as two lines.
    ASSERT_TRUE(zCollectMatchingEntries(all, L"talked%nkind of", ctx, matching, failed, nullptr, error, work));
    EXPECT_EQ(static_cast<int>(matching.size()), entries);
    const zsReplaceAllCounts counts =
        zReplaceAll(doc.get(), matching, L"talked%nkind of", L"spoke%nsort of", ctx, nullptr, {}, nullptr, work);
    EXPECT_EQ(counts.nChanged, entries);
    EXPECT_EQ(counts.nReplacements, first + second);
    EXPECT_EQ(counts.nSkipped, 0);
    EXPECT_EQ(SavedAndReopened(), expected);
}

// The XML without node IDs lines up with the XML with them: character data and comments are
// text, reference marks keep their IDs.
TEST(ReplaceAllXML, TheXMLWithoutIDsLinesUpWithTheXMLWithThem)
{
    // Holds the three cases that must be told apart: ids of ordinary elements, which go, something
    // that merely looks like one inside CDATA, which stays, and the id of a reference mark, which
    // says what it points to and stays too.
    const std::wstring with =
        L"<Sense id=\"5\" POS=\"2\"><TE id=\"6\">a</TE><![CDATA[<TE id=\"7\">]]><_sense id=\"14\" type=\"1\"/></Sense>";
    std::wstring without;
    std::vector<size_t> offsets;
    ASSERT_TRUE(zXMLWithoutIDs(with, without, offsets));
    EXPECT_EQ(without, L"<Sense POS=\"2\"><TE>a</TE><![CDATA[<TE id=\"7\">]]><_sense id=\"14\" type=\"1\"/></Sense>");
    // One offset for each character that is left, and one more for the end of the text.
    ASSERT_EQ(offsets.size(), without.size() + 1);
    // An offset leads from a character here back to its place in the full XML. The 'P' of POS
    // stands at 7 without the id and at 14 with it, so a match found in the shorter text can be
    // applied to the full one.
    for (size_t i = 0; i < without.size(); ++i)
        EXPECT_EQ(with[offsets[i]], without[i]) << i;
    // The end maps to the end, which a match reaching to the last character needs for its closing
    // position.
    EXPECT_EQ(offsets.back(), with.size());
}

// XML-mode Replace all finds what XML-mode Find finds (the XML without node IDs), also across
// start tags and attributes, and replaces every match: after Save and reopen each entry reads
// as a plain replacement over that XML, the nodes kept keep their IDs and every reference
// still finds its entry and sense.
TEST_F(ReplaceAll, XMLModeReplacesWhatFindFindsAndKeepsNodeIDs)
{
    auto ids = [](const std::wstring& xml, const std::wstring& attr) {
        std::set<std::wstring> out;
        // The blank in front keeps the name whole: a longer attribute name that merely ends in
        // "id" is not taken.
        const std::wstring mark = L" " + attr + L"=\"";
        for (size_t at = xml.find(mark); at != std::wstring::npos; at = xml.find(mark, at + 1)) {
            const size_t from = at + mark.size();
            out.insert(xml.substr(from, xml.find(L'"', from) - from));
        }
        return out;
    };
    // The rows build on each other's results, as the document is not reset between them. None of
    // them takes a node away, so each ID collected before a row must still be there after it.
    const struct
    {
        const char* what;
        const wchar_t *find, *replace;
        bool regex;  // else a plain text replacement gives the expected XML
        const wchar_t* regexFind;
    } rows[] = {
        {"inside a text", L"vadaenor", L"vadaenorn", false, nullptr},
        {"across start tags", L"<Sense POS=\"noun\" Number=\"2\"><TE>", L"<Sense POS=\"noun\" Number=\"2\"><TE>~", false,
         nullptr},
        {"across an end and a start tag", L"</TE><Example ", L"</TE><TE>added</TE><Example ", false, nullptr},
        {"across attributes", L"time.\" Translation=\"Ve ", L"time!\" Translation=\"Vo ", false, nullptr},
        {"a group across tags", L"<TE>(\\w+)</TE></Sense>", L"<TE>$1?</TE></Sense>", true, L"<TE>(\\w+)</TE></Sense>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<zcEntry*> all = AllEntries();
        std::map<moID, std::wstring> expected, before;
        std::set<std::wstring> keptIDs;
        int occurrences = 0, entries = 0;
        for (zcEntry* e : all) {
            // The XML without node IDs, the form Find searches. A search text such as "<Sense
            // POS=... Number=...><TE>" would not match with the IDs between the attributes.
            const std::wstring plain = e->GenerateXMLChildren(false, true);
            int n = 0;
            if (row.regex) {
                // The expected XML comes from the standard library's own regex, where $1 has the
                // same meaning. The matches are counted by walking the iterator to its end.
                const std::wregex re(row.regexFind);
                n = static_cast<int>(std::distance(std::wsregex_iterator(plain.begin(), plain.end(), re),
                                                   std::wsregex_iterator()));
                expected[e->GetID()] = std::regex_replace(plain, re, row.replace);
            } else {
                expected[e->GetID()] = ReplacedText(plain, row.find, row.replace, &n);
            }
            occurrences += n;
            entries += n > 0;
            // This time with the IDs, read before the run, to be looked for in the reopened
            // document.
            for (const std::wstring& id : ids(e->GenerateXMLChildren(true, true), L"id"))
                keptIDs.insert(id);
        }
        ASSERT_GT(entries, 0) << zToUTF8(Lemma(0, L"apple")->GenerateXMLChildren(false, true));
        zsSearchContext ctx;
        ctx.bCaseSensitive = true;
        zsReplaceAllWork work;
        work.eMode = SEARCHMODE_XML;
        std::vector<zcEntry*> matching, failed;
        std::wstring error;
        ASSERT_TRUE(zCollectMatchingEntries(all, row.find, ctx, matching, failed, nullptr, error, work));
        EXPECT_EQ(static_cast<int>(matching.size()), entries);
        // What Find finds, entry by entry.
        zsFindScope scope;
        scope.eMode = SEARCHMODE_XML;
        for (zcEntry* e : matching) {
            std::vector<zsSearchResult> none;
            // Asks the code behind Find about each collected entry, so that the two can't disagree
            // about what matches.
            EXPECT_EQ(zMatchEntry(scope, e, row.find, ctx, {}, none, error), zeFindResult::Found);
        }
        const zsReplaceAllCounts counts =
            zReplaceAll(doc.get(), matching, row.find, row.replace, ctx, nullptr, {}, nullptr, work);
        EXPECT_EQ(counts.nChanged, entries);
        EXPECT_EQ(counts.nReplacements, occurrences);
        // Shows the first reason if something was skipped, and is guarded because the list is
        // empty when all goes well.
        EXPECT_EQ(counts.nSkipped, 0) << (counts.aSkipped.empty() ? "" : zToUTF8(counts.aSkipped[0]));

        std::string saved;
        ASSERT_TRUE(zWriteNativeXML(doc.get(), saved));
        zcDocument reopened;
        reopened.CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = &reopened;
        r.pErrors = &errors;
        ASSERT_EQ(zReadNativeXMLText(r, saved), 0);
        std::set<std::wstring> idsAfter;
        std::set<std::wstring> senseRefs, entryRefs;
        std::map<moID, std::wstring> got;
        for (int l = 0; l < reopened.GetDictionary()->GetNumLanguages(); ++l)
            for (int i = 0; i < reopened.GetDictionary()->GetLanguage(l)->GetNumEntries(); ++i) {
                zcEntry* e = reopened.GetDictionary()->GetLanguage(l)->GetEntry(i);
                got[e->GetID()] = e->GenerateXMLChildren(false, true);
                // The whole entry and not its children alone, since references to entries need the
                // entry's own ID in the set.
                const std::wstring xml = e->GenerateXML(true, true);
                for (const std::wstring& id : ids(xml, L"id"))
                    idsAfter.insert(id);
                // The references are gathered first and checked after both loops, because one may
                // point to an entry that is read later.
                for (const std::wstring& id : ids(xml, L"entry"))
                    entryRefs.insert(id);
            }
        EXPECT_EQ(got, expected);
        for (const std::wstring& id : keptIDs)
            EXPECT_TRUE(idsAfter.count(id)) << "node " << zToUTF8(id) << " lost its ID";
        for (const std::wstring& id : entryRefs)
            EXPECT_TRUE(idsAfter.count(id)) << "a reference to entry " << zToUTF8(id) << " is dangling";
        // Every sense a reference names is still there.
        for (const auto& [id, xml] : got)
            for (const std::wstring& sense : ids(xml, L"id"))
                EXPECT_TRUE(idsAfter.count(sense)) << "a reference to sense " << zToUTF8(sense) << " is dangling";
    }
}

TEST_F(ReplaceAll, TheSummarySaysOneOrMany)
{
    const struct
    {
        // The rows fill this struct by position, so a field added or moved in its declaration
        // shifts the values here. Zero takes the plural, one the singular, and the "not reached"
        // part appears in the row that has such entries.
        zsReplaceAllCounts counts;
        const wchar_t* text;
    } rows[] = {
        {{1, 1, 0, 0, false, {}, 0, 0, false, {}}, L"1 entry changed (1 replacement), 0 skipped."},
        {{2, 5, 1, 0, false, {L"x: why"}, 0, 0, false, {}}, L"2 entries changed (5 replacements), 1 skipped.\nx: why"},
        {{0, 0, 0, 4, true, {}, 0, 0, false, {}}, L"0 entries changed (0 replacements), 0 skipped, 4 not reached."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(zDescribeReplaceAll(row.counts), row.text);
}
} // namespace

namespace
{
/// The native file driver, reporting that it keeps at most ten entries in memory.
struct zsTenInMemoryFile : zcZedraFile
{
    int GetMaximumEntriesAllowedInMemory() override { return 10; }
};

/// A data source whose saves fail.
struct zsFailingSaveIO : zcIO
{
    // Above zero, so that a run does try to save part-way and meets the failure.
    int nLimit = 4;
    int GetMaximumEntriesAllowedInMemory() override { return nLimit; }
    int Save(std::vector<zcEntry*>&) override
    {
        // The text recorded here is what the summary is expected to show; the return value of -1
        // is what tells the run that saving failed.
        AddSaveError("the disk is full");
        return -1;
    }
};

/// At each update, the positions before it whose entry is still marked changed (not yet saved).
struct zsWatchUnsaved : zcProgress
{
    // A reference, not a copy: the list has to outlive this object and keep its order while the
    // run goes on.
    const std::vector<zcEntry*>& aEntries;
    std::map<int, std::vector<int>> unsavedAt;
    explicit zsWatchUnsaved(const std::vector<zcEntry*>& entries) : aEntries(entries) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int pos, const std::wstring&) override
    {
        // Creates the list for this position even if nothing is unsaved, so the test can tell
        // positions apart by their number alone.
        std::vector<int>& unsaved = unsavedAt[pos];
        // The position is that of the entry about to be done, so those before it are finished.
        // Saving clears the changed mark, so an entry drops out of the list once it has been
        // saved.
        for (int j = 0; j < pos; ++j)
            if (aEntries[static_cast<size_t>(j)]->HasChanged())
                unsaved.push_back(j);
        return true;
    }
    bool ShouldUpdate() override { return true; }
};

// Does the same as the fixture's AllEntries, for a test that builds its own document and has no
// fixture.
std::vector<zcEntry*> EntriesOf(zcDocument& doc)
{
    std::vector<zcEntry*> all;
    for (int l = 0; l < doc.GetDictionary()->GetNumLanguages(); ++l)
        for (int i = 0; i < doc.GetDictionary()->GetLanguage(l)->GetNumEntries(); ++i)
            all.push_back(doc.GetDictionary()->GetLanguage(l)->GetEntry(i));
    return all;
}
} // namespace

TEST(ReplaceAllSaving, TheQuestionNamesTheEntriesAndTheSaveInterval)
{
    // The question is put together from the loaded language strings, so the catalogue must be
    // there before the texts are compared.
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(
        zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"), false, true));
    zsTenInMemoryFile file;
    // Without a data source there is no interval, and -1 stands for that in the question as well.
    EXPECT_EQ(zReplaceAllSaveInterval(nullptr), -1);
    EXPECT_EQ(zReplaceAllSaveInterval(&file), 10);
    const struct
    {
        int matched, interval;
        const wchar_t* question;
        // True when there are more matches than the interval and the interval is above zero: 25
        // with 10 is, 10 with 10 is not, and neither -1 nor 0 ever counts.
        bool partWay;
    } rows[] = {
        {1, -1,
         L"One entry holds the text. Replace every occurrence in it?\r\nIO auto-save-internal at each N modified "
         L"entries: -1",
         false},
        {2, -1,
         L"2 entries hold the text. Replace every occurrence in them?\r\nIO auto-save-internal at each N modified "
         L"entries: -1",
         false},
        {25, 10,
         L"25 entries hold the text. Replace every occurrence in them?\r\nIO auto-save-internal at each N modified "
         L"entries: 10",
         true},
        {10, 10,
         L"10 entries hold the text. Replace every occurrence in them?\r\nIO auto-save-internal at each N modified "
         L"entries: 10",
         false},
        // A driver without a limit (0) never saves part-way.
        {5000, 0,
         L"5000 entries hold the text. Replace every occurrence in them?\r\nIO auto-save-internal at each N "
         L"modified entries: 0",
         false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(zReplaceAllQuestion(row.matched, row.interval), row.question) << row.matched;
        EXPECT_EQ(zReplaceAllSavesPartWay(row.matched, row.interval), row.partWay) << row.matched;
    }
}

TEST(ReplaceAllSaving, TwentyFiveEntriesWithTenInMemorySaveAfterPositionsZeroTenAndTwenty)
{
    // The process number in the name keeps test runs at the same time out of each other's folder.
    // Anything left under that name is removed first.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("replaceall-saves-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::wstring path = (folder / "fixture.zddict").wstring();
    {
        // The block ends the writer and its document before the file is opened again below.
        zcDocument built;
        zBuildFixtureDictionary(built, 60, 7, zeFixtureShape::Short);
        zcZedraFile writer;
        writer.SetDoc(&built);
        ASSERT_GE(writer.SaveAs(path), 0);
    }
    // Declared outside the block, so that the document outlives the driver attached to it.
    zcDocument doc;
    std::map<moID, std::wstring> before, after;
    // IDs and strings are kept instead of pointers, as they are compared with another document
    // later on.
    std::vector<moID> ids;
    {
        zsTenInMemoryFile file;
        file.AttachDoc(&doc);
        ASSERT_GT(file.OpenDatasource(path), 0);
        int step = 0;
        std::wstring status;
        ASSERT_EQ(file.LoadDictionary(step, status), 0);
        // Replace all is given the document and the driver as arguments, but the application also
        // has a current pair; both are taken back before the block ends and the driver is gone.
        zApp()->AppSetDoc(&doc);
        zApp()->AppSetIO(&file);

        zsSearchContext ctx;
        ctx.bCaseSensitive = true;
        // Headwords stay: a changed one renumbers its homonyms, which changes them again.
        zcElement* entryElement = EntriesOf(doc).at(0)->GetElement();
        for (unsigned a = 0; a < entryElement->GetNumAttributes(); ++a)
            ctx.excludedAttributes.insert(entryElement->GetAttribute(a));
        std::vector<zcEntry*> matching, failed;
        std::wstring error;
        ASSERT_TRUE(zCollectMatchingEntries(EntriesOf(doc), L"a", ctx, matching, failed, nullptr, error));
        ASSERT_GE(matching.size(), 25u);
        // Cut to exactly 25, so that the positions of the saves and the numbers below are fixed.
        matching.resize(25);
        for (zcEntry* e : matching) {
            ids.push_back(e->GetID());
            before[e->GetID()] = e->GenerateXML();
        }
        zsWatchUnsaved watch(matching);
        const zsReplaceAllCounts counts = zReplaceAll(&doc, matching, L"a", L"@", ctx, &watch, {}, &file);
        EXPECT_EQ(counts.nChanged, 25);
        EXPECT_EQ(counts.nSaves, 3);
        // The saves come after positions 0, 10 and 20. The last one covers positions 0 to 20,
        // which makes 21 entries, and leaves the four from 21 to 24 changed but unsaved.
        EXPECT_EQ(counts.nChangedAndSaved, 21);
        EXPECT_FALSE(counts.bSaveFailed);
        // Before the entry at position i, the ones done since the last save are the unsaved ones.
        for (int i = 1; i < 25; ++i) {
            std::vector<int> expected;
            // Starts right after the last save before i. For i = 10 it gives 1 to 9; for i = 11 it
            // starts at 11 and gives nothing, as position 10 has just been saved; for i = 24 it
            // gives 21 to 23.
            for (int j = (i - 1) / 10 * 10 + 1; j < i; ++j)
                expected.push_back(j);
            EXPECT_EQ(watch.unsavedAt[i], expected) << "before position " << i;
        }
        // Taken from memory, where all 25 entries are replaced, including the four the file does
        // not have yet.
        for (zcEntry* e : matching)
            after[e->GetID()] = e->GenerateXML();
        // The driver is a local of this block, so the application must not keep a pointer to it.
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
    }
    // The file holds the entries up to position 20 replaced, the four after them as they were.
    zcDocument reopened;
    zcZedraFile reader;
    reader.AttachDoc(&reopened);
    ASSERT_GT(reader.OpenDatasource(path), 0);
    int step = 0;
    std::wstring status;
    ASSERT_EQ(reader.LoadDictionary(step, status), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        // Looked up by ID, because the nodes of the first document are not those of this one.
        zcNode* stored = reopened.FindNodeByID(ids[i]);
        ASSERT_NE(stored, nullptr) << i;
        // Makes the next check worth something: if both forms were the same, it could not tell a
        // saved entry from an unsaved one.
        ASSERT_NE(before[ids[i]], after[ids[i]]) << i;
        EXPECT_EQ(static_cast<zcEntry*>(stored)->GenerateXML(), i <= 20 ? after[ids[i]] : before[ids[i]])
            << "position " << i;
    }
    // The file is closed before its folder is deleted.
    reader.Close();
    std::filesystem::remove_all(folder);
}

TEST_F(ReplaceAll, AFailedSaveStopsTheRunAndSaysHowManyWereSaved)
{
    zsFailingSaveIO failing;
    zsSearchContext ctx;
    ctx.bCaseSensitive = true;
    std::vector<zcEntry*> matching, failed;
    std::wstring error;
    ASSERT_TRUE(zCollectMatchingEntries(AllEntries(), L"kind of", ctx, matching, failed, nullptr, error));
    ASSERT_GE(matching.size(), 2u);
    // The first save is due right after the entry at position 0. It fails, so the run ends with
    // one entry changed, none saved and all the others not reached.
    const zsReplaceAllCounts counts = zReplaceAll(doc.get(), matching, L"kind of", L"sort of", ctx, nullptr, {}, &failing);
    EXPECT_TRUE(counts.bSaveFailed);
    EXPECT_EQ(counts.nChanged, 1);
    EXPECT_EQ(counts.nChangedAndSaved, 0);
    EXPECT_EQ(counts.nNotReached, static_cast<int>(matching.size()) - 1);
    // The entry after the failed save still holds the old words, so the run stopped before
    // touching it.
    EXPECT_TRUE(matching[1]->GenerateXML().find(L"kind of") != std::wstring::npos);
    const std::wstring summary = zDescribeReplaceAll(counts);
    EXPECT_NE(summary.find(L"the disk is full"), std::wstring::npos) << zToUTF8(summary);
    // The changed entry stays changed in memory. The summary has to say so, or the user would take
    // it for either saved or untouched.
    EXPECT_NE(summary.find(L"0 entries were changed and saved; 1 more is changed but not saved"), std::wstring::npos)
        << zToUTF8(summary);
}
