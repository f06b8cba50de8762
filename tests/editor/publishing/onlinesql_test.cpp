/*
 * Checks the SQL text that the online export produces: escaping and quoting, the settings refused
 * beforehand, the set-up and closing scripts, the row statements and the packing of index rows. A
 * script is a list of strings in which an empty string marks a break. The tests build options and
 * a small schema with the helpers below, then count or compare statements literally, so no
 * database is needed and a change in spacing can fail a test.
 */
#include "editor/publishing/onlinesql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "quendle/text/utf.h"

namespace {

// Switches on the four steps of the scripts that change tables. Their defaults in the record are
// not all on.
SOnlineExportOptions AllOn()
{
    SOnlineExportOptions o;
    o.OutputDropTables = o.OutputCreateTables = o.OutputDeleteEntries = o.UpdateIndexes = true;
    o.EntryIDBase = 10000000;
    return o;
}

// The prefix "t" gives the table names seen throughout, such as `ti` and `te`. With one
// configuration the entry table is `te`, with two the tables are `te0` and `te1`.
zsOnlineSchema Schema(int configs = 1, bool list = true)
{
    return zsOnlineSchema{"t", configs, list};
}

// Counts the statements that contain the text, not its occurrences, so a statement that holds it
// twice counts once.
size_t Count(const zcSQLScript& s, const std::string& part)
{
    return (size_t)std::count_if(s.begin(), s.end(), [&](const std::string& x) { return x.find(part) != std::string::npos; });
}

// Quotes and backslashes are doubled, while NUL, 0x1A and line breaks become backslash sequences.
// Other text goes out as UTF-8. The NUL case passes its length because the string would otherwise
// end at the NUL, and the 0x1A literal is split so that the following b is not read as another hex
// digit.
TEST(OnlineSQL, EscapingKeepsEveryValueInsideItsLiteralOnOneLine)
{
    struct Case { std::wstring in; std::string out; } cases[] = {
        {L"plain", "plain"},
        {L"it's", "it''s"},
        {L"a\\b", "a\\\\b"},
        {L"\\'", "\\\\''"},
        {std::wstring(L"a\0b", 3), "a\\0b"},
        {L"a\x1a" L"b", "a\\Zb"},
        {L"one\ntwo\r\nthree", "one\\ntwo\\r\\nthree"},
        {L"\u03BB\u03CC\u03B3\u03BF\u03C2", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82"},
        {L"\u6F22\u5B57", "\xE6\xBC\xA2\xE5\xAD\x97"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zSQLString(c.in), c.out);
}

TEST(OnlineSQL, TableNamesAreQuotedIdentifiers)
{
    EXPECT_EQ(zSQLTableName("t", "e"), "`te`");
    // A backtick inside the prefix is doubled, so the whole text stays one identifier. The
    // cleaning checked next drops spaces, quotes, tabs and line breaks.
    EXPECT_EQ(zSQLTableName("x`;DROP/**/DATABASE/**/y;--", "i"), "`x``;DROP/**/DATABASE/**/y;--i`");
    EXPECT_EQ(zCleanTablePrefix(L" my 'pre\"fix\t\r\n"), L"myprefix");
}

TEST(OnlineSQL, SettingsThatWouldLeaveTheirPlaceAreRefusedByName)
{
    // The pointer to member lets one loop put each bad value into its own field.
    struct Case { std::wstring SOnlineExportOptions::*field; std::wstring value; const wchar_t* name; } cases[] = {
        {&SOnlineExportOptions::Charset, L"utf8'; --", L"Charset"},
        {&SOnlineExportOptions::TableCharset, L"utf8mb4 ENGINE=x", L"TableCharset"},
        {&SOnlineExportOptions::TableCollation, L"a`b", L"TableCollation"},
        {&SOnlineExportOptions::TablePrefix, L"a\x01" L"b", L"TablePrefix"},
        {&SOnlineExportOptions::TablePrefix, std::wstring(61, L'p'), L"TablePrefix"},
    };
    for (const Case& c : cases) {
        // Fresh options for each case leave a single bad setting, so the name found in the message
        // must be that one.
        SOnlineExportOptions o;
        o.*c.field = c.value;
        const std::wstring why = zCheckOnlineSQLSettings(o);
        EXPECT_NE(why.find(c.name), std::wstring::npos) << why;
    }
    SOnlineExportOptions fine;
    fine.Charset = fine.TableCharset = fine.TableCollation = L"";
    // 59 letters, a space, a quote and an x make 62 characters, but cleaning leaves 60, which is
    // accepted. The 61 letters in the cases above are refused.
    fine.TablePrefix = std::wstring(59, L'p') + L" 'x";  // the cleaned prefix counts
    EXPECT_EQ(zCheckOnlineSQLSettings(fine), L"");
    // The prefix may contain a backtick, because the table name is quoted with backticks doubled.
    fine.TablePrefix = L"x`;DROP/**/DATABASE/**/y;--";
    EXPECT_EQ(zCheckOnlineSQLSettings(fine), L"");
}

TEST(OnlineSQL, SetNamesAndTheTableTail)
{
    SOnlineExportOptions o = AllOn();
    EXPECT_EQ(zOnlineSetNames(o), "SET NAMES 'utf8mb4';");
    // An empty connection charset falls back to utf8 instead of leaving the statement out.
    o.Charset.clear();
    EXPECT_EQ(zOnlineSetNames(o), "SET NAMES 'utf8';");
    zcSQLScript s = zOnlineFirstScript(o, Schema());
    EXPECT_EQ(Count(s, "CREATE TABLE if not exists `ti` (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, score INT "
                       "UNSIGNED, title INT UNSIGNED, subelem_id INT UNSIGNED, INDEX(s), INDEX(title), INDEX(entry_id), "
                       "INDEX(score)) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci COMMENT='Main search index';"),
              1u);
    // With both empty, the statement for `te` has to end right after its closing parenthesis, with
    // no charset or collation clause.
    o.TableCharset.clear();
    o.TableCollation.clear();
    s = zOnlineFirstScript(o, Schema());
    EXPECT_EQ(Count(s, "CREATE TABLE if not exists `te` (entry_id INT UNSIGNED NOT NULL, html MEDIUMTEXT NOT NULL, "
                       "headword TEXT NOT NULL, PRIMARY KEY(entry_id));"),
              1u);
}

// Each pair in counts is a piece of text and the number of statements that must contain it.
// Dropping ignores the switches for the full text, reverse index and reference tables, so `tf` and
// `tii` are dropped even when they are off, while creating obeys them. Eight drops arise in two
// ways: one view plus `tl`, or `te0` and `te1` without `tl`.
TEST(OnlineSQL, TheSetUpScriptFollowsTheSwitches)
{
    struct Case {
        const char* name;
        bool drop, create, del, list, fulltext, reverse, refs;
        int configs;
        std::vector<std::pair<std::string, size_t>> counts;
    } cases[] = {
        {"nothing", false, false, false, true, true, true, true, 1, {{"DROP", 0}, {"CREATE", 0}, {"DELETE", 0}}},
        {"drop only", true, false, false, true, true, true, true, 1,
         {{"DROP TABLE IF EXISTS", 8}, {"`tl`", 1}, {"`te`", 1}, {"CREATE", 0}}},
        {"drop, no list, two views", true, false, false, false, false, false, false, 2,
         {{"DROP TABLE IF EXISTS", 8}, {"`tl`", 0}, {"`te0`", 1}, {"`te1`", 1}, {"`tf`", 1}, {"`tii`", 1}}},
        {"create all", false, true, false, true, true, true, true, 1,
         {{"CREATE TABLE", 8}, {"INDEX(`i`)", 2}, {"INDEX(`entry_id`), INDEX(`refentry_id`)", 1}}},
        {"create without the optional tables", false, true, false, false, false, false, false, 1,
         {{"CREATE TABLE", 3}, {"`tf`", 0}, {"`tg`", 0}, {"`tii`", 0}, {"`tr`", 0}, {"`tl`", 0}}},
    };
    for (const Case& c : cases) {
        SOnlineExportOptions o;
        o.OutputDropTables = c.drop;
        o.OutputCreateTables = c.create;
        o.OutputDeleteEntries = c.del;
        o.GenerateTableFullText = c.fulltext;
        o.GenerateTableReverseIndex = c.reverse;
        o.GenerateTableRefs = c.refs;
        // Whether the list table takes part is passed in through the schema here. The record's own
        // GenerateTableList stays at its default.
        const zcSQLScript s = zOnlineFirstScript(o, Schema(c.configs, c.list));
        for (const auto& [part, n] : c.counts)
            EXPECT_EQ(Count(s, part), n) << c.name << ": " << part;
    }
}

// With max 0 the default maximum lies below the base, and the range is 10000000 to 19999999. A
// batch of 50000 splits these ten million IDs into 200 deletes per table, and a batch of 0 gives
// 1000 deletes of 10000 IDs. A batch larger than the range is cut to its end. With the maximum at
// 10099999, 100000 IDs remain and take two deletes.
TEST(OnlineSQL, TheDeletesCoverTheTitlesRangeInclusiveInChunks)
{
    struct Case { uint32_t batch, max; size_t perTable; std::string first, last; } cases[] = {
        {50000, 0, 200, "BETWEEN 10000000 AND 10049999;", "BETWEEN 19950000 AND 19999999;"},
        {0, 0, 1000, "BETWEEN 10000000 AND 10009999;", "BETWEEN 19990000 AND 19999999;"},
        {10000000, 0, 1, "BETWEEN 10000000 AND 19999999;", "BETWEEN 10000000 AND 19999999;"},
        {50000000, 0, 1, "BETWEEN 10000000 AND 19999999;", "BETWEEN 10000000 AND 19999999;"},
        // A title bounded by EntryIDMax leaves the IDs above it to its neighbour.
        {50000, 10099999, 2, "BETWEEN 10000000 AND 10049999;", "BETWEEN 10050000 AND 10099999;"},
        {50000, 10000000, 1, "BETWEEN 10000000 AND 10000000;", "BETWEEN 10000000 AND 10000000;"},
    };
    for (const Case& c : cases) {
        SOnlineExportOptions o;
        o.OutputDeleteEntries = true;
        o.EntryIDBase = 10000000;
        o.BatchSize = c.batch;
        if (c.max)
            o.EntryIDMax = c.max;
        const zcSQLScript s = zOnlineFirstScript(o, Schema());
        // Keeps the deletes of one table in script order, so the first and last show both ends of
        // the range.
        std::vector<std::string> ti;
        for (const std::string& x : s)
            if (x.rfind("DELETE FROM `ti`", 0) == 0)
                ti.push_back(x);
        // Must stop on a mismatch, since front and back need a list that is not empty.
        ASSERT_EQ(ti.size(), c.perTable) << c.batch;
        EXPECT_NE(ti.front().find(c.first), std::string::npos) << ti.front();
        EXPECT_NE(ti.back().find(c.last), std::string::npos) << ti.back();
        for (const char* t : {"`tj`", "`tf`", "`tg`", "`tii`", "`tr`", "`tl`", "`te`"})
            EXPECT_EQ(Count(s, std::string("DELETE FROM ") + t), c.perTable) << t;
        // The exclusive forms end one past the last ID.
        const std::string endPast = "(entry_id<" + std::to_string((c.max ? c.max : 19999999) + 1) + ");";  // "ii", "r", "l", "e"
        // Four tables state their upper bound as "less than". Only the final chunk of each can
        // carry this number, so the count is 4 whatever the batch size.
        EXPECT_EQ(Count(s, endPast), 4u) << endPast;
        // Every delete stands alone in its file: each is followed by a break.
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].rfind("DELETE", 0) == 0) {
                // Also guards the access to the next element, and so requires a break after the
                // last delete too.
                ASSERT_LT(i + 1, s.size());
                EXPECT_EQ(s[i + 1], "");
            }
    }
}

// An index is dropped before it is added again, and `listnum` has to come back as a unique one.
// Six tables are optimized, and `tg` is not among them.
TEST(OnlineSQL, TheClosingScriptRebuildsOnlyIndexesTheTablesHave)
{
    SOnlineExportOptions o = AllOn();
    const zcSQLScript s = zOnlineLastScript(o, Schema());
    for (const char* index : {"`ti` DROP INDEX `s`", "`tj` DROP INDEX `f`", "`tf` DROP INDEX `i`", "`tg` DROP INDEX `i`",
                              "`tr` DROP INDEX `entry_id`", "`tr` DROP INDEX `refentry_id`", "`tl` DROP INDEX `listnum`"})
        EXPECT_EQ(Count(s, index), 1u) << index;
    EXPECT_EQ(Count(s, "ALTER TABLE `tl` ADD UNIQUE (`listnum`);"), 1u);
    EXPECT_EQ(Count(s, "OPTIMIZE TABLE"), 6u);
    EXPECT_EQ(Count(s, "OPTIMIZE TABLE `tg`"), 0u);
    // Every ALTER and OPTIMIZE stands alone.
    for (size_t i = 0; i < s.size(); ++i)
        if (!s[i].empty()) {
            // Guards the access to the element before, which also means that the script has to
            // begin with a break.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(s[i - 1], "") << s[i];
        }
    // Turning off the index update removes the ALTER statements but leaves the optimizing, which
    // has a switch of its own.
    o.UpdateIndexes = false;
    const zcSQLScript optimizeOnly = zOnlineLastScript(o, Schema());
    EXPECT_EQ(Count(optimizeOnly, "ALTER"), 0u);
    EXPECT_EQ(Count(optimizeOnly, "OPTIMIZE TABLE"), 6u);
}

TEST(OnlineSQL, RowStatements)
{
    const zsOnlineSchema sc = Schema(2);
    // With two configurations, index 1 selects `te1`. Both the entry text and the headword are
    // escaped.
    EXPECT_EQ(zOnlineEntryRow(sc, 1, 10000001, L"<b>it's</b>", L"bank 2"),
              "INSERT INTO `te1` VALUES (10000001,'<b>it''s</b>','bank 2');");
    EXPECT_EQ(zOnlineRefRow(sc, 10000001, 10000002), "INSERT INTO `tr` VALUES(10000001,10000002);");
    EXPECT_EQ(zOnlineListRow(sc, 10000000, 10000001, 2, L"a\\b", 5), "INSERT INTO `tl` VALUES(10000000,10000001,2,'a\\\\b',5);");
}

// The rendered entry goes into its row as UTF-8: the statement is the one made from the wide text
// with its line breaks left out, for every escaped character, text beyond ASCII, and bytes that are
// not UTF-8 (which go the wide way and come out as U+FFFD).
TEST(OnlineSQL, TheEntryRowFromUTF8IsTheRowFromItsWideTextWithoutLineBreaks)
{
    const zsOnlineSchema sc = Schema(1);
    // The string with an embedded NUL gives its length of 5 explicitly, or it would end after the
    // first letter.
    const std::string html[] = {
        "",
        "<p class=\"x\">it's</p>",
        "a\\b\\'",
        std::string("a\0b\x1a" "c", 5),
        "one\ntwo\r\nthree\n\rfour\r",
        "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80'",
        "bad \xC3( \xED\xA0\x80 \xFF' end\n",
        "\n\r'",
    };
    // The last headword contains a line feed. Only the entry text loses its line breaks, so both
    // functions get the headword unchanged.
    const std::wstring headwords[] = {L"bank 2", L"it's \\ \u03BB\U0001F600", std::wstring(L"a\0\nb", 4)};
    for (const std::string& h : html)
        for (const std::wstring& headword : headwords) {
            // Builds the expected row the long way round: convert to wide text, take out the line
            // breaks, then use the wide function.
            std::wstring wide = zFromUTF8(h);
            wide.erase(std::remove_if(wide.begin(), wide.end(), [](wchar_t c) { return c == L'\n' || c == L'\r'; }),
                       wide.end());
            EXPECT_EQ(zOnlineEntryRowUTF8(sc, 0, 7, h, headword), zOnlineEntryRow(sc, 0, 7, wide, headword)) << h;
        }
    // A literal result as well, because the comparison above would not notice both functions being
    // wrong in the same way.
    EXPECT_EQ(zOnlineEntryRowUTF8(sc, 0, 7, "<b>it's</b>\r\n", L"bank"),
              "INSERT INTO `te` VALUES (7,'<b>it''s</b>','bank');");
}

TEST(OnlineSQL, IndexRowsArePackedUnder400BytesAndALongRowStandsAlone)
{
    const std::string prefix = "INSERT INTO `ti` VALUES";
    // Makes a row of exactly the given size. The fixed characters take 12 bytes, 2 before the
    // letters and 10 after, so the size must not be below 12, where the subtraction would wrap
    // around.
    auto row = [](size_t bytes) {
        std::string r = "('" + std::string(bytes - 12, 'w') + "',1,2,3,4)";
        EXPECT_EQ(r.size(), bytes);
        return r;
    };
    zcSQLRowPacker p(prefix);
    std::vector<std::string> out;
    // Add returns a finished statement when one is due and an empty string while the rows are
    // still being held.
    auto add = [&](const std::string& r) {
        if (std::string s = p.Add(r); !s.empty())
            out.push_back(s);
    };
    // 23 + 100 + 1 + 100 + 1 + 100 + 1 = 326, a fourth row would make 427.
    for (int i = 0; i < 4; ++i)
        add(row(100));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], prefix + row(100) + "," + row(100) + "," + row(100) + ";");
    EXPECT_LT(out[0].size(), 400u);
    add(row(400));  // the pending row goes first, the long one waits alone
    add(row(20));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], prefix + row(100) + ";");
    EXPECT_EQ(out[2], prefix + row(400) + ";");
    // Flush hands out what is still pending and leaves the packer empty, so the second call
    // returns nothing.
    EXPECT_EQ(p.Flush(), prefix + row(20) + ";");
    EXPECT_EQ(p.Flush(), "");
    // With nothing pending, a long row is written at once.
    EXPECT_EQ(p.Add(row(400)), prefix + row(400) + ";");
    EXPECT_EQ(p.Flush(), "");
    // A row that brings the statement to exactly 400 bytes is not packed.
    zcSQLRowPacker q(prefix);
    // The prefix has 23 bytes, so the second row is 175. Together that is 23 + 200 + 1 + 175 + 1 =
    // 400 with the comma and semicolon, which is not under the limit, so the first row is written
    // alone.
    EXPECT_EQ(q.Add(row(200)), "");
    EXPECT_EQ(q.Add(row(400 - 23 - 200 - 2)), prefix + row(200) + ";");
}

}  // namespace
