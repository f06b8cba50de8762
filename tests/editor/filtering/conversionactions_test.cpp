// The batch actions that move entries between sections, convert their XML by the user's pass
// folder (stylesheets, regex files, Lua) and run Lua on each entry, through the driver: what
// changes, what is refused, what a Cancel or a failure leaves intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Shared/editing/editgate.h"
#include "editor/filtering/batchdriver.h"
#include "editor/filtering/entryactions.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Stands in for the program's dialogs and side effects. A test sets the answers before the run,
// and the actions' calls are recorded in order for it to check afterwards. The overrides that
// return a fixed value or do nothing only complete the interface.
struct Host : zcBatchActionHost
{
    zcSnapshots store;
    // Copied by position into the fields of a text dialog. With fewer answers than fields, the
    // remaining fields keep the values the action put there.
    std::vector<std::wstring> answers;
    // What the two dialogs return: answerTexts false stands for a cancelled text dialog, confirm
    // false for a No. Both default to true, so a test sets only the one it wants refused.
    bool answerTexts = true, confirm = true;
    // Zero-based index returned by AskChoice; -1 means the chooser was cancelled.
    int choice = -1;
    std::vector<std::wstring> choices;  // the items last offered
    // Number of choosers shown, so that a test can prove no question was asked at all.
    int asked = 0;
    std::vector<std::wstring> told, confirmed;
    // Entries the move action announced as leaving their section, in the order of the calls.
    std::vector<zcEntry*> leaving;
    std::vector<std::wstring> scriptFiles;
    // Every script run with the entry it was given, including a run that then fails.
    std::vector<std::pair<std::wstring, zcEntry*>> runs;
    // The one entry whose script run reports an error; null lets each run succeed.
    zcEntry* failOn = nullptr;
    std::function<void(zcEntry*)> script;  // what a run does to the entry

    bool Tag(zcNode*) override { return true; }
    bool Untag(zcNode*) override { return true; }
    zcSnapshots* GetSnapshotStore() override { return &store; }
    void CreateSnapshotOfEntry(zcNode*) override {}
    std::string GenerateNodeHTML(zcNode*) override { return std::string(); }
    std::wstring GetEntryText(zcEntry*) override { return std::wstring(); }
    zcNode* GetSelectedNode() const override { return nullptr; }
    void RefreshPreview() override {}
    void RequestRowsRedraw() override {}
    std::wstring AskSavePath(const std::wstring&, const std::wstring&) override { return std::wstring(); }
    bool AskTexts(const std::wstring&, const std::wstring&,
                  std::vector<std::pair<std::wstring, std::wstring>>& fields) override
    {
        // Stops at the shorter of the two lists, so neither is read past its end. The fields are
        // filled even when the dialog then reports a cancel.
        for (size_t i = 0; i < fields.size() && i < answers.size(); ++i)
            fields[i].second = answers[i];
        return answerTexts;
    }
    bool Confirm(const std::wstring& text, const std::wstring&) override
    {
        confirmed.push_back(text);
        return confirm;
    }
    void Tell(const std::wstring& text) override { told.push_back(text); }
    int AskChoice(const std::wstring&, const std::vector<std::wstring>& items) override
    {
        ++asked;
        choices = items;
        return choice;
    }
    void EntryLeavesSection(zcEntry* entry) override { leaving.push_back(entry); }
    std::vector<std::wstring> AskScriptFiles() override { return scriptFiles; }
    bool RunEntryScript(const std::wstring& s, bool, zcEntry* entry, std::wstring& error) override
    {
        // Recorded before the failure check, so runs.size() counts attempts rather than successes.
        runs.emplace_back(s, entry);
        if (entry == failOn) {
            error = L"boom";
            return false;
        }
        // The hook is optional: calling an empty std::function would throw.
        if (script)
            script(entry);
        return true;
    }
};

/// Cancels at the update whose position is `cancelAt`.
struct CancelAt : zcProgress
{
    // The default matches no position counted from zero, so nothing is cancelled until a test sets
    // it.
    int cancelAt = -1;
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int pos, const std::wstring&) override { return pos != cancelAt; }
    // Asks for each position to be reported, so the update at cancelAt is not dropped by
    // throttling.
    bool ShouldUpdate() override { return true; }
};

