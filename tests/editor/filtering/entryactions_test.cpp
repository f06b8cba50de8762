// The batch actions over real entry trees through the driver: tagging, tag-set files written and
// read back, snapshots and their comparison, XML re-parse and regex replace (changes marked,
// IDs kept, failures left alone and reported, the reader's closed gate), the line exports read
// back, the instant snapshot folder; and the snapshot-line reader that makes HTML inert.
#include "editor/filtering/entryactions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Shared/editing/editgate.h"
#include "editor/filtering/batchdriver.h"
#include "editor/filtering/exportactions.h"
#include "editor/filtering/snapshotdiff.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/filter/snapshots.h"
#include "quendle/runtime/properties.h"
#include "quendle/model/node.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"
#include "tests/editor/filtering/fakehost.h"

namespace
{

// Reads the bytes unchanged, so that line ends can be compared exactly. A file that cannot be
// opened gives an empty string, which then fails the caller's comparison.
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A line end closes a line rather than opening another, so "a\nb\n" gives two lines, while an
// empty line in the middle still counts.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Gives each test three entries in the section en, a FakeHost whose answers it sets beforehand,
// and an empty folder for the files the actions write.
class EntryActions : public EditingTest
{
protected:
    FakeHost host;
    std::vector<zcEntry*> entries;
    std::filesystem::path dir;
    void SetUp() override
    {
        EditingTest::SetUp();
        // Two TEs, one with an apostrophe, so the exports and the snapshot comparison meet a
        // character that markup may escape.
        entries.push_back(EntryWithTEs(en, L"apple", {L"appel", L"it's"}));
        entries.push_back(EntryWithTEs(en, L"bread", {L"brood"}));
        // The line break inside the second TE puts the line exports to the test: the entry still
        // has to come out as a single line.
        entries.push_back(EntryWithTEs(en, L"cheese", {L"kaas", L"a\nb"}));
        dir = std::filesystem::temp_directory_path() /
              ("zd_entryactions_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same seed and test name would bring old output
        // into the checks.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        // The gate is set through a free function and outlasts the fixture, so it is opened again
        // for the next test.
        zSetEditGateClosed(false);
        EditingTest::TearDown();
    }
    // Returns false when configuration refuses, and then the driver is not called. True says
    // nothing about changes, so tests look at the entries, the files and the host.
    bool Run(zcActionEntries& action, const std::vector<zcEntry*>& list)
    {
        if (!action.InitialConfigure(doc.get(), nullptr))
            return false;
        zDoStuff_Generic(doc.get(), list, &action, nullptr, nullptr);
        return true;
    }
    std::wstring Path(const char* name) { return (dir / name).wstring(); }
};

TEST_F(EntryActions, TagAndUntag)
{
    zcActionEntriesTag tag(&host);
    Run(tag, entries);
    EXPECT_EQ(host.tagged.size(), 3u);
    // The second argument turns the same action into its opposite.
    zcActionEntriesTag untag(&host, true);
    Run(untag, {entries[1]});
    EXPECT_EQ(host.tagged, (std::set<zcNode*>{entries[0], entries[2]}));
    EXPECT_GT(host.redraws, 0);
}

TEST_F(EntryActions, TagsetWrittenAndReadBack)
{
    host.savePath = Path("Tagset.txt");
    zcActionEntriesSaveTagset save(&host);
    // Given out of section order on purpose: the file has to list the IDs in the order of the run.
    ASSERT_TRUE(Run(save, {entries[2], entries[0]}));
    EXPECT_EQ(ReadFile(dir / "Tagset.txt"),
              std::to_string(entries[2]->GetID()) + "\n" + std::to_string(entries[0]->GetID()) + "\n");
    std::set<moID> ids;
    ASSERT_TRUE(zReadTagsetFile(host.savePath, ids));
    EXPECT_EQ(ids, (std::set<moID>{entries[0]->GetID(), entries[2]->GetID()}));
    // No partial file may stay beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(dir / "Tagset.txt.part"));

    zcActionEntriesSaveTagset cancelled(&host);
    // A cleared path makes the save dialog count as cancelled, and configuration then refuses.
    host.savePath.clear();
    EXPECT_FALSE(Run(cancelled, entries));
}

TEST_F(EntryActions, TagsetReaderTable)
{
    // Each line gives the number at its start, after any white space, and the rest of the line is
    // ignored. Zero, the blank line and the letters give nothing, and the last line needs no line
    // end, so 1234 and 17 remain.
    EXPECT_EQ(zParseTagset(L"  1234\tmore text\r\n0\n\nabc\n17"), (std::set<moID>{1234, 17}));
    EXPECT_EQ(zParseTagset(L""), std::set<moID>{});
    // The negative number and the one that is too large are dropped, not turned into some other
    // ID.
    EXPECT_EQ(zParseTagset(L"\t5\n-3\n 99999999999999\n"), std::set<moID>{5});  // a leading TAB is white space
}

TEST_F(EntryActions, SnapshotsCreatedClearedAndCompared)
{
    zcActionEntriesCreateSnapshot create(&host);
    Run(create, entries);
    EXPECT_EQ(host.store.GetSnapshotIDs().size(), 3u);
    // Edit one entry's text: only it differs from its snapshot.
    static_cast<zcText*>(entries[1]->GetChild(0)->GetChild(0)->GetChild(0))->SetText(L"bread, loaf");
    zcEntryListActionTagHaveDifferencesTxt differences(&host);
    Run(differences, entries);
    // The set must hold bread alone: tagging an unedited entry would mean that rendering it twice
    // gives different texts.
    EXPECT_EQ(host.tagged, std::set<zcNode*>{entries[1]});
    // With true the action removes the snapshots of the entries it is given and leaves the others
    // in the store.
    zcActionEntriesCreateSnapshot clear(&host, true);
    Run(clear, {entries[0]});
    EXPECT_FALSE(host.store.HaveSnapshot(entries[0]->GetID()));
    EXPECT_TRUE(host.store.HaveSnapshot(entries[1]->GetID()));
}

TEST_F(EntryActions, RegexReplaceChangesMarksAndKeepsIDs)
{
    const moID senseID = entries[0]->GetChild(0)->GetID();
    // The first answer fills the pattern field, the second the replacement.
    host.answers = {L"appel", L"APPEL"};
    zcActionEntriesXMLRegexReplace replace(&host);
    // Building the entries may have set the flag, so it is cleared to show that the replacement
    // marks the document.
    doc->ClearDirty();
    ASSERT_TRUE(Run(replace, entries));
    EXPECT_NE(entries[0]->GenerateXMLChildren(false, true).find(L"APPEL"), std::wstring::npos);
    // The replacement works on the entry's XML, which is read back into the tree; the sense has to
    // keep its ID or references to it would break.
    EXPECT_EQ(entries[0]->GetChild(0)->GetID(), senseID);
    EXPECT_TRUE(entries[0]->HasChanged());
    EXPECT_FALSE(entries[1]->HasChanged());  // no match: left alone
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(replace.GetNumChanged(), 1);
    EXPECT_TRUE(host.told.empty());
}

TEST_F(EntryActions, RegexReplaceThatBreaksTheXMLLeavesTheEntry)
{
    const std::wstring before = entries[1]->GenerateXML(true, true, true);
    // Replaces the closing tag with one that does not match, so the result no longer parses. Only
    // bread contains brood, so the other two entries have no match.
    host.answers = {L"brood</TE>", L"brood</XX>"};
    zcActionEntriesXMLRegexReplace replace(&host);
    // One entry that fails does not make the run itself fail; it is reported through the failed
    // IDs and one message at the end.
    ASSERT_TRUE(Run(replace, entries));
    EXPECT_EQ(entries[1]->GenerateXML(true, true, true), before);
    EXPECT_FALSE(entries[1]->HasChanged());
    ASSERT_EQ(replace.GetFailedIDs(), std::vector<moID>{entries[1]->GetID()});
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_NE(host.told[0].find(std::to_wstring(entries[1]->GetID())), std::wstring::npos);
}

TEST_F(EntryActions, RegexReplaceRefusals)
{
    // An invalid pattern is refused before anything runs; so are a cancelled dialog and a No.
    host.answers = {L"(unclosed", L"x"};
    zcActionEntriesXMLRegexReplace invalid(&host);
    // Asked at configuration, so a pattern that cannot be compiled is caught once and not again
    // for each entry.
    EXPECT_FALSE(invalid.InitialConfigure(doc.get(), nullptr));
    EXPECT_EQ(host.told.size(), 1u);
    host.answers = {L"appel", L"x"};
    host.confirm = false;
    zcActionEntriesXMLRegexReplace no(&host);
    EXPECT_FALSE(no.InitialConfigure(doc.get(), nullptr));
    // Set back to Yes, so the cancelled dialog is the only thing left that can cause the next
    // refusal.
    host.confirm = true;
    host.answerTexts = false;
    zcActionEntriesXMLRegexReplace cancelled(&host);
    EXPECT_FALSE(cancelled.InitialConfigure(doc.get(), nullptr));
}

TEST_F(EntryActions, ParserActionsRunUntilTheEntryNoLongerMatches)
{
    // Takes the element names from the document's DTD, so the rules below fit whatever names it
    // uses.
    auto name = [&](moID id) { return std::wstring(doc->GetDTD()->GetElementByID(id)->GetName()); };
    const std::wstring te = name(ELEMID_TE), example = name(ELEMID_EXAMPLE);
    Child(entries[0]->GetChild(0), ELEMID_EXAMPLE);  // apple: TE TE Example
    Child(entries[2]->GetChild(0), ELEMID_EXAMPLE);  // cheese: TE TE Example; bread: TE
    // Succeeds only if the rules load without errors and the parse graph can be built; the parser
    // is not used before both have been done.
    auto load = [&](zcFilterParser& p, const std::wstring& rules) {
        zcParserRulesLoader loader(&p);
        loader.LoadRulesFromMultiLineString(rules, doc.get());
        return loader.GetErrors().empty() && p.PrepParseGraph();
    };
    // Without rules loaded there is nothing to apply, and the user is told.
    zcActionEntriesParserApplyActions none(&host, nullptr);
    EXPECT_FALSE(none.InitialConfigure(doc.get(), nullptr));
    EXPECT_EQ(host.told.size(), 1u);

    zcFilterParser analyzer;
    // The rule matches a TE followed by an Example and discards the Example. In apple, with TE TE
    // Example, the second TE and the Example match, and both TEs stay. Bread has a lone TE and
    // does not match.
    ASSERT_TRUE(load(analyzer, L"root=" + te + L"," + example + L"\naction:" + example + L"=discard"));
    host.confirm = false;
    zcActionEntriesParserApplyActions refused(&host, &analyzer);
    EXPECT_FALSE(Run(refused, entries)) << "answered No: nothing runs";
    host.confirm = true;
    zcActionEntriesParserApplyActions discard(&host, &analyzer);
    ASSERT_TRUE(Run(discard, entries));
    for (zcEntry* e : entries)
        for (zcNode* c : e->GetChild(0)->GetChildren())
            EXPECT_NE(c->GetElementTypeID(), static_cast<moID>(ELEMID_EXAMPLE)) << zToUTF8(e->GetLemmaSignL());
    EXPECT_TRUE(entries[0]->HasChanged() && entries[2]->HasChanged());
    EXPECT_FALSE(entries[1]->HasChanged()) << "an entry the rules do not match is left alone";
    // Once the Example is gone the rule finds nothing more, so the repetition ends by itself long
    // before the limit.
    EXPECT_EQ(discard.GetLastPasses(), 1) << "one pass: the entry no longer matches";
    EXPECT_EQ(discard.GetNumChanged(), 2);
    ASSERT_FALSE(host.told.empty());
    EXPECT_EQ(host.told.back(), L"Parser actions: 2 changes in 2 entries.") << "the user hears what changed";

    // Rules whose action keeps the entry matching stop at the pass limit.
    zcNode* kept = Child(entries[1]->GetChild(0), ELEMID_EXAMPLE);
    zcFilterParser again;
    // Appending text leaves the Example in place, so the rule matches again after each pass and
    // only the limit ends the loop.
    ASSERT_TRUE(load(again, L"root=" + example + L"\naction:" + example + L"=AppendTextChild,x"));
    zcActionEntriesParserApplyActions loop(&host, &again);
    ASSERT_TRUE(Run(loop, {entries[1]}));
    EXPECT_EQ(loop.GetLastPasses(), zcActionEntriesParserApplyActions::kMaxPasses);
    // The appended text collects in a single text child, one x for each pass, so its length equals
    // the number of passes.
    ASSERT_EQ(kept->GetNumChildren(), 1);
    EXPECT_EQ(kept->GetChild(0)->GenerateXML(false, false, false).size(),
              static_cast<size_t>(zcActionEntriesParserApplyActions::kMaxPasses));

    // The reader's closed edit gate: nothing changes.
    zSetEditGateClosed(true);
    // Puts the Example back, so that the discard rule would match again and only the gate can
    // prevent the change.
    Child(entries[0]->GetChild(0), ELEMID_EXAMPLE);
    // The discard run marked this entry as changed; without clearing the flag the check below
    // would fail for that reason.
    entries[0]->SetChanged(false, false);
    zcActionEntriesParserApplyActions gated(&host, &analyzer);
    ASSERT_TRUE(Run(gated, entries));
    EXPECT_FALSE(entries[0]->HasChanged());
    // Two TEs and the new Example: the discard did not take place.
    EXPECT_EQ(entries[0]->GetChild(0)->GetNumChildren(), 3);
}

TEST_F(EntryActions, ClosedEditGateChangesNothing)
{
    zSetEditGateClosed(true);
    const std::wstring before = entries[0]->GenerateXML(true, true, true);
    zcActionEntriesXMLRegexReplace replace(&host);
    // Sets the pattern without the dialog, and the driver is called directly, so the gate is
    // tested in the run itself and not at configuration.
    replace.SetPattern(L"appel", L"X");
    zDoStuff_Generic(doc.get(), entries, &replace, nullptr, nullptr);
    EXPECT_EQ(entries[0]->GenerateXML(true, true, true), before);
    EXPECT_FALSE(entries[0]->HasChanged());
    // A parse with the gate open marks even an unchanged entry, so an unset flag shows that it was
    // left alone.
    zcActionEntriesReparseXML reparse(&host);
    zDoStuff_Generic(doc.get(), entries, &reparse, nullptr, nullptr);
    EXPECT_FALSE(entries[0]->HasChanged());
}

TEST_F(EntryActions, ReparseKeepsContentAndMarksChanged)
{
    std::vector<std::wstring> before;
    for (zcEntry* e : entries)
        before.push_back(e->GenerateXML(true, true, true));
    zcActionEntriesReparseXML reparse(&host);
    ASSERT_TRUE(Run(reparse, entries));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->GenerateXML(true, true, true), before[i]);
        // The entry counts as changed although its XML is the same, because its tree was built
        // anew.
        EXPECT_TRUE(entries[i]->HasChanged());
    }
    host.confirm = false;
    zcActionEntriesReparseXML refused(&host);
    EXPECT_FALSE(refused.InitialConfigure(doc.get(), nullptr));
}

