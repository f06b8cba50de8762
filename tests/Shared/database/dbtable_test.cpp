// The table layer against real servers: SQLite through its ODBC driver and the run's
// PostgreSQL test server.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "Shared/database/dbtable.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbstatement.h"
#include "tests/Shared/database/dbtestenv.h"

namespace {

// The suite's parameter: each TEST_P body below runs once per value, and GetParam() selects the
// expectation where the two systems differ.
enum class Backend { SQLite, PostgreSQL };

// Gives the instances readable suffixes in place of gtest's running numbers. The names must hold
// only letters, digits and underscores.
std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

class DbTableTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::SQLite) {
            // The file lies in the test's own folder, so every test starts with an empty database,
            // and a second connection opened from m_Info reaches the same file.
            m_Info = zdtest::SqliteInfo(m_Dir.path / "t.sqlite");
        } else {
            std::string name;
            ZD_PG_DATABASE_OR_SKIP(m_Info, name);
        }
        ASSERT_TRUE(m_Db.Open(m_Info)) << zToUTF8(m_Db.GetLastError());
    }

    /// A two-column table (id key, name text indexed) created on the connection.
    std::unique_ptr<zcDbTable> MakeTable(const std::wstring& name, zcDbConnection& db)
    {
        // The table works through the caller's connection, which has to outlive it. Create() is
        // left to the caller, which lets the batch test create the table first and its indexes
        // later.
        auto t = std::make_unique<zcDbTable>(name, 2, &db);
        t->AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
        t->AddColumn(L"name", zDBCOL_VARCHAR, zDBIDX_INDEX);
        return t;
    }

    /// Rows of the table as a second connection sees them (committed rows only).
    int CommittedRows(const std::wstring& table)
    {
        // A separate connection is essential: m_Db would also count its own uncommitted rows, and
        // the tests could not tell a pending commit from a finished one.
        zcDbConnection other;
        EXPECT_TRUE(other.Open(m_Info)) << zToUTF8(other.GetLastError());
        zcDbStatement s(other);
        // A failed query gives -1 and not 0, so a missing table cannot pass a check that expects
        // no rows.
        if (!s.Execute(L"SELECT COUNT(*) FROM " + table) || !s.Fetch())
            return -1;
        // The alternative is checked before std::get, which would throw if the value were NULL or
        // of another type.
        const zcDbValue v = s.GetValue(0, zcDbStatement::kInteger);
        return std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : -1;
    }

    // Members are destroyed in reverse order, so m_Db goes before the folder that holds its SQLite
    // file. Keep the folder declared first.
    zdtest::TempDir m_Dir;
    zsDbConnectInfo m_Info;
    zcDbConnection m_Db;
};

TEST_P(DbTableTest, ReportsItsSystem)
{
    EXPECT_EQ(m_Db.Dbms(), GetParam() == Backend::SQLite ? zeDbms::SQLite : zeDbms::PostgreSQL);
    // SQLite's major version is 3 and PostgreSQL's is higher, so one bound serves both.
    EXPECT_GT(m_Db.GetServerMajor(), 2);
    // This table is never created: the text limits are available without it existing on the
    // server, and both systems give the same ones.
    zcDbTable t(L"x", 1, &m_Db);
    EXPECT_EQ(t.GetMaxVarcharChars(), 200000);
    EXPECT_EQ(t.GetMaxMemoChars(), 250000);
}

// A database transaction belongs to the connection, not to a table. Tables that share a connection
// therefore form a group, and only the last one to end its part makes the rows permanent.
TEST_P(DbTableTest, CommitWaitsForTheLastTableOfTheConnection)
{
    auto a = MakeTable(L"ta", m_Db), b = MakeTable(L"tb", m_Db);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    ASSERT_TRUE(a->StartAtomicTransaction());
    ASSERT_TRUE(b->StartAtomicTransaction());
    // The string has one mark per column, and each '?' takes the next value of the list.
    ASSERT_TRUE(a->InsertRow("??", {int32_t(1), std::wstring(L"a")}));
    ASSERT_TRUE(b->InsertRow("??", {int32_t(1), std::wstring(L"b")}));
    ASSERT_TRUE(a->EndAtomicTransaction(true));
    // Two tables started, so after one end the connection's count is 1. Either that count or table
    // a still reporting a transaction satisfies the check.
    EXPECT_TRUE(a->IsInTransaction() || zcDbTable::OpenTransactionCount(&m_Db) == 1);
    EXPECT_EQ(CommittedRows(L"ta"), 0) << "the commit must wait for tb";
    ASSERT_TRUE(b->EndAtomicTransaction(true));
    // Once b has ended too, both rows appear together, a's included, although a had asked for its
    // commit earlier.
    EXPECT_EQ(CommittedRows(L"ta"), 1);
    EXPECT_EQ(CommittedRows(L"tb"), 1);
}

TEST_P(DbTableTest, OneRollbackRollsTheGroupBackAndTheNextGroupCommits)
{
    auto a = MakeTable(L"ta", m_Db), b = MakeTable(L"tb", m_Db);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    ASSERT_TRUE(a->StartAtomicTransaction());
    ASSERT_TRUE(b->StartAtomicTransaction());
    ASSERT_TRUE(a->InsertRow("??", {int32_t(1), std::wstring(L"a")}));
    ASSERT_TRUE(b->InsertRow("??", {int32_t(1), std::wstring(L"b")}));
    // One request to roll back decides for the whole group, whatever the tables that end later ask
    // for.
    ASSERT_TRUE(a->EndAtomicTransaction(false));
    // The result is true even though b's row is lost: it tells that the end was carried out, not
    // that the rows were stored.
    ASSERT_TRUE(b->EndAtomicTransaction(true));  // asked to commit, rolled back with the group
    EXPECT_EQ(CommittedRows(L"ta"), 0);
    EXPECT_EQ(CommittedRows(L"tb"), 0);

    // A second group on the same connection shows that the rollback decision does not stick. Had a
    // row with id 1 survived the first group, the counts below would be 2 and not 1.
    ASSERT_TRUE(a->StartAtomicTransaction());
    ASSERT_TRUE(b->StartAtomicTransaction());
    ASSERT_TRUE(a->InsertRow("??", {int32_t(2), std::wstring(L"a")}));
    ASSERT_TRUE(b->InsertRow("??", {int32_t(2), std::wstring(L"b")}));
    ASSERT_TRUE(a->EndAtomicTransaction(true));
    ASSERT_TRUE(b->EndAtomicTransaction(true));
    EXPECT_EQ(CommittedRows(L"ta"), 1);
    EXPECT_EQ(CommittedRows(L"tb"), 1);
}

TEST_P(DbTableTest, SecondStartOfOneTableIsRefused)
{
    auto a = MakeTable(L"ta", m_Db);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(a->StartAtomicTransaction());
    // The refused start must not count as a second one: the single end that follows closes the
    // transaction, and a further end is refused.
    EXPECT_FALSE(a->StartAtomicTransaction());
    EXPECT_TRUE(a->EndAtomicTransaction(true));
    EXPECT_FALSE(a->EndAtomicTransaction(true)) << "ending a transaction never started";
}

