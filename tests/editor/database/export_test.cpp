// Save As of the sample dictionary into a new SQLite file and into a PostgreSQL database, read
// back with the systems' own command-line clients and compared with the document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

#include "editor/database/odbc.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows Split(const std::string& out)
{
    Rows rows;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        std::vector<std::string> cells;
        size_t c = 0;
        for (;;) {
            const size_t bar = line.find('|', c);
            cells.push_back(line.substr(c, bar == std::string::npos ? std::string::npos : bar - c));
            if (bar == std::string::npos)
                break;
            c = bar + 1;
        }
        rows.push_back(cells);
        start = end + 1;
    }
    return rows;
}

/// The document read from the sample file, with one CDATA and one error node added to its first
/// entry so that every kind of tree row is written.
struct Sample
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcZedraFile io;
    /// Loads a copy of the sample made in `folder` (tests run side by side).
    bool Load(const std::filesystem::path& folder)
    {
        const std::filesystem::path copy = folder / "sample.zddict";
        std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
        io.AttachDoc(doc.get());
        if (io.OpenDatasource(zFromUTF8(copy.string())) < 0)
            return false;
        int progress = 0, rc;
        std::wstring status;
        while ((rc = io.LoadDictionary(progress, status)) > 0) {
        }
        if (rc < 0)
            return false;
        io.DetachDoc();
        zcEntry* first = doc->GetDictionary()->GetLanguage(0)->GetEntry(0);
        zcNode* parent = first->GetChild(0) ? first->GetChild(0) : first;
        zcCDATA* cdata = doc->AllocateCDataNode();
        cdata->SetText(L"<b>raw & 'quoted'</b>");
        parent->AddChildLast(cdata);
        parent->AddChildLast(doc->AllocateErrorNode());
        return true;
    }
};

/// Counts of what the tree table must hold for the document's entries.
struct Expected
{
    long entries = 0, texts = 0, cdata = 0, errors = 0, refEntries = 0, refSenses = 0;
    void Walk(zcNode* node)
    {
        for (int c = 0; c < node->GetNumChildren(); ++c) {
            zcNode* child = node->GetChild(c);
            if (child->IsClass(NODE_CDATA))
                ++cdata;
            else if (child->IsClass(NODE_TEXTNODE))
                ++texts;
            else if (child->IsClass(NODE_ERROR))
                ++errors;
            else {
                if (auto* refs = dynamic_cast<zcReferences*>(child))
                    for (int x = 0; x < refs->GetNumRefEntries(); ++x) {
                        ++refEntries;
                        refSenses += refs->GetNumRefSenses(refs->GetRefEntryID(x));
                    }
                Walk(child);
            }
        }
    }
    explicit Expected(zcDocument* doc)
    {
        zcDictionary* dict = doc->GetDictionary();
        for (int s = 0; s < dict->GetNumSections(); ++s)
            for (int e = 0; e < dict->GetLanguage(s)->GetNumEntries(); ++e) {
                ++entries;
                Walk(dict->GetLanguage(s)->GetEntry(e));
            }
    }
};

enum class Backend { SQLite, PostgreSQL };

class ExportTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::SQLite) {
            m_sDsn = zFromUTF8((m_Dir.path / "dict.sqlite").string());
        } else {
            std::string whyNot;
            std::map<std::string, std::string> env;
            if (!zdtest::PgServer(env, whyNot))
                GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
            // One prefix per test in the server's database of the DSN.
            m_sDsn = L"zdpg";
            m_sPrefixBase = L"t" + std::to_wstring(getpid()) + L"_" + std::to_wstring(s_nCounter++) + L"_";
        }
        ASSERT_TRUE(m_Sample.Load(m_Dir.path));
    }

    std::wstring Prefix(const std::wstring& name) const { return m_sPrefixBase + name; }

    Rows Query(const std::string& sql)
    {
        if (GetParam() == Backend::SQLite) {
            const std::string command = "sqlite3 -batch -noheader " + (m_Dir.path / "dict.sqlite").string() + " \"" + sql + "\"";
            std::string out;
            if (FILE* p = popen(command.c_str(), "r")) {
                char buffer[4096];
                size_t n;
                while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
                    out.append(buffer, n);
                pclose(p);
            }
            return Split(out);
        }
        return Split(zdtest::Psql("postgres", sql + ";"));
    }

    long Count(const std::string& sql) { Rows r = Query(sql); return r.empty() ? -1 : std::stol(r[0][0]); }

    /// The tables whose names begin with the prefix.
    long Tables(const std::wstring& prefix)
    {
        const std::string p = zToUTF8(prefix);
        if (GetParam() == Backend::SQLite)
            return Count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND substr(name, 1, " +
                         std::to_string(p.size()) + ") = '" + p + "'");
        return Count("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND left(tablename, " +
                     std::to_string(p.size()) + ") = '" + p + "'");
    }

    static inline int s_nCounter = 0;
    zdtest::TempDir m_Dir;
    std::wstring m_sDsn;
    std::wstring m_sPrefixBase;
    Sample m_Sample;
};

