// The statements, capacities and date literals of the systems no test server runs here, as text.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <vector>

#include "Shared/database/dbtable.h"
#include "Shared/database/sqlvariant.h"

namespace {

// Checks the SQL text and size limits produced for several database systems without connecting to
// a server. The tests start from zSqlVariantFor, which turns a system, a major version and two
// precisions into a zsSqlVariant; they compare its fields directly, pass it to the date literal
// function, or build a zcDbTable on it and compare the statements that table returns. Timestamp
// parsing is covered too, from wide text and from bytes. The expected strings are exact, so a
// change of spacing, quoting or column order in the generated SQL fails here.
struct CapacityCase
{
    zeDbms dbms;
    int serverMajor;
    // Inputs, in the order zSqlVariantFor takes them.
    int varcharPrecision, memoPrecision;
    // Expected results, which may be larger or smaller than the precisions above.
    int varchar, memo;
};

TEST(SqlVariant, CapacitiesBySystemAndVersion)
{
    // The rows pin down several rules. A memo precision above 500000 comes out as 500000, as
    // Oracle's 900000 does. A memo is never smaller than the varchar in these rows: DB2 with 32672
    // and 2000 gives 32672 for both. The version matters as well: with the same 8000 and 4000, SQL
    // Server 8 gives a memo of 8000 but 9 gives 500000, and MySQL's varchar drops from 65535 at
    // version 4 to 2000 at version 8.
    const CapacityCase cases[] = {
        {zeDbms::Oracle, 11, 2000, 4000, 4000, 4000},
        {zeDbms::Oracle, 11, 2000, 900000, 4000, 500000},
        {zeDbms::MSSQLServer, 8, 8000, 1073741823, 8000, 500000},
        {zeDbms::MSSQLServer, 8, 8000, 4000, 8000, 8000},
        {zeDbms::MSSQLServer, 9, 8000, 4000, 8000, 500000},
        {zeDbms::MySQL, 4, 255, 65535, 65535, 65535},
        {zeDbms::MySQL, 4, 255, 1000, 65535, 65535},  // memo raised to varchar
        {zeDbms::MySQL, 8, 255, 16777215, 2000, 500000},
        {zeDbms::PostgreSQL, 15, 255, 8190, 400000, 500000},
        {zeDbms::SQLite, 3, 255, 65536, 400000, 500000},
        {zeDbms::DB2, 11, 32672, 2000, 32672, 32672},
        {zeDbms::Unknown, 0, 900000, 900000, 500000, 500000},
    };
    for (const CapacityCase& c : cases) {
        const zsSqlVariant v = zSqlVariantFor(c.dbms, c.serverMajor, c.varcharPrecision, c.memoPrecision, false);
        // The messages name the system and version, because the loop would otherwise not show
        // which row failed.
        EXPECT_EQ(v.nVarcharCapacity, c.varchar) << zDbmsDisplayName(c.dbms) << " " << c.serverMajor;
        EXPECT_EQ(v.nMemoCapacity, c.memo) << zDbmsDisplayName(c.dbms) << " " << c.serverMajor;
    }
}

TEST(SqlVariant, PiecesOfEachSystem)
{
    const zsSqlVariant pg = zSqlVariantFor(zeDbms::PostgreSQL, 15, 0, 0, false);
    EXPECT_EQ(pg.sServerTimeQuery, L"SELECT CAST(timeofday() AS timestamp)");
    EXPECT_EQ(pg.sReturningClause, L"RETURNING %s");
    EXPECT_TRUE(pg.bUseReturning);
    // Versions 8 and 9 differ only in the major number passed, so the text cast must depend on it:
    // version 8 wraps the text in a cast, version 9 leaves both parts empty.
    const zsSqlVariant ms8 = zSqlVariantFor(zeDbms::MSSQLServer, 8, 8000, 0, false);
    EXPECT_EQ(ms8.sTextCastPrefix, L"CAST(");
    EXPECT_EQ(ms8.sTextCastSuffix, L" AS NVARCHAR)");
    const zsSqlVariant ms9 = zSqlVariantFor(zeDbms::MSSQLServer, 9, 8000, 0, false);
    EXPECT_EQ(ms9.sTextCastPrefix, L"");
    EXPECT_EQ(ms9.sTextCastSuffix, L"");
    const zsSqlVariant my = zSqlVariantFor(zeDbms::MySQL, 8, 0, 0, false);
    // The stored lock statement is a pattern; zSqlPattern puts the lock name into it. The 30 is
    // GET_LOCK's timeout in seconds.
    EXPECT_EQ(zSqlPattern(my.sLockStatement, L"zd_info"), L"SELECT GET_LOCK('zd_info',30)") << "a bounded wait";
    EXPECT_EQ(zSqlPattern(my.sUnlockStatement, L"zd_info"), L"SELECT RELEASE_LOCK('zd_info')");
    EXPECT_TRUE(pg.sUnlockStatement.empty()) << "PostgreSQL's lock ends with the transaction";
    const zsSqlVariant db2 = zSqlVariantFor(zeDbms::DB2, 11, 0, 0, true);
    EXPECT_TRUE(db2.bCanSelectForUpdate) << "taken from the driver";
    EXPECT_EQ(db2.sServerTimeQuery, L"SELECT Now()");
    // Same system and version as above with only the last argument changed, which shows that the
    // flag follows that argument.
    EXPECT_FALSE(zSqlVariantFor(zeDbms::DB2, 11, 0, 0, false).bCanSelectForUpdate);
    const zsSqlVariant lite = zSqlVariantFor(zeDbms::SQLite, 3, 0, 0, true);
    // SQLite's %f writes seconds with their milliseconds, and 'localtime' is needed because 'now'
    // is UTC.
    EXPECT_EQ(lite.sNowExpression, L"strftime('%Y-%m-%d %H:%M:%f','now','localtime')");
}

TEST(SqlVariant, DateLiterals)
{
    zsDbTimestamp t;
    t.year = 2024;
    t.month = 1;
    t.day = 31;
    t.hour = 13;
    t.minute = 45;
    t.second = 12;
    // The fraction counts nanoseconds, so this is 5 ms and appears as .005 in the literals. A
    // whole number of milliseconds also lets the value survive the round trip below.
    t.fraction = 5 * 1000000u;
    EXPECT_EQ(zSqlDateLiteral(zSqlVariantFor(zeDbms::PostgreSQL, 15, 0, 0, false), t), L"'2024-01-31 13:45:12.005'");
    EXPECT_EQ(zSqlDateLiteral(zSqlVariantFor(zeDbms::MySQL, 8, 0, 0, false), t), L"'2024-01-31 13:45:12.005'");
    // The Oracle literal ends at the seconds, so the 5 ms are dropped here.
    EXPECT_EQ(zSqlDateLiteral(zSqlVariantFor(zeDbms::Oracle, 11, 0, 0, false), t),
              L"TO_DATE('2024-01-31:13:45:12','yyyy/mm/dd:hh24:mi:ss')");
    // Round trip through the local clock.
    const zcDateTime when = zTimestampToDateTime(t);
    // The conversion must succeed before the converted value can be compared.
    ASSERT_TRUE(when.IsValid());
    EXPECT_EQ(zDateTimeToTimestamp(when), t);
    // Times of one hour and of the hours around it (the start of an hour is reused) agree with
    // the local clock's own conversion, in every order.
    for (const auto& [day, hour, minute, second] : std::vector<std::array<int, 4>>{
             {31, 13, 59, 59}, {31, 13, 0, 0}, {31, 14, 0, 1}, {31, 13, 30, 60}, {1, 13, 45, 12}, {31, 12, 59, 59}}) {
        // Copying t keeps year 2024, month 1 and the 5 ms; only the day and time vary. The list
        // returns to hour 13 on day 1 after day 31, so reusing an hour's start by the hour number
        // alone would fail. It also has second 60, which mktime carries over: 13:30:60 becomes
        // 13:31:00.
        zsDbTimestamp u = t;
        u.day = static_cast<uint16_t>(day);
        u.hour = static_cast<uint16_t>(hour);
        u.minute = static_cast<uint16_t>(minute);
        u.second = static_cast<uint16_t>(second);
        std::tm tm{};
        // tm_year counts from 1900, so 124 is 2024. tm_mon stays 0 from the initialization, which
        // is January and matches t.month of 1.
        tm.tm_year = 124;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        // A negative value makes mktime work out itself whether daylight saving time applies.
        tm.tm_isdst = -1;
        // mktime gives whole seconds, so they are multiplied by 1000 and the 5 ms taken over from
        // t are added.
        EXPECT_EQ(zTimestampToDateTime(u).GetUnixMs(), static_cast<int64_t>(std::mktime(&tm)) * 1000 + 5)
            << day << " " << hour << ":" << minute << ":" << second;
    }
    zsDbTimestamp parsed;
    ASSERT_TRUE(zParseDbTimestamp(L"2024-01-31 13:45:12.005123", parsed));
    // Six decimals are microseconds: .005123 is 5123 microseconds, or 5123000 nanoseconds.
    EXPECT_EQ(parsed.fraction, 5123000u);
    EXPECT_FALSE(zParseDbTimestamp(L"2024-13-31 13:45:12", parsed));
    EXPECT_FALSE(zParseDbTimestamp(L"yesterday", parsed));
}

struct TimestampTextCase
{
    const wchar_t* text;
    bool valid;
    // Left empty for texts that must be refused, and not compared for them.
    zsDbTimestamp expected;
};

// The form drivers give is read by hand; other forms that the general parse takes must give the
// same fields.
TEST(SqlVariant, TimestampTextsGiveTheirFieldsInEveryAcceptedForm)
{
    // Decimals are scaled to nanoseconds, so .5 is 500000000, and digits after the ninth are cut
    // off, not rounded: .123456789999 ends in 789. An offset such as +01 is accepted but does not
    // shift the hour. Single-digit fields and extra spaces pass, while a three-digit second, hour
    // 24, month 0, missing seconds and slashes are refused.
    const TimestampTextCase cases[] = {
        {L"2024-01-31 13:45:12", true, {2024, 1, 31, 13, 45, 12, 0}},
        {L"2024-01-31T13:45:12", true, {2024, 1, 31, 13, 45, 12, 0}},
        {L"2024-01-31 13:45:12.5", true, {2024, 1, 31, 13, 45, 12, 500000000}},
        {L"2024-01-31 13:45:12.123456789999", true, {2024, 1, 31, 13, 45, 12, 123456789}},
        {L"2024-01-31 13:45:12 .25", true, {2024, 1, 31, 13, 45, 12, 250000000}},
        {L"2024-01-31 13:45:12+01", true, {2024, 1, 31, 13, 45, 12, 0}},
        {L"2024-01-31 13:45:12 ", true, {2024, 1, 31, 13, 45, 12, 0}},
        {L" 2024-01-31 13:45:12.25", true, {2024, 1, 31, 13, 45, 12, 250000000}},
        {L"2024-1-3 3:4:5", true, {2024, 1, 3, 3, 4, 5, 0}},
        {L"2024-01-31  13:45:12", true, {2024, 1, 31, 13, 45, 12, 0}},
        {L"2024-01-31 13:45:123", false, {}},
        {L"2024-01-31 24:00:00", false, {}},
        {L"2024-00-31 13:45:12", false, {}},
        {L"2024-01-31 13:45", false, {}},
        {L"2024/01/31 13:45:12", false, {}},
        {L"", false, {}},
    };
    for (const TimestampTextCase& c : cases) {
        // Declared inside the loop so that fields from an earlier row cannot make a later one
        // pass.
        zsDbTimestamp parsed;
        ASSERT_EQ(zParseDbTimestamp(c.text, parsed), c.valid) << testing::PrintToString(std::wstring(c.text));
        if (c.valid) {
            EXPECT_EQ(parsed, c.expected) << testing::PrintToString(std::wstring(c.text));
        }
        // The same text as bytes (as a bound column gives it).
        const std::wstring wide(c.text);
        // Copying character by character is enough because the texts above are plain ASCII.
        const std::string bytes(wide.begin(), wide.end());
        zsDbTimestamp fromBytes;
        // The explicit string_view selects the overload for bytes, which must accept and refuse
        // the same texts as the wide one.
        ASSERT_EQ(zParseDbTimestamp(std::string_view(bytes), fromBytes), c.valid) << bytes;
        if (c.valid) {
            EXPECT_EQ(fromBytes, c.expected) << bytes;
        }
    }
}

/// The tree table of the schema with the prefix zd_, on a system given as text.
std::unique_ptr<zcDbTable> Tree(zeDbms dbms, int major)
{
    // The second argument equals the number of AddColumn calls that follow, as it does for the
    // other tables built in this file.
    auto t = std::make_unique<zcDbTable>(L"zd_tree", 5, zSqlVariantFor(dbms, major, 255, 65535, false));
    t->AddColumn(L"node_id", zDBCOL_INTEGER, zDBIDX_INDEX);
    t->AddColumn(L"entry_id", zDBCOL_VARCHAR, zDBIDX_INDEX);
    t->AddColumn(L"type_id", zDBCOL_INTEGER, zDBIDX_INDEX);
    t->AddColumn(L"data", zDBCOL_MEMO, zDBIDX_INDEX);
    t->AddColumn(L"sortorder", zDBCOL_INTEGER, zDBIDX_INDEX);
    return t;
}

TEST(SqlVariant, IndexStatementsBySystem)
{
    // The number in an index name is the column's position in the table, not a running count of
    // indexes. That is why the quoted lists further down go from 2 or 3 straight to 5 when the
    // memo column, number 4, is left out. PostgreSQL indexes the first 500 characters of text
    // columns, and conditions must use the same substr expression for the index to serve them.
    EXPECT_EQ(Tree(zeDbms::PostgreSQL, 15)->IndexStatements(),
              (std::vector<std::wstring>{L"CREATE INDEX idx_zd_tree_1 ON zd_tree (node_id)",
                                         L"CREATE INDEX idx_zd_tree_2 ON zd_tree ((substr(entry_id,1,500)))",
                                         L"CREATE INDEX idx_zd_tree_3 ON zd_tree (type_id)",
                                         L"CREATE INDEX idx_zd_tree_4 ON zd_tree ((substr(data,1,500)))",
                                         L"CREATE INDEX idx_zd_tree_5 ON zd_tree (sortorder)"}));
    // MySQL takes a prefix length after the column name instead of an expression, here 20
    // characters for both text columns.
    EXPECT_EQ(Tree(zeDbms::MySQL, 8)->IndexStatements(),
              (std::vector<std::wstring>{L"CREATE INDEX idx_zd_tree_1 ON zd_tree (node_id)",
                                         L"CREATE INDEX idx_zd_tree_2 ON zd_tree (entry_id(20))",
                                         L"CREATE INDEX idx_zd_tree_3 ON zd_tree (type_id)",
                                         L"CREATE INDEX idx_zd_tree_4 ON zd_tree (data(20))",
                                         L"CREATE INDEX idx_zd_tree_5 ON zd_tree (sortorder)"}));
    // No index on the memo column, and every name quoted.
    for (zeDbms dbms : {zeDbms::MSSQLServer, zeDbms::Oracle})
        EXPECT_EQ(Tree(dbms, 11)->IndexStatements(),
                  (std::vector<std::wstring>{L"CREATE INDEX \"idx_zd_tree_1\" ON \"zd_tree\" (\"node_id\")",
                                             L"CREATE INDEX \"idx_zd_tree_2\" ON \"zd_tree\" (\"entry_id\")",
                                             L"CREATE INDEX \"idx_zd_tree_3\" ON \"zd_tree\" (\"type_id\")",
                                             L"CREATE INDEX \"idx_zd_tree_5\" ON \"zd_tree\" (\"sortorder\")"}))
            << zDbmsDisplayName(dbms);
}

TEST(SqlVariant, TableStatementsBySystem)
{
    // Builds the same three columns for a given system, so the statements below differ only by
    // dialect. The key column gets NOT NULL and a PRIMARY KEY clause at the end, after the last
    // column.
    auto users = [](zeDbms dbms) {
        auto t = std::make_unique<zcDbTable>(L"zd_users", 3, zSqlVariantFor(dbms, 11, 255, 65535, false));
        t->AddColumn(L"user_id", zDBCOL_INTEGER, zDBIDX_KEY);
        t->AddColumn(L"name", zDBCOL_VARCHAR, zDBIDX_NONE);
        t->AddColumn(L"modified", zDBCOL_DATE, zDBIDX_NONE);
        return t->CreateStatement();
    };
    EXPECT_EQ(users(zeDbms::PostgreSQL),
              L"CREATE TABLE zd_users (user_id INTEGER NOT NULL, name VARCHAR(400000), modified TIMESTAMP, "
              L"PRIMARY KEY (user_id))");
    EXPECT_EQ(users(zeDbms::MSSQLServer),
              L"CREATE TABLE \"zd_users\" (\"user_id\" INTEGER NOT NULL, \"name\" NVARCHAR(MAX), \"modified\" "
              L"DATETIME, PRIMARY KEY (\"user_id\"))");
    EXPECT_EQ(users(zeDbms::Oracle),
              L"CREATE TABLE \"zd_users\" (\"user_id\" INTEGER NOT NULL, \"name\" NVARCHAR2(2000), \"modified\" "
              L"DATE, PRIMARY KEY (\"user_id\"))");
    EXPECT_EQ(users(zeDbms::MySQL),
              L"CREATE TABLE zd_users (user_id INTEGER NOT NULL, name VARCHAR(2000), modified DATETIME, "
              L"PRIMARY KEY (user_id))");
}

TEST(SqlVariant, CounterAndConditionStatements)
{
    // An empty readBack means the update itself returns the new counter value.
    struct Case
    {
        zeDbms dbms;
        const wchar_t* update;
        const wchar_t* readBack;
    };
    // PostgreSQL appends RETURNING, while SQL Server's OUTPUT has to stand before WHERE, so the
    // clause cannot simply be added at the end for both. The remaining systems need a second
    // SELECT with the same condition.
    const Case cases[] = {
        {zeDbms::PostgreSQL, L"UPDATE zd_nextid SET nextnodeid = (nextnodeid+?) WHERE id = ? RETURNING nextnodeid", L""},
        {zeDbms::MSSQLServer,
         L"UPDATE \"zd_nextid\" SET \"nextnodeid\" = (\"nextnodeid\"+?) OUTPUT inserted.\"nextnodeid\" WHERE \"id\" = ?",
         L""},
        {zeDbms::MySQL, L"UPDATE zd_nextid SET nextnodeid = (nextnodeid+?) WHERE id = ?",
         L"SELECT nextnodeid FROM zd_nextid WHERE id = ?"},
        {zeDbms::Oracle, L"UPDATE \"zd_nextid\" SET \"nextnodeid\" = (\"nextnodeid\"+?) WHERE \"id\" = ?",
         L"SELECT \"nextnodeid\" FROM \"zd_nextid\" WHERE \"id\" = ?"},
        {zeDbms::SQLite, L"UPDATE zd_nextid SET nextnodeid = (nextnodeid+?) WHERE id = ?",
         L"SELECT nextnodeid FROM zd_nextid WHERE id = ?"},
    };
    for (const Case& c : cases) {
        zcDbTable t(L"zd_nextid", 2, zSqlVariantFor(c.dbms, 11, 255, 65535, false));
        t.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
        t.AddColumn(L"nextnodeid", zDBCOL_INTEGER, zDBIDX_NONE);
        std::wstring where, update, readBack;
        std::vector<zcDbValue> values;
        ASSERT_TRUE(t.ConditionText(zsDbCondition(L"id", zsDbCondition::EQ, int32_t(1)), where, values));
        // The condition text is built first because it goes into the update and, where there is
        // one, into the read back.
        t.IncrementStatements(L"nextnodeid", where, update, readBack);
        EXPECT_EQ(update, c.update) << zDbmsDisplayName(c.dbms);
        EXPECT_EQ(readBack, c.readBack) << zDbmsDisplayName(c.dbms);
        // Only the condition's value is in the list. The update's first placeholder is the
        // increment, so that has to be bound ahead of it.
        EXPECT_EQ(values, std::vector<zcDbValue>{zcDbValue(int32_t(1))});
    }
    // A text index on PostgreSQL compares the indexed first 500 characters, then the whole value
    // when one of the values is as long as the prefix or longer.
    auto tree = Tree(zeDbms::PostgreSQL, 15);
    std::wstring where;
    std::vector<zcDbValue> values;
    ASSERT_TRUE(tree->ConditionText(zsDbCondition().AndIn(L"entry_id", {std::wstring(L"7"), std::wstring(L"9")}), where,
                                    values));
    // Both values are shorter than 500 characters, so an equal prefix already means that the whole
    // column value is equal.
    EXPECT_EQ(where, L" WHERE substr(entry_id,1,500) IN (?,?)");
    EXPECT_EQ(values.size(), 2u);
    values.clear();
    // A 500-character value could also match the start of a longer entry, so the full column is
    // compared as well.
    ASSERT_TRUE(tree->ConditionText(zsDbCondition().AndIn(L"entry_id", {std::wstring(L"7"), std::wstring(500, L'x')}),
                                    where, values));
    EXPECT_EQ(where, L" WHERE substr(entry_id,1,500) IN (?,?) AND entry_id IN (?,?)");
    // The two values are bound twice, once for each IN list, so four placeholders need four
    // values.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[1], zcDbValue(std::wstring(500, L'x')));
    values.clear();
    // A column name becomes part of the statement's text and cannot be bound like a value, so a
    // name containing SQL must make ConditionText return false.
    EXPECT_FALSE(tree->ConditionText(zsDbCondition(L"entry_id = 1 OR 1", zsDbCondition::EQ, int32_t(1)), where, values));
}

}  // namespace
