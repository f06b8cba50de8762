/*
 * Builds the SQL text of a publishing run: set-up statements, row inserts and closing statements.
 * zCheckOnlineSQLSettings has to pass first, because the charset and collation names later go into
 * statements unescaped. Text values pass through the string escaping and table names through the
 * back-quote quoting. The functions share no state; zcSQLRowPacker alone keeps some, the rows
 * still waiting for their statement.
 */
#include "editor/publishing/onlinesql.h"

#include <algorithm>

#include "quendle/text/format.h"
#include "quendle/text/utf.h"

namespace {

// An empty text passes, as all_of is true for no characters. An unset charset or collation
// therefore gets through the check; Tail writes nothing for it and zOnlineSetNames falls back to
// utf8.
bool IsSQLWord(const std::wstring& text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
    });
}

std::string N(int64_t v) { return std::to_string(v); }

// The table-options tail of the create statements.
std::string Tail(const SOnlineExportOptions& o)
{
    // Each part starts with a space because callers append the tail straight after the closing
    // bracket of the column list.
    std::string tail;
    if (!o.TableCharset.empty())
        tail += " DEFAULT CHARSET=" + zToUTF8(o.TableCharset);
    if (!o.TableCollation.empty())
        tail += " COLLATE=" + zToUTF8(o.TableCollation);
    return tail;
}

struct zsDeleteRange
{
    int64_t s, e;  // both included
};

// Cuts the title's ID range into consecutive pieces, the last one ending at nLast. With
// EntryIDBase 1, EntryIDMax 25000 and BatchSize 500, the chunk is raised to 10000 and the pieces
// are 1 to 10000, 10001 to 20000 and 20001 to 25000. If nFirst lies past nLast the list is empty.
std::vector<zsDeleteRange> DeleteRanges(const SOnlineExportOptions& o)
{
    const zsOnlineIDRange r = zOnlineIDRange(o);
    const int64_t k = zOnlineDeleteChunk(o);
    std::vector<zsDeleteRange> out;
    for (int64_t s = r.nFirst; s <= r.nLast; s += k)
        out.push_back({s, std::min(s + k - 1, r.nLast)});
    return out;
}

}  // namespace

// The replacements must stay the same as in zAppendSQLStringUTF8, which falls back to this
// function for malformed input. Writing a line feed as a backslash and the letter n also keeps a
// statement on one line.
std::wstring zEscapeSQLString(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t c : text) {
        switch (c) {
        case L'\'': out += L"''"; break;
        case L'\\': out += L"\\\\"; break;
        case L'\0': out += L"\\0"; break;
        case L'\x1a': out += L"\\Z"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string zSQLString(std::wstring_view text)
{
    // Every escaped character is ASCII, and no byte of a longer UTF-8 sequence is: the UTF-8 text
    // is escaped as it is.
    std::string utf8 = zToUTF8(text);
    // The search gets an explicit length because the set contains a NUL, which would end it early
    // as a C string.
    static constexpr char kEscaped[] = {'\'', '\\', '\0', '\x1a', '\n', '\r'};
    if (utf8.find_first_of(kEscaped, 0, sizeof kEscaped) == std::string::npos)
        return utf8;
    std::string out;
    zAppendSQLStringUTF8(out, utf8);
    return out;
}

// Copies in runs: bytes that need no escape are passed over, and an escaped byte first flushes the
// run before it. For a'b the loop appends a, then two apostrophes, and the final append adds b.
// What out already holds stays in front, so a row can be built in place.
void zAppendSQLStringUTF8(std::string& out, std::string_view utf8, bool dropLineBreaks)
{
    if (!zIsValidUTF8(utf8)) {
        std::wstring text = zFromUTF8(utf8);
        // Line breaks have to go before the escaping, which would turn them into backslash
        // sequences that this test no longer matches.
        if (dropLineBreaks)
            text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c == L'\n' || c == L'\r'; }),
                       text.end());
        zAppendUTF8(out, zEscapeSQLString(text));
        return;
    }
    out.reserve(out.size() + utf8.size() + 8);
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char* escaped;
        switch (utf8[i]) {
        case '\'': escaped = "''"; break;
        case '\\': escaped = "\\\\"; break;
        case '\0': escaped = "\\0"; break;
        case '\x1a': escaped = "\\Z"; break;
        // An empty replacement still ends the run, and that is how the line break itself gets left
        // out.
        case '\n': escaped = dropLineBreaks ? "" : "\\n"; break;
        case '\r': escaped = dropLineBreaks ? "" : "\\r"; break;
        default: continue;
        }
        out.append(utf8.data() + run, i - run);
        out.append(escaped);
        run = i + 1;
    }
    out.append(utf8.data() + run, utf8.size() - run);
}