std::string Errors(zcIO& io)
{
    std::string s;
    for (int i = 0; i < io.GetNumSaveErrors(); ++i)
        s += zToUTF8(io.GetSaveError(i).first) + "\n";
    return s;
}

TEST_P(ExportTest, SaveAsWritesTheWholeDocument)
{
    zcDocument* doc = m_Sample.doc.get();
    const Expected expected(doc);
    ASSERT_GT(expected.entries, 10);
    ASSERT_EQ(doc->GetUserManager()->GetNumUsers(), 0u) << "the sample has no users";
    const std::wstring prefix = Prefix(L"zd_");
    const std::string p = zToUTF8(prefix);
    zcODBC odbc;
    odbc.SetDoc(doc);
    // The first account hashes its password at the least strength the core accepts: the
    // default strength costs seconds per hash under the sanitizers.
    doc->GetUserManager()->SetHashIterations(1000);
    ASSERT_EQ(odbc.SaveAs(m_sDsn + L"|" + prefix), 1) << Errors(odbc);
    EXPECT_EQ(odbc.GetDatasource(), m_sDsn + L"|" + prefix);

    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "entries"), expected.entries);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "entries WHERE deleted <> 0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "tree WHERE type_id = 13"), expected.texts);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "tree WHERE type_id = 15"), expected.cdata);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "tree WHERE type_id = 14"), expected.errors);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "tree WHERE type_id = -1"), expected.refSenses);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "tree WHERE sortorder > 0"), expected.refEntries + expected.refSenses);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "tree WHERE type_id = 15 AND data = '<b>raw & ''quoted''</b>'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "sections"), doc->GetDictionary()->GetNumSections());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "elements"), long(doc->GetDTD()->GetNumElements()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "checkouts"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + p + "info WHERE database_lock_user_id = 0"), 1);
    // Every lemma sign as the document has it.
    std::multiset<std::string> stored, held;
    for (const auto& row : Query("SELECT name FROM " + p + "entries"))
        stored.insert(row[0]);
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; s < dict->GetNumSections(); ++s)
        for (int e = 0; e < dict->GetLanguage(s)->GetNumEntries(); ++e)
            held.insert(zToUTF8(dict->GetLanguage(s)->GetEntry(e)->GetLemmaSign()));
    EXPECT_EQ(stored, held);
    // The schema version and the next node ID.
    const Rows version = Query("SELECT schema_version FROM " + p + "document");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_NEAR(std::stod(version[0][0]), 3.1, 0.001);
    EXPECT_EQ(Count("SELECT nextnodeid FROM " + p + "nextid"), long(doc->GetIDAssigner()->GetNextID()));
    // The first account, with a hash only, logged on: the saving editor works on in it.
    const Rows users = Query("SELECT name, pass, loggedin FROM " + p + "users");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0][0], "Admin");
    EXPECT_EQ(users[0][1].rfind("$pbkdf2-sha256$", 0), 0u) << users[0][1];
    EXPECT_EQ(users[0][1].find("Vortu"), std::string::npos);
    EXPECT_EQ(users[0][2], "1");
    // Data blocks, put together from their hexadecimal chunks.
    std::map<std::string, std::string> hex;
    for (const auto& row : Query("SELECT guid, data FROM " + p + "blocks ORDER BY sortorder, number"))
        hex[row[0]] += row[1];
    for (unsigned i = 0; i < doc->GetNumBlocks(); ++i) {
        const zcBlock* block = doc->GetBlock(i);
        const std::string guid = zToUTF8(zGUIDToString(block->GetID()));
        if (guid == zToUTF8(zGUIDToString(zStringToGUID(L"{E33DA21E-E356-4194-891D-789CC4200CF1}"))))
            continue;
        ASSERT_TRUE(hex.count(guid)) << guid;
        EXPECT_EQ(hex[guid], zBinToHexU(block->GetData(), block->GetSize())) << guid;
    }
    // Entries now count as stored and the document logged on as the first account.
    zcEntry* first = dict->GetLanguage(0)->GetEntry(0);
    EXPECT_FALSE(first->HasChanged());
    EXPECT_TRUE(odbc.IsNodeLoaded(first->GetID()));
    ASSERT_NE(doc->GetUserManager()->GetCurrentUser(), nullptr);
    EXPECT_EQ(doc->GetUserManager()->GetCurrentUser()->GetName(), L"Admin");
}