TEST_P(DbTableTest, CounterReservesABlockOnItsOwnConnection)
{
    zcDbTable counter(L"nextid", 1, &m_Db);
    counter.AddColumn(L"nextnodeid", zDBCOL_INTEGER, zDBIDX_NONE);
    ASSERT_TRUE(counter.Create());
    ASSERT_TRUE(counter.InsertRow("?", {int32_t(1000)}));
    // Increment works on a connection of its own, so the start row must be committed before that
    // connection can see it.
    ASSERT_TRUE(m_Db.CommitTrans());

    // The result is the first ID of the reserved block. From 1000, a block of 201 covers 1001 to
    // 1201, so 1001 is returned and 1201, the last ID given out, is stored. The next request
    // therefore starts at 1202.
    EXPECT_EQ(counter.Increment(L"nextnodeid", {}, 201), 1001);
    ASSERT_TRUE(counter.StartRead());
    ASSERT_TRUE(counter.SelectNext());
    EXPECT_EQ(counter.GetInt(0), 1201);
    counter.EndRead();
    EXPECT_EQ(counter.Increment(L"nextnodeid", {}, 1), 1202);

    // Another table's open transaction on the main connection is left alone: on PostgreSQL the
    // counter goes ahead; SQLite has one writer per file, so the counter gives up (0) rather than
    // commit the pending rows.
    auto a = MakeTable(L"ta", m_Db);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(a->StartAtomicTransaction());
    ASSERT_TRUE(a->InsertRow("??", {int32_t(1), std::wstring(L"pending")}));
    // The stored value is 1202 by now, so PostgreSQL hands out 1203. A result of 0 means that no
    // block was reserved, and a caller must not use it as an ID.
    EXPECT_EQ(counter.Increment(L"nextnodeid", {}, 10), GetParam() == Backend::SQLite ? 0 : 1203);
    // The rollback makes the check below meaningful: if Increment had committed on the main
    // connection, the pending row would have survived and the count would be 1.
    ASSERT_TRUE(a->EndAtomicTransaction(false));
    EXPECT_EQ(CommittedRows(L"ta"), 0) << "the counter committed another table's rows";
}

TEST_P(DbTableTest, CounterHonoursItsCondition)
{
    zcDbTable counter(L"counters", 2, &m_Db);
    counter.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
    counter.AddColumn(L"value", zDBCOL_INTEGER, zDBIDX_NONE);
    ASSERT_TRUE(counter.Create());
    ASSERT_TRUE(counter.InsertRow("??", {int32_t(1), int32_t(10)}));
    ASSERT_TRUE(counter.InsertRow("??", {int32_t(2), int32_t(500)}));
    ASSERT_TRUE(m_Db.CommitTrans());
    // Only the row with id 2 is counted up: 500 gives 501 as the first ID and 505 as the stored
    // value.
    EXPECT_EQ(counter.Increment(L"value", zsDbCondition(L"id", zsDbCondition::EQ, int32_t(2)), 5), 501);
    // Sorted by id, so the first row read is the one that must still hold 10.
    ASSERT_TRUE(counter.StartRead(L"id"));
    ASSERT_TRUE(counter.SelectNext());
    EXPECT_EQ(counter.GetInt(1), 10) << "a row outside the condition was counted";
    ASSERT_TRUE(counter.SelectNext());
    EXPECT_EQ(counter.GetInt(1), 505);
    counter.EndRead();
    // An unmet condition gives 0, the same result as a counter that could not get its write
    // through.
    EXPECT_EQ(counter.Increment(L"value", zsDbCondition(L"id", zsDbCondition::EQ, int32_t(7)), 5), 0)
        << "no row meets the condition";
}

TEST_P(DbTableTest, ValuesAreKeptAsWritten)
{
    auto a = MakeTable(L"ta", m_Db);
    ASSERT_TRUE(a->Create());
    // Each of these would come back changed, or break the statement, if it were pasted into the
    // SQL text or escaped without being restored. The emoji lies beyond the 16-bit range and takes
    // two units in UTF-16, and the empty text must not turn into something else.
    const std::wstring tricky[] = {L"O'Brien", L"back\\slash \\\\ two", L"&tempapost_; marker'", L"'); DROP TABLE ta;--",
                                   L"\u00e9\u4e2d\U0001F600", L""};
    ASSERT_TRUE(a->StartAtomicTransaction());
    int id = 0;
    for (const std::wstring& value : tricky)
        ASSERT_TRUE(a->InsertRow("??", {int32_t(++id), value})) << zToUTF8(a->GetLastError());
    // Update with the same kinds of text, and a condition on a text column.
    ASSERT_TRUE(a->Update({{L"name", std::wstring(L"Mc'Donald \\n")}},
                          zsDbCondition(L"name", zsDbCondition::EQ, std::wstring(L"O'Brien"))));
    ASSERT_TRUE(a->EndAtomicTransaction(true));
    // Ids were given out in the order of the array, so sorting by id lines got[i] up with
    // tricky[i]. Only got[0] differs, as the update replaced O'Brien.
    ASSERT_TRUE(a->StartRead(L"id"));
    std::vector<std::wstring> got;
    while (a->SelectNext())
        got.push_back(a->GetString(1));
    a->EndRead();
    ASSERT_EQ(got.size(), 6u);
    // The backslash and the n are two separate characters here and must not come back as a line
    // break.
    EXPECT_EQ(got[0], L"Mc'Donald \\n");
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(got[i], tricky[i]) << i;
    // If the DROP had run, the count query would fail and give -1.
    EXPECT_EQ(CommittedRows(L"ta"), 6) << "the injection text ran as SQL";
}

TEST_P(DbTableTest, AReadOfSomeColumnsGivesThoseInTheirPlacesAndTheOthersAsNull)
{
    zcDbTable t(L"tc", 4, &m_Db);
    t.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
    t.AddColumn(L"name", zDBCOL_VARCHAR, zDBIDX_NONE);
    t.AddColumn(L"number", zDBCOL_INTEGER, zDBIDX_NONE);
    t.AddColumn(L"modified", zDBCOL_DATE, zDBIDX_NONE);
    ASSERT_TRUE(t.Create());
    ASSERT_TRUE(t.StartAtomicTransaction());
    // The 'n' mark has the server's current time written and takes no value from the list, hence
    // four marks but three values.
    ASSERT_TRUE(t.InsertRow("???n", {int32_t(1), std::wstring(L"one"), int32_t(11)}));
    ASSERT_TRUE(t.InsertRow("???n", {int32_t(2), std::wstring(L"two"), int32_t(22)}));
    ASSERT_TRUE(t.EndAtomicTransaction(true));
    // Out of the layout's order, with a condition on a column not read.
    ASSERT_TRUE(t.StartReadColumns({2, 0}, L"id", zsDbCondition(L"name", zsDbCondition::EQ, std::wstring(L"two"))));
    ASSERT_TRUE(t.SelectNext());
    // Getters go by the column's place in the layout, not in the list {2, 0}: the id is still
    // column 0 and the number column 2. The columns left out, 1 and 3, report null although the
    // row holds a name and a time.
    EXPECT_EQ(t.GetInt(0), 2);
    EXPECT_EQ(t.GetInt(2), 22);
    EXPECT_TRUE(t.IsNull(1));
    EXPECT_TRUE(t.IsNull(3));
    EXPECT_FALSE(t.SelectNext());
    t.EndRead();
    // A whole read afterwards has every column again.
    ASSERT_TRUE(t.StartRead(L"id"));
    ASSERT_TRUE(t.SelectNext());
    EXPECT_EQ(t.GetString(1), L"one");
    EXPECT_EQ(t.GetInt(2), 11);
    EXPECT_TRUE(t.GetDateTime(3).IsValid());
    t.EndRead();
    // The four columns are numbered 0 to 3, so 4 is out of range and the read is refused.
    EXPECT_FALSE(t.StartReadColumns({4}));
}