// Characters are removed wherever they stand, not just at the ends. Back quotes stay in, since
// zSQLTableName doubles them.
std::wstring zCleanTablePrefix(const std::wstring& prefix)
{
    std::wstring out;
    for (wchar_t c : prefix)
        if (c != L'\r' && c != L'\n' && c != L'\t' && c != L' ' && c != L'\'' && c != L'"')
            out += c;
    return out;
}

// MySQL reads a doubled back quote as one character of the name, not as its end. Going byte by
// byte works for UTF-8 because no byte of a longer sequence equals an ASCII character.
std::string zSQLTableName(const std::string& prefix, std::string_view suffix)
{
    std::string out = "`";
    for (char c : prefix + std::string(suffix)) {
        out += c;
        if (c == '`')
            out += '`';
    }
    return out + "`";
}

// Returns the first problem found. The prefix is cleaned before it is measured, so tabs and line
// breaks neither count towards its length nor lead to the control character message.
std::wstring zCheckOnlineSQLSettings(const SOnlineExportOptions& o)
{
    const std::pair<const wchar_t*, const std::wstring*> words[] = {
        {L"Charset", &o.Charset}, {L"TableCharset", &o.TableCharset}, {L"TableCollation", &o.TableCollation}};
    for (const auto& [name, value] : words)
        if (!IsSQLWord(*value))
            return zStrFormat(L"The setting %ls (\"%ls\") may hold only the letters A to Z, digits and \"_\".", name,
                              value->c_str());
    const std::wstring prefix = zCleanTablePrefix(o.TablePrefix);
    // 60 characters leave four for the suffix within MySQL's limit of 64 for a table name, enough
    // for e0 to e999.
    if (prefix.size() > 60)
        return zStrFormat(L"The setting TablePrefix (\"%ls\") is longer than 60 characters.", prefix.c_str());
    for (wchar_t c : prefix)
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            return L"The setting TablePrefix holds a control character.";
    return {};
}

// Calculated in 64 bits, so a base near the limit does not overflow: 2147000000 plus 9999999 gives
// 2156999999, which the min brings down to 2147483647. An EntryIDMax below the base or past the
// range is ignored, and the range keeps its full length.
zsOnlineIDRange zOnlineIDRange(const SOnlineExportOptions& o)
{
    const int64_t top = 2147483647LL;
    zsOnlineIDRange r;
    r.nFirst = o.EntryIDBase;
    r.nLast = std::min<int64_t>(r.nFirst + 9999999, top);
    if ((int64_t)o.EntryIDMax >= r.nFirst && (int64_t)o.EntryIDMax <= r.nLast)
        r.nLast = o.EntryIDMax;
    return r;
}

int64_t zOnlineDeleteChunk(const SOnlineExportOptions& o)
{
    return std::clamp<int64_t>(o.BatchSize, 10000, 10000000);
}

// Creates, drops, deletes and inserts all take the entries table's name from here, so they agree
// on it. k has no effect with a single configuration.
std::string zOnlineEntriesSuffix(const zsOnlineSchema& schema, int k)
{
    return schema.nConfigurations <= 1 ? std::string("e") : "e" + std::to_string(k);
}