TEST_P(ExportTest, AnExistingDocumentIsNotOverwritten)
{
    zcDocument* doc = m_Sample.doc.get();
    const std::wstring prefix = Prefix(L"zd_");
    {
        zcODBC first;
        first.SetDoc(doc);
        ASSERT_EQ(first.ExportDictionary(m_sDsn + L"|" + prefix, SExportOptions{}), 1) << Errors(first);
    }
    // Tests run side by side in the server's database: only this test's tables are counted there.
    const std::string base = zToUTF8(m_sPrefixBase);
    const std::string tableCount =
        GetParam() == Backend::SQLite
            ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"
            : "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND left(tablename, " +
                  std::to_string(base.size()) + ") = '" + base + "'";
    const long tables = Count(tableCount);
    const long entries = Count("SELECT COUNT(*) FROM " + zToUTF8(prefix) + "entries");
    zcODBC second;
    second.SetDoc(doc);
    EXPECT_EQ(second.ExportDictionary(m_sDsn + L"|" + prefix, SExportOptions{}), -1);
    EXPECT_NE(Errors(second).find("There is an existing database which cannot be overwritten."), std::string::npos)
        << Errors(second);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + zToUTF8(prefix) + "entries"), entries);
    // A refused prefix creates nothing either.
    zcODBC third;
    third.SetDoc(doc);
    EXPECT_EQ(third.ExportDictionary(m_sDsn + L"|" + Prefix(L"zd x;"), SExportOptions{}), -1);
    EXPECT_EQ(Count(tableCount), tables);
    // Another prefix in the same database is a new document.
    zcODBC fourth;
    fourth.SetDoc(doc);
    EXPECT_EQ(fourth.ExportDictionary(m_sDsn + L"|" + Prefix(L"other_"), SExportOptions{}), 1) << Errors(fourth);
}

TEST_P(ExportTest, IncompleteEntriesAreWrittenOnlyWhenAsked)
{
    zcDocument* doc = m_Sample.doc.get();
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    section->GetEntry(0)->SetIncomplete(true);
    section->GetEntry(1)->SetIncomplete(true);
    const long all = Expected(doc).entries;
    SExportOptions options;
    options.bIncludeIncomplete = false;
    zcODBC without;
    without.SetDoc(doc);
    ASSERT_EQ(without.ExportDictionary(m_sDsn + L"|" + Prefix(L"a_"), options), 1) << Errors(without);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + zToUTF8(Prefix(L"a_")) + "entries"), all - 2);
    options.bIncludeIncomplete = true;
    zcODBC with;
    with.SetDoc(doc);
    ASSERT_EQ(with.ExportDictionary(m_sDsn + L"|" + Prefix(L"b_"), options), 1) << Errors(with);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + zToUTF8(Prefix(L"b_")) + "entries"), all);
}

TEST_P(ExportTest, ATooLongValueFailsTheExportAndLeavesNoDictionaryRows)
{
    zcDocument* doc = m_Sample.doc.get();
    zcEntry* entry = doc->GetDictionary()->GetLanguage(0)->GetEntry(3);
    // A text attribute one character longer than the tree table takes.
    zcElement* element = entry->GetElement();
    int textAttr = -1;
    for (unsigned a = 0; a < element->GetNumAttributes(); ++a)
        if (element->GetAttribute(a)->GetType() == ATTR_CDATA && element->GetAttribute(a)->GetID() != ATTRID_ENTRY_LEMMASIGN) {
            textAttr = static_cast<int>(a);
            break;
        }
    ASSERT_GE(textAttr, 0);
    entry->SetAttributeS(element->GetAttribute(static_cast<unsigned>(textAttr)), std::wstring(250001, L'x').c_str());
    zcODBC odbc;
    odbc.SetDoc(doc);
    EXPECT_EQ(odbc.ExportDictionary(m_sDsn + L"|" + Prefix(L"zd_"), SExportOptions{}), -1);
    const std::string errors = Errors(odbc);
    EXPECT_NE(errors.find("exceeds the maximum length allowed in your database (250000)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Error: Could not write database"), std::string::npos) << errors;
    // The tables the export created are gone again: the database is as it was, and the same
    // prefix takes a later export.
    EXPECT_EQ(Tables(Prefix(L"zd_")), 0);
    entry->SetAttributeS(element->GetAttribute(static_cast<unsigned>(textAttr)), L"short");
    zcODBC again;
    again.SetDoc(doc);
    EXPECT_EQ(again.ExportDictionary(m_sDsn + L"|" + Prefix(L"zd_"), SExportOptions{}), 1) << Errors(again);
}

