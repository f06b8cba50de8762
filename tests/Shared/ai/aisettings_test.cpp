/*
 * Exercises the AI settings through their public functions: the stored OpenAI key and its masked
 * form, the server list, the default prompt table, the option defaults and the Ollama model name.
 * Tests that depend on a stored entry write it into the options object from zGetOptions() first,
 * then read it back through a getter. The key tests send the config folder to a temporary place
 * before asking for a path, while the key in memory belongs to the running program and not to one
 * test.
 */
#include "Shared/ai/aisettings.h"

#include "Shared/options/options.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class AISettings : public ::testing::Test {
protected:
    void SetUp() override { m_Env.Set("XDG_CONFIG_HOME", (m_Tmp.Path() / "config").string()); }
    static mode_t Mode(const std::wstring& path)
    {
        struct stat st {};
        // EXPECT is used because ASSERT cannot return from a function with a result. If stat
        // fails, the zeroed struct yields mode 0, so the caller's comparison fails too.
        EXPECT_EQ(::stat(fs::path(path).c_str(), &st), 0);
        return st.st_mode & 0777;
    }
    // Declared before m_Env and therefore destroyed after it: the folder object outlives the
    // environment object that was given a path inside it.
    TempFolder m_Tmp;
    ScopedEnv m_Env;
};

TEST_F(AISettings, KeyLivesInAPrivateFileAndSurvivesClearing)
{
    ASSERT_TRUE(zSaveOpenAIAPIKey(L"sk-test-1234"));
    const std::wstring path = zOpenAIAPIKeyPath();
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(fs::path(path).parent_path().wstring()), 0700u);
    zLoadOpenAIAPIKey(zGetOptions());
    EXPECT_EQ(zGetOpenAIAPIKey(), "sk-test-1234");
    // The options store never sees the key.
    EXPECT_EQ(zGetOptions()->GetStringS(L"/OpenAI", L"APIKey", L"none"), L"none");

    // Clearing the stored key leaves the running program's copy.
    ASSERT_TRUE(zSaveOpenAIAPIKey(L""));
    // Saving an empty key removes the file instead of leaving an empty one, and the load below
    // must cope with its absence.
    EXPECT_FALSE(fs::exists(path));
    zLoadOpenAIAPIKey(zGetOptions());
    EXPECT_EQ(zGetOpenAIAPIKey(), "sk-test-1234");
}

TEST_F(AISettings, KeyFileReadableByOthersIsIgnored)
{
    ASSERT_TRUE(zSaveOpenAIAPIKey(L"sk-other-5678"));
    ::chmod(fs::path(zOpenAIAPIKeyPath()).c_str(), 0644);
    // The key in memory depends on which tests ran earlier in this process, so the value found
    // here is the baseline, not a fixed string.
    const std::string before = zGetOpenAIAPIKey();
    zLoadOpenAIAPIKey(zGetOptions());
    EXPECT_EQ(zGetOpenAIAPIKey(), before);
    zLoadOpenAIAPIKey(nullptr);  // no set: nothing happens
}

TEST(AIKeyMask, ShowsOnlyTheLastFourCharacters)
{
    // Keys of up to four characters are starred completely, since their last four would be the
    // whole key. The 12-character key shows eight stars and then 6789.
    const struct {
        const wchar_t* key;
        const wchar_t* shown;
    } cases[] = {{L"", L""}, {L"abc", L"***"}, {L"abcd", L"****"}, {L"sk-123456789", L"********6789"}};
    for (const auto& c : cases)
        EXPECT_EQ(zMaskAPIKey(c.key), c.shown);
}

TEST(AIServers, LineEndsOfEitherKindGiveTheSameLines)
{
    zcOptions* o = zGetOptions();
    o->SetString(L"/AI", L"Servers", L"# local\n127.0.0.1:1234\nAPI=LMStudio");
    std::vector<std::string> lf;
    zGetAI_Servers(lf);
    o->SetString(L"/AI", L"Servers", L"# local\r127.0.0.1:1234\rAPI=LMStudio");
    std::vector<std::string> cr;
    zGetAI_Servers(cr);
    EXPECT_EQ(lf, (std::vector<std::string>{"# local", "127.0.0.1:1234", "API=LMStudio"}));
    EXPECT_EQ(cr, lf);
}