std::string zOnlineSetNames(const SOnlineExportOptions& o)
{
    return "SET NAMES '" + (o.Charset.empty() ? std::string("utf8") : zToUTF8(o.Charset)) + "';";
}

// The order is drop, create, delete, so a delete finds its table even when the same run has just
// made it.
zcSQLScript zOnlineFirstScript(const SOnlineExportOptions& o, const zsOnlineSchema& sc)
{
    zcSQLScript s;
    auto T = [&](std::string_view suffix) { return zSQLTableName(sc.sPrefix, suffix); };
    const std::string tail = Tail(o);
    // The six fixed tables are dropped whatever the Generate switches say, so none is left from a
    // run with other settings.
    if (o.OutputDropTables) {
        for (const char* suffix : {"i", "f", "j", "g", "ii", "r"})
            s.push_back("DROP TABLE IF EXISTS " + T(suffix) + ";");
        if (sc.bEntryList)
            s.push_back("DROP TABLE IF EXISTS " + T("l") + ";");
        for (int k = 0; k < sc.nConfigurations; ++k)
            s.push_back("DROP TABLE IF EXISTS " + T(zOnlineEntriesSuffix(sc, k)) + ";");
    }
    if (o.OutputCreateTables) {
        // A table that exists already keeps its columns and indexes. The row inserts name no
        // columns, so the column order in these creates has to match the order of values in the
        // row functions.
        s.push_back("CREATE TABLE if not exists " + T("i") +
                    " (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, score INT UNSIGNED, title INT UNSIGNED, "
                    "subelem_id INT UNSIGNED, INDEX(s), INDEX(title), INDEX(entry_id), INDEX(score))" +
                    tail + " COMMENT='Main search index';");
        s.push_back("CREATE TABLE if not exists " + T("j") +
                    " (s VARCHAR(511) NOT NULL, entry_id INT UNSIGNED, score INT UNSIGNED, title INT UNSIGNED, "
                    "f INT UNSIGNED, INDEX(s), INDEX(title), INDEX(entry_id), INDEX(score), INDEX(`f`))" +
                    tail + " COMMENT='Search index for field-specific search';");
        // The closing script drops and adds the index `i` of both full-text tables: made here.
        if (o.GenerateTableFullText) {
            s.push_back("CREATE TABLE if not exists " + T("f") +
                        " (i INT UNSIGNED NOT NULL, s MEDIUMTEXT NOT NULL, t INT UNSIGNED, KEY `t` (`t`), "
                        "FULLTEXT KEY `s` (`s`), INDEX(`i`))" +
                        tail + " COMMENT='Full text search index';");
            s.push_back("CREATE TABLE if not exists " + T("g") +
                        " (i INT UNSIGNED NOT NULL, s MEDIUMTEXT NOT NULL, t INT UNSIGNED, f INT UNSIGNED, KEY `t` "
                        "(`t`), FULLTEXT KEY `s` (`s`), INDEX(`f`), INDEX(`i`))" +
                        tail + ";");
        }
        if (o.GenerateTableReverseIndex)
            s.push_back("CREATE TABLE if not exists " + T("ii") +
                        " (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, score INT UNSIGNED, INDEX(s))" + tail +
                        " COMMENT='Reverse search direction search index usually for bilingual data';");
        // Its two indexes are made here and replaced (dropped, then added) by the closing script.
        if (o.GenerateTableRefs)
            s.push_back("CREATE TABLE if not exists " + T("r") +
                        " (entry_id INT UNSIGNED NOT NULL, refentry_id INT UNSIGNED NOT NULL, INDEX(`entry_id`), "
                        "INDEX(`refentry_id`))" +
                        tail + " COMMENT='Cross-references source entry ID to target entry ID';");
        if (sc.bEntryList)
            s.push_back("CREATE TABLE if not exists " + T("l") +
                        " (listnum INT UNSIGNED, entry_id INT UNSIGNED, lang INT UNSIGNED, s VARCHAR(255) NOT "
                        "NULL,title INT UNSIGNED, INDEX(`title`), INDEX(`s`), INDEX(`listnum`), INDEX(`entry_id`), "
                        "INDEX(`lang`))" +
                        tail + " COMMENT='Entry list';");
        for (int k = 0; k < sc.nConfigurations; ++k)
            s.push_back("CREATE TABLE if not exists " + T(zOnlineEntriesSuffix(sc, k)) +
                        " (entry_id INT UNSIGNED NOT NULL, html MEDIUMTEXT NOT NULL, headword TEXT NOT NULL, "
                        "PRIMARY KEY(entry_id))" +
                        tail + ";");
    }
    if (o.OutputDeleteEntries) {
        const std::vector<zsDeleteRange> ranges = DeleteRanges(o);
        // The empty item after each DELETE keeps two deletes from sharing a batch file.
        auto between = [&](std::string_view suffix, const char* column, const zsDeleteRange& r) {
            s.push_back("DELETE FROM " + T(suffix) + " WHERE `" + column + "` BETWEEN " + N(r.s) + " AND " + N(r.e) + ";");
            s.push_back("");
        };
        // Covers the same IDs as BETWEEN: the range 1 to 10000 becomes entry_id>=1 and
        // entry_id<10001.
        auto from = [&](const std::string& suffix, const zsDeleteRange& r) {
            s.push_back("DELETE FROM " + T(suffix) + " WHERE (entry_id>=" + N(r.s) + ") AND (entry_id<" + N(r.e + 1) +
                        ");");
            s.push_back("");
        };
        for (const zsDeleteRange& r : ranges) {
            between("i", "entry_id", r);
            between("j", "entry_id", r);
        }
        if (o.GenerateTableFullText)
            for (const zsDeleteRange& r : ranges) {
                between("f", "i", r);
                between("g", "i", r);
            }
        if (o.GenerateTableReverseIndex)
            for (const zsDeleteRange& r : ranges)
                from("ii", r);
        for (const zsDeleteRange& r : ranges) {
            if (o.GenerateTableRefs)
                from("r", r);
            if (sc.bEntryList)
                from("l", r);
        }
        for (const zsDeleteRange& r : ranges)
            for (int k = 0; k < sc.nConfigurations; ++k)
                from(zOnlineEntriesSuffix(sc, k), r);
    }
    return s;
}

