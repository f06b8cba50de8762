/*
 * Turns a table's declared columns into SQL for several database systems and runs it over a shared
 * connection. Columns are declared first, then the table is created or opened; a read is started,
 * stepped row by row while the getters look at the current row, and then ended. Tables on one
 * connection share its transaction through process-wide maps keyed by the connection's serial, so
 * the real commit or rollback waits for the last open table. Inserts may gather in memory and are
 * sent before reads, updates, deletes and commits. PostgreSQL cursor reads are fetched and decoded
 * ahead on worker threads.
 */
#include "Shared/database/dbtable.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <cwctype>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbstatement.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

namespace {

// Per connection: the tables with an open atomic transaction, in start order, and whether one of
// them ended with a rollback while others were still open.
std::mutex g_mutexTransactions;
// Keyed by the connection's serial, so a new connection at an old address starts afresh.
std::map<uint64_t, std::vector<std::wstring>> g_OpenTransactions;
// Once true, a later table's commit turns into a rollback too; it goes back to false when the last
// open table ends.
std::map<uint64_t, bool> g_TransactionFailed;

// The counters' own connections, one per main connection; every counter statement runs under
// this lock.
std::mutex g_mutexCounter;
// A counter commits on its own connection at once, so numbers handed out stay used even if the
// main transaction is rolled back.
std::map<uint64_t, std::unique_ptr<zcDbConnection>> g_CounterConnections;

// Retries come after a first attempt: a read runs at most 51 times, with 50 pauses of 100 ms, so
// it gives up after about 5 seconds of waiting.
constexpr int kReadRetries = 50;
// A batch of gathered rows goes out early once its texts reach this many characters, so that
// long values keep one statement (and its parameters) well below the servers' message limits.
constexpr size_t kMaxPendingChars = size_t(8) << 20;
constexpr int kReadRetryPauseMs = 100;

// The text goes in as an argument, so that a percent sign in a statement or value is not taken for
// a format directive.
void Log(const std::wstring& text) { moLog(L"DB:%ls", text.c_str()); }

std::wstring Upper(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

std::wstring Trim(const std::wstring& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a]))
        ++a;
    while (b > a && std::iswspace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

/// A failure that retrying cannot mend: a statement the server refuses (SQLSTATE class 42, 22, 23)
/// or a spoilt transaction (25).
bool IsPermanent(const std::wstring& error)
{
    // The error text is expected to begin with its SQLSTATE, whose first two characters are the
    // class. Class HY counts as permanent as well; a text shorter than two characters counts as
    // worth a retry.
    return error.size() >= 2 && (error.compare(0, 2, L"42") == 0 || error.compare(0, 2, L"22") == 0 ||
                                 error.compare(0, 2, L"23") == 0 || error.compare(0, 2, L"25") == 0 ||
                                 error.compare(0, 2, L"HY") == 0);
}

}  // namespace

// The fraction is in nanoseconds: 250 ms become 250000000. A time whose fields cannot be had gives
// the default timestamp.
zsDbTimestamp zDateTimeToTimestamp(const zcDateTime& when)
{
    zsDbTimestamp t;
    zcDateTime::Fields f{};
    if (!when.GetFields(f, false))
        return t;
    t.year = static_cast<int16_t>(f.year);
    t.month = static_cast<uint16_t>(f.month);
    t.day = static_cast<uint16_t>(f.day);
    t.hour = static_cast<uint16_t>(f.hour);
    t.minute = static_cast<uint16_t>(f.minute);
    t.second = static_cast<uint16_t>(f.second);
    t.fraction = static_cast<uint32_t>(f.ms) * 1000000u;
    return t;
}

// Takes the fields as local time. Fields out of range give a default zcDateTime; second 60 is let
// through, as a leap second may carry it.
zcDateTime zTimestampToDateTime(const zsDbTimestamp& t)
{
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60)
        return zcDateTime();
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A negative value lets mktime find out for itself whether daylight saving time holds at that
    // local time.
    tm.tm_isdst = -1;
    // mktime looks the time zone up on every call; rows read together mostly share their hour,
    // whose start is kept per thread (time zones change their offset on whole hours; a TZ set
    // while the program runs is not followed).
    struct Hour
    {
        int16_t year = 0;
        uint16_t month = 0, day = 0, hour = 0;
        std::time_t start = 0;
    };
    thread_local Hour last;
    std::time_t seconds;
    // Month 0 marks the cache as still empty. Within a known hour only the offset is added:
    // 14:25:10 is the start of 14:00 plus 25 * 60 + 10 = 1510 seconds.
    if (last.month != 0 && last.year == t.year && last.month == t.month && last.day == t.day && last.hour == t.hour) {
        seconds = last.start + t.minute * 60 + t.second;
    } else {
        tm.tm_min = 0;
        tm.tm_sec = 0;
        const std::time_t start = std::mktime(&tm);
        // mktime gives -1 on failure, but -1 is also the real moment one second before the epoch,
        // so a time on the last day of 1969 is not refused for it. A failure is returned before
        // the cache is touched.
        if (start == static_cast<std::time_t>(-1) && !(t.year == 1969 && t.month == 12 && t.day == 31))
            return zcDateTime();
        last = {t.year, t.month, t.day, t.hour, start};
        seconds = start + t.minute * 60 + t.second;
    }
    // The fraction is cut, not rounded, to milliseconds: 987654321 ns give 987 ms.
    return zcDateTime::FromUnixMs(static_cast<int64_t>(seconds) * 1000 + t.fraction / 1000000u);
}