TEST_P(ExportTest, ATableThatCannotBeCreatedTakesBackTheOnesBeforeIt)
{
    // A table of the prefix's tree table's name is there already (no document table): the tables
    // created before it are dropped again, the one that was there is left as it was.
    const std::string tree = zToUTF8(Prefix(L"zd_")) + "tree";
    Query("CREATE TABLE " + tree + " (x INTEGER)");
    Query("INSERT INTO " + tree + " VALUES (7)");
    ASSERT_EQ(Tables(Prefix(L"zd_")), 1);
    zcODBC odbc;
    odbc.SetDoc(m_Sample.doc.get());
    EXPECT_EQ(odbc.ExportDictionary(m_sDsn + L"|" + Prefix(L"zd_"), SExportOptions{}), -1);
    EXPECT_NE(Errors(odbc).find("The database tables could not be created"), std::string::npos) << Errors(odbc);
    EXPECT_EQ(Tables(Prefix(L"zd_")), 1);
    EXPECT_EQ(Count("SELECT x FROM " + tree), 7);
}

TEST_P(ExportTest, EveryIndexIsBuiltAndOneThatFailsTakesTheExportBack)
{
    const std::string p = zToUTF8(Prefix(L"zd_"));
    auto indexes = [&](const std::string& table) {
        if (GetParam() == Backend::SQLite)
            return Count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_" + p + table + "_%'");
        return Count("SELECT COUNT(*) FROM pg_indexes WHERE indexname LIKE 'idx_" + p + table + "_%'");
    };
    {
        zcODBC odbc;
        odbc.SetDoc(m_Sample.doc.get());
        ASSERT_EQ(odbc.ExportDictionary(m_sDsn + L"|" + Prefix(L"zd_"), SExportOptions{}), 1) << Errors(odbc);
    }
    EXPECT_EQ(indexes("tree"), 5);
    EXPECT_EQ(indexes("entries"), 4);
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + p + "tree"), 0);

    // Another object holds the name of one of the tree's indexes: the rows are written, that
    // index fails (the others may be built meanwhile), and every table of the export goes again.
    const std::string q = zToUTF8(Prefix(L"zx_"));
    Query("CREATE TABLE idx_" + q + "tree_3 (x INTEGER)");
    zcODBC odbc;
    odbc.SetDoc(m_Sample.doc.get());
    EXPECT_EQ(odbc.ExportDictionary(m_sDsn + L"|" + Prefix(L"zx_"), SExportOptions{}), -1);
    EXPECT_NE(Errors(odbc).find("idx_" + q + "tree_3"), std::string::npos) << Errors(odbc);
    EXPECT_EQ(Tables(Prefix(L"zx_")), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM idx_" + q + "tree_3"), 0);
}

/// A data source of the run's PostgreSQL server whose configured database user does not exist,
/// so that the connection asks for credentials; the ODBC settings and the stored credentials are
/// this test's own while it lives.
class NoSuchRoleSource
{
public:
    NoSuchRoleSource()
    {
        std::map<std::string, std::string> env;
        if (!zdtest::PgServer(env, m_sWhyNot))
            return;
        const char* shared = std::getenv("ODBCINI");
        m_sSharedIni = shared ? shared : "";
        const char* config = std::getenv("XDG_CONFIG_HOME");
        m_sConfig = config ? config : "";
        m_bHadConfig = config != nullptr;
        std::ofstream ini(m_Dir.path / "odbc.ini");
        ini << std::ifstream(m_sSharedIni).rdbuf() << "\n[zdpgnobody]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
            << "Port=" << env["PGTEST_PORT"] << "\nDatabase=postgres\nUsername=nobody_here\n";
        ini.close();
        // psql finds the server through the folder of the ODBC settings.
        std::filesystem::copy_file(zdtest::PgStateDir() / "env", m_Dir.path / "env");
        setenv("ODBCINI", (m_Dir.path / "odbc.ini").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_Dir.path / "config").c_str(), 1);
        m_bReady = true;
    }
    ~NoSuchRoleSource()
    {
        if (!m_bReady)
            return;
        setenv("ODBCINI", m_sSharedIni.c_str(), 1);
        if (m_bHadConfig)
            setenv("XDG_CONFIG_HOME", m_sConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        zSetODBCCredentialsPrompt(nullptr);
        zSetODBCAccountsDialog(nullptr);
    }
    bool Ready() const { return m_bReady; }
    const std::string& WhyNot() const { return m_sWhyNot; }

private:
    zdtest::TempDir m_Dir;
    std::string m_sSharedIni, m_sConfig, m_sWhyNot;
    bool m_bHadConfig = false, m_bReady = false;
};