TEST(AIServers, DefaultListTalksOnlyToThisComputer)
{
    zcOptions* o = zGetOptions();
    o->SetString(L"/AI", L"Servers", zDefaultAIServers());
    std::vector<std::string> lines;
    zGetAI_Servers(lines);
    int active = 0;
    for (const std::string& l : lines) {
        // Blank lines, # comments and API= lines name no server. rfind with position 0 can match
        // only at the start, so it works as a prefix test.
        if (l.empty() || l[0] == '#' || l.rfind("API=", 0) == 0)
            continue;
        ++active;
        EXPECT_EQ(l.rfind("127.0.0.1:", 0), 0u) << l;
    }
    EXPECT_EQ(active, 2);
}

TEST(AIPrompts, DefaultTableHasHeaderAndEighteenRows)
{
    zcOptions* o = zGetOptions();
    o->SetString(L"/OpenAI", L"CustomPrompts", zDefaultOpenAICustomPrompts());
    std::vector<std::wstring> lines;
    zGetOpenAI_CustomPrompts(lines);
    // Twenty lines are one empty line, the header and 18 rows. The check must stop the test on
    // failure because fixed indexes follow.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], L"");
    EXPECT_EQ(lines[1], L"#Name\tPrompt\tReturn format\t");
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(L'\t'), std::wstring::npos) << i;
}

TEST(AIOptions, StoredValueWinsOverTheDefault)
{
    zcOptions* o = zGetOptions();
    o->SetInt(L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", 250);
    zAddOpenAISettingsProperties(o);
    EXPECT_EQ(o->GetInt(L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", 0), 250);
    // Here and below the fallback is the opposite of the expected value, so a missing entry would
    // fail the check.
    EXPECT_TRUE(o->GetBool(L"/OpenAI", L"BatchMultiLineQueries", false));
    EXPECT_FALSE(o->GetBool(L"/OpenAI", L"NoMessageBoxes", true));
}

}  // namespace

namespace {
// Every placeholder of the default prompts is a whole "$term$"; a prompt without one would send
// the command's text nowhere.
TEST(AIOptions, DefaultPromptPlaceholdersAreClosed)
{
    const std::vector<std::wstring> rows = zcStrTok::StrTokFast(zDefaultOpenAICustomPrompts(), L"\n");
    int prompts = 0;
    for (const std::wstring& row : rows) {
        if (row.empty() || row[0] == L'#')
            continue;
        const size_t tab = row.find(L'\t');
        ASSERT_NE(tab, std::wstring::npos);
        // Takes the second column. Without a second tab the length becomes huge and substr stops
        // at the end of the row.
        const std::wstring prompt = row.substr(tab + 1, row.find(L'\t', tab + 1) - tab - 1);
        ++prompts;
        EXPECT_NE(prompt.find(L"$term$"), std::wstring::npos) << prompts;
        // Looks at each "$term" start and demands the closing dollar sign, so "$terms" or a
        // "$term" ending the prompt fails.
        for (size_t at = prompt.find(L"$term"); at != std::wstring::npos; at = prompt.find(L"$term", at + 1))
            EXPECT_EQ(prompt.compare(at, 6, L"$term$"), 0) << prompts;
    }
    EXPECT_EQ(prompts, 18);
}
}  // namespace

TEST(AIServers, TheOllamaModelIsTheSettingTrimmedOrTheDefault)
{
    zcOptions* o = zGetOptions();
    const struct {
        const wchar_t* stored;
        const wchar_t* model;
    } cases[] = {{L"qwen2.5:0.5b", L"qwen2.5:0.5b"}, {L"  mistral \r\n", L"mistral"}, {L"", kDefaultOllamaModel},
                 {L" \t", kDefaultOllamaModel}};
    for (const auto& c : cases) {
        o->SetString(L"/AI", L"OllamaModel", c.stored);
        EXPECT_EQ(zGetOllamaModel(), c.model) << zToUTF8(c.stored);
    }
}