namespace {

/// The fields of the form every driver gives, "YYYY-MM-DD HH:MM:SS" with a blank or "T" and
/// anything after; false for any other form (left to the general parse).
template <typename Char>
bool ParseCanonicalTimestamp(std::basic_string_view<Char> text, int (&fields)[6], size_t& rest)
{
    // The fixed positions below reach up to character 18, so a shorter text must be turned away
    // before it is indexed.
    if (text.size() < 19)
        return false;
    const Char* p = text.data();
    // Start and length of the fields: the month begins at position 5 and has two digits. A 0 in
    // kAfter means that the loop does not check what follows: the character after the day is
    // tested below, and what follows the seconds is left to the caller.
    static const int kStart[6] = {0, 5, 8, 11, 14, 17}, kDigits[6] = {4, 2, 2, 2, 2, 2};
    static const char kAfter[6] = {'-', '-', 0, ':', ':', 0};
    for (int f = 0; f < 6; ++f) {
        int v = 0;
        for (int i = 0; i < kDigits[f]; ++i) {
            const Char c = p[kStart[f] + i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        if (kAfter[f] && p[kStart[f] + kDigits[f]] != static_cast<Char>(kAfter[f]))
            return false;
        fields[f] = v;
    }
    if (p[10] != ' ' && p[10] != 'T')
        return false;
    // A digit straight after the seconds belongs to them: the general parse reads it so.
    if (text.size() > 19 && p[19] >= '0' && p[19] <= '9')
        return false;
    // Tells the caller where the part after the seconds begins.
    rest = 19;
    return true;
}

/// The fields of a canonical timestamp and its fraction ("." and up to nine digits, then only
/// blanks); false for any other form.
template <typename Char>
bool ParseCanonicalTimestampWhole(std::basic_string_view<Char> text, zsDbTimestamp& out)
{
    int f[6] = {};
    size_t at = 0;
    if (!ParseCanonicalTimestamp(text, f, at))
        return false;
    out = zsDbTimestamp{};
    out.year = static_cast<int16_t>(f[0]);
    out.month = static_cast<uint16_t>(f[1]);
    out.day = static_cast<uint16_t>(f[2]);
    out.hour = static_cast<uint16_t>(f[3]);
    out.minute = static_cast<uint16_t>(f[4]);
    out.second = static_cast<uint16_t>(f[5]);
    if (at < text.size() && text[at] == '.') {
        uint32_t ns = 0;
        int digits = 0;
        // Digits after the ninth are passed over but not counted, since nanoseconds have no room
        // for them.
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            if (digits < 9) {
                ns = ns * 10 + static_cast<uint32_t>(text[at] - '0');
                ++digits;
            }
        // Pads to nanoseconds: ".25" is read as 25 with two digits, and seven more factors of ten
        // make 250000000.
        for (; digits < 9; ++digits)
            ns *= 10;
        out.fraction = ns;
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // Anything left over, such as a zone offset "+02", makes this form fail although the output is
    // already filled; zParseDbTimestamp then parses the text again in its general way.
    return at == text.size();
}

}  // namespace

namespace {

// The fields' ranges only: turning the time into a local one (the time zone looked up on each
// call) is left to the readers that want one, and a read of many rows pays it for none.
bool HasValidFields(const zsDbTimestamp& t)
{
    // Unsigned fields need no lower limit except month and day, where 0 is out of range. The day
    // is not compared with the length of its month.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 60;
}

}  // namespace

// Parses the bytes directly when they have the usual form, so that a read of many rows makes no
// wide copy for each date; other forms go on to the general parse.
bool zParseDbTimestamp(std::string_view text, zsDbTimestamp& out)
{
    if (ParseCanonicalTimestampWhole(text, out))
        return HasValidFields(out);
    // Each byte becomes one wide character without decoding, which is enough for the ASCII digits
    // and separators of a timestamp.
    std::wstring wide(text.begin(), text.end());
    return zParseDbTimestamp(wide, out);
}

// The general parse. Both branches leave the six fields, the tail after the seconds in rest, and
// in n the count of parts found: 6 without a tail, 7 with one.
bool zParseDbTimestamp(const std::wstring& text, zsDbTimestamp& out)
{
    int f[6] = {};
    const wchar_t* tail = nullptr;
    wchar_t rest[32] = {};
    int n = 0;
    if (size_t at = 0; ParseCanonicalTimestamp(std::wstring_view(text), f, at)) {
        tail = text.c_str() + at;
        // Blanks before the tail are skipped and the tail ends at the next blank, so that this
        // branch gives the same rest as the %ls conversion in the other.
        while (std::iswspace(*tail))
            ++tail;
        n = *tail ? 7 : 6;
        for (int i = 0; i < 31 && tail[i] && !std::iswspace(tail[i]); ++i)
            rest[i] = tail[i];
    } else {
        // Accepts fields of other widths, such as "2024-3-5 7:08:09". The width 31 leaves room in
        // rest for the terminator.
        n = std::swscanf(text.c_str(), L"%d-%d-%d%*[ T]%d:%d:%d%31ls", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], rest);
    }
    // With fewer than six fields there is no full date and time, and the output is left as it was.
    if (n < 6)
        return false;
    const int y = f[0], mo = f[1], d = f[2], h = f[3], mi = f[4], s = f[5];
    out = zsDbTimestamp{};
    out.year = static_cast<int16_t>(y);
    out.month = static_cast<uint16_t>(mo);
    out.day = static_cast<uint16_t>(d);
    out.hour = static_cast<uint16_t>(h);
    out.minute = static_cast<uint16_t>(mi);
    out.second = static_cast<uint16_t>(s);
    // A tail counts as a fraction if it starts with a point: ".123456" gives 123456000 ns. A tail
    // such as "+02" is accepted but changes nothing, so the fields stay as written.
    if (n == 7 && rest[0] == L'.') {
        uint32_t ns = 0;
        int digits = 0;
        for (int i = 1; rest[i] && std::iswdigit(rest[i]) && digits < 9; ++i, ++digits)
            ns = ns * 10 + static_cast<uint32_t>(rest[i] - L'0');
        for (; digits < 9; ++digits)
            ns *= 10;
        out.fraction = ns;
    }
    return HasValidFields(out);
}

// The connection is kept as a plain pointer and not deleted by the table, so it must outlive the
// table and its statements. With none, the columns can still be declared, but creating, opening,
// reading and writing return false.
zcDbTable::zcDbTable(const std::wstring& name, int numColumns, zcDbConnection* connection) : m_pDb(connection)
{
    Init(name, numColumns);
    if (!m_pDb) {
        Log(L"m_pDb is null for table " + name);
        return;
    }
    m_Variant = zSqlVariantFor(m_pDb->Dbms(), m_pDb->GetServerMajor(), m_pDb->GetTypeInfVarchar(),
                               m_pDb->GetTypeInfMemo(), m_pDb->CanSelectForUpdate());
    std::lock_guard<std::mutex> lock(g_mutexTransactions);
    g_TransactionFailed[m_pDb->GetSerial()] = false;
    // The bare lookup creates the connection's list if there is none and leaves the names already
    // in it alone.
    g_OpenTransactions[m_pDb->GetSerial()];
}

// Takes the SQL variant as given instead of asking a connection, so that statement texts can be
// built for it.
zcDbTable::zcDbTable(const std::wstring& name, int numColumns, const zsSqlVariant& variant) : m_Variant(variant)
{
    Init(name, numColumns);
}

void zcDbTable::Init(const std::wstring& name, int numColumns)
{
    m_TableName = name;
    // This count is an upper limit that AddColumn enforces, not the number of columns present.
    m_nDeclaredColumns = numColumns;
    m_Columns.reserve(static_cast<size_t>(std::max(0, numColumns)));
}

/// The blocks of a cursor read, fetched and decoded ahead on a thread that alone uses the read's
/// two statements (and so the connection) until it ends, with a helper fetching the next block on
/// one while it decodes the other's; at most two blocks wait.
struct zcDbTable::Prefetch
{
    std::thread worker;
    // Guards ready, done, failed, stop, error and spent, which both threads use. The fields
    // current, next and readFailed belong to the reading thread alone.
    std::mutex mutex;
    // Signals both ways: to the reader that a block or the end has come, to the worker that a
    // block was taken or that it must stop. Hence the waits test their condition and the wake-ups
    // go to all.
    std::condition_variable changed;
    std::deque<std::vector<Row>> ready;
    bool done = false;    ///< no more blocks will come
    bool failed = false;  ///< a fetch failed (error below)
    bool stop = false;    ///< the reader ends the read
    std::wstring error;
    /// Blocks read, handed back so that their values are freed on the thread that made them.
    std::vector<std::vector<Row>> spent;
    std::vector<Row> current;  ///< the block being read
    size_t next = 0;                              ///< its next row
    bool readFailed = false;                      ///< the reader saw the failure
};

zcDbTable::~zcDbTable()
{
    // The worker uses both statements, so it must have ended before they are destroyed. Rows still
    // gathered are not sent here; they need EndAtomicTransaction or another flush beforehand.
    StopPrefetch();
    m_pAheadQuery.reset();
    m_pQuery.reset();
    m_pInsert.reset();
}

std::wstring zcDbTable::Q(const std::wstring& name) const { return zSqlName(m_Variant, name); }

// The comparison is exact, upper and lower case included. An unknown name gives -1, which callers
// must test before using the result as an index.
int zcDbTable::FindColumn(const std::wstring& name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].sName == name)
            return static_cast<int>(i);
    return -1;
}

void zcDbTable::AddColumn(const std::wstring& name, int type, int indexKind)
{
    Log(L"Adding column:" + name + L" to table :" + m_TableName + L"  type:" + std::to_wstring(type));
    // The layout is fixed once the table is open. A refusal is just logged, and the refused column
    // takes no index, so columns added after it get an index lower by one.
    if (m_bOpen || static_cast<int>(m_Columns.size()) >= m_nDeclaredColumns || type < 1 || type > 6) {
        Log(L"Column refused: " + name);
        return;
    }
    m_Columns.push_back({name, type, indexKind});
}

// True for columns whose index IndexStatements builds on their first 500 characters. Conditions
// must then use the same substr expression, or the server cannot use the index. A column of -1 is
// accepted and gives false.
bool zcDbTable::IsTextIndexedOnPostgres(int column) const
{
    if (m_Variant.eDbms != zeDbms::PostgreSQL || column < 0)
        return false;
    const Column& c = m_Columns[static_cast<size_t>(column)];
    const bool text = c.nType == zDBCOL_VARCHAR || c.nType == zDBCOL_MEMO;
    return text && (c.nIndex == zDBIDX_INDEX || c.nIndex == zDBIDX_UNIQUE);
}

// Columns marked as key become NOT NULL and are gathered, in declared order, into one PRIMARY KEY
// clause, so two key columns a and b end in "PRIMARY KEY (a, b)". The other index kinds are left
// to IndexStatements.
std::wstring zcDbTable::CreateStatement() const
{
    std::wstring sql = L"CREATE TABLE " + Q(m_TableName) + L" (";
    std::wstring keys;
    for (size_t i = 0; i < m_Columns.size(); ++i) {
        const Column& c = m_Columns[i];
        sql += (i ? L", " : L"") + Q(c.sName) + L" " + zSqlColumnType(m_Variant, c.nType);
        if (c.nIndex == zDBIDX_KEY) {
            sql += L" NOT NULL";
            keys += (keys.empty() ? L"" : L", ") + Q(c.sName);
        }
    }
    if (!keys.empty())
        sql += L", PRIMARY KEY (" + keys + L")";
    return sql + L")";
}

// Goes over the columns once for each of the two index kinds. The number in an index name restarts
// for the second kind and counts the columns of that kind.
std::vector<std::wstring> zcDbTable::IndexStatements() const
{
    std::vector<std::wstring> out;
    for (int unique = 0; unique < 2; ++unique) {
        const int kind = unique ? zDBIDX_UNIQUE : zDBIDX_INDEX;
        const std::wstring name = unique ? L"idxu_" : L"idx_";
        int n = 0;
        for (const Column& c : m_Columns) {
            if (c.nIndex != kind)
                continue;
            // Counted before a column may be skipped below, so the numbers follow the declared
            // layout: if the second of three columns gets no index, the third is still named with
            // 3.
            ++n;
            const bool varchar = c.nType == zDBCOL_VARCHAR, memo = c.nType == zDBCOL_MEMO;
            std::wstring column = Q(c.sName);
            // Where the server indexes long texts by a prefix, its length is added to the column:
            // the plain kind gives one to both text types, the other kind just to memo columns,
            // with half the memo capacity.
            if (m_Variant.bIndexPrefixes && (unique ? memo : (varchar || memo)))
                column += L"(" + std::to_wstring(unique ? m_Variant.nMemoCapacity / 2 : m_Variant.nIndexPrefixLength) + L")";
            const std::wstring indexName = Q(name + m_TableName + L"_" + std::to_wstring(n));
            // PostgreSQL limits the size of an index entry, so long texts are indexed by their
            // first 500 characters. ConditionText compares the same 500; the two must change
            // together. With the unique form, two texts that share their first 500 characters
            // count as duplicates.
            if ((varchar || memo) && m_Variant.eDbms == zeDbms::PostgreSQL) {
                out.push_back(std::wstring(unique ? L"CREATE UNIQUE INDEX " : L"CREATE INDEX ") + indexName + L" ON " +
                              Q(m_TableName) + L" ((substr(" + column + L",1,500)))");
                continue;
            }
            // Text types that this server cannot index are passed over without an error; queries
            // on them still work, just without an index.
            if ((varchar && !m_Variant.bIndexVarchar) || (memo && !m_Variant.bIndexMemo))
                continue;
            out.push_back(L"CREATE INDEX " + indexName + L" ON " + Q(m_TableName) + L" (" + column + L")");
        }
    }
    return out;
}

// Keeps the connection's error and the statement, followed by " -- " and its values, for the
// caller to ask for. It must run before another statement replaces the connection's last error.
// The constant false lets callers return its result directly.
bool zcDbTable::RunFailed(const std::wstring& sql, const std::vector<zcDbValue>& values)
{
    m_sLastError = m_pDb ? m_pDb->GetLastError() : L"no connection";
    m_sLastFailed = sql;
    if (!values.empty()) {
        m_sLastFailed += L" -- ";
        for (size_t i = 0; i < values.size(); ++i)
            m_sLastFailed += (i ? L", " : L"") + zDbValueLogText(values[i]);
    }
    return false;
}