TEST_P(DbTableTest, TimesReadBackAsWrittenThroughEveryReadAndSortByTime)
{
    zcDbTable t(L"tts", 2, &m_Db);
    t.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
    t.AddColumn(L"modified", zDBCOL_DATE, zDBIDX_NONE);
    ASSERT_TRUE(t.Create());
    // Written in an order that is neither the time's nor the text's of a time without fraction.
    const std::vector<zsDbTimestamp> stamps = {
        {2026, 12, 16, 17, 2, 40, 250000000},
        {999, 3, 4, 5, 6, 7, 0},
        {2026, 12, 16, 17, 2, 40, 0},
        {2026, 12, 16, 17, 2, 39, 999000000},
    };
    ASSERT_TRUE(t.StartAtomicTransaction());
    for (size_t i = 0; i < stamps.size(); ++i)
        ASSERT_TRUE(t.InsertRow("??", {int32_t(i), stamps[i]}));
    // An empty zcDbValue writes NULL. This row's id is 4, one past the last index of stamps, which
    // is how the reads below recognise it.
    ASSERT_TRUE(t.InsertRow("??", {int32_t(stamps.size()), zcDbValue()}));
    ASSERT_TRUE(t.EndAtomicTransaction(true));

    // Reads the table either through its own column list or through a complete SQL statement.
    // Neither read is sorted, so the times are collected by id.
    const auto readAll = [&](bool asWholeStatement) {
        std::map<int, zsDbTimestamp> got;
        const bool started = asWholeStatement ? t.StartSQLRead(L"SELECT id, modified FROM tts", {}) : t.StartRead();
        EXPECT_TRUE(started);
        while (started && t.SelectNext()) {
            // The NULL row is checked here and kept out of the map, so the map's size has to equal
            // that of stamps.
            if (t.GetInt(0) == static_cast<int>(stamps.size()))
                EXPECT_TRUE(t.IsNull(1));
            else
                got[t.GetInt(0)] = t.GetTimestamp(1);
        }
        t.EndRead();
        return got;
    };
    for (const bool whole : {false, true}) {
        const auto got = readAll(whole);
        ASSERT_EQ(got.size(), stamps.size()) << whole;
        for (size_t i = 0; i < stamps.size(); ++i)
            EXPECT_EQ(got.at(static_cast<int>(i)), stamps[i]) << i << (whole ? " (whole statement)" : "");
    }
    // From latest to earliest, the stamps are 40.25 s (0), 40 s (2), 39.999 s (3) and the year 999
    // (1). The condition leaves out the NULL row, because SQLite and PostgreSQL place NULL at
    // opposite ends of a sort.
    std::vector<int> order;
    ASSERT_TRUE(t.StartReadColumns({0, 1}, L"modified DESC",
                                   zsDbCondition(L"id", zsDbCondition::LT, int32_t(stamps.size()))));
    while (t.SelectNext())
        order.push_back(t.GetInt(0));
    t.EndRead();
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 1}));
}

