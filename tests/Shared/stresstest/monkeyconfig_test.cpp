/*
 * Feeds settings text to the stress test's configuration parser and checks the places where a line
 * can leave a trace: the fields of zsMonkeyConfig, the weights in a zcStressActionTable, and the
 * optional log. Most tests pass single lines to zApplyMonkeyConfigLine; one writes a real file and
 * goes through zReadMonkeyConfigFile. The table is filled by Init before any line is applied,
 * because weight lines change actions already in it.
 */
#include "Shared/stresstest/monkeyconfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Shared/stresstest/actions.h"

namespace
{
struct Case
{
    const wchar_t* line;
    bool used;
};
}  // namespace

TEST(MonkeyConfig, LinesAreKeyValuePairsCommentsAndBlanksAreSkipped)
{
    // A true result means the line was taken as a key and value, not that the key is known:
    // "unknown=1" counts as used and is logged too.
    const Case cases[] = {
        {L"", false},
        {L"# user=nobody", false},
        {L"no equals sign", false},
        {L"  # user=x", true},  // a "#" after blanks is no comment: key "# user"
        {L"USERNAME = ann ", true},
        {L"unknown=1", true},
    };
    for (const Case& c : cases) {
        zsMonkeyConfig config;
        zcStressActionTable table;
        table.Init();
        std::vector<std::wstring> log;
        EXPECT_EQ(zApplyMonkeyConfigLine(c.line, config, table, &log), c.used) << c.line;
        EXPECT_EQ(log.size(), c.used ? 1u : 0u) << c.line;
    }
}

TEST(MonkeyConfig, KeysSetTheirValuesAndBadNumbersAreIgnored)
{
    zsMonkeyConfig config;
    zcStressActionTable table;
    table.Init();
    std::vector<std::wstring> log;
    // Order matters: each good value comes before the bad ones for its key, so 101 and "5x" must
    // leave 40 standing, and "abc" must leave 777. Keys match in any letter case.
    for (const wchar_t* line : {L"User = ann", L"pass=secret", L"datasource=/tmp/x.zddict", L"speedpercent=40",
                                L"speedpercent=101", L"speedpercent=5x", L"srand=777", L"srand=abc"})
        zApplyMonkeyConfigLine(line, config, table, &log);
    EXPECT_EQ(config.sUsername, L"ann");
    EXPECT_EQ(config.sPassword, L"secret");
    EXPECT_EQ(config.sDatasource, L"/tmp/x.zddict");
    EXPECT_EQ(config.nSpeedPercent, 40);
    ASSERT_TRUE(config.nSeed.has_value());
    EXPECT_EQ(*config.nSeed, 777u);
    // The log keeps the key's own spelling but drops the blanks around the equals sign.
    EXPECT_EQ(log.front(), L"MONKEY CONFIG: User=ann");
}

TEST(MonkeyConfig, ActionWeightTakesANameOrAnIDAndClampsNegativeWeights)
{
    zcStressActionTable table;
    table.Init();
    zsMonkeyConfig config;
    zApplyMonkeyConfigLine(L"actionweight=NEWTE,7", config, table);
    zApplyMonkeyConfigLine(L"actionweight=21,-3", config, table);
    zApplyMonkeyConfigLine(L"actionweight=22x,9", config, table);    // a number, not whole: nothing
    zApplyMonkeyConfigLine(L"actionweight=NOSUCH,9", config, table);  // unknown name: nothing
    zApplyMonkeyConfigLine(L"actionweight=SAVE,many", config, table);
    // 35 and 5 are the weights from Init, which the rejected lines must leave alone; -3 ends as 0.
    EXPECT_EQ(table.Find(SA_NEWTE)->nWeight, 7);
    EXPECT_EQ(table.Find(SA_SETATTR)->nWeight, 0);
    EXPECT_EQ(table.Find(SA_F1ATTR)->nWeight, 35);
    EXPECT_EQ(table.Find(SA_SAVE)->nWeight, 5);
}

TEST(MonkeyConfig, AFileIsReadLineByLineAndAMissingFileIsReported)
{
    const std::string path = ::testing::TempDir() + "monkey_config_test.txt";
    {
        // The inner block closes the stream, so the text is on disk before the reader opens the
        // file.
        std::ofstream out(path);
        out << "srand=99\r\n# comment\r\nactionweight=SAVE,0\r\n";
    }
    zsMonkeyConfig config;
    zcStressActionTable table;
    table.Init();
    ASSERT_TRUE(zReadMonkeyConfigFile(std::wstring(path.begin(), path.end()), config, table));
    // A missing seed turns into 0 and fails the comparison, where dereferencing an empty optional
    // would be undefined.
    EXPECT_EQ(config.nSeed.value_or(0), 99u);
    EXPECT_EQ(table.Find(SA_SAVE)->nWeight, 0);
    std::remove(path.c_str());
    EXPECT_FALSE(zReadMonkeyConfigFile(L"/nonexistent/Monkey.txt", config, table));
}

// The account's password is kept for the log-on but never written to the log.
TEST(MonkeyConfig, APasswordIsUsedButNeverLogged)
{
    for (const wchar_t* line : {L"pass=Vortu", L"password = Vortu", L"PASS=Vortu"}) {
        zsMonkeyConfig config;
        zcStressActionTable table;
        table.Init();
        std::vector<std::wstring> log;
        ASSERT_TRUE(zApplyMonkeyConfigLine(line, config, table, &log)) << line;
        EXPECT_EQ(config.sPassword, L"Vortu");
        // Must stop the test on failure, since log[0] is read next.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].find(L"Vortu"), std::wstring::npos) << log[0];
        EXPECT_NE(log[0].find(L"MONKEY CONFIG: "), std::wstring::npos) << log[0];
    }
}