TEST_F(EntryActions, LineExportsReadBack)
{
    // Each mode is tried with the ID in front, and text also without it. HTML is read back through
    // the snapshot-line reader, which needs the ID.
    const struct
    {
        int mode;
        bool ids;
    } cases[] = {{zEXPORT_TEXT, true}, {zEXPORT_HTML, true}, {zEXPORT_XML, true}, {zEXPORT_TEXT, false}};
    for (const auto& c : cases) {
        // The same path serves each case, so the line count below also shows that the export
        // replaces the file and does not append to it.
        host.savePath = Path("Output.txt");
        zcEntryListActionExport exporter(&host, c.mode, c.ids);
        ASSERT_TRUE(Run(exporter, entries));
        const std::vector<std::string> lines = Lines(ReadFile(dir / "Output.txt"));
        // Holds only if the line break in cheese's second TE does not split its record.
        ASSERT_EQ(lines.size(), entries.size()) << c.mode;
        for (size_t i = 0; i < entries.size(); ++i) {
            std::string body = lines[i];
            if (c.ids) {
                // With IDs a line is the number, a tab and the record; the prefix is checked and
                // cut off so that the body can be compared alone.
                const std::string prefix = std::to_string(entries[i]->GetID()) + "\t";
                ASSERT_EQ(body.substr(0, prefix.size()), prefix);
                body = body.substr(prefix.size());
            }
            if (c.mode == zEXPORT_TEXT) {
                EXPECT_EQ(body, zToUTF8(entries[i]->GetLemmaSignL()) + " sense");
            } else if (c.mode == zEXPORT_XML) {
                // The record parses back to the entry's content.
                zcNode* copy = doc->AllocateElementByID(ELEMID_ENTRY);
                EXPECT_TRUE(copy->ParseXML(zFromUTF8(body), doc.get(), 0));
                // The record carries the entry's own tag, so the parsed entry arrives as the
                // single child of the copy, and that child is compared.
                ASSERT_EQ(copy->GetNumChildren(), 1);
                EXPECT_EQ(copy->GetChild(0)->GenerateXML(true, false, true), entries[i]->GenerateXML(true, false, true));
                delete copy;
            } else {
                moID id = 0;
                std::wstring html;
                // Takes the whole line and not the body, since the reader gets the ID from the
                // part before the tab.
                EXPECT_TRUE(zParseSnapshotLine(zFromUTF8(lines[i]), id, html));
                EXPECT_EQ(id, entries[i]->GetID());
            }
        }
    }
}

