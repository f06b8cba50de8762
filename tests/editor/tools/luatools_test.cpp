// The Lua tools over real entries: one run of a script file, runs over the entries the lists
// show (hidden ones and other sections skipped, the globals cleared afterwards), and what the
// user is told when a run fails.
#include "editor/tools/luatools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "Shared/editing/structure.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Each test gets its own folder on top of the document, dictionary and sections that the editing
// fixture sets up. The scripts are real files, because the functions under test take paths. The
// folder is new for each test, but the Lua state is not, so scripts that count should use global
// names no other test uses.
class LuaToolsTest : public EditingTest
{
protected:
    // Made in SetUp and removed with everything in it by TearDown, so files a test writes here
    // need no clean-up of their own.
    std::filesystem::path m_Dir;
    void SetUp() override
    {
        EditingTest::SetUp();
        ASSERT_TRUE(zLuaInit());
        // The test's name keeps the tests of this fixture apart, so two of them can use the same
        // script name without meeting.
        m_Dir = std::filesystem::temp_directory_path() /
                ("luatools_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Dir);
        EditingTest::TearDown();
    }
    std::wstring Script(const char* name, const std::string& text)
    {
        const auto path = m_Dir / name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed out. A second call with the same name replaces the file.
        std::ofstream(path) << text;
        return path.wstring();
    }
};

TEST_F(LuaToolsTest, OneRunGivesTheScriptsResultAndAFailureItsError)
{
    // The result comes from what main returns, not from the chunk that defines it. In Lua * binds
    // tighter than .., so 2 * 3 is worked out first and joined as the integer 6, giving "six 6".
    const zsLuaToolRun ok = zLuaRunScriptFile(Script("ok.lua", "function main() return 'six ' .. 2 * 3 end"));
    EXPECT_EQ(ok.nRuns, 1);
    EXPECT_EQ(ok.nFailed, 0);
    EXPECT_EQ(ok.sResult, L"six 6");
    EXPECT_EQ(zLuaToolMessage(ok), L"six 6");

    // This script fails while its chunk runs, before any main exists. The error comes back in
    // sError instead of leaving the call, and it is searched for rather than compared because Lua
    // puts the script position in front of the text.
    const zsLuaToolRun bad = zLuaRunScriptFile(Script("bad.lua", "error('no such headword')"));
    EXPECT_EQ(bad.nFailed, 1);
    EXPECT_NE(bad.sError.find(L"no such headword"), std::wstring::npos) << bad.sError;
    const std::wstring said = zLuaToolMessage(bad);
    EXPECT_NE(said.find(L"failed"), std::wstring::npos);
    EXPECT_NE(said.find(L"no such headword"), std::wstring::npos) << said;

    // No file of this name was written. A script that cannot be read counts as one failed run, so
    // the user still gets a message.
    const zsLuaToolRun missing = zLuaRunScriptFile((m_Dir / "none.lua").wstring());
    EXPECT_EQ(missing.nFailed, 1);
    EXPECT_FALSE(zLuaToolMessage(missing).empty());

    // A script without a result says nothing.
    EXPECT_EQ(zLuaToolMessage(zLuaRunScriptFile(Script("quiet.lua", "local x = 1"))), L"");
}

TEST_F(LuaToolsTest, EntryRunsCoverTheShownEntriesOnlyAndClearTheGlobals)
{
    std::vector<zcEntry*> shownEntries;
    std::set<const zcEntry*> hidden;
    for (const wchar_t* lemma : {L"alpha", L"beta", L"gamma", L"delta"})
        shownEntries.push_back(Entry(en, lemma));
    // Index 1 is "beta", so three of the four entries are left to run.
    hidden.insert(shownEntries[1]);
    // The other section has entries but no window: none of them runs.
    Entry(af, L"eend");
    Entry(af, L"twee");
    std::vector<const zcEntry*> seen;
    // The run asks this about entries and runs the script where it answers true. Only accepted
    // entries are noted, so a size of 3 in seen also shows that no shown entry was asked about
    // twice.
    const zLuaEntryShown shown = [&](zcLanguage* section, const zcEntry* entry) {
        if (section != en || hidden.count(entry))
            return false;
        seen.push_back(entry);
        return true;
    };
    // The chunk runs afresh for each entry while the global survives between runs: nil counts as
    // 0, then runs goes 1, 2, 3. The result kept is that of the last run, hence "runs 3".
    const std::wstring counter = Script("count.lua", "runs = (runs or 0) + 1\nfunction main() return 'runs ' .. runs end");
    const zsLuaToolRun run = zLuaRunScriptOverEntries(dict, shown, counter);
    EXPECT_EQ(run.nRuns, 3);
    EXPECT_EQ(run.nFailed, 0);
    EXPECT_EQ(run.sResult, L"runs 3");
    EXPECT_EQ(seen.size(), 3u);
    // A run points these globals at the entry in hand. They must be null afterwards, or later
    // script code could reach an entry that has since gone.
    EXPECT_EQ(gCurrentEntry, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);

    // Every entry hidden: nothing runs and nothing is said.
    hidden.insert(shownEntries.begin(), shownEntries.end());
    const zsLuaToolRun none = zLuaRunScriptOverEntries(dict, shown, counter);
    EXPECT_EQ(none.nRuns, 0);
    EXPECT_EQ(zLuaToolMessage(none), L"");

    // No path or no dictionary: nothing runs.
    hidden.clear();
    // The hidden set was emptied just before, so all four entries would be shown and the zero can
    // come only from the empty path.
    EXPECT_EQ(zLuaRunScriptOverEntries(dict, shown, L"").nRuns, 0);
    EXPECT_EQ(zLuaRunScriptOverEntries(nullptr, shown, counter).nRuns, 0);
}

TEST_F(LuaToolsTest, FailingEntryRunsAreCountedAndTheFirstErrorShown)
{
    for (const wchar_t* lemma : {L"a", L"b", L"c"})
        Entry(en, lemma);
    // The count goes up before the error is raised, so a failed run still counts: k is 1, 2, 3 and
    // only run 2 breaks. Runs 1 and 3 return 'fine', which shows that a failure does not end the
    // loop over the entries.
    const std::wstring script =
        Script("every2.lua", "k = (k or 0) + 1\nif k % 2 == 0 then error('run ' .. k .. ' broke') end\nreturn 'fine'");
    const zsLuaToolRun run = zLuaRunScriptOverEntries(dict, [&](zcLanguage* s, const zcEntry*) { return s == en; }, script);
    EXPECT_EQ(run.nRuns, 3);
    EXPECT_EQ(run.nFailed, 1);
    const std::wstring said = zLuaToolMessage(run);
    // The message gives failed runs out of all runs, here 1 of 3.
    EXPECT_NE(said.find(L"1 of 3"), std::wstring::npos) << said;
    EXPECT_NE(said.find(L"broke"), std::wstring::npos) << said;
    EXPECT_EQ(said.find(L"fine"), std::wstring::npos) << "a result text is not shown when a run failed: " << said;
    EXPECT_EQ(gCurrentEntry, nullptr);
}
// An empty setting falls back to Test.lua, a relative one is joined to the documents folder with
// its sub-folders kept, and an absolute one is taken whole without that folder.
TEST(LuaTestScript, TheSettingNamesTheFileBelowTheDocumentsFolder)
{
    const struct
    {
        const wchar_t* setting;
        const wchar_t* path;
    } cases[] = {
        {L"", L"/home/u/Documents/Test.lua"},
        {L"Test.lua", L"/home/u/Documents/Test.lua"},
        {L"lua/stress.lua", L"/home/u/Documents/lua/stress.lua"},
        {L"/srv/tests/t.lua", L"/srv/tests/t.lua"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zLuaTestScriptPath(c.setting, L"/home/u/Documents"), c.path) << c.setting;
}

// A display that asks for an update before every run and cancels at a chosen one.
struct zsCancellingProgress : zcProgress
{
    // Positions count from 0, so -1 matches none of them and the display never cancels until a
    // test sets another value.
    int nCancelAt = -1;
    std::vector<std::pair<int, std::wstring>> updates;
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int pos, const std::wstring& text) override
    {
        // The call is noted before the answer is given, so the update that cancels is in the list
        // too.
        updates.emplace_back(pos, text);
        return pos != nCancelAt;
    }
    // Without this a repeat could pass with no update, and neither the number of updates nor the
    // moment of the cancel would be fixed.
    bool ShouldUpdate() override { return true; }
};

TEST_F(LuaToolsTest, RepeatedRunsAddUpAndACancelStopsThem)
{
    for (const wchar_t* lemma : {L"a", L"b"})
        Entry(en, lemma);
    // Each second run over the entries fails once. The count is a global of its own: the program's
    // one script state keeps the globals of the other tests' scripts run in this process.
    const std::wstring script =
        Script("rep.lua", "reps = (reps or 0) + 1\nif reps % 4 == 0 then error('run ' .. reps .. ' broke') end\nreturn 'k=' .. reps");
    // One call covers both entries and so makes two script runs. The script file is written once
    // and the same path is used for every repeat.
    const auto once = [&] { return zLuaRunScriptOverEntries(dict, [&](zcLanguage* s, const zcEntry*) { return s == en; }, script); };

    // Five repeats of two runs take reps from 1 to 10. Runs 4 and 8 fail, the last result is k=10,
    // and of the two errors the first one is kept. A null display means there is nothing to update
    // or cancel.
    const zsLuaToolRun all = zLuaRepeatRuns(5, nullptr, once);
    EXPECT_EQ(all.nRuns, 10);
    EXPECT_EQ(all.nFailed, 2);
    EXPECT_EQ(all.sResult, L"k=10");
    EXPECT_NE(all.sError.find(L"run 4 broke"), std::wstring::npos) << all.sError;
    EXPECT_NE(zLuaToolMessage(all).find(L"2 of 10"), std::wstring::npos) << zLuaToolMessage(all);

    zsCancellingProgress progress;
    progress.nCancelAt = 2;
    // The update comes before its repeat: positions 0 and 1 go ahead, position 2 answers false, so
    // 2 x 2 = 4 runs are made but three updates noted. The text counts from 1, so position 2 reads
    // "3/10000".
    const zsLuaToolRun cut = zLuaRepeatRuns(kLuaTestRepeats, &progress, once);
    EXPECT_EQ(cut.nRuns, 4) << "two repeats ran before the cancel";
    ASSERT_EQ(progress.updates.size(), 3u);
    EXPECT_EQ(progress.updates[0], std::make_pair(0, std::wstring(L"1/10000")));
    EXPECT_EQ(progress.updates[2], std::make_pair(2, std::wstring(L"3/10000")));
    EXPECT_EQ(gCurrentEntry, nullptr);
}

TEST_F(LuaToolsTest, TheStatisticsTextHoldsEveryModifierScriptAttributeAndLuaProperty)
{
    // A document without Lua code or script attribute types gives nothing.
    zcDocument bare;
    EXPECT_EQ(zLuaStatisticsText(&bare), "");
    EXPECT_EQ(zLuaStatisticsText(nullptr), "");
    // The built-in structure's script attributes have no fixed script: listed, each with nothing.
    const std::string optional = zToUTF8(zGetAttrDefaultTypeString(ATTRDEF_IMPLIED));
    // Three newlines end each item. The first of the four here closes the DefType line, and the
    // empty script adds nothing between it and the other three.
    const std::string builtIn = "-- Owner: Section::SearchScript\n-- DefType: " + optional + "\n\n\n\n"
                                "-- Owner: Section::ClickScript\n-- DefType: " + optional + "\n\n\n\n";
    EXPECT_EQ(zLuaStatisticsText(doc.get()), builtIn);

    // Two style sets: an element modifier in the first, an attribute modifier in the second.
    auto* second = new zcStyles(L"Print");
    doc->AddStyleSet(second);
    zCreateDefaultStyles(doc.get(), second);
    zcElement* te = Elem(L"TE");
    ASSERT_NE(te, nullptr);
    doc->GetStyleSet(0)->FindElementStyle(te)->SetLuaModifier(L"function main() return 'TE' end");
    zcAttribute* fixed = NewAttr(te, L"check");
    fixed->SetType(ATTR_LUASCRIPT);
    fixed->SetDefaultType(ATTRDEF_FIXED);
    fixed->SetDefault(L"return gCurrentNode ~= nil");
    zcAttribute* free = NewAttr(te, L"hook");
    free->SetType(ATTR_LUASCRIPT);
    free->SetDefaultType(ATTRDEF_IMPLIED);
    // The default type decides what is written: this text must not turn up in the output, while
    // the fixed attribute's default above must.
    free->SetDefault(L"not written: only a fixed default is the script");
    // The attribute needs a style of its own before a modifier can be set on it, as the next
    // statement uses the style it finds without a check.
    zAddStyleAttribute(doc.get(), te, fixed, L"", 10, 0, 0, 0, 0, 0, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    second->FindAttributeStyle(te, fixed)->SetLuaModifier(L"local s = 'caf\u00e9'\nreturn s");
    // Four of the five properties (OnMergeImport missing), one of them empty.
    zcProperties* props = doc->GetProperties();
    ASSERT_NE(props, nullptr);
    props->SetString(L"Lua", L"OnDocumentOpen", L"print('open')");
    // A property that is set but empty is left out like a missing one, so three property items are
    // expected from these four calls.
    props->SetString(L"Lua", L"OnDocumentClose", L"");
    props->SetString(L"Lua", L"OnReverse", L"return 1");
    props->SetString(L"Lua", L"ExpandTilde", L"return '~'");

    const std::string text = zLuaStatisticsText(doc.get());
    const std::string expected = "-- StylesName: Default\n-- Owner: TE\nfunction main() return 'TE' end\n\n\n"
                                 "-- StylesName: Print\n-- Owner: TE::check\nlocal s = 'caf\xc3\xa9'\nreturn s\n\n\n"
                                 + builtIn +
                                 "-- Owner: TE::check\n-- DefType: " + zToUTF8(zGetAttrDefaultTypeString(ATTRDEF_FIXED)) +
                                 "\nreturn gCurrentNode ~= nil\n\n\n"
                                 "-- Owner: TE::hook\n-- DefType: " + zToUTF8(zGetAttrDefaultTypeString(ATTRDEF_IMPLIED)) +
                                 "\n\n\n\n"
                                 "-- Path: Lua Name: OnDocumentOpen\n\nprint('open')\n\n\n"
                                 "-- Path: Lua Name: OnReverse\n\nreturn 1\n\n\n"
                                 "-- Path: Lua Name: ExpandTilde\n\nreturn '~'\n\n\n";
    EXPECT_EQ(text, expected);

    // Written to a file as it is; each item compiles as Lua (its header lines are comments).
    const auto whole = m_Dir / "all.txt";
    // Binary mode keeps the newlines as they are, so the file can be compared with the text byte
    // for byte.
    FILE* f = std::fopen(whole.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(zExportLuaStatistics_Text(doc.get(), f));
    std::fclose(f);
    std::ifstream in(whole, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    size_t start = 0;
    int n = 0;
    // Items are cut at three newlines. After an item with an empty script one newline is left over
    // and opens the next chunk as a blank line, which Lua ignores. A property's header is followed
    // by two newlines, one too few to be taken for an end.
    for (size_t end; (end = text.find("\n\n\n", start)) != std::string::npos; start = end + 3, ++n) {
        const auto chunk = m_Dir / ("chunk" + std::to_string(n) + ".lua");
        std::ofstream(chunk, std::ios::binary) << text.substr(start, end - start);
        // With -p luac only parses, so the scripts are not run. The "--" ends its options, and a
        // status of 0 means the chunk compiled.
        EXPECT_EQ(std::system(("luac5.4 -p -- '" + chunk.string() + "'").c_str()), 0) << text.substr(start, end - start);
    }
    // Two modifiers, the two built-in script attributes, the two added to TE and three properties
    // make 9. Without this count the loop would also pass if it found nothing to cut.
    EXPECT_EQ(n, 9);
}
} // namespace