// A table already open counts as created, and nothing is sent. Otherwise the table and its indexes
// are committed together: CreateIndexes does the commit when indexes are wanted, this method when
// not.
bool zcDbTable::Create(bool withIndexes)
{
    Log(L"Creating Table: " + m_TableName);
    if (m_bOpen)
        return true;
    if (!m_pDb)
        return false;
    const std::wstring create = CreateStatement();
    if (!m_pDb->ExecSql(create)) {
        Log(L"Failed To Create Table: " + m_TableName);
        return RunFailed(create, {});
    }
    // Set before the indexes are made, because CreateIndexes refuses a table that is not open.
    m_bOpen = true;
    return withIndexes ? CreateIndexes() : m_pDb->CommitTrans();
}

// Stops at the first index the server refuses and then leaves the transaction uncommitted for the
// caller to end.
bool zcDbTable::CreateIndexes()
{
    if (!m_pDb || !m_bOpen)
        return false;
    for (const std::wstring& index : IndexStatements())
        if (!m_pDb->ExecSql(index)) {
            Log(L"Could not create index on table: " + m_TableName);
            return RunFailed(index, {});
        }
    return m_pDb->CommitTrans();
}

bool zcDbTable::Drop()
{
    Log(L"Dropping Table: " + m_TableName);
    if (!m_pDb)
        return false;
    // Gathered rows have no table to go to any more, so they are discarded rather than sent.
    m_aPendingValues.clear();
    m_nPendingRows = 0;
    m_nPendingChars = 0;
    const std::wstring drop = L"DROP TABLE " + Q(m_TableName);
    if (!m_pDb->ExecSql(drop))
        return RunFailed(drop, {});
    m_bOpen = false;
    // The commit is the connection's, so it also makes permanent what other tables have done on it
    // since the last one.
    return m_pDb->CommitTrans();
}

// Without the check this asks the server nothing and merely marks the table open; a missing table
// then shows at the first statement.
bool zcDbTable::Open(bool checkExists)
{
    Log(L"Opening Table: " + m_TableName);
    if (!m_pDb)
        return false;
    if (checkExists && !m_pDb->TableExists(m_TableName)) {
        Log(L"Failed To Open table: [" + m_TableName + L"]");
        m_bOpen = false;
        return false;
    }
    m_bOpen = true;
    return true;
}

// Asks for all declared columns with a condition that is never true: the server must resolve the
// names but returns no rows, so the cost does not depend on the table's size.
bool zcDbTable::HasDeclaredColumns()
{
    if (!m_pDb || m_Columns.empty())
        return false;
    std::wstring sql = L"SELECT ";
    for (size_t i = 0; i < m_Columns.size(); ++i)
        sql += (i ? L"," : L"") + Q(m_Columns[i].sName);
    sql += L" FROM " + Q(m_TableName) + L" WHERE 1 = 0";
    if (m_pDb->ExecSql(sql))
        return true;
    m_sLastError = m_pDb->GetLastError();
    Log(L"The table " + m_TableName + L" lacks columns of its layout: " + m_sLastError);
    // PostgreSQL refuses further statements in a transaction after one has failed, so it is ended
    // here. This also undoes other uncommitted work on the connection.
    m_pDb->RollbackTrans();
    return false;
}

// A variant without a statistics statement has nothing to do, which counts as success.
bool zcDbTable::UpdateStatistics()
{
    if (m_Variant.sStatisticsStatement.empty())
        return true;
    if (!m_pDb)
        return false;
    const std::wstring sql = zSqlPattern(m_Variant.sStatisticsStatement, Q(m_TableName));
    if (!m_pDb->ExecSql(sql))
        return RunFailed(sql, {});
    return m_pDb->CommitTrans();
}

// Sends nothing to the server; it enters the table's name in the connection's list, which
// EndAtomicTransaction later uses to find the last table. A name can be open once per connection,
// even if two table objects share it.
bool zcDbTable::StartAtomicTransaction()
{
    Log(L"Start Atomic Transaction [" + m_TableName + L"]");
    // A time left from an earlier update must not be taken by GetLastNow as one of this
    // transaction.
    m_pNow.reset();
    if (!m_pDb)
        return false;
    std::lock_guard<std::mutex> lock(g_mutexTransactions);
    std::vector<std::wstring>& open = g_OpenTransactions[m_pDb->GetSerial()];
    for (const std::wstring& name : open)
        if (name == m_TableName) {
            Log(L"ERROR!!! Cannot begin atomic transaction for table [" + m_TableName +
                L"] as we already have an unclosed transaction for this table");
            return false;
        }
    open.push_back(m_TableName);
    Log(L"Succeeded Begin transaction: [" + m_TableName + L"]");
    m_bInTransaction = true;
    // Rows may wait in memory from here on, because EndAtomicTransaction is sure to send or drop
    // them.
    m_bGatherInserts = true;
    return true;
}

// Ends the transaction for all tables of the connection, so it is called when no other table is
// open. On failure m_bInTransaction stays set, and the log tells a lost connection from other
// errors.
bool zcDbTable::EndConnectionTransaction(bool commit)
{
    const bool ok = commit ? m_pDb->CommitTrans() : m_pDb->RollbackTrans();
    if (ok) {
        m_bInTransaction = false;
        return true;
    }
    const bool lost = m_pDb->IsConnectionLost();
    if (commit)
        Log((lost ? L"Connection fail while committing changes [" : L"Unknown error committing changes [") +
            m_TableName + L"]");
    else
        Log((lost ? L"Connection fail while rolling back changes [" : L"Unknown error rolling back changes [") +
            m_TableName + L"]");
    return false;
}

// Takes the table off the connection's list; the last one off does the real commit or rollback. If
// A and B are open and A rolls back, A's call just sets the failure flag, and B's later commit
// becomes the rollback of both. So true means that the end was carried out or put off, not that
// the changes were kept.
bool zcDbTable::EndAtomicTransaction(bool commit)
{
    if (!m_pDb)
        return false;
    if (commit && !FlushInserts()) {
        // The rows the server refused roll the transaction back; the refusal stays the error.
        const std::wstring error = m_sLastError, failedStatement = m_sLastFailed;
        EndAtomicTransaction(false);
        m_sLastError = error;
        m_sLastFailed = failedStatement;
        return false;
    }
    // After a commit's flush there is nothing left here; on a rollback this drops rows that were
    // never sent.
    m_aPendingValues.clear();
    m_nPendingRows = 0;
    m_nPendingChars = 0;
    m_bGatherInserts = false;
    if (m_bLocked) {
        m_bLocked = false;
        Log(L"Unlock table [" + m_TableName + L"]");
        if (!m_Variant.sUnlockStatement.empty()) {
            // The name goes in unquoted, as LockTableForExclusiveWrite passes it for MySQL; lock
            // and unlock must use the same name to mean the same lock.
            const std::wstring sql = zSqlPattern(m_Variant.sUnlockStatement, m_TableName);
            if (!m_pDb->ExecSql(sql)) {
                Log(L"Error Unlocking table [" + m_TableName + L"]");
                return RunFailed(sql, {});
            }
        }
    }
    bool failed = false, othersOpen = false, found = false;
    {
        std::lock_guard<std::mutex> lock(g_mutexTransactions);
        // Read before this call may set the flag itself, so it tells whether an earlier table has
        // failed.
        failed = g_TransactionFailed[m_pDb->GetSerial()];
        std::vector<std::wstring>& open = g_OpenTransactions[m_pDb->GetSerial()];
        for (size_t i = 0; i < open.size(); ++i)
            if (open[i] == m_TableName) {
                open.erase(open.begin() + static_cast<long>(i));
                found = true;
                break;
            }
        othersOpen = !open.empty();
        // A rollback marks the connection as failed for the tables still open. If none is left,
        // the flag is cleared at once, so that the next transaction starts afresh.
        if (!commit || failed) {
            if (failed)
                Log(L"Other tables have failed so this table will also be rolled back.");
            else
                g_TransactionFailed[m_pDb->GetSerial()] = true;
            if (!othersOpen)
                g_TransactionFailed[m_pDb->GetSerial()] = false;
        }
    }
    // The name was not on the list, so neither a commit nor a rollback is sent for it.
    if (!found) {
        Log(L"Ending a transaction that was never started [" + m_TableName + L"]");
        return false;
    }
    if (commit && !failed) {
        Log(L"Committing Changes [" + m_TableName + L"]");
        // The changes stay uncommitted on the server until the last table ends, and a rollback by
        // one of those tables still undoes them.
        if (othersOpen) {
            Log(L"Delaying commit until all other open transactions are also closed");
            return true;
        }
        return EndConnectionTransaction(true);
    }
    Log(L"Not Committing Changes " + m_TableName);
    if (othersOpen) {
        Log(L"Delaying rollback until all other open transactions are also closed");
        return true;
    }
    return EndConnectionTransaction(false);
}

// Whether a transaction is open is checked for the log alone; the lock statement is sent either
// way.
bool zcDbTable::LockTableForExclusiveWrite()
{
    if (!m_pDb)
        return false;
    if (!m_bInTransaction)
        Log(L"Locking table [" + m_TableName + L"] without first starting a transaction");
    const std::wstring sql = zSqlPattern(m_Variant.sLockStatement, m_Variant.eDbms == zeDbms::MySQL ? m_TableName : Q(m_TableName));
    zcDbStatement statement(*m_pDb);
    if (!statement.Execute(sql))
        return RunFailed(sql, {});
    // A lock function answers 1 when it got the lock (0 after its time-out, NULL on error).
    if (Upper(sql).rfind(L"SELECT", 0) == 0) {
        // A lock statement that is a query reports its outcome as a row, so running it without an
        // error is not yet proof of the lock.
        if (!statement.Fetch())
            return RunFailed(sql, {});
        const zcDbValue got = statement.GetValue(0, zcDbStatement::kInteger);
        if (!std::holds_alternative<int32_t>(got) || std::get<int32_t>(got) != 1) {
            m_sLastError = L"the table lock was not granted in time";
            m_sLastFailed = sql;
            return false;
        }
    }
    // Makes EndAtomicTransaction send the unlock statement, if the variant has one.
    m_bLocked = true;
    return true;
}