zcSQLScript zOnlineLastScript(const SOnlineExportOptions& o, const zsOnlineSchema& sc)
{
    zcSQLScript s;
    auto T = [&](std::string_view suffix) { return zSQLTableName(sc.sPrefix, suffix); };
    // Puts the drop and the add into separate batch files through the empty item before each. The
    // index is dropped by its column's name; that fits the indexes declared without a name too, as
    // MySQL names those after their first column.
    auto rebuild = [&](const char* table, const char* index, const char* add) {
        s.push_back("");
        s.push_back("ALTER TABLE " + T(table) + " DROP INDEX `" + index + "`;");
        s.push_back("");
        s.push_back("ALTER TABLE " + T(table) + " ADD " + add + " (`" + index + "`);");
    };
    if (o.UpdateIndexes) {
        rebuild("i", "s", "INDEX");
        rebuild("j", "s", "INDEX");
        rebuild("j", "f", "INDEX");
        s.push_back("");
        if (o.GenerateTableFullText) {
            rebuild("f", "s", "FULLTEXT");
            rebuild("g", "s", "FULLTEXT");
            rebuild("f", "i", "INDEX");
            rebuild("g", "i", "INDEX");
            rebuild("g", "f", "INDEX");
            s.push_back("");
        }
        // Dropped before they are added again, so publishes do not stack copies of them.
        if (o.GenerateTableRefs) {
            rebuild("r", "entry_id", "INDEX");
            rebuild("r", "refentry_id", "INDEX");
            s.push_back("");
        }
        if (sc.bEntryList) {
            rebuild("l", "entry_id", "INDEX");
            // The set-up script makes listnum a plain index and here it comes back as a unique
            // one, so the ADD fails if two rows hold the same position.
            rebuild("l", "listnum", "UNIQUE");
            s.push_back("");
        }
    }
    auto optimize = [&](const char* table) {
        s.push_back("");
        s.push_back("OPTIMIZE TABLE " + T(table) + ";");
    };
    optimize("i");
    if (sc.bEntryList)
        optimize("l");
    if (o.GenerateTableFullText)
        optimize("f");
    if (o.GenerateTableRefs)
        optimize("r");
    if (o.GenerateTableReverseIndex)
        optimize("ii");
    optimize("j");
    return s;
}