TEST_F(EntryActions, HTMLExportLoadsBackAsSnapshots)
{
    host.savePath = Path("Snapshots.html");
    zcEntryListActionExport exporter(&host, zEXPORT_HTML, true);
    ASSERT_TRUE(Run(exporter, entries));
    std::wstring text;
    ASSERT_TRUE(zLoadFileIntoString(host.savePath, text));
    zcSnapshots store;
    // Adds three lines to the real export that must be skipped: ID 0, an ID with no entry in the
    // section, and a line without a tab. The three exported records must still load.
    const zsSnapshotLoadResult r = zLoadSnapshotLines(text + L"\n0\tnothing\n999999\t<b>x</b>\nno tab\n", en, store);
    EXPECT_EQ(r.nLoaded, 3);
    EXPECT_EQ(r.nSkipped, 3);
    // The loaded snapshot compares equal with the entry as rendered now.
    for (zcEntry* e : entries)
        EXPECT_FALSE(zSnapshotTextsDiffer(store.GetSnapshot(e->GetID()), host.GenerateNodeHTML(e)));
}

TEST_F(EntryActions, InstantSnapshotFolder)
{
    // The text typed here becomes the end of the folder's name.
    host.answers = {L"before merge"};
    zcEntryListActionExportInsta insta(&host);
    // The order of the formats is not the order of the files; each named format gives one file.
    insta.SetFormats(L"xml,text,html");
    insta.SetBaseFolder(dir.wstring());
    ASSERT_TRUE(Run(insta, entries));
    const std::filesystem::path folder = insta.GetFolder();
    EXPECT_EQ(folder.parent_path(), dir / "Snapshots" / "Test");
    // The last 13 characters are the space and the typed label; what comes before them is not
    // fixed by the test.
    EXPECT_EQ(folder.filename().string().substr(folder.filename().string().size() - 13), " before merge");
    const std::vector<std::string> meta = Lines(ReadFile(folder / "HistoryMetadata.txt"));
    ASSERT_EQ(meta.size(), 6u);
    // The lines are written sorted, so a program reading them can rely on their order.
    EXPECT_TRUE(std::is_sorted(meta.begin(), meta.end()));
    for (const char* f : {"Snapshots.xml", "Snapshots.txt", "Snapshots.html"})
        EXPECT_EQ(Lines(ReadFile(folder / f)).size(), entries.size()) << f;

    // Only sets the formats and reads them back, without a run: the order in the list does not
    // matter, and a format that is not named stays off.
    zcEntryListActionExportInsta textHtml(&host);
    textHtml.SetFormats(L"text,html");
    EXPECT_TRUE(textHtml.WritesText() && textHtml.WritesHTML() && !textHtml.WritesXML());
    zcEntryListActionExportInsta none(&host);
    // This word names none of the three file formats, so there would be nothing to write and
    // configuration refuses.
    none.SetFormats(L"filtered");
    none.SetBaseFolder(dir.wstring());
    EXPECT_FALSE(none.InitialConfigure(doc.get(), nullptr));
    host.answerTexts = false;
    zcEntryListActionExportInsta cancelled(&host);
    EXPECT_FALSE(cancelled.InitialConfigure(doc.get(), nullptr));
}

