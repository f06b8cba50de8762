/*
 * These tests check the small text helpers that sit around a database connection. They cut a
 * datasource string into DSN and table prefix, test a prefix, turn a DSN or SQLite path into
 * connection info, and compare versions and print durations. Each test runs a table of literal
 * inputs through one or a few functions and shares no state with the others.
 */
#include <gtest/gtest.h>

#include "editor/database/datasource.h"
#include "editor/database/versions.h"
#include "platform/odbc/dbconnection.h"

namespace {

// The search for the bar starts behind the first character, so "|zd_" stays whole as the DSN.
// Later bars belong to the prefix: "a|b|c" gives "a" and "b|c".
TEST(ODBCDatasource, SplitsAtTheFirstBarAfterTheStart)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* dsn;
        const wchar_t* prefix;
    };
    const Case cases[] = {
        {L"zdpg|zd_", L"zdpg", L"zd_"},
        {L"zdpg", L"zdpg", L""},
        {L"|zd_", L"|zd_", L""},
        {L"a|b|c", L"a", L"b|c"},
        {L"/home/u/dict.sqlite|zd_", L"/home/u/dict.sqlite", L"zd_"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        const zsODBCDatasource d = zSplitODBCDatasource(c.text);
        EXPECT_EQ(d.sDsn, c.dsn) << c.text;
        EXPECT_EQ(d.sPrefix, c.prefix) << c.text;
    }
}

// The length limit is 31 characters: the last good prefix has exactly 31, the similar bad one 32.
TEST(ODBCDatasource, TablePrefixesAreIdentifiers)
{
    for (const wchar_t* good : {L"zd_", L"_", L"A", L"dict2026_", L"a234567890123456789012345678901"})
        EXPECT_TRUE(zIsValidTablePrefix(good)) << good;
    for (const wchar_t* bad : {L"", L"2zd", L"zd ", L"zd-", L"zd;DROP", L"zd\"", L"z'd", L"a2345678901234567890123456789012",
                               L"zd\u00e9"})
        EXPECT_FALSE(zIsValidTablePrefix(bad)) << bad;
}

TEST(ODBCDatasource, SQLiteFilesConnectWithoutADsnAndUnsafePathsAreRefused)
{
    zsDbConnectInfo info;
    std::wstring error;
    ASSERT_TRUE(zODBCConnectInfo(L"/tmp/d.sqlite", info, error));
    EXPECT_EQ(info.sConnectionText, L"DRIVER=SQLite3;Database=/tmp/d.sqlite;Timeout=10000");
    EXPECT_TRUE(info.sDsn.empty());
    // The info object is reused, so this call must also clear the connection text the SQLite path
    // left in it.
    ASSERT_TRUE(zODBCConnectInfo(L"zdpg", info, error));
    EXPECT_EQ(info.sDsn, L"zdpg");
    EXPECT_TRUE(info.sConnectionText.empty());
    for (const wchar_t* bad : {L"/tmp/a;Driver=x.sqlite", L"/tmp/a|b.sqlite", L"/tmp/{a}.sqlite", L""}) {
        error.clear();
        EXPECT_FALSE(zODBCConnectInfo(bad, info, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(zDefaultSQLiteFile(L"/home/u/My dict.zddict", L"/docs", L"x"), L"/home/u/My dict.sqlite");
    EXPECT_EQ(zDefaultSQLiteFile(L"", L"/docs", L"A;B|C"), L"/docs/A_B_C.sqlite");
}

TEST(ODBCVersions, ToleranceAndDurations)
{
    // A difference of about 0.02 still counts as the same version, one of 0.1 does not.
    EXPECT_TRUE(zVersionEqual(3.11f, 3.1f));
    EXPECT_TRUE(zVersionEqual(3.09f, 3.1f));
    EXPECT_FALSE(zVersionEqual(3.2f, 3.1f));
    EXPECT_TRUE(zVersionGreater(3.2f, 3.1f));
    EXPECT_FALSE(zVersionGreater(3.12f, 3.1f));
    EXPECT_TRUE(zVersionLess(2.0f, 3.1f));
    EXPECT_FALSE(zVersionLess(3.08f, 3.1f));
    const std::pair<int, const wchar_t*> durations[] = {{45, L"45s"},       {59, L"59s"},         {60, L"01:00"},
                                                        {65, L"01:05"},     {3599, L"59:59"},     {3600, L"1:00:00"},
                                                        {3665, L"1:01:05"}, {-5, L"-5s"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(zFormatDuration(seconds), text) << seconds;
}

}  // namespace