TEST_P(DbTableTest, AReadInCursorBlocksGivesEveryRowOnceAndLeavesTheTransactionUsable)
{
    auto t = MakeTable(L"tcur", m_Db);
    auto other = MakeTable(L"tcur2", m_Db);
    ASSERT_TRUE(t->Create());
    ASSERT_TRUE(other->Create());
    ASSERT_TRUE(t->StartAtomicTransaction());
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(t->InsertRow("??", {int32_t(i), L"n" + std::to_wstring(i)}));
    ASSERT_TRUE(t->EndAtomicTransaction(true));
    // The server's open cursors of this session (PostgreSQL only: elsewhere the read is plain).
    const auto openCursors = [&]() {
        // SQLite has no pg_cursors view, so its count is fixed at 0, which matches pg below.
        if (GetParam() != Backend::PostgreSQL)
            return 0;
        zcDbStatement s(m_Db);
        // pg_cursors lists only the cursors of the session that asks, so this runs on m_Db itself.
        // A second connection would see none.
        if (!s.Execute(L"SELECT COUNT(*) FROM pg_cursors WHERE name LIKE 'zd_read_%'") || !s.Fetch())
            return -1;
        const zcDbValue v = s.GetValue(0, zcDbStatement::kInteger);
        return std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : -1;
    };
    const int pg = GetParam() == Backend::PostgreSQL ? 1 : 0;
    // Blocks of one row, a part, the whole and more; an empty result.
    for (const int rows : {1, 3, 5, 10, 11}) {
        // The ten rows are split as ten single rows, 3+3+3+1, 5+5, exactly one full block, and one
        // block with room to spare. Where the last block is full, its size does not tell that the
        // rows are over, so the read has to find that out in another way.
        t->SetCursorRows(rows);
        // Every row meets the condition. It is there so that the cursor's statement carries a
        // bound value too.
        ASSERT_TRUE(t->StartRead(L"id", zsDbCondition(L"id", zsDbCondition::GE, int32_t(0)))) << rows;
        EXPECT_EQ(openCursors(), pg) << rows;
        std::vector<int> ids;
        while (t->SelectNext()) {
            ids.push_back(t->GetInt(0));
            EXPECT_EQ(t->GetString(1), L"n" + std::to_wstring(ids.back()));
        }
        // SelectNext returns false both at the end and on an error, and only HasReadFailed tells
        // the two apart.
        EXPECT_FALSE(t->HasReadFailed());
        t->EndRead();
        EXPECT_EQ(ids, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << rows;
    }
    t->SetCursorRows(4);
    ASSERT_TRUE(t->StartRead(L"", zsDbCondition(L"id", zsDbCondition::GT, int32_t(100))));
    EXPECT_FALSE(t->SelectNext());
    EXPECT_FALSE(t->HasReadFailed());
    t->EndRead();
    // Stopped part-way inside another table's transaction: the cursor is closed and the
    // transaction goes on and commits.
    ASSERT_TRUE(other->StartAtomicTransaction());
    // With blocks of three and two rows taken, EndRead comes while a fetched row is still unread.
    t->SetCursorRows(3);
    ASSERT_TRUE(t->StartRead(L"id"));
    ASSERT_TRUE(t->SelectNext());
    ASSERT_TRUE(t->SelectNext());
    t->EndRead();
    EXPECT_EQ(openCursors(), 0);
    // After an error PostgreSQL refuses further statements until the transaction is rolled back,
    // so this insert would fail if closing the cursor had caused one.
    ASSERT_TRUE(other->InsertRow("??", {int32_t(1), std::wstring(L"after")})) << zToUTF8(other->GetLastError());
    ASSERT_TRUE(other->EndAtomicTransaction(true));
    EXPECT_EQ(CommittedRows(L"tcur2"), 1);
    // The setting holds for one read only.
    ASSERT_TRUE(t->StartRead(L"id"));
    // SetCursorRows was not called again, so this read opens no cursor on either system.
    EXPECT_EQ(openCursors(), 0);
    t->EndRead();
}

// A cursor's blocks read their numbers, times and short texts through bound columns (on
// PostgreSQL the texts as UTF-8, made wide strings by the reader) and long texts after them: every
// kind of value, NULL among them, comes back as a plain read gives it, whatever the layout's order
// of texts and numbers and whichever columns are read.
TEST_P(DbTableTest, ACursorReadGivesEveryKindOfValueAsAPlainReadDoes)
{
    // A text before the numbers, and one of every other kind.
    const std::tuple<const wchar_t*, int, int> layout[] = {
        {L"name", zDBCOL_VARCHAR, zDBIDX_NONE}, {L"id", zDBCOL_INTEGER, zDBIDX_KEY},
        {L"weight", zDBCOL_FLOAT, zDBIDX_NONE}, {L"modified", zDBCOL_DATE, zDBIDX_NONE},
        {L"note", zDBCOL_MEMO, zDBIDX_NONE},    {L"number", zDBCOL_INTEGER, zDBIDX_NONE},
    };
    // The second argument is the number of columns and matches the six entries of the layout.
    zcDbTable t(L"tkinds", 6, &m_Db);
    for (const auto& [name, kind, index] : layout)
        t.AddColumn(name, kind, index);
    ASSERT_TRUE(t.Create());
    constexpr int kRows = 9;
    std::wstring longName;
    // The running number makes every piece of the text different, so a lost, repeated or swapped
    // part shows up in the comparison.
    for (int i = 0; longName.size() < 3000; ++i)
        longName += L"\u4e2d\u0101x" + std::to_wstring(i);
    const std::wstring longNote(9000, L'\u00e9');
    ASSERT_TRUE(t.StartAtomicTransaction());
    // The NULLs follow different rhythms (every third name, every fourth weight, every fifth time,
    // every odd number), so rows differ in which columns are empty. The name lengths come from 248
    // + i letters plus one three-byte character: i = 4 gives 252 + 3 = 255 bytes, i = 5 gives 256
    // and i = 8 gives 259.
    for (int i = 1; i <= kRows; ++i) {
        // Besides: texts of 255, 256 and 259 bytes in UTF-8 (a bound text's room holds 255; the
        // last character three bytes long) and an empty one.
        const zcDbValue name = i % 3 == 0 ? zcDbValue()
                               : i == 2   ? zcDbValue(longName)
                               : i == 4 || i == 5 || i == 8 ? zcDbValue(std::wstring(static_cast<size_t>(248 + i), L'a') + L"\u4e2d")
                               : i == 7   ? zcDbValue(std::wstring())
                               : i == 1   ? zcDbValue(std::wstring(L"=n;\u4e2d;1;"))
                                          : zcDbValue(L"n\u4e2d" + std::to_wstring(i));
        // Multiples of 0.5 are exact in binary, so the text comparison of the weights is not
        // troubled by rounding.
        const zcDbValue weight = i % 4 == 0 ? zcDbValue() : zcDbValue(i * 0.5);
        // The fraction is i whole milliseconds (i = 3 gives 3000000 ns), so comparing by GetUnixMs
        // loses nothing.
        const zcDbValue modified =
            i % 5 == 0 ? zcDbValue() : zcDbValue(zsDbTimestamp{2026, 12, static_cast<uint16_t>(i), 1, 2, 3, static_cast<uint32_t>(i) * 1000000u});
        const zcDbValue note = i == 8 ? zcDbValue() : zcDbValue(i == 7 ? longNote : L"note " + std::to_wstring(i));
        const zcDbValue number = i % 2 ? zcDbValue() : zcDbValue(int32_t(-i));
        ASSERT_TRUE(t.InsertRow("??????", {name, int32_t(i), weight, modified, note, number})) << zToUTF8(t.GetLastError());
    }
    ASSERT_TRUE(t.EndAtomicTransaction(true));
    // Each row as text: every column's null mark and value.
    const auto read = [&](int block, const std::vector<int>& columns) {
        std::vector<std::wstring> rows;
        // Block 0 stands for a plain read. The setting lasts for one read, so it is made anew on
        // each call.
        if (block > 0)
            t.SetCursorRows(block);
        EXPECT_TRUE(t.StartReadColumns(columns, L"id"));
        while (t.SelectNext()) {
            std::wstring row;
            // All six columns are written out even when fewer were read. The others appear as
            // null, which keeps the cells at fixed places for the comparison below.
            for (int c = 0; c < 6; ++c) {
                row += L"|";
                if (t.IsNull(c))
                    row += L"null";
                else if (c == 2)
                    row += std::to_wstring(t.GetFloat(c));
                else if (c == 3)
                    row += zFromUTF8(testing::PrintToString(t.GetDateTime(c).GetUnixMs()));
                else
                    row += t.GetString(c);
            }
            rows.push_back(row);
        }
        EXPECT_FALSE(t.HasReadFailed());
        t.EndRead();
        return rows;
    };
    // The driver of the test server's data source sends UTF-8: the bound texts take that path.
    EXPECT_EQ(m_Db.SendsUTF8(), GetParam() == Backend::PostgreSQL);
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    // The plain read is the reference for all cursor reads that follow.
    const std::vector<std::wstring> plain = read(0, all);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kRows));
    // The reference is checked first, or a text cut short in both kinds of read would go
    // unnoticed. Index 1 is row i = 2 with the long name, index 6 is i = 7 with the long note, and
    // index 2 is i = 3, whose name is NULL.
    EXPECT_NE(plain[1].find(longName), std::wstring::npos);
    EXPECT_NE(plain[6].find(longNote), std::wstring::npos);
    EXPECT_EQ(plain[2].substr(0, 6), L"|null|");
    // Nine rows make four blocks of two and one of a single row, two blocks of four and one of a
    // single row, or one block that is not filled.
    for (const int block : {2, 4, 20}) {
        EXPECT_EQ(read(block, all), plain) << block;
        // Some columns only, texts named first: the others stay null in every row. Numbers,
        // times and one short text (or numbers alone) are read on PostgreSQL as one text per row.
        for (const std::vector<int>& columns : {std::vector<int>{4, 3, 1}, std::vector<int>{0, 3, 5, 1},
                                                std::vector<int>{5, 1}}) {
            const std::vector<std::wstring> some = read(block, columns);
            ASSERT_EQ(some.size(), plain.size());
            for (size_t r = 0; r < some.size(); ++r) {
                // The expected row is built from the plain one: cells of the columns asked for are
                // copied, the others become null. With {5, 1}, only the id and the number keep
                // their values.
                std::wstring expected;
                size_t from = 0;
                for (int c = 0; c < 6; ++c) {
                    // The cell's end: the next bar of the plain row's layout (texts hold none).
                    const size_t bar = plain[r].find(L'|', from + 1);
                    // A cell runs from its own bar up to the next one. The sixth has no bar after
                    // it, so it takes the rest of the row.
                    const std::wstring cell = plain[r].substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from);
                    expected += std::find(columns.begin(), columns.end(), c) != columns.end() ? cell : L"|null";
                    from = bar;
                }
                EXPECT_EQ(some[r], expected) << block << " row " << r << " of " << columns.size() << " columns";
            }
        }
    }
}