// Save As into a database whose connection asks for credentials: Cancel there ends the Save As
// quietly with the document as it was; the first account is made only when the write goes ahead.
TEST(SaveAsCredentials, CancelChangesNothingAndTheFirstAccountComesOnlyWithTheWrite)
{
    NoSuchRoleSource source;
    if (!source.Ready())
        GTEST_SKIP() << "PostgreSQL test server could not start: " << source.WhyNot();
    zdtest::TempDir dir;
    Sample sample;
    ASSERT_TRUE(sample.Load(dir.path));
    zcDocument* doc = sample.doc.get();
    zcUserManager* users = doc->GetUserManager();
    users->SetHashIterations(1000);
    doc->ClearDirty();
    ASSERT_EQ(users->GetNumUsers(), 0u);
    const bool enabled = users->IsEnabled();
    static int s_nAsked, s_nAccountsShown;
    static bool s_bAnswer;
    s_nAsked = s_nAccountsShown = 0;
    zSetODBCCredentialsPrompt([](const std::wstring&, std::wstring& user, std::wstring& password) {
        ++s_nAsked;
        user = L"postgres";
        password.clear();
        return s_bAnswer;
    });
    zSetODBCAccountsDialog([](zcDocument*) { ++s_nAccountsShown; });
    const std::wstring prefix = L"c" + std::to_wstring(getpid()) + L"_";
    const std::string tables = "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND left(tablename, " +
                               std::to_string(prefix.size()) + ") = '" + zToUTF8(prefix) + "'";

    s_bAnswer = false;
    {
        zcODBC odbc;
        odbc.SetDoc(doc);
        EXPECT_EQ(odbc.SaveAs(L"zdpgnobody|" + prefix), zIO_SAVE_CANCELLED);
        EXPECT_EQ(odbc.GetNumSaveErrors(), 0) << Errors(odbc);
    }
    EXPECT_EQ(s_nAsked, 1);
    EXPECT_EQ(s_nAccountsShown, 0);
    EXPECT_EQ(users->GetNumUsers(), 0u);
    EXPECT_EQ(users->GetCurrentUser(), nullptr);
    EXPECT_EQ(users->IsEnabled(), enabled);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(zdtest::Psql("postgres", tables + ";"), "0\n");

    // Credentials given: the tables are written with the first account, and the dialog shows it.
    s_bAnswer = true;
    zcODBC odbc;
    odbc.SetDoc(doc);
    ASSERT_EQ(odbc.SaveAs(L"zdpgnobody|" + prefix), 1) << Errors(odbc);
    EXPECT_EQ(s_nAsked, 2);
    EXPECT_EQ(s_nAccountsShown, 1);
    ASSERT_EQ(users->GetNumUsers(), 1u);
    EXPECT_TRUE(users->IsEnabled());
    EXPECT_EQ(zdtest::Psql("postgres", "SELECT name FROM " + zToUTF8(prefix) + "users;"), "Admin\n");
}

// A Save As whose write does not go ahead (the tables are there already) adds no account.
TEST_P(ExportTest, ASaveAsThatWritesNothingAddsNoAccount)
{
    zcDocument* doc = m_Sample.doc.get();
    const std::wstring prefix = Prefix(L"zd_");
    {
        zcODBC first;
        first.SetDoc(doc);
        ASSERT_EQ(first.ExportDictionary(m_sDsn + L"|" + prefix, SExportOptions{}), 1) << Errors(first);
    }
    zcUserManager* users = doc->GetUserManager();
    users->SetHashIterations(1000);
    doc->ClearDirty();
    const bool enabled = users->IsEnabled();
    zcODBC odbc;
    odbc.SetDoc(doc);
    EXPECT_EQ(odbc.SaveAs(m_sDsn + L"|" + prefix), -1);
    EXPECT_NE(Errors(odbc).find("There is an existing database which cannot be overwritten."), std::string::npos)
        << Errors(odbc);
    EXPECT_EQ(users->GetNumUsers(), 0u);
    EXPECT_EQ(users->GetCurrentUser(), nullptr);
    EXPECT_EQ(users->IsEnabled(), enabled);
    EXPECT_FALSE(doc->IsDirty());
}

std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

INSTANTIATE_TEST_SUITE_P(Systems, ExportTest, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
