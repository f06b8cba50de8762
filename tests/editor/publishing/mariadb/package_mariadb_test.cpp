// The publishing package loaded into the run's throwaway MariaDB server, each batch file on a
// fresh connection of the command-line client, as the receiving server runs them; the headword
// rows of the main index against a recount by Python (index_dictionary.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "../onlinepackage.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

// Reads the settings of the running test server. Without the variable or the file the map is
// empty, which SetUp takes as no server.
std::map<std::string, std::string> ServerEnv()
{
    std::map<std::string, std::string> env;
    const char* state = std::getenv("MARIADBTEST_STATE");
    if (!state)
        return env;
    std::ifstream in(std::string(state) + "/env");
    std::string line;
    while (std::getline(in, line))
        if (auto eq = line.find('='); eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    return env;
}

// Inside single quotes the shell takes everything literally, including the backticks that the SQL
// here puts around names. A single quote closes the string, is added escaped and opens it again:
// it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives each test a database of its own on the shared server. A test builds options with Record,
// writes the batch files with Publish, feeds them to the client with Load and asks for the result
// with Sql. Load and the CREATE statement report success as an empty string.
struct PublishingDatabase : ::testing::Test {
    // db stays empty until SetUp has found a server, and TearDown relies on that.
    std::string socket, db;
    zsTestFolder folder;
    zsScriptedUI ui;
    // Counts the tests of this process. Together with the process ID it gives names that differ
    // between tests and between processes running at the same time.
    static int serial;

    void SetUp() override
    {
        const auto env = ServerEnv();
        if (!env.count("MARIADBTEST_SOCKET")) {
            const char* state = std::getenv("MARIADBTEST_STATE");
            std::string why = "no MariaDB test server";
            if (state) {
                // The first line of this file, if there is one, says why the server did not start
                // and is added to the message.
                std::ifstream failed(std::string(state) + "/failed");
                std::string reason;
                if (std::getline(failed, reason))
                    why += ": " + reason;
            }
            // With CI set to "true" a missing server fails the test instead of skipping it, so the
            // suite cannot pass there without having run. FAIL returns from SetUp.
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        socket = env.at("MARIADBTEST_SOCKET");
        // The program registers its formatted exporters at start-up; the search tables render
        // entries with it. Here the core's own stands in.
        registered = g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary",
                                                                            [] { return new zcExportFormatted; });
        // Set before the database is created, so that TearDown also drops one whose creation
        // reported something.
        db = "zdpub" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
        ASSERT_EQ(Sql("", "CREATE DATABASE `" + db + "`"), "");
    }
    bool registered = false;
    // GoogleTest calls this after a skipped or failed SetUp too, hence the two conditions.
    // Emptying the registry lets the next test register its exporter afresh.
    void TearDown() override
    {
        if (registered)
            g_FormattedExporterRegistry.UnregisterAll();
        if (!db.empty())
            Sql("", "DROP DATABASE IF EXISTS `" + db + "`");
    }
    // --no-defaults has to be the first option; it keeps option files of the machine from changing
    // the connection or the character set.
    std::string Client() const { return "mariadb --no-defaults --socket=" + Quote(socket) + " -u root"; }
    /// Tab-separated rows of a query (no column names).
    std::string Sql(const std::string& database, const std::string& query) const
    {
        // -N leaves out the column names and -B separates columns by tabs. Error messages are
        // joined to the output, so a failing query shows up in the comparison with its own words.
        const std::string cmd = Client() + " -N -B " + (database.empty() ? "" : Quote(database)) + " -e " + Quote(query) + " 2>&1";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
    /// Runs every batch file of the run on its own connection; the files that failed, with the
    /// client's words.
    std::string Load(const std::vector<std::wstring>& files, const std::string& database) const
    {
        // Remains empty if all files load. A failing file does not stop the ones after it, so one
        // run names all that fail.
        std::string failed;
        for (const std::wstring& f : files) {
            const std::string cmd = Client() + " " + Quote(database) + " < " + Quote(zToUTF8(f)) + " 2>&1";
            std::string out;
            FILE* p = ::popen(cmd.c_str(), "r");
            char buf[4096];
            size_t n;
            while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            // A client that could not be started counts as failed through the -1. Output of a
            // client that ended with status 0 is dropped.
            const int rc = p ? ::pclose(p) : -1;
            if (rc != 0)
                failed += zToUTF8(f) + ": " + out + "\n";
        }
        return failed;
    }
    // Options for a repeated publish: rows are deleted and written again, and tables are neither
    // dropped nor created unless a test asks for it. Entry IDs count up from base, so titles with
    // bases 10000000 and 20000000 share the tables without meeting.
    SOnlineExportOptions Record(uint32_t base = 10000000) const
    {
        SOnlineExportOptions o;
        o.OutputFolder = folder.W();
        o.TablePrefix = L"t";
        o.EntryIDBase = base;
        o.OutputDeleteEntries = true;
        o.UpdateIndexes = true;
        o.BatchSize = 10000000;  // one delete per table: a few dozen files per publish
        return o;
    }
    /// Publishes the document; the batch files.
    std::vector<std::wstring> Publish(zcDocument* doc, const SOnlineExportOptions& o)
    {
        COnlineExporter run(doc, &o, SExportOptions{}, ui);
        // Run returns 1 on success. The files are returned even after a failure, so the test goes
        // on to load what was written.
        EXPECT_EQ(run.Run(), 1) << zToUTF8(run.Error());
        return run.Files();
    }
    // Describes the indexes of eight tables as one text. The sorting makes two calls comparable,
    // so an index lost, added or changed by a publish shows as a difference.
    std::string Indexes(const std::string& prefix = "t") const
    {
        std::string all;
        for (const char* t : {"i", "j", "f", "g", "ii", "r", "l", "e"})
            all += Sql(db, "SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME, INDEX_TYPE FROM information_schema.STATISTICS "
                           "WHERE TABLE_SCHEMA='" + db + "' AND TABLE_NAME='" + prefix + t +
                           "' ORDER BY INDEX_NAME, SEQ_IN_INDEX");
        return all;
    }
};
int PublishingDatabase::serial = 0;

// The last field lists link targets, counted from 0 through both sections: apple's 2 is the Greek
// entry, and the 1 of the smile entry is apple in the other section. The first headword reaches
// the table as "bank 2", without its format codes and plus sign. The quote and the backslash in
// the Greek entry's text test the escaping in the SQL.
std::vector<std::vector<zsTestEntry>> Words()
{
    return {{{"%bbank%b+", 2, "Ufer"}, {"apple", 0, "Apfel", {2}}, {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", 0, "it's a \\ word"}},
            {{"\xE6\xBC\xA2\xE5\xAD\x97", 0, "Han"}, {"smile \xF0\x9F\x98\x80", 0, "emoji", {1}}}};
}

// Upper-case digits, two to a byte, as the server's HEX() writes them: the bytes CE BB give
// "CEBB". Comparing hex keeps the query in ASCII and tests bytes, where comparing text would
// follow the collation.
std::string Hex(const std::string& bytes)
{
    static const char* d = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char shifted right would index before the digits.
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

TEST_F(PublishingDatabase, AFirstPublishLoadsAndRepublishingKeepsTheIndexes)
{
    auto doc = zMakeTestDictionary(Words());
    SOnlineExportOptions o = Record();
    // The database is still empty, so the statements that drop tables must also load when there is
    // nothing to drop.
    o.OutputDropTables = o.OutputCreateTables = true;
    EXPECT_EQ(Load(Publish(doc.get(), o), db), "");
    const std::string indexes = Indexes();
    // The 0 is NON_UNIQUE, so listnum has a unique index; the 1 in the next check marks an
    // ordinary one.
    EXPECT_NE(indexes.find("listnum\t0\tlistnum"), std::string::npos) << indexes;
    EXPECT_NE(indexes.find("i\t1\ti\tBTREE"), std::string::npos) << indexes;
    // From here on the tables stay, and the rows are replaced inside them.
    o.OutputDropTables = o.OutputCreateTables = false;
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Load(Publish(doc.get(), o), db), "") << "publish " << n + 2;
        EXPECT_EQ(Indexes(), indexes) << "publish " << n + 2;
    }
    // Still five after four publishes: rows left over from an earlier one would add to the count.
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM te"), "5\n");
    EXPECT_EQ(Sql(db, "SELECT COUNT(*), COUNT(DISTINCT listnum) FROM tl"), "5\t5\n");
    // apple and the Greek entry link each other; the emoji entry's link leaves its section.
    EXPECT_EQ(Sql(db, "SELECT entry_id, refentry_id FROM tr ORDER BY 1, 2"), "10000001\t10000002\n10000002\t10000001\n");
}

TEST_F(PublishingDatabase, NonLatinTextsReadBackByteEqual)
{
    auto doc = zMakeTestDictionary(Words());
    SOnlineExportOptions o = Record();
    o.OutputCreateTables = true;
    EXPECT_EQ(Load(Publish(doc.get(), o), db), "");
    // The server's own default is latin1: the files' SET NAMES decides.
    EXPECT_EQ(Sql(db, "SELECT @@character_set_server"), "latin1\n");
    for (const std::string w : {"bank 2", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "\xE6\xBC\xA2\xE5\xAD\x97",
                                "smile \xF0\x9F\x98\x80"})
        EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM te WHERE HEX(headword)='" + Hex(w) + "'"), "1\n") << w;
    // In the articles: the Greek headword also in apple's link.
    for (const auto& [w, n] : std::vector<std::pair<std::string, std::string>>{
             {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "2\n"}, {"\xE6\xBC\xA2\xE5\xAD\x97", "1\n"}, {"\xF0\x9F\x98\x80", "1\n"}})
        EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM te WHERE LOCATE(UNHEX('" + Hex(w) + "'), html) > 0"), n) << w;
    // Two levels of escaping: the four backslashes are two in the SQL and one in the text searched
    // for, which is the single backslash of the entry.
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM te WHERE LOCATE('a \\\\ word', html) > 0"), "1\n");
}

TEST_F(PublishingDatabase, ARepublishKeepsOnlyTheExportedEntriesAndLeavesAnotherTitleAlone)
{
    auto doc = zMakeTestDictionary(Words());
    auto other = zMakeTestDictionary({{{"other", 0, "x"}, {"title", 0, "y"}}});
    SOnlineExportOptions first = Record(10000000), second = Record(20000000);
    // Both titles write CREATE statements, and the first does so again below, so these must load
    // over existing tables and keep the rows in them.
    first.OutputCreateTables = second.OutputCreateTables = true;
    EXPECT_EQ(Load(Publish(doc.get(), first), db), "");
    EXPECT_EQ(Load(Publish(other.get(), second), db), "");
    auto fewer = zMakeTestDictionary({{{"apple", 0, "Apfel"}, {"pear", 0, "Birne"}}});
    EXPECT_EQ(Load(Publish(fewer.get(), first), db), "");
    // apple was published before and pear is new; bank and the Greek entry have to be gone. The
    // range at 20000000 belongs to the other title and must be untouched.
    EXPECT_EQ(Sql(db, "SELECT headword FROM te WHERE entry_id < 20000000 ORDER BY 1"), "apple\npear\n");
    EXPECT_EQ(Sql(db, "SELECT headword FROM te WHERE entry_id >= 20000000 ORDER BY 1"), "other\ntitle\n");
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM tl WHERE entry_id >= 20000000"), "2\n");
    // The links of the first publish have to go with its entries, since the smaller dictionary has
    // none.
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM tr"), "0\n");
}

TEST_F(PublishingDatabase, APrefixMadeToBreakOutNamesItsTablesAndDropsNothing)
{
    const std::string victim = db + "_y";
    ASSERT_EQ(Sql("", "CREATE DATABASE `" + victim + "`"), "");
    auto doc = zMakeTestDictionary(Words());
    SOnlineExportOptions o = Record();
    // Holds a backtick, the character that ends a quoted name, and comments in place of blanks.
    // The whole of it must end up inside the table name.
    o.TablePrefix = zFromUTF8("x`;DROP/**/DATABASE/**/" + victim + ";--");
    o.OutputDropTables = o.OutputCreateTables = true;
    EXPECT_EQ(Load(Publish(doc.get(), o), db), "");
    EXPECT_EQ(Sql("", "SHOW DATABASES LIKE '" + victim + "'"), victim + "\n");
    // Inside a quoted name a backtick is written twice. The e at the end is the suffix of the
    // entry table, as in te.
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM `x``;DROP/**/DATABASE/**/" + victim + ";--e`"), "5\n");
    // TearDown drops the fixture's own database and not this second one.
    Sql("", "DROP DATABASE IF EXISTS `" + victim + "`");
}

TEST_F(PublishingDatabase, EveryPublishedArticleParsesAsHTML)
{
    auto doc = zMakeTestDictionary(Words());
    SOnlineExportOptions o = Record();
    o.OutputCreateTables = true;
    EXPECT_EQ(Load(Publish(doc.get(), o), db), "");
    const fs::path dump = folder.dir / "html.txt";
    // As hex each article fills exactly one line, whatever breaks or tabs it contains. The stream
    // is closed at the end of the statement, before Python opens the file.
    std::ofstream(dump) << Sql(db, "SELECT HEX(html) FROM te");
    // In strict mode the parser raises at the first error, and an exception ends Python with a
    // status other than 0. The count of rows comes first, since an empty dump would otherwise pass
    // without a single article parsed.
    const std::string check =
        std::string(ZD_PYTHON3) + " -c " +
        Quote("import sys, html5lib\n"
              "rows = [bytes.fromhex(l.strip()).decode('utf-8') for l in open(sys.argv[1]) if l.strip()]\n"
              "assert len(rows) == 5, len(rows)\n"
              "for r in rows:\n"
              "    html5lib.HTMLParser(strict=True).parseFragment(r)\n") +
        " " + Quote(dump.string());
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(PublishingDatabase, TheSearchTablesFindEachHeadwordAndTheFullTextFindsShortWords)
{
    // Headwords with parentheses, slashes and non-Latin letters; "a" stands in two entries' texts.
    auto doc = zMakeTestDictionary({{{"tea (hot)", 0, "a cup"}, {"dog/hound", 0, "canine"}},
                                    {{"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", 0, "a word"},
                                     {"\xE6\xBC\xA2\xE5\xAD\x97", 0, "Han"}}});
    SOnlineExportOptions o = Record();
    o.OutputCreateTables = true;
    // Splits "dog/hound" into "dog" and "hound", which must then lead to the entry on their own.
    o.HeadwordRegexSplitters = {L"(.+)/(.+)"};
    EXPECT_EQ(Load(Publish(doc.get(), o), db), "");
    const std::vector<std::pair<std::string, std::string>> headwords = {
        {"dog/hound", "10000000"}, {"tea (hot)", "10000001"},  // IDs in the section's order
        {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "10000002"}, {"\xE6\xBC\xA2\xE5\xAD\x97", "10000003"}};
    // The full headword is expected in exactly one row of score 100, with its parentheses or slash
    // in place.
    for (const auto& [w, id] : headwords)
        EXPECT_EQ(Sql(db, "SELECT entry_id, score FROM ti WHERE HEX(s) = '" + Hex(w) + "' AND score = 100"),
                  id + "\t100\n") << w;
    // The splitter's parts find the entry too.
    for (const char* part : {"dog", "hound"})
        EXPECT_EQ(Sql(db, std::string("SELECT DISTINCT entry_id FROM ti WHERE s = '") + part + "'"), "10000000\n") << part;
    // One-letter words are padded to the server's smallest full-text word.
    EXPECT_EQ(Sql(db, "SELECT i FROM tf WHERE MATCH(s) AGAINST('+a___' IN BOOLEAN MODE) ORDER BY i"),
              "10000001\n10000002\n");
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM tf"), "4\n");
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM tj"), "0\n") << "no client marker: no field index";
}

}  // namespace

namespace {

/// The output of a command.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

/// Lines sorted by bytes.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    // Strings compare by unsigned bytes, whatever the locale or the server's collation, so both
    // sides of a comparison come into the same order. Repeated lines are kept and must match in
    // number.
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

// A two-section dictionary written by Python as native XML and read in: its package loads, and
// the main index's score-100 rows of each headword equal what Python counts from the native XML
// export of the same document.
TEST_F(PublishingDatabase, TheHeadwordRowsOfTheMainIndexEqualPythonsRecountOfTheNativeExport)
{
    const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/editor/publishing/index_dictionary.py";
    const fs::path fixture = folder.dir / "fixture.xml", exported = folder.dir / "export.xml";
    // The script makes the fixture from the sample file. Without it the rest has nothing to read,
    // hence ASSERT.
    ASSERT_EQ(std::system((std::string(ZD_PYTHON3) + " " + Quote(script) + " write " +
                           Quote(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml") + " " + Quote(fixture.string()))
                              .c_str()),
              0);
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest read;
    read.pDoc = doc.get();
    read.pErrors = &errors;
    ASSERT_EQ(zReadNativeXMLFile(read, zFromUTF8(fixture.string())), 0);
    // The message is evaluated only when the assertion fails, that is when there is a first error
    // to show.
    ASSERT_TRUE(errors.empty()) << zToUTF8(errors[0]);
    ASSERT_EQ(doc->GetDictionary()->GetNumSections(), 2);

    SOnlineExportOptions o = Record();
    o.OutputCreateTables = true;
    o.HeadwordRegexSplitters = {L"(.+)/(.+)"};
    EXPECT_EQ(Load(Publish(doc.get(), o), db), "");
    ASSERT_TRUE(zWriteNativeXMLFile(doc.get(), zFromUTF8(exported.string())));
    const std::vector<std::string> python =
        SortedLines(Output(std::string(ZD_PYTHON3) + " " + Quote(script) + " expect " + Quote(exported.string())));
    // Keeps two empty lists from passing as equal if the script prints nothing.
    ASSERT_GT(python.size(), 10u);
    const std::vector<std::string> rows = SortedLines(
        Sql(db, "SELECT e.headword, i.s FROM te e JOIN ti i ON i.entry_id = e.entry_id WHERE i.score = 100"));
    EXPECT_EQ(rows, python);
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM te"), "10\n");
}

// The cross-reference rows equal the pairs Python counts from the native XML export of the
// published document: a mutual link once each way, a one-way link both ways, a link to itself,
// a target named twice, and no row for a link into the other section or to an unpublished entry.
TEST_F(PublishingDatabase, TheReferenceRowsEqualPythonsPairsFromTheNativeExport)
{
    // Marked incomplete, which keeps it out of the package, while it still takes number 5 in the
    // count of link targets.
    zsTestEntry unpublished{"zeta", 0, "f", {0}};
    unpublished.incomplete = true;
    // Targets count from 0 through both sections: alpha is 0, delta 3, the Greek entry 6. So
    // alpha's 1 is beta and its 6 leaves the section, gamma's 3 is a one-way link to delta,
    // delta's 3 is delta itself, and epsilon names beta twice.
    auto doc = zMakeTestDictionary({{{"alpha", 0, "a", {1, 6}},
                                     {"beta", 0, "b", {0}},
                                     {"gamma", 0, "c", {3}},
                                     {"delta", 0, "d", {3}},
                                     {"epsilon", 0, "e", {1, 1}},
                                     unpublished},
                                    {{"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", 0, "g", {7}},
                                     {"\xE6\xBC\xA2\xE5\xAD\x97", 0, "h", {0}},
                                     {"eta", 0, "i", {6}}}});
    SOnlineExportOptions o = Record();
    o.OutputCreateTables = true;
    EXPECT_EQ(Load(Publish(doc.get(), o), db), "");
    const fs::path exported = folder.dir / "export.xml";
    ASSERT_TRUE(zWriteNativeXMLFile(doc.get(), zFromUTF8(exported.string())));
    const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/editor/publishing/reference_pairs.py";
    const std::vector<std::string> python =
        SortedLines(Output(std::string(ZD_PYTHON3) + " " + Quote(script) + " " + Quote(exported.string())));
    ASSERT_GT(python.size(), 8u);
    const std::vector<std::string> rows =
        SortedLines(Sql(db, "SELECT a.headword, b.headword FROM tr r JOIN te a ON a.entry_id = r.entry_id "
                            "JOIN te b ON b.entry_id = r.refentry_id"));
    EXPECT_EQ(rows, python);
    // Counted without the joins, which would hide a row whose entry is not in te. Equal numbers
    // show that both ends of every row exist.
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM tr"), std::to_string(python.size()) + "\n");
}