TEST_P(DbTableTest, LongTextsComeBackWholeAndTooLongOnesAreRefused)
{
    zcDbTable t(L"tm", 2, &m_Db);
    t.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
    t.AddColumn(L"data", zDBCOL_MEMO, zDBIDX_INDEX);
    ASSERT_TRUE(t.Create());
    // 120000 letters and an emoji stay below the memo limit but are far too long for a single
    // small buffer. The alphabet's period of 26 makes a wrongly joined piece visible, and the
    // emoji at the very end shows that the tail arrives whole.
    std::wstring big;
    for (int i = 0; i < 120000; ++i)
        big += static_cast<wchar_t>(L'a' + i % 26);
    big += L"\U0001F600";
    ASSERT_TRUE(t.InsertRow("??", {int32_t(1), big})) << zToUTF8(t.GetLastError());
    // Exactly one character above the capacity. Such a text must be refused, not shortened.
    const std::wstring tooLong(static_cast<size_t>(t.GetVariant().nMemoCapacity) + 1, L'x');
    EXPECT_FALSE(t.InsertRow("??", {int32_t(2), tooLong}));
    EXPECT_NE(t.GetLastError().find(L"data"), std::wstring::npos) << "the error names the column";
    // The first row still has to commit after the refusal, so refusing the second must not spoil
    // the open transaction.
    ASSERT_TRUE(m_Db.CommitTrans());
    ASSERT_TRUE(t.StartRead(L"", zsDbCondition(L"id", zsDbCondition::GE, int32_t(0))));
    ASSERT_TRUE(t.SelectNext());
    EXPECT_EQ(t.GetString(1), big);
    // Only one row is there: nothing of the refused one was stored.
    EXPECT_FALSE(t.SelectNext());
    t.EndRead();
}

TEST_P(DbTableTest, BatchedInsertsArriveWholeInOrderOrNotAtAll)
{
    auto a = MakeTable(L"ta", m_Db);
    // Passing false leaves out the indexes, which CreateIndexes adds below once the rows are in.
    ASSERT_TRUE(a->Create(false));
    // With batches of four, rows 1 to 4 and 5 to 8 go out when their batch is full. Rows 9 and 10
    // wait until something else makes the table send them.
    a->SetInsertBatch(4);
    // Ten rows (two full batches and a rest) with the texts of the single-row path, those that
    // mean something inside an array literal (PostgreSQL gets a batch as one array per column),
    // a NULL and a text longer than a short parameter; then a read of the table sends the rest
    // first.
    const std::wstring tricky[] = {L"O'Brien",
                                   L"back\\slash\\",
                                   L"'); DROP TABLE ta;--",
                                   L"\u00e9\u4e2d\U0001F600",
                                   L"",
                                   L"\"quoted\" {a,b}",
                                   L"NULL",
                                   L"  spaced\t\n",
                                   std::wstring(5000, L'\u0436') + L"\\\""};
    // There are nine texts: rows 1 to 8 take tricky[1] to tricky[8] and row 9 wraps round to
    // tricky[0], so each is used once. Row 10 is NULL.
    const int kinds = static_cast<int>(std::size(tricky));
    ASSERT_TRUE(a->StartAtomicTransaction());
    for (int i = 1; i <= 10; ++i) {
        const zcDbValue name = i == 10 ? zcDbValue() : zcDbValue(tricky[i % kinds]);
        ASSERT_TRUE(a->InsertRow("??", {int32_t(i), name})) << zToUTF8(a->GetLastError());
    }
    // The read takes place inside the open transaction. It has to send the waiting rows before it
    // selects, or rows 9 and 10 would be missing.
    ASSERT_TRUE(a->StartRead(L"id"));
    std::vector<std::wstring> got;
    // The mark "(null)" keeps a real NULL apart from the text "NULL" and from the empty text, both
    // of which are among the values.
    while (a->SelectNext())
        got.push_back(std::to_wstring(a->GetInt(0)) + L":" + (a->IsNull(1) ? L"(null)" : a->GetString(1)));
    a->EndRead();
    ASSERT_EQ(got.size(), 10u);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(got[i - 1], std::to_wstring(i) + L":" + (i == 10 ? L"(null)" : tricky[i % kinds]));
    ASSERT_TRUE(a->EndAtomicTransaction(true));
    EXPECT_EQ(CommittedRows(L"ta"), 10);
    ASSERT_TRUE(a->CreateIndexes());

    // Gathered rows of a rolled-back transaction are dropped, not sent later.
    ASSERT_TRUE(a->StartAtomicTransaction());
    // One row does not fill a batch of four, so it is still held by the table when the transaction
    // is rolled back.
    ASSERT_TRUE(a->InsertRow("??", {int32_t(11), std::wstring(L"dropped")}));
    ASSERT_TRUE(a->EndAtomicTransaction(false));
    // This transaction adds nothing. If row 11 were still held, this commit would send it and the
    // count would be 11.
    ASSERT_TRUE(a->StartAtomicTransaction());
    ASSERT_TRUE(a->EndAtomicTransaction(true));
    EXPECT_EQ(CommittedRows(L"ta"), 10);

    // A row the server refuses (a key already there) fails the commit that sends it, with the
    // server's reason, and takes the rows gathered with it back.
    ASSERT_TRUE(a->StartAtomicTransaction());
    // Both inserts report success because they are only gathered so far. A caller learns of a
    // refused row when the batch is sent, here at the commit, so that result must be checked.
    ASSERT_TRUE(a->InsertRow("??", {int32_t(12), std::wstring(L"new")}));
    ASSERT_TRUE(a->InsertRow("??", {int32_t(3), std::wstring(L"duplicate")}));
    EXPECT_FALSE(a->EndAtomicTransaction(true));
    EXPECT_FALSE(a->GetLastError().empty());
    // Row 12 was valid but went back together with the duplicate, so the count stays at 10.
    EXPECT_EQ(CommittedRows(L"ta"), 10);
}

TEST_P(DbTableTest, ServerTimeOfAnUpdateIsHandedOutOnce)
{
    zcDbTable t(L"info", 2, &m_Db);
    t.AddColumn(L"modified", zDBCOL_DATE, zDBIDX_NONE);
    t.AddColumn(L"lock_user", zDBCOL_INTEGER, zDBIDX_NONE);
    ASSERT_TRUE(t.Create());
    ASSERT_TRUE(t.InsertRow("n?", {int32_t(0)}));
    ASSERT_TRUE(t.StartAtomicTransaction());
    // The flag true has the column set to the server's time in place of a given value. The empty
    // condition means every row, which here is the single one.
    ASSERT_TRUE(t.Update({{L"modified", {}, true}, {L"lock_user", int32_t(3)}}, {}));
    // Taking the time uses it up, so it is kept in a variable for the comparison. The later call
    // at the end of the test no longer gets it.
    const zcDateTime now = t.GetLastNow();
    ASSERT_TRUE(t.EndAtomicTransaction(true));
    // Server and test may run on different clocks, so up to two minutes of difference is accepted.
    // The stored time is held to one second below.
    EXPECT_LT(std::llabs(now.MsSince(zcDateTime::Now())), 120000) << "server time far from the clock";
    ASSERT_TRUE(t.StartRead());
    ASSERT_TRUE(t.SelectNext());
    EXPECT_LE(std::llabs(t.GetDateTime(0).MsSince(now)), 1000) << "the stored time is the one handed out";
    EXPECT_EQ(t.GetInt(1), 3);
    t.EndRead();
    EXPECT_TRUE(t.GetLastNow().IsValid()) << "falls back to the local clock";
}