// Builds the WHERE text with one "?" per value and appends the values in the same order. The
// values already in the list stay in front, which Update needs for its SET part. No terms give an
// empty text, so the statement then covers the whole table. An unknown column gives false, and the
// outputs may then be partly filled.
bool zcDbTable::ConditionText(const zsDbCondition& condition, std::wstring& text,
                              std::vector<zcDbValue>& values) const
{
    text.clear();
    for (const zsDbCondition::Term& term : condition.aTerms) {
        const int column = FindColumn(term.sColumn);
        if (column < 0)
            return false;
        text += text.empty() ? L" WHERE " : L" AND ";
        const std::wstring name = Q(term.sColumn);
        if (term.eOperator == zsDbCondition::IN) {
            // SQL has no empty IN list; a value in an empty set matches nothing, which "1=0" says.
            if (term.aValues.empty()) {
                text += L"1=0";
                continue;
            }
            std::wstring marks;
            for (size_t i = 0; i < term.aValues.size(); ++i)
                marks += i ? L",?" : L"?";
            if (IsTextIndexedOnPostgres(column)) {
                // The index is on the first 500 characters: compare those (the index serves
                // them), then the whole value unless every value is shorter (a shorter prefix
                // equal to it is the whole text).
                text += L"substr(" + name + L",1,500) IN (" + marks + L")";
                // Stays true while all values are texts of fewer than 500 characters; one value of
                // another type, NULL included, brings the full comparison back.
                bool shorter = true;
                for (const zcDbValue& v : term.aValues) {
                    const std::wstring* s = std::get_if<std::wstring>(&v);
                    shorter = shorter && s && s->size() < 500;
                    values.push_back(s ? zcDbValue(s->substr(0, 500)) : v);
                }
                if (shorter)
                    continue;
                text += L" AND ";
            }
            text += name + L" IN (" + marks + L")";
            // The same marks stand in the text a second time for an indexed column, so the values
            // must go in a second time too, now in full length.
            values.insert(values.end(), term.aValues.begin(), term.aValues.end());
            continue;
        }
        // Indexed by the operator's number, so this order must match that of the enumerators.
        static const wchar_t* const kOps[] = {L" = ", L" <> ", L" < ", L" <= ", L" > ", L" >= "};
        // A term without a value compares with NULL, which in SQL is true for no row.
        const zcDbValue& v = term.aValues.empty() ? zcDbValue() : term.aValues.front();
        // The prefix comparison lets the server use the index, and the full one added below sorts
        // out texts that differ after character 500. The value is bound twice, first cut and then
        // whole.
        if (term.eOperator == zsDbCondition::EQ && IsTextIndexedOnPostgres(column)) {
            const std::wstring* s = std::get_if<std::wstring>(&v);
            text += L"substr(" + name + L",1,500) = ? AND ";
            values.push_back(s ? zcDbValue(s->substr(0, 500)) : v);
        }
        text += name + kOps[term.eOperator] + L"?";
        values.push_back(v);
    }
    return true;
}