// Gives each test three entries in the section en and an empty folder of its own for pass folders
// and scripts. Run takes an action through configuration and the driver as the program would.
class ConversionActions : public EditingTest
{
protected:
    Host host;
    // Tests address these by index: 0 is apple, 1 is bread, 2 is cheese. Each has one sense with
    // one TE, so GetChild(0)->GetChild(0) reaches the translation.
    std::vector<zcEntry*> entries;
    std::filesystem::path dir;
    void SetUp() override
    {
        EditingTest::SetUp();
        entries.push_back(EntryWithTEs(en, L"apple", {L"appel"}));
        entries.push_back(EntryWithTEs(en, L"bread", {L"brood"}));
        entries.push_back(EntryWithTEs(en, L"cheese", {L"kaas"}));
        // The test's name keeps the folders of different tests apart, and the seed those of
        // shuffled runs.
        dir = std::filesystem::temp_directory_path() /
              ("zd_conversion_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same name can come up again in a later run, and a leftover pass folder or script
        // would then be taken as part of this test's input.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        // The gate is set through a free function and outlasts the fixture, so a test that closed
        // it would otherwise block edits in the next one.
        zSetEditGateClosed(false);
        EditingTest::TearDown();
    }
    void Write(const std::filesystem::path& p, const std::string& text)
    {
        std::filesystem::create_directories(p.parent_path());
        // Binary mode writes tabs and line ends as given. The temporary stream is closed at the
        // end of the statement, so the file is complete before an action reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    // False means only that InitialConfigure refused and the driver was never called. True does
    // not say that any entry changed, since the driver's result is dropped, so tests check the
    // entries and the action's counters.
    bool Run(zcActionEntries& action, const std::vector<zcEntry*>& list, zcProgress* progress = nullptr)
    {
        if (!action.InitialConfigure(doc.get(), nullptr))
            return false;
        zDoStuff_Generic(doc.get(), list, &action, nullptr, progress);
        return true;
    }
    std::vector<std::wstring> XMLs()
    {
        std::vector<std::wstring> out;
        for (zcEntry* e : entries)
            out.push_back(e->GenerateXML(true, true, true));
        return out;
    }
};

// Copies everything and turns ASCII letters in text nodes into capitals. Both templates match text
// with equal default priority, and processors that accept this take the last one, so the text()
// template has to stay second. Attribute values go through the copying template and keep their
// case, IDs included.
const char* const kUpperSheet = R"xsl(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
  <xsl:template match="text()"><xsl:value-of select="translate(., 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')"/></xsl:template>
</xsl:stylesheet>
)xsl";

// ---- MoveToSection

TEST_F(ConversionActions, MoveToSectionMovesKeepsReferencesAndSkipsRefused)
{
    // af's entry refers to bread and to bread's sense: the references name IDs, which moving keeps.
    zcEntry* brot = EntryWithTEs(af, L"brot", {L"bread"});
    auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
    brot->AddChildLast(refs);
    // Taken before the move, so the reference is built from IDs alone and must find the sense
    // again afterwards.
    const moID breadSense = entries[1]->GetChild(0)->GetID();
    refs->AddRefSense(entries[1]->GetID(), breadSense, 0);
    UseDriver(true);
    // The fixture's gate refuses the check-out of cheese, which gives the run one entry it may not
    // move among others it may.
    gate.refused.insert(entries[2]);
    // Creating the entries and references may have set the flag; cleared here, it shows at the end
    // that the move itself marks the document.
    doc->ClearDirty();

    zcActionEntriesMoveToSection move(&host, af);
    ASSERT_TRUE(Run(move, {entries[0], entries[1], entries[2], brot}));

    struct Case { zcEntry* entry; zcLanguage* section; bool changed; };
    const Case cases[] = {
        {entries[0], af, true},
        {entries[1], af, true},
        {entries[2], en, false},  // check-out refused: stays
        {brot, af, false},        // already there: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zToUTF8(c.entry->GetLemmaSignL()));
        EXPECT_EQ(c.entry->GetParent(), c.section);
        // Checks the section's own list as well as the parent pointer: a move has to update both,
        // or the entry would be lost to lookups.
        EXPECT_EQ(c.section->FindLemmaIndex(c.entry) >= 0, true);
        EXPECT_EQ(c.entry->HasChanged(), c.changed);
    }
    // Three entries less apple and bread leaves cheese; af had brot and gains the two.
    EXPECT_EQ(en->GetNumEntries(), 1);
    EXPECT_EQ(af->GetNumEntries(), 3);
    EXPECT_EQ(af->GetEntry(0), entries[0]) << "inserted at the sorted place";
    EXPECT_EQ(move.GetNumMoved(), 2);
    // Only the refused check-out is listed. Brot did not move either, but it was already in the
    // target, which is no refusal.
    EXPECT_EQ(move.GetRefusedIDs(), std::vector<moID>{entries[2]->GetID()});
    // The host hears of entries that really move, not of the refused one or the one already there.
    EXPECT_EQ(host.leaving, (std::vector<zcEntry*>{entries[0], entries[1]}));
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_NE(host.told[0].find(std::to_wstring(entries[2]->GetID())), std::wstring::npos);
    EXPECT_TRUE(doc->IsDirty());

    zcRef ref;
    ASSERT_TRUE(refs->GetRef(0, ref));
    EXPECT_EQ(ref.pEntryRef, entries[1]) << "the reference still finds the moved entry";
    ASSERT_EQ(ref.apSenses.size(), 1u);
    EXPECT_EQ(ref.apSenses[0], entries[1]->GetChild(0));
    std::vector<zcReferences*> referrers;
    LemmaFindReferrers(entries[1], referrers);
    // The search from the entry back to its referrers has to survive the move too, not just the
    // lookup from the reference to the entry.
    EXPECT_EQ(referrers, std::vector<zcReferences*>{refs});
}

// The moved entry joins the target's homonyms and leaves its own: both groups are numbered again
// and the renumbered entries saved with their numbers.
TEST_F(ConversionActions, MoveToSectionNumbersTheGroupsTheEntryJoinsAndLeaves)
{
    // Makes a homonym pair in en, numbered by hand below, which the move of the first cheese then
    // breaks up.
    zcEntry* cheese2 = EntryWithTEs(en, L"cheese", {L"kaas"});
    entries[2]->SetHomNum(1);
    cheese2->SetHomNum(2);
    zcEntry* afApple = EntryWithTEs(af, L"apple", {L"appel"});
    // Creating and numbering the entries may have marked them, so the flags are cleared; a set
    // flag below then comes from the move or the renumbering.
    for (zcEntry* e : {entries[0], entries[2], cheese2, afApple})
        e->SetChanged(false, false);
    doc->ClearDirty();

    zcActionEntriesMoveToSection move(&host, af);
    ASSERT_TRUE(Run(move, {entries[0], entries[2]}));
    ASSERT_EQ(entries[0]->GetParent(), af);
    ASSERT_EQ(entries[2]->GetParent(), af);
    struct Case { zcEntry* entry; int number; };
    // The apples in the target's order.
    zcEntry* firstApple = af->FindEntries(L"apple").at(0);
    // Which apple sorts first is left to the section; the test only asks that the numbers follow
    // that order.
    zcEntry* secondApple = firstApple == afApple ? entries[0] : afApple;
    // The two apples now share af and become 1 and 2. Each cheese is alone in its section, so its
    // number falls from 1 or 2 to 0, the value for an entry without homonyms.
    const Case cases[] = {{firstApple, 1}, {secondApple, 2}, {entries[2], 0}, {cheese2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zToUTF8(c.entry->GetLemmaSignL()) + " " + std::to_string(c.entry->GetID()));
        EXPECT_EQ(c.entry->GetHomNum(), c.number);
        EXPECT_TRUE(c.entry->HasChanged());
    }
    // Renumbering after insertion could leave a group out of order, so each neighbouring pair in
    // both sections is compared again, with its homonym number.
    for (zcLanguage* section : {en, af})
        for (int i = 1; i < section->GetNumEntries(); ++i)
            EXPECT_LE(section->CmpLemmaSignsAndHomNum(section->GetEntry(i - 1), section->GetEntry(i)), 0);
}

TEST_F(ConversionActions, MoveToSectionCancelAndClosedGateLeaveTheDocument)
{
    const std::vector<std::wstring> before = XMLs();
    // Cancelled in the progress after the first entry: only it moved.
    CancelAt cancel;
    // Position 0 is let through, so apple moves; the update at position 1 returns false before
    // bread is handled.
    cancel.cancelAt = 1;
    zcActionEntriesMoveToSection move(&host, af);
    ASSERT_TRUE(Run(move, entries, &cancel));
    EXPECT_EQ(entries[0]->GetParent(), af);
    EXPECT_EQ(entries[1]->GetParent(), en);
    EXPECT_EQ(entries[2]->GetParent(), en);
    EXPECT_EQ(XMLs(), before) << "moving changes no entry's content";

    // No target (chooser cancelled): nothing runs.
    zcActionEntriesMoveToSection none(&host, nullptr);
    EXPECT_FALSE(Run(none, entries));

    // The reader's closed gate: nothing moves.
    zSetEditGateClosed(true);
    zcActionEntriesMoveToSection gated(&host, af);
    // Configuration still succeeds with the gate closed; the refusal comes during the run, which
    // is why the parents and the counter are checked.
    ASSERT_TRUE(Run(gated, {entries[1], entries[2]}));
    EXPECT_EQ(entries[1]->GetParent(), en);
    EXPECT_EQ(entries[2]->GetParent(), en);
    EXPECT_EQ(gated.GetNumMoved(), 0);
}

TEST_F(ConversionActions, SectionChooser)
{
    EXPECT_EQ(zChooseDocumentSection(nullptr, en, host, false), nullptr);
    host.choice = 1;
    EXPECT_EQ(zChooseDocumentSection(doc.get(), nullptr, host, false), af);
    ASSERT_EQ(host.choices.size(), 2u);
    // rfind with position 0 tests for a prefix. The labels count from 1 while the returned index
    // counts from 0, so choice 1 is the item "2. ".
    EXPECT_EQ(host.choices[0].rfind(L"1. ", 0), 0u);
    EXPECT_EQ(host.choices[1].rfind(L"2. ", 0), 0u);
    host.choice = -1;
    EXPECT_EQ(zChooseDocumentSection(doc.get(), en, host, false), nullptr) << "cancelled";
    // With two sections the valid indexes are 0 and 1, so 2 is the first one past the end.
    host.choice = 2;
    EXPECT_EQ(zChooseDocumentSection(doc.get(), en, host, false), nullptr) << "out of range";
    const int asked = host.asked;
    EXPECT_EQ(zChooseDocumentSection(doc.get(), en, host, true), en) << "unattended: the default";
    EXPECT_EQ(host.asked, asked);
}

// ---- XMLtoXMLMultipass

TEST_F(ConversionActions, MultipassStylesheetThenRegex)
{
    Write(dir / "Pass001" / "a.xsl", kUpperSheet);
    // The patterns are in capitals, so they match only if the stylesheet of Pass001 ran first and
    // its result was handed on: brood becomes BROOD, then BREAD-LOAF. The line without a tab is
    // skipped and does not stop the next rule.
    Write(dir / "Pass002" / "b.regex", "BROOD\tBREAD-LOAF\nno tab here\nKAAS\tcheese\n");
    // Passes end at the first gap in the numbering. Had this one run, APPEL would have become
    // never.
    Write(dir / "Pass004" / "never.regex", "APPEL\tnever\n");  // after the missing Pass003
    const moID senseID = entries[0]->GetChild(0)->GetID();
    zcActionEntriesXSLTConv conv(&host, dir.wstring());
    ASSERT_TRUE(Run(conv, entries));
    // Goes from entry to sense to TE and returns the TE's content without its own tag.
    auto te = [](zcEntry* e) { return e->GetChild(0)->GetChild(0)->GenerateXMLChildren(false, true); };
    EXPECT_EQ(te(entries[0]), L"APPEL");
    EXPECT_EQ(te(entries[1]), L"BREAD-LOAF");
    EXPECT_EQ(te(entries[2]), L"cheese");
    EXPECT_EQ(entries[0]->GetChild(0)->GetID(), senseID) << "node IDs kept";
    EXPECT_TRUE(entries[0]->HasChanged());
    // Apple is changed by the stylesheet alone, yet it counts like the others.
    EXPECT_EQ(conv.GetNumChanged(), 3);
    EXPECT_TRUE(conv.GetFailedIDs().empty());
}

TEST_F(ConversionActions, MultipassRefusedStylesheetKeepsTheEntry)
{
    // The stylesheet asks exsl:document to write this file while it transforms. Its ordinary
    // output is a plain copy of the entry, so unchanged XML alone would not show a refusal; the
    // absent file and the failed IDs do.
    const std::filesystem::path written = dir / "written.txt";
    Write(dir / "Pass001" / "a.xsl",
          std::string(R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
  <xsl:template match="/"><exsl:document href=")") +
              written.string() + R"("><x/></exsl:document><xsl:copy-of select="."/></xsl:template>
</xsl:stylesheet>
)");
    const std::vector<std::wstring> before = XMLs();
    zcActionEntriesXSLTConv conv(&host, dir.wstring());
    ASSERT_TRUE(Run(conv, entries));
    EXPECT_EQ(XMLs(), before);
    EXPECT_FALSE(std::filesystem::exists(written));
    // The failure is recorded for each entry and the run goes on to the last.
    EXPECT_EQ(conv.GetFailedIDs().size(), 3u);
    ASSERT_EQ(host.told.size(), 1u) << "the failures are told once, at the end";
    EXPECT_FALSE(entries[0]->HasChanged());
}

TEST_F(ConversionActions, MultipassConfigurationRefusals)
{
    struct Case { const char* file; const char* text; };
    const Case cases[] = {
        {nullptr, nullptr},                      // empty folder: no pass
        {"a.regex", "(unclosed\tx\n"},           // invalid pattern
        {"a.regex", "\tx\n"},                    // empty pattern
    };
    for (const Case& c : cases) {
        // Emptied for each case, or the file of the case before would still be there to decide the
        // result.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (c.file)
            Write(dir / c.file, c.text);
        host.told.clear();
        zcActionEntriesXSLTConv conv(&host, dir.wstring());
        // Called directly rather than through Run: the refusal has to come at configuration,
        // before an entry is touched.
        EXPECT_FALSE(conv.InitialConfigure(doc.get(), nullptr)) << (c.text ? c.text : "empty");
        EXPECT_EQ(host.told.size(), 1u);
    }
    zcActionEntriesXSLTConv unset(&host, L"");
    EXPECT_FALSE(unset.InitialConfigure(doc.get(), nullptr));
}

TEST_F(ConversionActions, MultipassLabelAndLua)
{
    EXPECT_EQ(zcActionEntriesXSLTConv::MakeLabel(L"", L"2026-01-02 03:04:05", 7), L"");
    // The time and the number of entries are appended to the user's text, separated by commas.
    EXPECT_EQ(zcActionEntriesXSLTConv::MakeLabel(L"fix", L"2026-01-02 03:04:05", 7),
              L"fix,date=2026-01-02 03:04:05,entries=7");
    // The attribute must be defined on the entry element before the run, so that the action has
    // somewhere to store its label.
    ASSERT_NE(NewAttr(entries[0]->GetElement(), L"_ConvertedEntryMetadata"), nullptr);
    // An entry made after the attribute was defined has its value slot.
    zcEntry* entry = EntryWithTEs(en, L"apricot", {L"appel"});
    // A regex pass, then Lua on the entry holding the regex's result, then a regex on the script's.
    Write(dir / "Pass001" / "a.regex", "appel\tpear\n");
    Write(dir / "Pass002" / "b.lua", "-- run by the host\n");
    Write(dir / "Pass003" / "c.regex", "PEAR\tquince\n");
    std::vector<std::wstring> seen;
    // Stands in for the Lua pass. It notes what the entry holds when the script is called, then
    // edits the tree directly, as a script would.
    host.script = [&](zcEntry* e) {
        zcNode* te = e->GetChild(0)->GetChild(0);
        seen.push_back(te->GenerateXMLChildren(false, true));
        if (seen.back() == L"pear")
            static_cast<zcText*>(te->GetChild(0))->SetText(L"PEAR");
    };
    zcActionEntriesXSLTConv conv(&host, dir.wstring());
    conv.SetLabel(L"fix,date=x,entries=1");
    ASSERT_TRUE(Run(conv, {entry}));
    // Traces the hand-over: the regex turns appel into pear and puts it in the entry, the script
    // sees pear and sets PEAR, and the last regex makes it quince. Had the script been given the
    // old entry, it would have seen appel and quince would never appear.
    EXPECT_EQ(seen, std::vector<std::wstring>{L"pear"});
    EXPECT_EQ(entry->GetChild(0)->GetChild(0)->GenerateXMLChildren(false, true), L"quince");
    // Must stop the test on null, since building a wstring from a null pointer is undefined.
    ASSERT_NE(entry->GetAttributeSByName(L"_ConvertedEntryMetadata"), nullptr);
    EXPECT_EQ(std::wstring(entry->GetAttributeSByName(L"_ConvertedEntryMetadata")), L"fix,date=x,entries=1");
}

// ---- LuaEntry

TEST_F(ConversionActions, LuaEntryRunsTrustedScriptsUntilOneFails)
{
    // The file has to exist, because a missing script is refused at configuration.
    Write(dir / "s.lua", "-- nothing\n");
    host.scriptFiles = {(dir / "s.lua").wstring()};
    host.confirm = false;
    // False takes the scripts from the file chooser, true from a text the user types.
    zcActionEntriesLua refused(&host, false);
    EXPECT_FALSE(Run(refused, entries)) << "not trusted: nothing runs";
    EXPECT_TRUE(host.runs.empty());
    ASSERT_EQ(host.confirmed.size(), 1u);
    EXPECT_NE(host.confirmed[0].find(host.scriptFiles[0]), std::wstring::npos) << "the question names the script";

    host.confirm = true;
    // Failing in the middle separates the three outcomes: apple runs, bread fails, cheese is never
    // reached.
    host.failOn = entries[1];
    zcActionEntriesLua lua(&host, false);
    ASSERT_TRUE(Run(lua, entries));
    ASSERT_EQ(host.runs.size(), 2u) << "the failing run stops the rest";
    EXPECT_EQ(host.runs[0].second, entries[0]);
    // Counts only runs that succeeded, while host.runs also holds the failed attempt.
    EXPECT_EQ(lua.GetNumRun(), 1);
    // The list was not cleared after the refusal above, so this also shows that answering No
    // produced no message.
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_NE(host.told[0].find(L"boom"), std::wstring::npos);
}

TEST_F(ConversionActions, LuaEntryRefusals)
{
    // No files stands for a cancelled file chooser.
    host.scriptFiles = {};
    zcActionEntriesLua cancelled(&host, false);
    EXPECT_FALSE(Run(cancelled, entries));
    host.scriptFiles = {(dir / "missing.lua").wstring()};
    zcActionEntriesLua missing(&host, false);
    EXPECT_FALSE(Run(missing, entries));
    host.answers = {L""};
    zcActionEntriesLua empty(&host, true);
    EXPECT_FALSE(Run(empty, entries)) << "no script typed";
    host.answers = {L"x = 1"};
    zcActionEntriesLua typed(&host, true);
    ASSERT_TRUE(Run(typed, entries));
    // One run for each entry. The list has not been cleared since the start, so the refusals above
    // ran nothing.
    EXPECT_EQ(host.runs.size(), 3u);
    EXPECT_EQ(host.runs[0].first, L"x = 1");
    zSetEditGateClosed(true);
    host.runs.clear();
    zcActionEntriesLua reader(&host, true);
    // Here the closed gate is refused at configuration, unlike the move between sections, where
    // the run starts and leaves the entries alone.
    EXPECT_FALSE(Run(reader, entries));
    EXPECT_TRUE(host.runs.empty());
}
} // namespace