TEST_P(DbTableTest, DeleteAndReadMeetTheirConditions)
{
    auto a = MakeTable(L"ta", m_Db);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(a->StartAtomicTransaction());
    // The names are the ids times ten, so deleting the names 20 and 40 removes rows 2 and 4. Row 5
    // goes by its id, and rows 1 and 3 remain.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(a->InsertRow("??", {int32_t(i), std::to_wstring(i * 10)}));
    ASSERT_TRUE(a->Delete(zsDbCondition().AndIn(L"name", {std::wstring(L"20"), std::wstring(L"40")})));
    ASSERT_TRUE(a->Delete(zsDbCondition(L"id", zsDbCondition::EQ, int32_t(5))));
    ASSERT_TRUE(a->EndAtomicTransaction(true));
    ASSERT_TRUE(a->StartRead(L"id desc", zsDbCondition(L"id", zsDbCondition::LE, int32_t(3))));
    std::vector<int> ids;
    while (a->SelectNext())
        ids.push_back(a->GetInt(0));
    a->EndRead();
    EXPECT_EQ(ids, (std::vector<int>{3, 1}));
    // Column names cannot be bound as parameters, so they have to be checked before they enter the
    // SQL text. This holds for conditions, for the sort order and for a plain name such as "nope"
    // that the table does not have.
    EXPECT_FALSE(a->StartRead(L"", zsDbCondition(L"id;drop", zsDbCondition::EQ, int32_t(1))));
    EXPECT_FALSE(a->StartRead(L"id; DROP TABLE ta"));
    EXPECT_FALSE(a->Delete(zsDbCondition(L"nope", zsDbCondition::EQ, int32_t(1))));
    // Two rows prove that none of the refused calls deleted anything or dropped the table.
    EXPECT_EQ(CommittedRows(L"ta"), 2);
}

TEST_P(DbTableTest, ExistenceCheckFindsOnlyTheExactTable)
{
    auto a = MakeTable(L"zd_entries", m_Db);
    ASSERT_TRUE(a->Create());
    // The check goes by the name on the server, so an object without any added columns is enough.
    zcDbTable same(L"zd_entries", 2, &m_Db);
    EXPECT_TRUE(same.Open(true));
    zcDbTable lookalike(L"zdXentries", 2, &m_Db);
    EXPECT_FALSE(lookalike.Open(true)) << "'_' in the name is not a wildcard";
    // One letter short of the real name: a search by prefix would find it.
    zcDbTable other(L"zd_entrie", 2, &m_Db);
    EXPECT_FALSE(other.Open(true));
}

TEST_P(DbTableTest, ExclusiveLockIsTakenAndEndsWithTheTransaction)
{
    auto a = MakeTable(L"ta", m_Db);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(a->StartAtomicTransaction());
    // PostgreSQL holds a table lock until its transaction ends, so the lock is requested after the
    // start. There is no separate call to release it.
    ASSERT_TRUE(a->LockTableForExclusiveWrite()) << zToUTF8(a->GetLastError());
    ASSERT_TRUE(a->InsertRow("??", {int32_t(1), std::wstring(L"x")}));
    ASSERT_TRUE(a->EndAtomicTransaction(true));
    EXPECT_EQ(CommittedRows(L"ta"), 1);
    // The lock is gone: another connection writes at once.
    zcDbConnection other;
    ASSERT_TRUE(other.Open(m_Info));
    // If the lock were still held, this insert from another connection would have to wait or would
    // fail.
    EXPECT_TRUE(other.ExecSql(L"INSERT INTO ta (id, name) VALUES (?, ?)", {int32_t(2), std::wstring(L"y")}));
    EXPECT_TRUE(other.CommitTrans());
}

TEST_P(DbTableTest, AFailedStatementOnALiveServerIsNotALostConnection)
{
    // The server answers and rejects the statement because the table does not exist. A caller that
    // reconnects on a lost connection must not do so for this kind of error.
    EXPECT_FALSE(m_Db.ExecSql(L"SELECT nothing FROM nowhere"));
    EXPECT_FALSE(m_Db.GetLastError().empty());
    EXPECT_FALSE(m_Db.IsConnectionLost());
}

TEST_P(DbTableTest, TheStatementLogLeavesOutTheValuesOfRedactedTables)
{
    const std::filesystem::path log = m_Dir.path / "sqllog.txt";
    // The second argument lists the tables whose values stay out of the log, by name.
    m_Db.SetSqlLog(log.wstring(), {L"zd_users"});
    zcDbTable users(L"zd_users", 2, &m_Db);
    users.AddColumn(L"user_id", zDBCOL_INTEGER, zDBIDX_KEY);
    users.AddColumn(L"pass", zDBCOL_VARCHAR, zDBIDX_NONE);
    ASSERT_TRUE(users.Create());
    ASSERT_TRUE(users.InsertRow("??", {int32_t(1), std::wstring(L"$pbkdf2-sha256$secret-hash")}));
    auto other = MakeTable(L"zd_other", m_Db);
    ASSERT_TRUE(other->Create());
    ASSERT_TRUE(other->InsertRow("??", {int32_t(1), std::wstring(L"visible-value")}));
    m_Db.SetSqlLog(L"");
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("secret-hash"), std::string::npos) << text;
    // This shows that the log does record values. Without it, an empty file would pass the check
    // above.
    EXPECT_NE(text.find("visible-value"), std::string::npos) << text;
    // The log holds the values of all tables not listed, so other users of the machine must not
    // have read permission.
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

// Without this line gtest would run none of the TEST_P bodies above. It creates each test once for
// SQLite and once for PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Systems, DbTableTest, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// ---- PostgreSQL only ------------------------------------------------------------------------

class PgOnlyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The database name is kept in a member because one test below searches for it in the
        // connection text and replaces it.
        ZD_PG_DATABASE_OR_SKIP(m_Info, m_Name);
        ASSERT_TRUE(m_Db.Open(m_Info)) << zToUTF8(m_Db.GetLastError());
    }
    zsDbConnectInfo m_Info;
    std::string m_Name;
    zcDbConnection m_Db;
};

TEST_F(PgOnlyTest, ConnectsThroughTheDsnOfThePrivateOdbcIni)
{
    zsDbConnectInfo info;
    info.sDsn = L"zdpg";
    info.sUser = L"postgres";
    zcDbConnection db;
    ASSERT_TRUE(db.Open(info)) << zToUTF8(db.GetLastError());
    EXPECT_EQ(db.Dbms(), zeDbms::PostgreSQL);
    // Only the source name changes, so the failure that follows can come from nothing else.
    info.sDsn = L"zd_no_such_source";
    zcDbConnection bad;
    EXPECT_FALSE(bad.Open(info));
    EXPECT_FALSE(bad.GetLastError().empty());
}