// Reads all columns in declared order.
bool zcDbTable::StartRead(const std::wstring& order, const zsDbCondition& condition)
{
    std::vector<int> all(m_Columns.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    return StartReadColumns(all, order, condition);
}

// Builds the SELECT and starts it. The numbers in the list are the table's column indexes, and the
// getters keep using those, whatever order the columns are fetched in. Column names are checked
// against the declared ones before they enter the statement.
bool zcDbTable::StartReadColumns(const std::vector<int>& columns, const std::wstring& order,
                                 const zsDbCondition& condition)
{
    // The page range holds for one read. It is taken and cleared before the first return, so that
    // a refused read does not pass it on to the next.
    const uint32_t pageFirst = std::exchange(m_nPageFirst, 0), pageEnd = std::exchange(m_nPageEnd, 0);
    // Rows still gathered must reach the server first, or the read would miss them.
    if (!m_pDb || !FlushInserts())
        return false;
    for (int c : columns)
        if (c < 0 || static_cast<size_t>(c) >= m_Columns.size()) {
            m_sLastError = L"unknown column in a read of " + m_TableName;
            return false;
        }
    // A cursor's blocks are read with the numbers and times first (bound, so that a fetch reads
    // them all at once) and the texts after them.
    std::vector<int> ordered = columns;
    // BindReadColumns stops at the first column it cannot bind, so the ones it can must stand in
    // front. The stable form keeps the caller's order within both groups.
    if (m_nCursorRows > 0 && m_Variant.eDbms == zeDbms::PostgreSQL)
        std::stable_partition(ordered.begin(), ordered.end(), [this](int c) {
            const int type = m_Columns[static_cast<size_t>(c)].nType;
            return type == zDBCOL_INTEGER || type == zDBCOL_FLOAT || type == zDBCOL_DATE;
        });
    // A cursor's rows of numbers and times and at most one short text (which then comes last)
    // come as one text each, the server joining the values: the driver's work is per value
    // (memory of its own for each), the reader's thread splits the text.
    bool packed = m_nCursorRows > 0 && m_Variant.eDbms == zeDbms::PostgreSQL && m_pDb->SendsUTF8() &&
                  ordered.size() > 1;
    // A second short text, a float or a memo column ends the packing. An integer, a text and a
    // date, for example, were reordered to integer, date, text above and can be packed.
    for (size_t i = 0, texts = 0; packed && i < ordered.size(); ++i) {
        const int type = m_Columns[static_cast<size_t>(ordered[i])].nType;
        if (type == zDBCOL_VARCHAR)
            packed = ++texts == 1;
        else
            packed = type == zDBCOL_INTEGER || type == zDBCOL_DATE;
    }
    std::wstring sql = L"SELECT ";
    if (packed) {
        // Separated by ';' (which no number or time holds); an empty field is NULL, and a text
        // that is not NULL is marked by a leading '='.
        sql += L"concat(";
        // PostgreSQL's concat leaves out NULL arguments but keeps the separators: 17, a NULL date
        // and the text "a;b" arrive as "17;;=a;b". Joining '=' to a NULL text gives NULL, so the
        // mark is missing as well.
        for (size_t i = 0; i < ordered.size(); ++i) {
            const Column& column = m_Columns[static_cast<size_t>(ordered[i])];
            sql += i ? L",';'," : L"";
            if (column.nType == zDBCOL_DATE)
                sql += L"CAST(" + Q(column.sName) + L" AS text)";
            else if (column.nType == zDBCOL_VARCHAR)
                sql += L"'=' || " + Q(column.sName);
            else
                sql += Q(column.sName);
        }
        sql += L") AS zd_row";
    }
    // Does nothing for a packed read, whose select list is already complete.
    for (size_t i = 0; !packed && i < ordered.size(); ++i) {
        const Column& column = m_Columns[static_cast<size_t>(ordered[i])];
        sql += i ? L"," : L"";
        // PostgreSQL's driver parses each timestamp it converts (a scan of its text per row); the
        // server's own text of it (ISO, the date style the driver sets on connecting) is parsed
        // here at a fraction of that cost. The alias keeps an ORDER BY on the column's time
        // rather than its text.
        if (column.nType == zDBCOL_DATE && m_Variant.eDbms == zeDbms::PostgreSQL)
            sql += L"CAST(" + Q(column.sName) + L" AS text) AS " + Q(L"zd_text_" + std::to_wstring(i));
        else
            sql += Q(column.sName);
    }
    sql += L" FROM " + Q(m_TableName);
    std::wstring where;
    std::vector<zcDbValue> values;
    if (!ConditionText(condition, where, values)) {
        m_sLastError = L"unknown column in the condition of " + m_TableName;
        return false;
    }
    // Limits the read to a range of the table's physical pages, the first included and the end
    // excluded; 0 means no limit on that side. First 100 and end 200 read pages 100 to 199.
    if (m_Variant.eDbms == zeDbms::PostgreSQL && (pageFirst > 0 || pageEnd > 0)) {
        if (pageFirst > 0)
            where += (where.empty() ? L" WHERE " : L" AND ") + std::wstring(L"ctid >= '(") +
                     std::to_wstring(pageFirst) + L",0)'::tid";
        if (pageEnd > 0)
            where += (where.empty() ? L" WHERE " : L" AND ") + std::wstring(L"ctid < '(") + std::to_wstring(pageEnd) +
                     L",0)'::tid";
    }
    sql += where;
    // Splits a list such as "name DESC, id" at its commas. An item must be a declared column, with
    // ASC or DESC at most after it, so no other text from the caller enters the statement.
    if (!Trim(order).empty()) {
        std::wstring orderText;
        size_t start = 0;
        // The equal sign matters: after a trailing comma it gives one more, empty item, which is
        // then refused as an unknown column. After the last item start is size + 1 and the loop
        // ends.
        while (start <= order.size()) {
            size_t comma = order.find(L',', start);
            if (comma == std::wstring::npos)
                comma = order.size();
            std::wstring item = Trim(order.substr(start, comma - start));
            std::wstring direction;
            const size_t blank = item.find(L' ');
            if (blank != std::wstring::npos) {
                direction = Upper(Trim(item.substr(blank + 1)));
                item = item.substr(0, blank);
                if (direction != L"ASC" && direction != L"DESC") {
                    m_sLastError = L"bad sort order for " + m_TableName;
                    return false;
                }
            }
            if (FindColumn(item) < 0) {
                m_sLastError = L"unknown column in the sort order of " + m_TableName;
                return false;
            }
            orderText += (orderText.empty() ? L"" : L",") + Q(item) + (direction.empty() ? L"" : L" " + direction);
            start = comma + 1;
        }
        sql += L" ORDER BY " + orderText;
    }
    if (!StartSQLRead(sql, values))
        return false;
    // These must follow StartSQLRead, which sets the columns and flags back to their defaults. The
    // worker thread starts no earlier than the first SelectNext, so it sees the final values.
    SetReadColumns(std::move(ordered));
    m_bDatesAsText = true;
    m_bRowsPacked = packed && !m_sCursor.empty();
    return true;
}

// Runs any query as a read of this table. Its result must have the declared columns in declared
// order, since that is how the rows are decoded unless the caller changes it afterwards, as
// StartReadColumns does.
bool zcDbTable::StartSQLRead(const std::wstring& sql, const std::vector<zcDbValue>& values)
{
    if (!m_pDb)
        return false;
    // An earlier read's worker may still be using the statements replaced below.
    StopPrefetch();
    m_pAheadQuery.reset();
    m_pQuery = std::make_unique<zcDbStatement>(*m_pDb);
    m_sCursor.clear();
    std::wstring run = sql;
    // The request for a cursor holds for one read, like the page range, and is ignored on other
    // servers than PostgreSQL.
    const int cursorRows = std::exchange(m_nCursorRows, 0);
    if (cursorRows > 0 && m_Variant.eDbms == zeDbms::PostgreSQL) {
        // Cursor names must differ within a session; one atomic number for the whole process
        // ensures that across tables and threads.
        static std::atomic<unsigned> s_nCursors{0};
        m_sCursor = L"zd_read_" + std::to_wstring(++s_nCursors);
        m_nBlockRows = cursorRows;
        run = L"DECLARE " + m_sCursor + L" NO SCROLL CURSOR FOR " + sql;
    }
    for (int attempt = 0;; ++attempt) {
        if (m_pQuery->Execute(run, values))
            break;
        // Repeating is of use for passing trouble, but not for a refused statement or a lost
        // connection.
        if (attempt >= kReadRetries || IsPermanent(m_pDb->GetLastError()) || m_pDb->IsConnectionLost()) {
            Log(L"Read failed: " + run);
            m_pQuery.reset();
            m_sCursor.clear();
            return RunFailed(run, values);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kReadRetryPauseMs));
    }
    // DECLARE returns no rows; the query does its work when rows are fetched. Fetching the first
    // block here makes an error show at the start of the read.
    if (!m_sCursor.empty() && !FetchCursorBlock(*m_pQuery)) {
        Log(L"Read failed: " + run);
        m_pQuery.reset();
        m_sCursor.clear();
        return RunFailed(run, values);
    }
    // The second statement fetches a block while the first one's is being decoded.
    if (!m_sCursor.empty())
        m_pAheadQuery = std::make_unique<zcDbStatement>(*m_pDb);
    m_bReading = true;
    m_bDatesAsText = false;
    m_bRowsPacked = false;
    // A cursor read binds its short texts (as the server sends them, with no conversion in the
    // driver); the reader's thread makes them wide strings.
    m_bTextsAsUTF8 = !m_sCursor.empty() && m_pDb->SendsUTF8();
    // By default all declared columns are read.
    std::vector<int> all(m_Columns.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    SetReadColumns(std::move(all));
    return true;
}

// Continues from where the cursor stands, whichever of the two statements asks, so consecutive
// calls give consecutive blocks.
bool zcDbTable::FetchCursorBlock(zcDbStatement& statement)
{
    return statement.Execute(L"FETCH FORWARD " + std::to_wstring(m_nBlockRows) + L" FROM " + m_sCursor);
}

// While the worker runs, the statements are its own, so the reader's flag is used instead. It is
// set when the reader has used up the good blocks, so a failure further ahead does not show yet.
bool zcDbTable::HasReadFailed() const
{
    if (m_pPrefetch)
        return m_pPrefetch->readFailed;
    return (m_pQuery && m_pQuery->HasFailed()) || (m_pAheadQuery && m_pAheadQuery->HasFailed());
}

// Rows are filled again with new data, so the columns that are not read are listed too: the
// decoders set them to NULL instead of leaving a former row's value. The indexes must be valid.
void zcDbTable::SetReadColumns(std::vector<int> columns)
{
    m_aReadColumns = std::move(columns);
    std::vector<char> read(m_Columns.size(), 0);
    for (int c : m_aReadColumns)
        read[static_cast<size_t>(c)] = 1;
    m_aUnreadColumns.clear();
    for (size_t i = 0; i < read.size(); ++i)
        if (!read[i])
            m_aUnreadColumns.push_back(static_cast<int>(i));
}

// Returns how many leading columns were bound; DecodeRow takes those from their buffers and reads
// the others one by one. It stops at the first column it cannot bind because ODBC in general
// allows single reads just after the last bound column. Integer, date as text, memo gives 2.
size_t zcDbTable::BindReadColumns(zcDbStatement& statement) const
{
    if (m_bRowsPacked)
        return statement.BindColumn(0, zcDbStatement::kText, kBoundTextBytes) ? 1 : 0;
    size_t k = 0;
    for (; k < m_aReadColumns.size(); ++k) {
        int kind = 0;
        switch (m_Columns[static_cast<size_t>(m_aReadColumns[k])].nType) {
        case zDBCOL_INTEGER: kind = zcDbStatement::kInteger; break;
        case zDBCOL_FLOAT: kind = zcDbStatement::kDouble; break;
        case zDBCOL_DATE: kind = m_bDatesAsText ? zcDbStatement::kText : 0; break;
        case zDBCOL_VARCHAR: kind = m_bTextsAsUTF8 ? zcDbStatement::kText : 0; break;
        default: break;
        }
        // A short text gets the table's own buffer size, a date in text form the statement's
        // default.
        const int room = kind == zcDbStatement::kText && m_Columns[static_cast<size_t>(m_aReadColumns[k])].nType ==
                                                               zDBCOL_VARCHAR
                             ? kBoundTextBytes
                             : zcDbStatement::kBoundTextBytes;
        if (!kind || !statement.BindColumn(static_cast<int>(k), kind, room))
            break;
    }
    return k;
}

// Fills the row from the statement's current record. In a cursor read it runs on the worker,
// otherwise on the caller's thread with no bound columns, so it must change nothing but the row
// and the statement.
void zcDbTable::DecodeRow(zcDbStatement& statement, Row& row, size_t boundColumns) const
{
    if (m_bRowsPacked) {
        // Split by the reader (UnpackRow).
        std::string_view text;
        if (boundColumns && statement.GetBoundText(0, text)) {
            row.packed.assign(text);
        } else {
            // Reached when the text did not come from the buffer, for instance because it was too
            // long. It is read whole and turned back into UTF-8, the form UnpackRow expects.
            zcDbValue whole;
            statement.ReadValue(0, zcDbStatement::kText, whole);
            const std::wstring* wide = std::get_if<std::wstring>(&whole);
            zToUTF8(wide ? std::wstring_view(*wide) : std::wstring_view(), row.packed);
        }
        return;
    }
    // The row's texts keep their room for the next row read into it.
    row.values.resize(m_Columns.size());
    for (int i : m_aUnreadColumns)
        row.values[static_cast<size_t>(i)] = std::monostate{};
    // inUTF8 tells for each column whether its text lies in utf8 instead of values. It is set to 0
    // for each row, so that a text from the row's former use does not count.
    if (m_bTextsAsUTF8) {
        row.utf8.resize(m_Columns.size());
        row.inUTF8.assign(m_Columns.size(), 0);
    } else {
        row.inUTF8.clear();
    }
    for (size_t k = 0; k < m_aReadColumns.size(); ++k) {
        const size_t i = static_cast<size_t>(m_aReadColumns[k]);
        zcDbValue& v = row.values[i];
        const int type = m_Columns[i].nType;
        if (k < boundColumns) {
            if (type == zDBCOL_VARCHAR) {
                std::string_view text;
                if (statement.GetBoundText(static_cast<int>(k), text)) {
                    // The bytes are kept as they came; GetString converts them when asked, so
                    // texts nobody asks for cost no conversion.
                    row.utf8[i].assign(text);
                    row.inUTF8[i] = 1;
                    v = std::monostate{};
                } else if (statement.IsBoundNull(static_cast<int>(k))) {
                    v = std::monostate{};
                } else {
                    // Too long for its room: read whole.
                    statement.ReadValue(static_cast<int>(k), zcDbStatement::kText, v);
                }
            } else if (type != zDBCOL_DATE) {
                v = statement.GetBoundValue(static_cast<int>(k));
            } else {
                std::string_view text;
                zsDbTimestamp t;
                // A date that cannot be parsed or has fields out of range becomes NULL, as in the
                // unbound branch below.
                v = statement.GetBoundText(static_cast<int>(k), text) && zParseDbTimestamp(text, t) ? zcDbValue(t)
                                                                                                   : zcDbValue();
            }
            continue;
        }
        int kind = zcDbStatement::kText;
        switch (type) {
        case zDBCOL_INTEGER: kind = zcDbStatement::kInteger; break;
        case zDBCOL_FLOAT: kind = zcDbStatement::kDouble; break;
        // PostgreSQL's driver hands its timestamps over as fields (unless the read asked the
        // server for their text); other drivers' own form is their text.
        case zDBCOL_DATE:
            kind = m_Variant.eDbms == zeDbms::PostgreSQL && !m_bDatesAsText ? zcDbStatement::kTimestamp
                                                                             : zcDbStatement::kText;
            break;
        default: break;
        }
        statement.ReadValue(static_cast<int>(k), kind, v);
        if (const zsDbTimestamp* t = std::get_if<zsDbTimestamp>(&v); t && !HasValidFields(*t)) {
            v = zcDbValue();
        } else if (type == zDBCOL_DATE && kind == zcDbStatement::kText) {
            zsDbTimestamp t;
            const std::wstring* s = std::get_if<std::wstring>(&v);
            v = s && zParseDbTimestamp(*s, t) ? zcDbValue(t) : zcDbValue();
        }
    }
}

// Splits the joined text from StartReadColumns, on the reader's thread. For "17;;=a;b" with
// integer, date and text, the first field is 17, the second is empty and so NULL, and the rest
// "=a;b" is the text "a;b".
void zcDbTable::UnpackRow(Row& row) const
{
    row.values.resize(m_Columns.size());
    row.utf8.resize(m_Columns.size());
    row.inUTF8.assign(m_Columns.size(), 0);
    for (int i : m_aUnreadColumns)
        row.values[static_cast<size_t>(i)] = std::monostate{};
    std::string_view rest = row.packed;
    for (size_t k = 0; k < m_aReadColumns.size(); ++k) {
        const size_t i = static_cast<size_t>(m_aReadColumns[k]);
        const int type = m_Columns[i].nType;
        // A text is the last field: it keeps any ';' it holds.
        std::string_view field = rest;
        if (type != zDBCOL_VARCHAR) {
            const size_t end = rest.find(';');
            // Without a further separator the whole rest is the field, and nothing is left for the
            // columns after it.
            field = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        zcDbValue& v = row.values[i];
        v = std::monostate{};
        // The value stays NULL. An empty text comes as a lone '=' and so is told apart from NULL.
        if (field.empty())
            continue;
        if (type == zDBCOL_VARCHAR) {
            if (field[0] == '=') {
                row.utf8[i].assign(field.substr(1));
                row.inUTF8[i] = 1;
            }
        } else if (type == zDBCOL_DATE) {
            if (zsDbTimestamp t; zParseDbTimestamp(field, t))
                v = t;
        } else if (int32_t n = 0; std::from_chars(field.data(), field.data() + field.size(), n).ec == std::errc()) {
            // Reached just for a number that fits into 32 bits; any other leaves the value NULL.
            v = n;
        }
    }
}

// The flag is set under the lock, so that the worker cannot miss it between testing its condition
// and going to sleep. A fetch already running is not broken off: the join waits until that block
// is done.
void zcDbTable::StopPrefetch()
{
    if (!m_pPrefetch)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pPrefetch->mutex);
        m_pPrefetch->stop = true;
    }
    m_pPrefetch->changed.notify_all();
    if (m_pPrefetch->worker.joinable())
        m_pPrefetch->worker.join();
    m_pPrefetch.reset();
}

