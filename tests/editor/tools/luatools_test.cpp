// The Lua tools over real entries: one run of a script file, runs over the entries the lists
// show (hidden ones and other sections skipped, the globals cleared afterwards), and what the
// user is told when a run fails.
#include "editor/tools/luatools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
class LuaToolsTest : public EditingTest
{
protected:
    std::filesystem::path m_Dir;
    void SetUp() override
    {
        EditingTest::SetUp();
        ASSERT_TRUE(zLuaInit());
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
        std::ofstream(path) << text;
        return path.wstring();
    }
};

TEST_F(LuaToolsTest, OneRunGivesTheScriptsResultAndAFailureItsError)
{
    const zsLuaToolRun ok = zLuaRunScriptFile(Script("ok.lua", "function main() return 'six ' .. 2 * 3 end"));
    EXPECT_EQ(ok.nRuns, 1);
    EXPECT_EQ(ok.nFailed, 0);
    EXPECT_EQ(ok.sResult, L"six 6");
    EXPECT_EQ(zLuaToolMessage(ok), L"six 6");

    const zsLuaToolRun bad = zLuaRunScriptFile(Script("bad.lua", "error('no such headword')"));
    EXPECT_EQ(bad.nFailed, 1);
    EXPECT_NE(bad.sError.find(L"no such headword"), std::wstring::npos) << bad.sError;
    const std::wstring said = zLuaToolMessage(bad);
    EXPECT_NE(said.find(L"failed"), std::wstring::npos);
    EXPECT_NE(said.find(L"no such headword"), std::wstring::npos) << said;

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
    hidden.insert(shownEntries[1]);
    // The other section has entries but no window: none of them runs.
    Entry(af, L"eend");
    Entry(af, L"twee");
    std::vector<const zcEntry*> seen;
    const zLuaEntryShown shown = [&](zcLanguage* section, const zcEntry* entry) {
        if (section != en || hidden.count(entry))
            return false;
        seen.push_back(entry);
        return true;
    };
    const std::wstring counter = Script("count.lua", "runs = (runs or 0) + 1\nfunction main() return 'runs ' .. runs end");
    const zsLuaToolRun run = zLuaRunScriptOverEntries(dict, shown, counter);
    EXPECT_EQ(run.nRuns, 3);
    EXPECT_EQ(run.nFailed, 0);
    EXPECT_EQ(run.sResult, L"runs 3");
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(gCurrentEntry, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);

    // Every entry hidden: nothing runs and nothing is said.
    hidden.insert(shownEntries.begin(), shownEntries.end());
    const zsLuaToolRun none = zLuaRunScriptOverEntries(dict, shown, counter);
    EXPECT_EQ(none.nRuns, 0);
    EXPECT_EQ(zLuaToolMessage(none), L"");

    // No path or no dictionary: nothing runs.
    hidden.clear();
    EXPECT_EQ(zLuaRunScriptOverEntries(dict, shown, L"").nRuns, 0);
    EXPECT_EQ(zLuaRunScriptOverEntries(nullptr, shown, counter).nRuns, 0);
}

TEST_F(LuaToolsTest, FailingEntryRunsAreCountedAndTheFirstErrorShown)
{
    for (const wchar_t* lemma : {L"a", L"b", L"c"})
        Entry(en, lemma);
    const std::wstring script =
        Script("every2.lua", "k = (k or 0) + 1\nif k % 2 == 0 then error('run ' .. k .. ' broke') end\nreturn 'fine'");
    const zsLuaToolRun run = zLuaRunScriptOverEntries(dict, [&](zcLanguage* s, const zcEntry*) { return s == en; }, script);
    EXPECT_EQ(run.nRuns, 3);
    EXPECT_EQ(run.nFailed, 1);
    const std::wstring said = zLuaToolMessage(run);
    EXPECT_NE(said.find(L"1 of 3"), std::wstring::npos) << said;
    EXPECT_NE(said.find(L"broke"), std::wstring::npos) << said;
    EXPECT_EQ(said.find(L"fine"), std::wstring::npos) << "a result text is not shown when a run failed: " << said;
    EXPECT_EQ(gCurrentEntry, nullptr);
}
} // namespace