TEST_F(PgOnlyTest, EntryIdConditionsUseTheIndex)
{
    zcDbTable tree(L"zd_tree", 3, &m_Db);
    tree.AddColumn(L"node_id", zDBCOL_INTEGER, zDBIDX_INDEX);
    tree.AddColumn(L"entry_id", zDBCOL_VARCHAR, zDBIDX_INDEX);
    tree.AddColumn(L"data", zDBCOL_MEMO, zDBIDX_INDEX);
    ASSERT_TRUE(tree.Create());
    ASSERT_TRUE(tree.StartAtomicTransaction());
    // Integer division gives three rows to each of 100 entries. Entry "17", for example, has the
    // nodes 51, 52 and 53.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(tree.InsertRow("???", {int32_t(i), std::to_wstring(i / 3), std::wstring(L"d")}));
    ASSERT_TRUE(tree.EndAtomicTransaction(true));
    ASSERT_TRUE(tree.UpdateStatistics());
    struct Case
    {
        const char* what;
        zsDbCondition condition;
        const wchar_t* verb;
    };
    const Case cases[] = {
        {"load by one entry", zsDbCondition(L"entry_id", zsDbCondition::EQ, std::wstring(L"17")), L"SELECT * FROM"},
        {"batch load", zsDbCondition().AndIn(L"entry_id", {std::wstring(L"1"), std::wstring(L"2"), std::wstring(L"3")}),
         L"SELECT * FROM"},
        {"per-entry delete", zsDbCondition(L"entry_id", zsDbCondition::EQ, std::wstring(L"17")), L"DELETE FROM"},
    };
    for (const Case& c : cases) {
        std::wstring where;
        std::vector<zcDbValue> values;
        // The text is appended right after the table name, so it brings its own WHERE. The values
        // stay separate and are bound in order.
        ASSERT_TRUE(tree.ConditionText(c.condition, where, values));
        zcDbStatement s(m_Db);
        // With only 300 rows the planner could prefer to scan the table even though an index fits.
        // With scans discouraged, the plan names the index if the condition is able to use it.
        ASSERT_TRUE(s.Execute(L"SET enable_seqscan = off"));
        ASSERT_TRUE(s.Execute(std::wstring(L"EXPLAIN ") + c.verb + L" zd_tree" + where, values))
            << zToUTF8(m_Db.GetLastError());
        std::wstring plan;
        // EXPLAIN returns its plan as one text row per line, so all rows are joined before the
        // search.
        while (s.Fetch())
            plan += std::get<std::wstring>(s.GetValue(0, zcDbStatement::kText)) + L"\n";
        EXPECT_NE(plan.find(L"idx_zd_tree_2"), std::wstring::npos) << c.what << ":\n" << zToUTF8(plan);
    }
    // The comparison stays exact beyond the indexed 500 characters.
    const std::wstring longA = std::wstring(600, L'k') + L"A", longB = std::wstring(600, L'k') + L"B";
    // The two texts agree in their first 600 characters and differ only in the last. A comparison
    // that stopped at the indexed part would return both rows, but only 1001 may come back.
    ASSERT_TRUE(tree.StartAtomicTransaction());
    ASSERT_TRUE(tree.InsertRow("???", {int32_t(1000), longA, std::wstring(L"a")}));
    ASSERT_TRUE(tree.InsertRow("???", {int32_t(1001), longB, std::wstring(L"b")}));
    ASSERT_TRUE(tree.EndAtomicTransaction(true));
    ASSERT_TRUE(tree.StartRead(L"", zsDbCondition(L"entry_id", zsDbCondition::EQ, longB)));
    ASSERT_TRUE(tree.SelectNext());
    EXPECT_EQ(tree.GetInt(0), 1001);
    EXPECT_FALSE(tree.SelectNext());
    tree.EndRead();
}

TEST_F(PgOnlyTest, ALostConnectionIsToldApartFromAFailedStatement)
{
    zcDbStatement pid(m_Db);
    // Asks for the process that serves this connection, so that exactly this one can be ended
    // below.
    ASSERT_TRUE(pid.Execute(L"SELECT pg_backend_pid()"));
    ASSERT_TRUE(pid.Fetch());
    const int32_t backend = std::get<int32_t>(pid.GetValue(0, zcDbStatement::kInteger));
    // The cursor is closed and the transaction committed first, so the connection is idle when it
    // is cut.
    pid.CloseCursor();
    ASSERT_TRUE(m_Db.CommitTrans());
    bool ok = false;
    // The command has to come from another session, as this one is the target.
    zdtest::Psql("postgres", "SELECT pg_terminate_backend(" + std::to_string(backend) + ");", &ok);
    ASSERT_TRUE(ok);
    // The client notices the loss only when it next uses the connection, so a statement has to
    // fail before the state can be asked.
    EXPECT_FALSE(m_Db.ExecSql(L"SELECT 1"));
    EXPECT_TRUE(m_Db.IsConnectionLost());
}

TEST_F(PgOnlyTest, AConnectionLostBetweenCursorBlocksFailsTheReadAsLost)
{
    zcDbTable t(L"tlost", 2, &m_Db);
    t.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
    t.AddColumn(L"name", zDBCOL_VARCHAR, zDBIDX_NONE);
    ASSERT_TRUE(t.Create());
    ASSERT_TRUE(t.StartAtomicTransaction());
    // More blocks than the read fetches ahead of its reader.
    constexpr int kRows = 40;
    for (int i = 1; i <= kRows; ++i)
        ASSERT_TRUE(t.InsertRow("??", {int32_t(i), std::wstring(L"x")}));
    ASSERT_TRUE(t.EndAtomicTransaction(true));
    zcDbStatement pid(m_Db);
    ASSERT_TRUE(pid.Execute(L"SELECT pg_backend_pid()"));
    ASSERT_TRUE(pid.Fetch());
    const int32_t backend = std::get<int32_t>(pid.GetValue(0, zcDbStatement::kInteger));
    pid.CloseCursor();
    // 40 rows in blocks of four make ten blocks, and only the first has been used up when the
    // server process is ended.
    t.SetCursorRows(4);
    ASSERT_TRUE(t.StartRead(L"id"));
    int rows = 0;
    // The count is tested before SelectNext, so exactly four rows are taken and a fifth is not
    // requested.
    while (rows < 4 && t.SelectNext())
        ++rows;
    ASSERT_EQ(rows, 4);
    bool ok = false;
    zdtest::Psql("postgres", "SELECT pg_terminate_backend(" + std::to_string(backend) + ");", &ok);
    ASSERT_TRUE(ok);
    // Rows fetched ahead may still arrive after the cut, so the test does not expect a certain
    // number, only fewer than 40.
    while (t.SelectNext())
        ++rows;
    EXPECT_LT(rows, kRows);
    // Without this flag a caller would take the shortened result for the complete one.
    EXPECT_TRUE(t.HasReadFailed());
    t.EndRead();
    EXPECT_TRUE(m_Db.IsConnectionLost());
}