std::string zOnlineEntryRow(const zsOnlineSchema& sc, int k, int64_t entryID, std::wstring_view html,
                            std::wstring_view headword)
{
    return "INSERT INTO " + zSQLTableName(sc.sPrefix, zOnlineEntriesSuffix(sc, k)) + " VALUES (" + N(entryID) + ",'" +
           zSQLString(html) + "','" + zSQLString(headword) + "');";
}

// Only the HTML loses its line breaks; those of the headword are escaped and kept.
std::string zOnlineEntryRowUTF8(const zsOnlineSchema& sc, int k, int64_t entryID, std::string_view htmlUTF8,
                                std::wstring_view headword)
{
    std::string row = "INSERT INTO " + zSQLTableName(sc.sPrefix, zOnlineEntriesSuffix(sc, k)) + " VALUES (";
    row += N(entryID);
    row += ",'";
    zAppendSQLStringUTF8(row, htmlUTF8, true);
    row += "','";
    zAppendSQLStringUTF8(row, zToUTF8(headword));
    row += "');";
    return row;
}

std::string zOnlineRefRow(const zsOnlineSchema& sc, int64_t entryID, int64_t refEntryID)
{
    return "INSERT INTO " + zSQLTableName(sc.sPrefix, "r") + " VALUES(" + N(entryID) + "," + N(refEntryID) + ");";
}

// The arguments fill listnum, entry_id, lang, s and title in that order, so list ends up in the
// column lang.
std::string zOnlineListRow(const zsOnlineSchema& sc, int64_t position, int64_t entryID, int list,
                           std::wstring_view text, int64_t titleID)
{
    return "INSERT INTO " + zSQLTableName(sc.sPrefix, "l") + " VALUES(" + N(position) + "," + N(entryID) + "," +
           N(list) + ",'" + zSQLString(text) + "'," + N(titleID) + ");";
}

// The candidate length counts the prefix, the pending rows, a comma if there are any, the new row
// and the semicolon. With a prefix of 30 bytes and 340 pending, a row of 28 gives 30 + 340 + 1 +
// 28 + 1 = 400, which is not below the limit: the pending rows go out and the new row waits. Rows
// keep their order.
std::string zcSQLRowPacker::Add(const std::string& row)
{
    const size_t candidate = m_sPrefix.size() + m_sPending.size() + (m_sPending.empty() ? 0 : 1) + row.size() + 1;
    if (candidate < kLimit) {
        if (!m_sPending.empty())
            m_sPending += ',';
        m_sPending += row;
        return {};
    }
    if (m_sPending.empty())
        return m_sPrefix + row + ";";
    std::string out = m_sPrefix + m_sPending + ";";
    // This row may itself be too long; the next Add or Flush then writes it as a statement of its
    // own.
    m_sPending = row;
    return out;
}

// Has to follow the last Add, or the rows still pending never reach a statement.
std::string zcSQLRowPacker::Flush()
{
    if (m_sPending.empty())
        return {};
    std::string out = m_sPrefix + m_sPending + ";";
    m_sPending.clear();
    return out;
}