// Returns false at the end of the rows and on a failure alike; HasReadFailed tells them apart. A
// cursor read takes rows from the worker's blocks, any other read decodes directly from the
// statement.
bool zcDbTable::SelectNext()
{
    if (!m_pQuery)
        return false;
    if (!m_sCursor.empty()) {
        // The first block is on the client already; the thread decodes it and fetches the rest.
        if (!m_pPrefetch) {
            m_pPrefetch = std::make_unique<Prefetch>();
            Prefetch* p = m_pPrefetch.get();
            p->worker = std::thread([this, p] {
                bool failed = false, more = true;
                // The two statements take turns: while this thread reads the block one of them
                // holds, the other fetches the next block from the cursor on a thread of its own,
                // so that the server sends a block while the last one is decoded here. A fetch
                // past the cursor's end finds no rows.
                zcDbStatement* holding = m_pQuery.get();
                zcDbStatement* ahead = m_pAheadQuery.get();
                size_t holdingBound = BindReadColumns(*holding), aheadBound = ahead ? BindReadColumns(*ahead) : 0;
                // Blocks the reader has finished with: their rows (and the rows' room) are filled
                // again rather than freed and allocated once more.
                std::vector<std::vector<Row>> reuse;
                // A full block means there may be more. With blocks of 100, a result of 250 rows
                // ends at the third block with its 50; one of 200 needs a third, empty block to
                // find the end.
                while (more && !failed) {
                    // Written by the helper and read after it has been joined, so it needs no
                    // lock.
                    bool fetchedAhead = true;
                    std::thread fetching;
                    if (ahead)
                        fetching = std::thread([this, ahead, &fetchedAhead] { fetchedAhead = FetchCursorBlock(*ahead); });
                    std::vector<Row> block;
                    if (!reuse.empty()) {
                        block = std::move(reuse.back());
                        reuse.pop_back();
                    } else {
                        block.reserve(static_cast<size_t>(m_nBlockRows));
                    }
                    size_t used = 0;
                    // Overwrites the rows of a reused block from the front and adds new ones just
                    // when it runs out of them.
                    for (;; ++used) {
                        if (!holding->Fetch()) {
                            failed = holding->HasFailed();
                            break;
                        }
                        if (used == block.size())
                            block.emplace_back();
                        DecodeRow(*holding, block[used], holdingBound);
                    }
                    // A reused block can be longer than what was read now; without the cut its old
                    // rows would be given out again.
                    block.resize(used);
                    if (fetching.joinable())
                        fetching.join();
                    // A whole block read: the cursor may hold more.
                    more = !failed && block.size() == static_cast<size_t>(m_nBlockRows);
                    std::unique_lock<std::mutex> lock(p->mutex);
                    // The reader takes the first row of a block without looking at its size, so an
                    // empty block must not be queued.
                    if (!block.empty())
                        p->ready.push_back(std::move(block));
                    p->changed.notify_all();
                    // Holds the worker back while two blocks wait, so that a slow reader does not
                    // let the whole result pile up in memory.
                    p->changed.wait(lock, [p] { return p->stop || p->ready.size() < 2; });
                    // The reader is joining this thread and takes no more blocks, so neither the
                    // end nor an error is reported.
                    if (p->stop)
                        return;
                    // Taken over under the lock but sorted after it is released, so that freeing
                    // many rows does not hold up the reader.
                    auto spent = std::move(p->spent);
                    p->spent.clear();
                    lock.unlock();
                    // Two blocks are kept for reuse at most; the others are freed by the clear
                    // below.
                    for (auto& b : spent)
                        if (reuse.size() < 2)
                            reuse.push_back(std::move(b));
                    spent.clear();
                    if (ahead) {
                        // A failed fetch ahead counts if this block was full. After a short block
                        // the result is complete, and the fetch ahead has nothing to bring.
                        failed = failed || (more && !fetchedAhead);
                        // The statement that has just fetched is decoded next, and the other is
                        // free to fetch. The buffers belong to their statement, so the bound
                        // counts change places with them.
                        std::swap(holding, ahead);
                        std::swap(holdingBound, aheadBound);
                    } else if (more && !FetchCursorBlock(*holding)) {
                        failed = true;
                    }
                }
                // The end and its error are set together under the lock, so the reader cannot see
                // one without the other. The error is read here because the connection is the
                // worker's until it ends.
                std::lock_guard<std::mutex> lock(p->mutex);
                p->done = true;
                p->failed = failed;
                if (failed)
                    p->error = m_pDb->GetLastError();
                p->changed.notify_all();
            });
        }
        Prefetch* p = m_pPrefetch.get();
        if (p->next >= p->current.size()) {
            std::unique_lock<std::mutex> lock(p->mutex);
            p->changed.wait(lock, [p] { return p->done || !p->ready.empty(); });
            // The queue is looked at before the failure, so blocks read before an error are still
            // delivered. The error is copied once, on first sight.
            if (p->ready.empty()) {
                if (p->failed && !p->readFailed) {
                    p->readFailed = true;
                    m_sLastError = p->error;
                }
                return false;
            }
            // On the first call this hands back an empty vector, which does no harm; later it is a
            // used block for the worker to fill again.
            p->spent.push_back(std::move(p->current));
            p->current = std::move(p->ready.front());
            p->ready.pop_front();
            p->next = 0;
            p->changed.notify_all();
        }
        // The previous row goes back into the block, to be freed with it.
        std::swap(m_Row, p->current[p->next++]);
        if (m_bRowsPacked)
            UnpackRow(m_Row);
        return true;
    }
    if (!m_pQuery->Fetch()) {
        if (m_pQuery->HasFailed())
            m_sLastError = m_pDb->GetLastError();
        return false;
    }
    // A plain read binds no columns, so each value is read one by one.
    DecodeRow(*m_pQuery, m_Row, 0);
    return true;
}

// Belongs after each read, also one that ran to its end or failed: it stops the worker first,
// since closing the cursor needs the connection for itself, and then releases the statements.
bool zcDbTable::EndRead()
{
    // A failed read leaves its cursor to the transaction's end (the transaction is spoilt or the
    // link is gone).
    StopPrefetch();
    if (!m_sCursor.empty() && m_pQuery && !m_pQuery->HasFailed() && !(m_pAheadQuery && m_pAheadQuery->HasFailed()))
        m_pQuery->Execute(L"CLOSE " + m_sCursor);
    m_sCursor.clear();
    m_pAheadQuery.reset();
    m_pQuery.reset();
    // Without a current row the getters find NULL for any column.
    m_Row = {};
    m_bReading = false;
    // A read outside every atomic transaction ends its own: no snapshot is kept and no
    // transaction stays open on the server.
    if (m_pDb && OpenTransactionCount(m_pDb) == 0)
        m_pDb->CommitTrans();
    return true;
}

// An index out of range counts as NULL. A text kept as UTF-8 leaves its entry in values empty, so
// that store must be asked too before the column is called NULL.
bool zcDbTable::IsNull(int column) const
{
    return column < 0 || static_cast<size_t>(column) >= m_Row.values.size() ||
           (std::holds_alternative<std::monostate>(m_Row.values[static_cast<size_t>(column)]) &&
            !InUTF8(column));
}

// NULL and an empty text both give an empty string; IsNull tells them apart. Numbers are written
// out, and other kinds use the text form made for the log.
std::wstring zcDbTable::GetString(int column) const
{
    if (IsNull(column))
        return {};
    if (InUTF8(column))
        return zFromUTF8(m_Row.utf8[static_cast<size_t>(column)]);
    const zcDbValue& v = m_Row.values[static_cast<size_t>(column)];
    if (const std::wstring* s = std::get_if<std::wstring>(&v))
        return *s;
    if (const int32_t* i = std::get_if<int32_t>(&v))
        return std::to_wstring(*i);
    return zDbValueLogText(v);
}

// A floating-point value loses its fraction, so 2.9 gives 2. NULL, texts and dates give 0.
int32_t zcDbTable::GetInt(int column) const
{
    if (IsNull(column))
        return 0;
    const zcDbValue& v = m_Row.values[static_cast<size_t>(column)];
    if (const int32_t* i = std::get_if<int32_t>(&v))
        return *i;
    if (const double* d = std::get_if<double>(&v))
        return static_cast<int32_t>(*d);
    return 0;
}

// Stored doubles are narrowed to float, so digits beyond its precision are lost.
float zcDbTable::GetFloat(int column) const
{
    if (IsNull(column))
        return 0;
    const zcDbValue& v = m_Row.values[static_cast<size_t>(column)];
    if (const double* d = std::get_if<double>(&v))
        return static_cast<float>(*d);
    if (const int32_t* i = std::get_if<int32_t>(&v))
        return static_cast<float>(*i);
    return 0;
}

// NULL or a column that holds no date gives the default timestamp, which GetDateTime in turn makes
// a default date, provided its month is 0.
zsDbTimestamp zcDbTable::GetTimestamp(int column) const
{
    if (IsNull(column))
        return {};
    const zsDbTimestamp* t = std::get_if<zsDbTimestamp>(&m_Row.values[static_cast<size_t>(column)]);
    return t ? *t : zsDbTimestamp{};
}