TEST_F(PgOnlyTest, ACursorReadEndedAtAnyRowOrDroppedMidwayLeavesTheConnectionUsable)
{
    zcDbTable t(L"tstop", 2, &m_Db);
    t.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
    t.AddColumn(L"name", zDBCOL_VARCHAR, zDBIDX_NONE);
    ASSERT_TRUE(t.Create());
    ASSERT_TRUE(t.StartAtomicTransaction());
    constexpr int kRows = 60;
    for (int i = 1; i <= kRows; ++i)
        ASSERT_TRUE(t.InsertRow("??", {int32_t(i), L"n" + std::to_wstring(i)}));
    ASSERT_TRUE(t.EndAtomicTransaction(true));
    const auto openCursors = [&]() {
        zcDbStatement s(m_Db);
        if (!s.Execute(L"SELECT COUNT(*) FROM pg_cursors WHERE name LIKE 'zd_read_%'") || !s.Fetch())
            return -1;
        const zcDbValue v = s.GetValue(0, zcDbStatement::kInteger);
        return std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : -1;
    };
    // Ended before the first row, inside the first block, at and just past a block's end, one row
    // short of the end and after the last: the fetching thread may be anywhere in its blocks.
    for (const int block : {1, 4, 25}) {
        // For blocks of four the stops are 0, 1, 4, 5, 59 and 60.
        for (const int stop : {0, 1, block, block + 1, kRows - 1, kRows}) {
            SCOPED_TRACE("block " + std::to_string(block) + ", stop after " + std::to_string(stop));
            t.SetCursorRows(block);
            ASSERT_TRUE(t.StartRead(L"id"));
            int rows = 0;
            // At stop 60 the last row has been taken but SelectNext has not yet returned false, so
            // EndRead also has to cope with an end that was never reported.
            while (rows < stop && t.SelectNext()) {
                ++rows;
                ASSERT_EQ(t.GetInt(0), rows);
                ASSERT_EQ(t.GetString(1), L"n" + std::to_wstring(rows));
            }
            EXPECT_EQ(rows, stop);
            EXPECT_FALSE(t.HasReadFailed());
            t.EndRead();
            // EndRead has to close the cursor on the server too, wherever the read was stopped.
            EXPECT_EQ(openCursors(), 0);
        }
    }
    // A table dropped in the middle of a read ends its fetching thread before the statement goes.
    {
        // A second object for the table that already exists. It goes out of scope without EndRead
        // after five rows, in the middle of the third block of two.
        zcDbTable dropped(L"tstop", 2, &m_Db);
        dropped.AddColumn(L"id", zDBCOL_INTEGER, zDBIDX_KEY);
        dropped.AddColumn(L"name", zDBCOL_VARCHAR, zDBIDX_NONE);
        dropped.SetCursorRows(2);
        ASSERT_TRUE(dropped.StartRead(L"id"));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(dropped.SelectNext());
    }
    // Ends the transaction the abandoned read may have left open. It succeeds only if the
    // connection is still in order, and the full read that follows confirms this.
    ASSERT_TRUE(m_Db.RollbackTrans());
    EXPECT_EQ(openCursors(), 0);
    ASSERT_TRUE(t.StartRead(L"id"));
    int rows = 0;
    while (t.SelectNext())
        ++rows;
    t.EndRead();
    EXPECT_EQ(rows, kRows);
}

TEST_F(PgOnlyTest, AServerThatCannotBeReachedIsToldApartFromOtherConnectFailures)
{
    struct Case
    {
        const char* what;
        std::wstring dsn, connectionText;
        bool unreachable;
    };
    // Starts from the text that works and exchanges only the database name, so server and driver
    // stay the same. The name must occur in the text, since replace throws for a position that was
    // not found.
    std::wstring missingDatabase = m_Info.sConnectionText;
    missingDatabase.replace(missingDatabase.find(zFromUTF8(m_Name)), m_Name.size(), L"zd_no_such_database");
    const Case cases[] = {
        {"nothing listens on the port", L"", L"Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=1;Database=postgres", true},
        {"a data source that is not configured", L"zd_no_such_source", L"", false},
        {"a database the server does not hold", L"", missingDatabase, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zsDbConnectInfo info;
        info.sDsn = c.dsn;
        info.sConnectionText = c.connectionText;
        info.sUser = L"postgres";
        zcDbConnection db;
        ASSERT_FALSE(db.Open(info));
        // The decision is made from the error text alone, so the checks below can pass in messages
        // without any connection.
        EXPECT_EQ(zDbServerUnreachable(db.GetLastError()), c.unreachable) << zToUTF8(db.GetLastError());
    }
    // The driver's answer to refused credentials (the test server trusts every local user).
    EXPECT_FALSE(zDbServerUnreachable(L"08001: FATAL:  password authentication failed for user \"zd\""));
    // A wrong password can arrive under the general state 08001 or under its own, 28P01. The
    // server did answer in both cases, so 08001 alone does not prove that it is out of reach.
    EXPECT_FALSE(zDbServerUnreachable(L"28P01: password authentication failed"));
    // HYT00 is the ODBC state for an expired timeout: no answer came, which counts as unreachable.
    EXPECT_TRUE(zDbServerUnreachable(L"HYT00: timeout expired"));
}

TEST_F(PgOnlyTest, FourProcessesShareOneCounter)
{
    {
        // The start value is committed before the fork, so every child's connection finds it.
        zcDbTable counter(L"zd_nextid", 1, &m_Db);
        counter.AddColumn(L"nextnodeid", zDBCOL_INTEGER, zDBIDX_NONE);
        ASSERT_TRUE(counter.Create());
        ASSERT_TRUE(counter.InsertRow("?", {int32_t(100)}));
        ASSERT_TRUE(m_Db.CommitTrans());
    }
    constexpr int kProcesses = 4, kBlocks = 30, kCount = 201;
    int pipes[kProcesses][2];
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        ASSERT_EQ(pipe(pipes[p]), 0);
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            // The child only writes and the parent only reads, so each closes the end it does not
            // use.
            close(pipes[p][0]);
            // Each child opens its own connection. The inherited m_Db shares one socket with the
            // parent, and using it from both would mix up their traffic.
            zcDbConnection db;
            if (!db.Open(m_Info))
                _exit(2);
            zcDbTable counter(L"zd_nextid", 1, &db);
            counter.AddColumn(L"nextnodeid", zDBCOL_INTEGER, zDBIDX_NONE);
            for (int b = 0; b < kBlocks; ++b) {
                // A failed reservation gives 0. It is sent on like any other result and then
                // caught by the check that every first ID is above 100.
                const int32_t first = counter.Increment(L"nextnodeid", {}, kCount);
                if (write(pipes[p][1], &first, sizeof(first)) != sizeof(first))
                    _exit(3);
            }
            // _exit runs no destructors, so the child does not close the m_Db session that the
            // parent still needs, and it does not carry on with the test run.
            _exit(0);
        }
        // While the parent held this end open, its read loop would never see the end of the pipe.
        // Closing it here also keeps it from being inherited by the children forked later.
        close(pipes[p][1]);
    }
    std::vector<int32_t> firsts;
    for (int p = 0; p < kProcesses; ++p) {
        int32_t first;
        // Reads until the child has closed its end. The pipes are emptied one after another, which
        // holds up no child: 30 values of four bytes fit into a pipe's buffer.
        while (read(pipes[p][0], &first, sizeof(first)) == sizeof(first))
            firsts.push_back(first);
        close(pipes[p][0]);
        int status = 0;
        waitpid(children[p], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Four processes with 30 blocks each must give 120 results. A child that stopped early would
    // show here and in its exit status.
    ASSERT_EQ(firsts.size(), size_t(kProcesses * kBlocks));
    std::set<int32_t> ids;
    for (int32_t first : firsts) {
        ASSERT_GT(first, 100);
        // Each result is spread out into its 201 IDs. insert reports false for an ID that is
        // already there, which would mean that two blocks overlap.
        for (int i = 0; i < kCount; ++i)
            EXPECT_TRUE(ids.insert(first + i).second) << "ID " << first + i << " handed out twice";
    }
    zcDbStatement s(m_Db);
    ASSERT_TRUE(s.Execute(L"SELECT nextnodeid FROM zd_nextid"));
    ASSERT_TRUE(s.Fetch());
    // 100 + 4 x 30 x 201 = 24220. With every ID unique, this final value also shows that no
    // reservation was lost or counted twice.
    EXPECT_EQ(std::get<int32_t>(s.GetValue(0, zcDbStatement::kInteger)), 100 + kProcesses * kBlocks * kCount);
}

}  // namespace