TEST(SnapshotLines, MadeInert)
{
    const std::wstring html =
        L"<div onclick=\"steal()\" class=\"e\"><script>alert(1)</script><style>b{}</style>"
        L"<a href=\"zedra://x\">z</a><a href=\" java\tscript:alert(1)\">j</a><a HREF='http://ok/'>ok</a>"
        L"<img src=x onerror=alert(1)><!-- c --><b>bold</b> 1 &lt; 2</div>";
    const std::wstring inert = zMakeHTMLInert(html);
    // The words inside the script and style elements have to go along with the tags, and so do the
    // event attributes. A script address is dropped even with a space before it and a tab inside
    // the word.
    for (const wchar_t* bad : {L"script", L"onclick", L"onerror", L"alert", L"zedra:", L"<style", L"steal"})
        EXPECT_EQ(inert.find(bad), std::wstring::npos) << zToUTF8(bad) << " in " << zToUTF8(inert);
    for (const wchar_t* kept : {L"<b>bold</b>", L"href=\"http://ok/\"", L"class=\"e\"", L" 1 &lt; 2", L">z</a>"})
        EXPECT_NE(inert.find(kept), std::wstring::npos) << zToUTF8(kept) << " in " << zToUTF8(inert);
    // Simply cutting out the inner tag would join the pieces on either side into a new script tag,
    // so the result is checked for the word itself.
    EXPECT_EQ(zMakeHTMLInert(L"<scr<script>ipt>x</script>").find(L"script"), std::wstring::npos);
    // Elements that entries are not rendered with lose their tags (found by the fuzz target: a
    // tag whose name only began with "script").
    EXPECT_EQ(zMakeHTMLInert(L"<script6ipt>alert(q)</scr><svg onload=x><b>k</b></svg>"), L"alert(q)<b>k</b>");
}

TEST(SnapshotLines, PausedStoreStaysPaused)
{
    zcSnapshots store;
    store.Pause();
    // Pauses are counted: after two of them a single Unpause leaves the store paused.
    store.Pause();
    // Loading into a paused store keeps nothing and must not change the count. If it unpaused once
    // by itself, the Unpause below would bring the count to zero and the last check would fail.
    zsSnapshotLoadResult r = zLoadSnapshotLines(L"5\t<b>x</b>", nullptr, store);
    EXPECT_EQ(r.nLoaded, 0);
    store.Unpause();
    EXPECT_TRUE(store.Paused());
}
} // namespace