zcDateTime zcDbTable::GetDateTime(int column) const { return zTimestampToDateTime(GetTimestamp(column)); }

bool zcDbTable::InsertRow(const char* format, const std::vector<zcDbValue>& values)
{
    if (!m_pDb || !format)
        return false;
    const std::string fmt = format;
    if (fmt.size() != m_Columns.size()) {
        m_sLastError = L"insert format of the wrong length for " + m_TableName;
        Log(m_sLastError);
        return false;
    }
    std::vector<zcDbValue> bound;
    bound.reserve(values.size());
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == 'n')
            continue;
        if (fmt[i] != '?' || next >= values.size()) {
            m_sLastError = L"insert format does not match the values for " + m_TableName;
            Log(m_sLastError);
            return false;
        }
        const Column& c = m_Columns[i];
        const zcDbValue& v = values[next++];
        if (const std::wstring* s = std::get_if<std::wstring>(&v)) {
            // Checked here so that the error can name the column, and before the row joins a
            // batch, where one long value would make the whole statement fail.
            const int capacity = c.nType == zDBCOL_MEMO ? m_Variant.nMemoCapacity : m_Variant.nVarcharCapacity;
            if (static_cast<long>(s->size()) > capacity) {
                m_sLastError = L"The value of column " + c.sName + L" of table " + m_TableName + L" (" +
                               std::to_wstring(s->size()) + L" characters) exceeds its maximum length (" +
                               std::to_wstring(capacity) + L")";
                m_sLastFailed = m_sLastError;
                Log(m_sLastError);
                return false;
            }
        }
        bound.push_back(v);
    }
    // Values left over mean that format and values do not belong together, so nothing is sent.
    if (next != values.size()) {
        m_sLastError = L"insert format does not match the values for " + m_TableName;
        return false;
    }
    if (BatchesInserts()) {
        // One statement serves one format, so a change of format sends the waiting rows first. If
        // that fails, the new row is not taken.
        if (m_nPendingRows && m_sPendingFormat != fmt && !FlushInserts())
            return false;
        m_sPendingFormat = fmt;
        for (const zcDbValue& v : bound)
            if (const std::wstring* t = std::get_if<std::wstring>(&v))
                m_nPendingChars += t->size();
        m_aPendingValues.insert(m_aPendingValues.end(), std::make_move_iterator(bound.begin()),
                                std::make_move_iterator(bound.end()));
        // With a batch size of 3 the first two rows just wait and the third sends all of them.
        // Reaching 8388608 characters of text sends them earlier.
        if (++m_nPendingRows < static_cast<size_t>(m_nBatchRows) && m_nPendingChars < kMaxPendingChars)
            return true;
        return FlushInserts();
    }
    return SendInserts(fmt, 1, bound);
}

// A size of 1 or less means that each row is sent by itself.
void zcDbTable::SetInsertBatch(int rows) { m_nBatchRows = std::max(1, rows); }

// Gives a batch size without setting it. PostgreSQL can take far more rows because SendArrayInsert
// binds one array per column; the VALUES form binds a parameter per value, so 1000 rows of 5 bound
// columns already need 5000.
int zcDbTable::GetBulkInsertRows() const
{
    switch (m_Variant.eDbms) {
    case zeDbms::SQLite: return 100;
    case zeDbms::PostgreSQL: return 10000;
    default: return 1000;
    }
}

// Rows are gathered just inside an atomic transaction, whose end sends them, and on the servers
// listed here; elsewhere a row goes out at once.
bool zcDbTable::BatchesInserts() const
{
    return m_nBatchRows > 1 && m_bGatherInserts &&
           (m_Variant.eDbms == zeDbms::SQLite || m_Variant.eDbms == zeDbms::PostgreSQL ||
            m_Variant.eDbms == zeDbms::MySQL);
}

// The waiting rows are taken out before they are sent, so a refused batch is not sent a second
// time by a later flush. The room is reserved again for a next batch of the same size.
bool zcDbTable::FlushInserts()
{
    if (!m_nPendingRows)
        return true;
    const size_t rows = m_nPendingRows;
    std::vector<zcDbValue> values;
    values.swap(m_aPendingValues);
    m_aPendingValues.reserve(values.size());
    m_nPendingRows = 0;
    m_nPendingChars = 0;
    return SendInserts(m_sPendingFormat, rows, values);
}

// The array form needs at least two rows, and each value must be NULL, an integer in an integer
// column or a text in a text column. A single date or float sends the whole batch in the VALUES
// form.
bool zcDbTable::SendsAsArrays(const std::string& fmt, size_t rows, const std::vector<zcDbValue>& values) const
{
    if (m_Variant.eDbms != zeDbms::PostgreSQL || rows < 2)
        return false;
    size_t next = 0;
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < fmt.size(); ++i) {
            if (fmt[i] == 'n')
                continue;
            const zcDbValue& v = values[next++];
            const int type = m_Columns[i].nType;
            const bool text = type == zDBCOL_VARCHAR || type == zDBCOL_MEMO;
            if (!std::holds_alternative<std::monostate>(v) &&
                !(type == zDBCOL_INTEGER && std::holds_alternative<int32_t>(v)) &&
                !(text && std::holds_alternative<std::wstring>(v)))
                return false;
        }
    return true;
}

// The prepared statement is kept as long as format and row count stay the same, so equal batches
// are parsed once. A shorter last batch needs a new one.
bool zcDbTable::SendInserts(const std::string& fmt, size_t rows, const std::vector<zcDbValue>& values)
{
    if (SendsAsArrays(fmt, rows, values))
        return SendArrayInsert(fmt, rows, values);
    if (!m_pInsert || m_sInsertFormat != fmt || m_nInsertRows != rows) {
        std::wstring sql = L"INSERT INTO " + Q(m_TableName) + L" (";
        std::wstring marks;
        for (size_t i = 0; i < m_Columns.size(); ++i) {
            sql += (i ? L"," : L"") + Q(m_Columns[i].sName);
            marks += (i ? L"," : L"") + (fmt[i] == 'n' ? m_Variant.sNowExpression : std::wstring(L"?"));
        }
        sql += L") VALUES (" + marks + L")";
        for (size_t r = 1; r < rows; ++r)
            sql += L",(" + marks + L")";
        m_pInsert = std::make_unique<zcDbStatement>(*m_pDb);
        m_sInsertFormat = fmt;
        m_nInsertRows = rows;
        if (!m_pInsert->Prepare(sql)) {
            m_pInsert.reset();
            return RunFailed(sql, values);
        }
    }
    // After a failure the statement is dropped, and the next insert prepares a new one.
    if (!m_pInsert->ExecutePrepared(values)) {
        std::wstring sql = L"INSERT INTO " + Q(m_TableName);
        m_pInsert.reset();
        return RunFailed(sql, values);
    }
    return true;
}

// Turns the rows into columns: (1, a"b) and (2, NULL) become the two parameters {1,2} and
// {"a\"b",NULL}, which unnest turns back into rows on the server.
bool zcDbTable::SendArrayInsert(const std::string& fmt, size_t rows, const std::vector<zcDbValue>& values)
{
    // One array literal per bound column: integers as written, texts in double quotes with '"' and '\'
    // escaped, NULL unquoted.
    std::vector<size_t> bound;
    for (size_t i = 0; i < fmt.size(); ++i)
        if (fmt[i] != 'n')
            bound.push_back(i);
    std::vector<zcDbValue> arrays(bound.size());
    for (size_t b = 0; b < bound.size(); ++b) {
        std::wstring literal;
        literal.reserve(rows * 8);
        literal += L'{';
        for (size_t r = 0; r < rows; ++r) {
            if (r)
                literal += L',';
            // The values lie row by row without the 'n' columns: with 3 bound columns, row 2 and
            // column 1, both counted from 0, are at 2 * 3 + 1 = 7.
            const zcDbValue& v = values[r * bound.size() + b];
            if (const int32_t* n = std::get_if<int32_t>(&v)) {
                literal += std::to_wstring(*n);
            } else if (const std::wstring* t = std::get_if<std::wstring>(&v)) {
                literal += L'"';
                for (const wchar_t c : *t) {
                    if (c == L'"' || c == L'\\')
                        literal += L'\\';
                    literal += c;
                }
                literal += L'"';
            } else {
                literal += L"NULL";
            }
        }
        literal += L'}';
        arrays[b] = std::move(literal);
    }
    // Row count 0 marks the array form. Its text does not depend on the number of rows, so batches
    // of any size share it, while SendInserts, with one row or more, never mistakes it for its
    // own.
    if (!m_pInsert || m_sInsertFormat != fmt || m_nInsertRows != 0) {
        std::wstring columns, select, unnest, names;
        // i runs over all columns, b over the bound ones. Integer, text and time columns give
        // "SELECT c0,c1," plus the server's time expression, from "unnest(CAST(? AS
        // integer[]),CAST(? AS text[])) AS u(c0,c1)".
        for (size_t i = 0, b = 0; i < m_Columns.size(); ++i) {
            columns += (i ? L"," : L"") + Q(m_Columns[i].sName);
            if (fmt[i] == 'n') {
                select += (i ? L"," : L"") + m_Variant.sNowExpression;
                continue;
            }
            const std::wstring name = L"c" + std::to_wstring(b++);
            select += (i ? L"," : L"") + name;
            names += (names.empty() ? L"" : L",") + name;
            unnest += (unnest.empty() ? L"" : L",") +
                      std::wstring(m_Columns[i].nType == zDBCOL_INTEGER ? L"CAST(? AS integer[])" : L"CAST(? AS text[])");
        }
        const std::wstring sql = L"INSERT INTO " + Q(m_TableName) + L" (" + columns + L") SELECT " + select +
                                 L" FROM unnest(" + unnest + L") AS u(" + names + L")";
        m_pInsert = std::make_unique<zcDbStatement>(*m_pDb);
        m_sInsertFormat = fmt;
        m_nInsertRows = 0;
        if (!m_pInsert->Prepare(sql)) {
            m_pInsert.reset();
            return RunFailed(sql, values);
        }
    }
    if (!m_pInsert->ExecutePrepared(arrays)) {
        m_pInsert.reset();
        return RunFailed(L"INSERT INTO " + Q(m_TableName), values);
    }
    return true;
}

// Needs a connection. The kept time is replaced when the answer could be parsed and otherwise left
// alone.
bool zcDbTable::QueryServerTime()
{
    zcDbStatement statement(*m_pDb);
    if (!statement.Execute(m_Variant.sServerTimeQuery) || !statement.Fetch())
        return false;
    const zcDbValue v = statement.GetValue(0, zcDbStatement::kText);
    zsDbTimestamp t;
    const std::wstring* s = std::get_if<std::wstring>(&v);
    if (!s || !zParseDbTimestamp(*s, t))
        return false;
    m_pNow = std::make_unique<zcDateTime>(zTimestampToDateTime(t));
    return true;
}

// Success does not mean that a row was changed: m_nLastRowCount tells how many, and it is -1 if
// the statement failed. For one assignment the server's time takes precedence over adding, and
// adding over a plain value.
bool zcDbTable::Update(const std::vector<zsDbAssignment>& set, const zsDbCondition& condition)
{
    if (!m_pDb || set.empty() || !FlushInserts())
        return false;
    if (!m_bInTransaction)
        Log(L"Update of [" + m_TableName + L"] without first starting a transaction");
    std::wstring sql = L"UPDATE " + Q(m_TableName) + L" SET ";
    std::vector<zcDbValue> values;
    bool serverTime = false;
    for (size_t i = 0; i < set.size(); ++i) {
        const int column = FindColumn(set[i].sColumn);
        if (column < 0) {
            m_sLastError = L"unknown column " + set[i].sColumn + L" of " + m_TableName;
            return false;
        }
        sql += (i ? L", " : L"") + Q(set[i].sColumn) + L" = ";
        if (set[i].bServerTime) {
            sql += m_Variant.sNowExpression;
            serverTime = true;
        } else if (set[i].bAdd) {
            // The server does the addition on the stored value, so the caller need not read it
            // first.
            sql += L"(" + Q(set[i].sColumn) + L" + ?)";
            values.push_back(set[i].value);
        } else {
            sql += L"?";
            values.push_back(set[i].value);
        }
    }
    std::wstring where;
    // Appends its values after those of the SET part, matching the order of the marks in the
    // statement.
    if (!ConditionText(condition, where, values)) {
        m_sLastError = L"unknown column in the condition of " + m_TableName;
        return false;
    }
    sql += where;
    // Lets the update itself report the time it wrote, which saves a second query and gives
    // exactly the stored moment.
    const bool returning = serverTime && m_Variant.bUseReturning && m_Variant.eDbms == zeDbms::PostgreSQL;
    if (returning)
        sql += L" RETURNING " + m_Variant.sNowExpression;
    zcDbStatement statement(*m_pDb);
    m_nLastRowCount = -1;
    if (!statement.Execute(sql, values)) {
        Log(sql);
        return RunFailed(sql, values);
    }
    m_nLastRowCount = statement.GetRowCount();
    if (returning) {
        if (statement.Fetch()) {
            const zcDbValue v = statement.GetValue(0, zcDbStatement::kText);
            zsDbTimestamp t;
            if (const std::wstring* s = std::get_if<std::wstring>(&v); s && zParseDbTimestamp(*s, t))
                m_pNow = std::make_unique<zcDateTime>(zTimestampToDateTime(t));
        }
        // The result is closed before QueryServerTime runs another statement, since some drivers
        // allow one open result per connection.
        statement.CloseCursor();
        if (!m_pNow)
            QueryServerTime();
    } else if (m_Variant.bQueryTimeAfterUpdate || serverTime) {
        statement.CloseCursor();
        QueryServerTime();
    }
    return true;
}

// A condition without terms deletes all rows of the table.
bool zcDbTable::Delete(const zsDbCondition& condition)
{
    if (!m_pDb || !FlushInserts())
        return false;
    if (!m_bInTransaction)
        Log(L"Delete from [" + m_TableName + L"] without first starting a transaction");
    std::wstring where;
    std::vector<zcDbValue> values;
    if (!ConditionText(condition, where, values)) {
        m_sLastError = L"unknown column in the condition of " + m_TableName;
        return false;
    }
    const std::wstring sql = L"DELETE FROM " + Q(m_TableName) + where;
    m_nLastRowCount = -1;
    if (!m_pDb->ExecSql(sql, values))
        return RunFailed(sql, values);
    m_nLastRowCount = m_pDb->GetRowCount();
    return true;
}

// Gives one statement where the update can return the new value, and leaves readBack empty to say
// so; otherwise readBack is the query to run after it. SQL Server's returning clause must stand
// between SET and WHERE, the others' at the end.
void zcDbTable::IncrementStatements(const std::wstring& column, const std::wstring& where, std::wstring& update,
                                    std::wstring& readBack) const
{
    const std::wstring c = Q(column);
    readBack.clear();
    if (m_Variant.bUseReturning && m_Variant.eDbms == zeDbms::MSSQLServer) {
        update = L"UPDATE " + Q(m_TableName) + L" SET " + c + L" = (" + c + L"+?) " +
                 zSqlPattern(m_Variant.sReturningClause, c) + where;
        return;
    }
    update = L"UPDATE " + Q(m_TableName) + L" SET " + c + L" = (" + c + L"+?)" + where;
    if (m_Variant.bUseReturning && !m_Variant.sReturningClause.empty())
        update += L" " + zSqlPattern(m_Variant.sReturningClause, c);
    else
        readBack = L"SELECT " + c + L" FROM " + Q(m_TableName) + where;
}

// Reserves count consecutive numbers and returns the first: a stored 10 with count 5 becomes 15,
// the result is 11, and the caller owns 11 to 15. 0 means failure. It works on a separate
// connection, so it does not see a row the main transaction has inserted but not committed.
int32_t zcDbTable::Increment(const std::wstring& column, const zsDbCondition& condition, int count)
{
    if (!m_pDb || count < 1 || FindColumn(column) < 0)
        return 0;
    if (m_bReading)
        Log(L"Increment of [" + m_TableName + L"] during a read");
    std::wstring where;
    std::vector<zcDbValue> whereValues;
    if (!ConditionText(condition, where, whereValues))
        return 0;
    std::wstring update, readBack;
    IncrementStatements(column, where, update, readBack);
    std::vector<zcDbValue> values{zcDbValue(int32_t(count))};
    values.insert(values.end(), whereValues.begin(), whereValues.end());

    // Held to the end, so the counters of this process run one after another and the shared map
    // and connections have one user at a time.
    std::lock_guard<std::mutex> lock(g_mutexCounter);
    std::unique_ptr<zcDbConnection>& own = g_CounterConnections[m_pDb->GetSerial()];
    // Opened at the first use and again after a loss, with the main connection's own settings.
    if (!own || !own->IsOpen() || own->IsConnectionLost()) {
        own = std::make_unique<zcDbConnection>();
        if (!own->Open(m_pDb->GetConnectInfo())) {
            m_sLastError = own->GetLastError();
            own.reset();
            return 0;
        }
    }
    zcDbStatement statement(*own);
    int64_t value = 0;
    bool ok = statement.Execute(update, values);
    if (ok && readBack.empty()) {
        ok = statement.Fetch();
    } else if (ok) {
        // No changed row means there is no counter to read. A count of -1, which ODBC uses for
        // unknown, passes, and the query below then decides.
        ok = statement.GetRowCount() != 0;
        statement.CloseCursor();
        // Runs before the commit, so the update's own change is what it reads. It gets the
        // condition's values without the count, for which its text has no mark.
        ok = ok && statement.Execute(readBack, whereValues) && statement.Fetch();
    }
    if (ok) {
        const zcDbValue v = statement.GetValue(0, zcDbStatement::kInteger);
        ok = std::holds_alternative<int32_t>(v);
        if (ok)
            value = std::get<int32_t>(v);
    }
    statement.CloseCursor();
    // The commit makes the numbers final before they are handed out. The rollback ends the
    // transaction, so that the counter's row does not stay locked.
    if (!ok || !own->CommitTrans()) {
        m_sLastError = own->GetLastError();
        m_sLastFailed = update;
        own->RollbackTrans();
        return 0;
    }
    // In 64 bits, so that the subtraction and the range check cannot overflow. A first number
    // below 1 is reported as 0, because 0 stands for failure.
    const int64_t previous = value - count;
    if (previous + 1 <= 0 || previous + 1 > INT32_MAX)
        return 0;
    return static_cast<int32_t>(previous + 1);
}

// Gives the time kept by the last update once and then forgets it. A second call, or one without
// such an update, logs an error and falls back on this machine's clock, which may differ from the
// server's.
zcDateTime zcDbTable::GetLastNow()
{
    if (m_pNow && m_pNow->IsValid()) {
        const zcDateTime now = *m_pNow;
        m_pNow.reset();
        return now;
    }
    Log(m_pNow ? L"ERROR: m_pNow Not Valid" : L"ERROR: m_pNow NULL!!!!!!!!");
    m_pNow.reset();
    return zcDateTime::Now();
}

std::wstring zcDbTable::FormatDate(const zcDateTime& when) const
{
    return zSqlDateLiteral(m_Variant, zDateTimeToTimestamp(when));
}

// Must run while the connection object still exists, since its serial is the key. The two locks
// are taken one after the other, never together, and the second waits for a running increment
// before the counter connection goes.
void zcDbTable::ForgetConnection(zcDbConnection* connection)
{
    {
        std::lock_guard<std::mutex> lock(g_mutexTransactions);
        g_OpenTransactions.erase(connection->GetSerial());
        g_TransactionFailed.erase(connection->GetSerial());
    }
    std::lock_guard<std::mutex> lock(g_mutexCounter);
    g_CounterConnections.erase(connection->GetSerial());
}

// Uses find, not the index operator, so that asking about an unknown connection adds no entry.
// EndRead relies on 0 to know that it may commit.
int zcDbTable::OpenTransactionCount(zcDbConnection* connection)
{
    std::lock_guard<std::mutex> lock(g_mutexTransactions);
    const auto it = g_OpenTransactions.find(connection->GetSerial());
    return it == g_OpenTransactions.end() ? 0 : static_cast<int>(it->second.size());
}
