// Opening a database-held dictionary written by Save As, on SQLite and on the run's PostgreSQL
// test server: the dictionary user's log-on, the structure, the sections and the entry list
// against the original, and databases the driver must refuse without writing to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/database/intlists.h"
#include "editor/database/odbc.h"
#include "editor/database/versions.h"
#include "editor/statistics/rulers.h"
#include "editor/section/dtdfix.h"
#include "platform/odbc/dbpool.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/privilege.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/Shared/database/dbtestenv.h"

namespace {

enum class Backend { SQLite, PostgreSQL };

/// The run's PostgreSQL server, and the English message texts the load errors are compared with;
/// the calling test is skipped when the server cannot start (it returns when IsSkipped()).
void NeedPgServer()
{
    std::map<std::string, std::string> env;
    std::string whyNot;
    if (!zdtest::PgServer(env, whyNot))
        GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
    ASSERT_TRUE(
        g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"), false, true));
}

std::string Errors(zcIO& io);

/// Writes `doc` into `datasource` with Save As; its first account hashes its password at the least
/// strength the core accepts (the default strength costs seconds per hash under the sanitizers).
void WriteInto(zcDocument* doc, const std::wstring& datasource)
{
    zcODBC writer;
    writer.SetDoc(doc);
    doc->GetUserManager()->SetHashIterations(1000);
    ASSERT_EQ(writer.SaveAs(datasource), 1) << Errors(writer);
}

/// The sample dictionary, with a mask, an entity and a reference label set added so that every
/// structure table holds rows.
std::unique_ptr<zcDocument> LoadSample(const std::filesystem::path& folder)
{
    auto doc = std::make_unique<zcDocument>();
    const std::filesystem::path copy = folder / "sample.zddict";
    std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(zFromUTF8(copy.string())) < 0)
        return nullptr;
    int progress = 0, rc;
    std::wstring status;
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    io.DetachDoc();
    if (rc < 0)
        return nullptr;
    zcDTD* dtd = doc->GetDTD();
    dtd->AddEntity(L"zdamp", L"&#38;");
    for (unsigned i = 0; i < dtd->GetNumLists(); ++i)
        if (zcAttrList* list = dtd->GetAttrList(i); list && list->GetNumItems() > 1 && doc->GetNumStyleSets() > 0) {
            auto* mask = new zcMask(list);
            mask->bIncluded = true;
            mask->AddMasked(list->GetItemID(1));
            mask->AddMasked(list->GetItemID(0));
            doc->GetStyleSet(0)->GetMasks()->AddMask(mask);
            // Items out of the order of their IDs, and a label set (whose rows come back in ID order).
            list->SwopListItems(0, 1, true);
            auto* set = new zcLabelSet;
            set->SetName(L"Short");
            for (unsigned k = 0; k < list->GetNumItems(); ++k)
                set->AddLabel(static_cast<unsigned>(list->GetItemID(k)), (L"L" + std::to_wstring(k)).c_str());
            list->AddLabelSet(set);
            break;
        }
    return doc;
}

/// The native structure text (structure, style sets with their output orders, accounts, sort methods).
std::string StructureText(zcDocument* doc)
{
    return zWriteStructureXML(doc);
}

/// Texts compared line by line, so that a failure names the lines that differ.
void ExpectSameLines(const std::string& got, const std::string& want)
{
    std::istringstream a(got), b(want);
    std::string x, y;
    int line = 0, reported = 0;
    while (true) {
        const bool more = static_cast<bool>(std::getline(a, x)), moreWanted = static_cast<bool>(std::getline(b, y));
        ++line;
        if (!more && !moreWanted)
            break;
        if (x != y && reported++ < 3)
            ADD_FAILURE() << "line " << line << "\n got: " << x.substr(0, 600) << "\nwant: " << y.substr(0, 600);
    }
}

struct Shell
{
    int section;
    uint32_t id;
    std::wstring lemma;
    int homonym;
    bool operator==(const Shell&) const = default;
};

void PrintTo(const Shell& shell, std::ostream* out)
{
    *out << shell.section << ":" << shell.id << ":" << zToUTF8(shell.lemma) << ":" << shell.homonym;
}

std::vector<Shell> EntryList(zcDocument* doc)
{
    std::vector<Shell> out;
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; dict && s < dict->GetNumSections(); ++s)
        for (int e = 0; e < dict->GetLanguage(s)->GetNumEntries(); ++e) {
            zcEntry* entry = dict->GetLanguage(s)->GetEntry(e);
            out.push_back({s, entry->GetID(), entry->GetLemmaSign(), entry->GetAttributeIByID(ATTRID_ENTRY_HOMNUM)});
        }
    return out;
}

std::string Errors(zcIO& io)
{
    std::string s;
    for (int i = 0; i < io.GetNumLoadErrors(); ++i)
        s += zToUTF8(io.GetLoadError(i) ? io.GetLoadError(i) : L"") + "\n";
    return s;
}

/// Opens and loads like the shell's open path: 1 loaded, 0 cancelled, -1 failed.
int OpenAndLoad(zcODBC& odbc, const std::wstring& datasource)
{
    int result = odbc.OpenDatasource(datasource);
    if (result <= 0)
        return result;
    int progress = 0;
    std::wstring status;
    while ((result = odbc.LoadDictionary(progress, status)) > 0) {
    }
    return result == 0 ? 1 : -1;
}

class OpenTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // The load errors come from the catalogue.
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
        if (GetParam() == Backend::SQLite) {
            m_sDsn = zFromUTF8((m_Dir.path / "dict.sqlite").string());
        } else {
            std::string whyNot;
            std::map<std::string, std::string> env;
            if (!zdtest::PgServer(env, whyNot))
                GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
            m_sDsn = L"zdpg";
            m_sPrefix = L"o" + std::to_wstring(getpid()) + L"_" + std::to_wstring(s_nCounter++) + L"_";
        }
        m_pOriginal = LoadSample(m_Dir.path);
        ASSERT_TRUE(m_pOriginal);
    }

    std::wstring Datasource() const { return m_sDsn + L"|" + m_sPrefix; }

    void SaveOriginal()
    {
        ASSERT_NO_FATAL_FAILURE(WriteInto(m_pOriginal.get(), Datasource()));
    }

    /// Runs SQL on the test database (sqlite3 or psql).
    std::string Sql(const std::string& sql)
    {
        if (GetParam() == Backend::PostgreSQL)
            return zdtest::Psql("postgres", sql + ";");
        const std::filesystem::path file = m_Dir.path / "statement.sql";
        { std::ofstream(file) << sql << ";\n"; }
        const std::string command = "sqlite3 -batch " + (m_Dir.path / "dict.sqlite").string() + " < " + file.string() + " 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
                out.append(buffer, n);
            pclose(p);
        }
        return out;
    }
    std::string P() const { return zToUTF8(m_sPrefix); }

    static inline int s_nCounter = 0;
    zdtest::TempDir m_Dir;
    std::wstring m_sDsn;
    std::wstring m_sPrefix = L"zd_";
    std::unique_ptr<zcDocument> m_pOriginal;
};

TEST_P(OpenTest, WhatSaveAsWroteOpensWithTheSameStructureSectionsAndEntryList)
{
    SaveOriginal();
    zcDocument opened;
    zcODBC odbc;
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
    EXPECT_EQ(odbc.GetNumLoadErrors(), 0) << Errors(odbc);

    // Structure, styles, masks, accounts and sort methods as the native structure text has them.
    ExpectSameLines(StructureText(&opened), StructureText(m_pOriginal.get()));
    // The sections with their settings, and the entry list.
    zcDictionary* a = m_pOriginal->GetDictionary();
    zcDictionary* b = opened.GetDictionary();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetID(), a->GetID());
    EXPECT_STREQ(b->GetAttributeSByID(ATTRID_DICT_NAME), a->GetAttributeSByID(ATTRID_DICT_NAME));
    ASSERT_EQ(b->GetNumSections(), a->GetNumSections());
    for (int s = 0; s < a->GetNumSections(); ++s) {
        zcLanguage* x = a->GetLanguage(s);
        zcLanguage* y = b->GetLanguage(s);
        EXPECT_EQ(y->GetID(), x->GetID());
        EXPECT_STREQ(y->GetAttributeSByID(ATTRID_SECTION_NAME), x->GetAttributeSByID(ATTRID_SECTION_NAME));
        EXPECT_EQ(y->GetOptions(), x->GetOptions());
        EXPECT_EQ(opened.GetSortMethodIndex(y->GetSectionSortMethod()),
                  m_pOriginal->GetSortMethodIndex(x->GetSectionSortMethod()));
        EXPECT_EQ(y->m_aTEDesc, x->m_aTEDesc);
        EXPECT_EQ(y->m_aSenseDesc, x->m_aSenseDesc);
        EXPECT_EQ(y->m_FreqDesc, x->m_FreqDesc);
    }
    const std::vector<Shell> list = EntryList(&opened);
    EXPECT_EQ(list, EntryList(m_pOriginal.get()));
    ASSERT_FALSE(list.empty());
    // Data blocks come back byte for byte.
    for (unsigned i = 0; i < m_pOriginal->GetNumBlocks(); ++i) {
        const zcBlock* block = m_pOriginal->GetBlock(i);
        const zcBlock* back = opened.GetBlockByID(block->GetID(), block->GetBlockNum());
        ASSERT_NE(back, nullptr) << zToUTF8(block->GetName());
        ASSERT_EQ(back->GetSize(), block->GetSize());
        EXPECT_EQ(0, memcmp(back->GetData(), block->GetData(), block->GetSize()));
    }
    // Shells only: no tree is in memory yet, and the user is logged on and marked.
    EXPECT_FALSE(odbc.IsNodeLoaded(list[0].id));
    EXPECT_FALSE(odbc.HasLoadedEntry(list[0].id));
    ASSERT_NE(opened.GetUserManager()->GetCurrentUser(), nullptr);
    EXPECT_EQ(opened.GetUserManager()->GetCurrentUser()->GetName(), L"Admin");
    EXPECT_NE(Sql("SELECT loggedin FROM " + P() + "users WHERE name = 'Admin'").find('1'), std::string::npos);
    bool invalidated = true;
    EXPECT_TRUE(odbc.LoadEntry(opened.GetDictionary()->GetLanguage(0)->GetEntry(0), invalidated));
    EXPECT_TRUE(odbc.IsNodeLoaded(list[0].id));
    odbc.DetachDoc();
}

/// The registered database driver (as the editor's start-up registers it), the open document
/// and its driver current for the test's scope, as the shell makes them after an open.
class CurrentDatabase
{
public:
    CurrentDatabase(zcDocument* doc, zcIO* io)
    {
        zIORegistriesInit();
        m_bRegistered = g_pIORegistry->RegisterIO(zStringToGUID(ODBC_GUID_TEXT), ODBC_FLAGS, L"odbc", L"Database",
                                                  [] { return static_cast<zcIO*>(new zcODBC); });
        zApp()->AppSetDoc(doc);
        zApp()->AppSetIO(io);
    }
    ~CurrentDatabase()
    {
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
        if (m_bRegistered)
            g_pIORegistry->Unregister(zStringToGUID(ODBC_GUID_TEXT));
    }

private:
    bool m_bRegistered = false;
};

TEST_P(OpenTest, ADatabaseDocumentGetsNoStructureFixLinksAndAFollowedOneIsRefused)
{
    // The error pages write their "[FIX IN DTD]" links, and the link dispatcher follows one, only
    // when this gate lets them: never for a database document (a shared data source, whose
    // structure changes need the document lock besides).
    SaveOriginal();
    zcDocument opened;
    zcODBC odbc;
    odbc.SetDatasourceType(zStringToGUID(ODBC_GUID_TEXT));  // as the registry's allocation sets it
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
    ASSERT_TRUE(zUserHasPrivilege(100, &opened)) << "the account may change the structure otherwise";
    {
        CurrentDatabase current(&opened, &odbc);
        EXPECT_TRUE(zIsNetworkIO(&odbc));
        EXPECT_FALSE(zMayFixStructureFromLinks(&opened));
    }
    // The same document with no shared source behind it gets them.
    {
        CurrentDatabase current(&opened, nullptr);
        EXPECT_TRUE(zMayFixStructureFromLinks(&opened));
    }
    odbc.DetachDoc();
}

TEST_P(OpenTest, AnElementWhoseOutputOrderIsEmptyComesBackWithNothingShownAndOneWithoutAnOrderWithout)
{
    // In the first style set the sense shows nothing; the entry has no order at all (everything
    // shown in structure order).
    zcOrder* order = m_pOriginal->GetStyleSet(0)->GetOrder();
    zcElement* sense = m_pOriginal->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcElement* entry = m_pOriginal->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcElementOrderItems* senseItems = order->GetOrderElement(sense);
    ASSERT_NE(senseItems, nullptr);
    ASSERT_GT(senseItems->GetNumOrderItems(), 0u);
    while (senseItems->GetNumOrderItems() > 0)
        senseItems->RemoveOrderItem(0);
    for (unsigned i = 0; i < order->GetNumElements(); ++i)
        if (order->GetOrderElementByIndex(i)->GetElement() == entry)
            order->RemoveOrderElement(i--);
    ASSERT_EQ(order->GetOrderElement(entry), nullptr);
    SaveOriginal();
    zcDocument opened;
    zcODBC odbc;
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
    EXPECT_EQ(odbc.GetNumLoadErrors(), 0) << Errors(odbc);
    zcOrder* back = opened.GetStyleSet(0)->GetOrder();
    const zcElementOrderItems* senseBack = back->GetOrderElement(opened.GetDTD()->GetElementByID(ELEMID_SENSE));
    ASSERT_NE(senseBack, nullptr);
    EXPECT_EQ(senseBack->GetNumOrderItems(), 0u);
    EXPECT_EQ(back->GetOrderElement(opened.GetDTD()->GetElementByID(ELEMID_ENTRY)), nullptr);
    // Every order in its place, the empty one included.
    ExpectSameLines(StructureText(&opened), StructureText(m_pOriginal.get()));
    odbc.DetachDoc();
}

TEST_P(OpenTest, TheLogOnNeedsTheRightPasswordAndTheMarkGoesWithTheSession)
{
    const auto mark = [this] {
        std::string v = Sql("SELECT loggedin FROM " + P() + "users WHERE name = 'Admin'");
        v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return !std::isdigit(static_cast<unsigned char>(c)); }),
                v.end());
        return v;
    };
    // Save As goes on with the saving account logged on in what it wrote.
    {
        zcODBC writer;
        writer.SetDoc(m_pOriginal.get());
        m_pOriginal->GetUserManager()->SetHashIterations(1000);
        ASSERT_EQ(writer.SaveAs(Datasource()), 1);
        EXPECT_EQ(mark(), "1") << "the saving Admin works on in the database";
    }
    EXPECT_EQ(mark(), "0");
    {
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"wrong");
        // Unattended there is no prompt: a wrong password opens nothing.
        EXPECT_EQ(odbc.OpenDatasource(Datasource()), 0);
        EXPECT_EQ(opened.GetDictionary(), nullptr);
        odbc.DetachDoc();
    }
    EXPECT_EQ(mark(), "0");
    {
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
        EXPECT_EQ(mark(), "1");
        // The same account in a second session: the warning, and the document still opens.
        zcDocument again;
        zcODBC second;
        second.AttachDoc(&again);
        second.SetAuthCredentials(L"Admin", L"Vortu");
        EXPECT_EQ(OpenAndLoad(second, Datasource()), 1) << Errors(second);
        EXPECT_EQ(EntryList(&again), EntryList(&opened));
        EXPECT_EQ(mark(), "2");
        // Closing one session leaves the account marked while the other runs.
        second.DetachDoc();
        EXPECT_EQ(mark(), "1");
        odbc.DetachDoc();
    }
    // Closing the last one clears the mark.
    EXPECT_EQ(mark(), "0");
}

// A stress run logs on with the account its configuration names; no credentials are handed over
// and nobody is asked. A wrong password opens nothing.
TEST_P(OpenTest, AStressRunLogsOnAsTheAccountOfItsConfiguration)
{
    SaveOriginal();
    zsStressTestState& stress = zStressTests();
    // A run logs its statements to "sqllog.txt" in the working folder.
    struct Restore
    {
        zsStressTestState& state;
        zsMonkeyConfig config = state.Config;
        bool running = state.bRunning;
        std::filesystem::path folder = std::filesystem::current_path();
        ~Restore()
        {
            state.Config = config;
            state.bRunning = running;
            std::filesystem::current_path(folder);
        }
    } restore{stress};
    std::filesystem::current_path(m_Dir.path);
    stress.bRunning = true;
    stress.Config.sUsername = L"Admin";
    for (const std::wstring password : {L"wrong", L"Vortu"}) {
        stress.Config.sPassword = password;
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        if (password == L"wrong") {
            EXPECT_EQ(odbc.OpenDatasource(Datasource()), 0);
            EXPECT_EQ(opened.GetDictionary(), nullptr);
        } else {
            ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
            ASSERT_NE(opened.GetUserManager()->GetCurrentUser(), nullptr);
            EXPECT_EQ(opened.GetUserManager()->GetCurrentUser()->GetName(), L"Admin");
        }
        odbc.DetachDoc();
    }
}

TEST_P(OpenTest, AccountRightsComeFromThePermissionsColumnAndFailClosed)
{
    SaveOriginal();
    // Admin lacks 100 and 200; a text that is not a list of numbers keeps the numbers in it.
    Sql("UPDATE " + P() + "users SET permissions = '100,x,,200'");
    {
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
        const zcUser* user = opened.GetUserManager()->GetCurrentUser();
        ASSERT_NE(user, nullptr);
        EXPECT_FALSE(user->HasPrivilege(100));
        EXPECT_FALSE(user->HasPrivilege(200));
        EXPECT_TRUE(user->HasPrivilege(PRIVILEGE_EDITENTRIES));
        odbc.DetachDoc();
    }
    // NULL gives no rights at all.
    Sql("UPDATE " + P() + "users SET permissions = NULL");
    zcDocument opened;
    zcODBC odbc;
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
    const zcUser* user = opened.GetUserManager()->GetCurrentUser();
    ASSERT_NE(user, nullptr);
    EXPECT_FALSE(user->HasPrivilege(PRIVILEGE_EDITENTRIES));
    EXPECT_FALSE(user->HasPrivilege(100));
    odbc.DetachDoc();
}

/// A database changed after Save As by `sql`, and what opening it must say.
struct Damage
{
    const char* name;
    const char* sql;  ///< "P" stands for the table prefix
    int result;       ///< of the open and load
    const char* error;
};

class DamagedOpenTest : public OpenTest
{
};

TEST_P(DamagedOpenTest, DamagedOrForeignDatabasesFailWithALoadErrorAndNoCrash)
{
    const Damage cases[] = {
        {"an entry naming no section", "UPDATE P_entries SET section_id = 999999 WHERE node_id = (SELECT MIN(node_id) FROM P_entries)",
         -1, "The database is missing a section entry"},
        {"no document row", "DELETE FROM P_document", -1, "could not be opened"},
        {"an info table without its row", "DELETE FROM P_info", -1, "holds no row"},
        {"list items of a missing list", "UPDATE P_listitems SET list_id = 999999", 1, "rows of the database name"},
        {"labels of no label set", "UPDATE P_labels SET ls_index = 77", 1, "rows of the database name"},
        {"attributes of a missing element", "UPDATE P_attributes SET element_id = 999999 WHERE id = 101", 1,
         "rows of the database name"},
        {"a table of another program", "DROP TABLE P_sections; CREATE TABLE P_sections (id INTEGER, title VARCHAR(20))", -1,
         "is missing or is not a dictionary table"},
        {"a missing table", "DROP TABLE P_checkouts", -1, "is missing or is not a dictionary table"},
        {"a schema too new", "UPDATE P_document SET schema_version = 4.0", -1, "newer than the schema"},
    };
    int n = 0;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        m_sPrefix = (GetParam() == Backend::SQLite ? L"d" : L"d" + std::to_wstring(getpid()) + L"_") +
                    std::to_wstring(n++) + L"_";
        SaveOriginal();
        std::string sql = c.sql;
        for (size_t at; (at = sql.find("P_")) != std::string::npos;)
            sql.replace(at, 2, P());
        Sql(sql);
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        EXPECT_EQ(OpenAndLoad(odbc, Datasource()), c.result) << Errors(odbc);
        EXPECT_NE(Errors(odbc).find(c.error), std::string::npos) << Errors(odbc);
        odbc.DetachDoc();
    }
}

TEST_P(OpenTest, AnEmptyPrefixOrAPrefixWithoutTablesIsNotADictionaryAndStaysUntouched)
{
    SaveOriginal();
    // Other tests share the PostgreSQL database: only tables these prefixes would name, and this
    // test's own rows, are compared there.
    const std::string state =
        GetParam() == Backend::SQLite
            ? ".dump"
            : "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public' AND "
              "(tablename LIKE 'nothing_here%' OR tablename IN ('document', 'users', 'info', 'entries', 'tree')) "
              "UNION ALL SELECT string_agg(name || loggedin, ',') FROM " + P() + "users";
    const std::string before = Sql(state);
    for (const std::wstring& prefix : {std::wstring(L"nothing_here_"), std::wstring()}) {
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        EXPECT_EQ(odbc.OpenDatasource(m_sDsn + L"|" + prefix), -1);
        EXPECT_NE(Errors(odbc).find("holds no table"), std::string::npos) << Errors(odbc);
        EXPECT_NE(Errors(odbc).find("could not be opened"), std::string::npos) << Errors(odbc);
        odbc.DetachDoc();
    }
    EXPECT_EQ(Sql(state), before);
}

TEST_P(OpenTest, AMaintenanceLockOfAnotherLoggedOnUserRefusesTheOpen)
{
    SaveOriginal();
    Sql("INSERT INTO " + P() + "users (user_id, name, pass, fullname, description, loggedin, permissions, "
        "fieldpermissions, deleted) VALUES (77, 'other', 'x', '', '', 1, '', '', 0)");
    Sql("UPDATE " + P() + "info SET database_lock_user_id = 77");
    {
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        EXPECT_EQ(OpenAndLoad(odbc, Datasource()), -1);
        EXPECT_NE(Errors(odbc).find("locked for maintenance"), std::string::npos) << Errors(odbc);
        odbc.DetachDoc();
    }
    // Held by someone who is no longer logged on: opens.
    Sql("UPDATE " + P() + "users SET loggedin = 0 WHERE user_id = 77");
    {
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        EXPECT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
        EXPECT_FALSE(odbc.CheckDocLock());
        odbc.DetachDoc();
    }
    // Held by the opening user (an earlier session): opens, and the lock is this session's.
    Sql("UPDATE " + P() + "info SET database_lock_user_id = (SELECT user_id FROM " + P() +
        "users WHERE name = 'Admin')");
    zcDocument opened;
    zcODBC odbc;
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    EXPECT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
    EXPECT_TRUE(odbc.CheckDocLock());
    odbc.DetachDoc();
}

TEST_P(OpenTest, TheDocumentTypeComesBackAfterSaveAsAndAfterASaveOfTheDataBlocks)
{
    // Reopened and saved by the editor, then reopened once more; the type is no data block of
    // the opened document.
    const auto open = [&](zcDocument& doc, zcODBC& odbc, const std::wstring& datasource) {
        odbc.AttachDoc(&doc);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        return OpenAndLoad(odbc, datasource);
    };
    int n = 0;
    for (const wchar_t* type : {L"Zedra", L"Terminology", L"TMX", L"XML"}) {
        const std::wstring datasource = m_sDsn + L"|" + m_sPrefix + L"t" + std::to_wstring(n++) + L"_";
        m_pOriginal->SetDocumentType(type);
        ASSERT_NO_FATAL_FAILURE(WriteInto(m_pOriginal.get(), datasource));
        {
            zcDocument opened;
            zcODBC odbc;
            ASSERT_EQ(open(opened, odbc, datasource), 1) << Errors(odbc);
            EXPECT_EQ(opened.GetDocumentType(), type);
            EXPECT_EQ(opened.GetNumBlocks(), m_pOriginal->GetNumBlocks()) << zToUTF8(type);
            opened.m_bPluginsChanged = true;
            std::vector<zcEntry*> saved;
            EXPECT_EQ(odbc.Save(saved), 0) << zToUTF8(type);
            odbc.DetachDoc();
        }
        zcDocument again;
        zcODBC odbc;
        ASSERT_EQ(open(again, odbc, datasource), 1) << Errors(odbc);
        EXPECT_EQ(again.GetDocumentType(), type);
        EXPECT_EQ(again.GetNumBlocks(), m_pOriginal->GetNumBlocks()) << zToUTF8(type);
        odbc.DetachDoc();
    }
}

TEST_P(OpenTest, TheRulersComeBackAfterSaveAsAndAfterTheEditorSavesAChangeOfThem)
{
    const auto open = [&](zcDocument& doc, zcODBC& odbc) {
        odbc.AttachDoc(&doc);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        return OpenAndLoad(odbc, Datasource());
    };
    const auto percentages = [](zcDocument* doc) {
        zcRulers rulers;
        rulers.SetDocument(doc);
        rulers.LoadFromDocument();
        std::vector<float> out;
        for (const auto& r : rulers.m_aRulers)
            for (const zsRulerLetter& l : r->m_aLetters)
                out.push_back(l.m_fPercent);
        return out;
    };
    zcRulers rulers;
    rulers.SetDocument(m_pOriginal.get());
    rulers.LoadFromDocument();
    ASSERT_FALSE(rulers.m_aRulers.empty());
    rulers.m_aRulers[0]->m_aLetters[0].m_fPercent = 6.25f;
    rulers.StoreInDocument();
    ASSERT_NO_FATAL_FAILURE(SaveOriginal());
    std::vector<float> expected = percentages(m_pOriginal.get());
    {
        zcDocument opened;
        zcODBC odbc;
        ASSERT_EQ(open(opened, odbc), 1) << Errors(odbc);
        EXPECT_EQ(percentages(&opened), expected);
        zcRulers changed;
        changed.SetDocument(&opened);
        EXPECT_FALSE(changed.LoadFromDocument());  // stored as it reads
        changed.m_aRulers[0]->m_aLetters[1].m_fPercent = 4.5f;
        changed.StoreInDocument();
        expected = percentages(&opened);
        std::vector<zcEntry*> saved;
        EXPECT_EQ(odbc.Save(saved), 0) << Errors(odbc);
        odbc.DetachDoc();
    }
    zcDocument again;
    zcODBC odbc;
    ASSERT_EQ(open(again, odbc), 1) << Errors(odbc);
    EXPECT_EQ(percentages(&again), expected);
    EXPECT_EQ(expected[1], 4.5f);
    odbc.DetachDoc();
}

std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

INSTANTIATE_TEST_SUITE_P(Systems, OpenTest, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);
INSTANTIATE_TEST_SUITE_P(Systems, DamagedOpenTest, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

TEST(SchemaJudgement, VersionsAsTheOpenTreatsThem)
{
    const struct
    {
        float version;
        zeSchemaJudgement expected;
    } cases[] = {
        {0.0f, zeSchemaJudgement::Deprecated}, {1.0f, zeSchemaJudgement::Deprecated},
        {2.0f, zeSchemaJudgement::Old2},       {2.02f, zeSchemaJudgement::Old2},
        {2.5f, zeSchemaJudgement::Older},      {3.0f, zeSchemaJudgement::Older},
        {3.09f, zeSchemaJudgement::Current},   {3.11f, zeSchemaJudgement::Current},
        {3.2f, zeSchemaJudgement::Newer},      {4.0f, zeSchemaJudgement::TooNew},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zJudgeSchemaVersion(c.version, kODBCSchemaVersion), c.expected) << c.version;
}

/// Message boxes shown, each question answered with `answer`.
class RecordedBoxes : public zcMessageBoxPresenter
{
public:
    RecordedBoxes() { zSetMessageBoxPresenter(this); }
    ~RecordedBoxes() override { zSetMessageBoxPresenter(nullptr); }
    int Show(const wxString& message, const wxString&, long style, wxWindow*) override
    {
        text += std::string(message.utf8_str().data()) + "\n";
        return zMessageBoxIsQuestion(style) ? answer : wxOK;
    }
    bool PostToGUIThread(std::function<void()> call) override
    {
        call();
        return true;
    }
    std::string text;
    int answer = wxOK;
};

/// Statements giving a Save As table of styles the layout of schemas without extended tables:
/// the style as separate columns (its rows go, as the extended layout's style text is not read there,
/// and with them the numbering rows of attribute styles).
std::string BaseLayoutStyles(const std::string& prefix)
{
    std::vector<std::pair<std::string, const char*>> columns = {{"font", "VARCHAR(255)"}, {"fontsize", "REAL"}};
    for (const char* n : {"bold", "italics", "underline", "superscript", "subscript", "smallcaps", "allcaps"})
        columns.emplace_back(n, "INTEGER");
    for (const char* n :
         {"colourfore", "colourback", "beforei", "afteri", "beforeo", "aftero", "beforem", "afterm", "betweenm"})
        columns.emplace_back(n, "VARCHAR(255)");
    columns.emplace_back("bparagraph", "INTEGER");
    columns.emplace_back("alignment", "INTEGER");
    for (const char* n : {"indentnested", "indent", "indentl", "indentr", "spacea", "spaceb"})
        columns.emplace_back(n, "REAL");
    for (const char* side : {"top", "bottom", "left", "right"}) {
        columns.emplace_back(std::string(side) + "_border_width", "REAL");
        columns.emplace_back(std::string(side) + "_border_colour", "VARCHAR(255)");
        columns.emplace_back(std::string(side) + "_border_style", "INTEGER");
        columns.emplace_back(std::string(side) + "_border_padding", "REAL");
    }
    // Numbering rows need their attribute styles, which go with the rows.
    std::string sql = "DELETE FROM " + prefix + "styles; DELETE FROM " + prefix + "styles_autonumber";
    for (const auto& [name, type] : columns)
        sql += "; ALTER TABLE " + prefix + "styles ADD COLUMN " + name + " " + type;
    // One element style of the first style set in that layout.
    sql += "; INSERT INTO " + prefix +
           "styles (element_id, attr_id, styleset_index, font, fontsize, bold, italics, "
           "colourfore, beforem, betweenm, bparagraph, alignment, indent, left_border_width, left_border_colour, "
           "left_border_style, left_border_padding) VALUES (" +
           std::to_string(ELEMID_SENSE) +
           ", 0, 0, 'Gentium', 11.5, 1, 0, '336699', '[', '; ', 7, 2, 0.25, 1.5, 'FF0000', 1, 3)";
    return sql;
}

TEST(SchemaVersions, DatabasesOfEachVersionWrittenWithPsqlOpenOrAreRefusedAsTheirJudgementSays)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    zdtest::TempDir dir;
    std::unique_ptr<zcDocument> original = LoadSample(dir.path);
    ASSERT_TRUE(original);
    const char* const deprecated = "old deprecated Schema";
    const char* const pcdata = "old method of handling PCDATA";
    const char* const older = "uses an older schema";
    const char* const newer = "newer schema version than the schema";
    const struct
    {
        const char* version;
        bool baseLayout;  ///< the styles table without the extended layout
        int result;       ///< of the open and load
        std::vector<const char*> shown;
        const char* error;
    } cases[] = {
        {"0", false, -1, {deprecated}, "could not be opened"},
        {"1.0", false, -1, {deprecated}, "could not be opened"},
        {"2.0", true, 1, {pcdata}, ""},
        {"2.02", true, 1, {pcdata}, ""},
        {"2.5", false, 1, {older, pcdata}, ""},
        {"3.0", true, 1, {older}, ""},
        {"3.09", false, 1, {}, ""},
        {"3.11", false, 1, {}, ""},
        {"3.2", false, 1, {newer}, ""},
        {"4.0", false, -1, {}, "newer than the schema this version of the software is capable of loading"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string prefix = "s" + std::to_string(getpid()) + "_" + std::to_string(n++) + "_";
        const std::wstring datasource = L"zdpg|" + zFromUTF8(prefix);
        ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), datasource));
        bool written = false;
        const std::string out = zdtest::Psql("postgres",
                                             "UPDATE " + prefix + "document SET schema_version = " + c.version + ";" +
                                                 (c.baseLayout ? BaseLayoutStyles(prefix) + ";" : std::string()),
                                             &written);
        ASSERT_TRUE(written) << out;
        RecordedBoxes boxes;
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        EXPECT_EQ(OpenAndLoad(odbc, datasource), c.result) << Errors(odbc);
        EXPECT_NE(Errors(odbc).find(c.error), std::string::npos) << Errors(odbc);
        for (const char* message : {deprecated, pcdata, older, newer}) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), message) != c.shown.end();
            EXPECT_EQ(boxes.text.find(message) != std::string::npos, expected) << message << "\n" << boxes.text;
        }
        if (c.result == 1 && c.baseLayout) {
            ASSERT_GT(opened.GetNumStyleSets(), 0u);
            const zcStyle* style =
                opened.GetStyleSet(0)->FindElementStyle(opened.GetDTD()->GetElementByID(ELEMID_SENSE));
            ASSERT_NE(style, nullptr);
            EXPECT_EQ(style->GetFont(), L"Gentium");
            EXPECT_FLOAT_EQ(style->GetFontSize(), 11.5f);
            EXPECT_EQ(style->GetBold(), 1);
            EXPECT_EQ(style->GetItalics(), 0);
            EXPECT_EQ(style->GetColourF(), L"336699");
            EXPECT_EQ(style->GetColourB(), L"");
            EXPECT_EQ(style->GetBeforeG(), L"[");
            EXPECT_EQ(style->GetBetween(), L"; ");
            EXPECT_TRUE(style->GetParagraph());
            EXPECT_EQ(style->GetAlignment(), 2);
            EXPECT_FLOAT_EQ(style->GetIndent(), 0.25f);
            EXPECT_EQ(style->BorderL, (zcBorder{1.5f, L"FF0000", 1, 3.0f}));
            EXPECT_EQ(style->BorderT, zcBorder{});
        }
        if (c.result == 1) {
            EXPECT_EQ(EntryList(&opened), EntryList(original.get()));
            // Schema 2.0 takes the upgrade step: every entry in memory, and the lock given back.
            const bool upgraded = std::string(c.version).rfind("2.0", 0) == 0;
            bool all = true;
            for (const Shell& shell : EntryList(&opened))
                all = all && odbc.IsNodeLoaded(shell.id);
            EXPECT_EQ(all, upgraded);
            EXPECT_FALSE(odbc.CheckDocLock());
            EXPECT_NE(zdtest::Psql("postgres", "SELECT 'holder' || database_lock_user_id FROM " + prefix + "info;")
                          .find("holder0"),
                      std::string::npos);
        }
        odbc.DetachDoc();
        if (std::string(c.version) == "2.5") {
            // Cancel to the question keeps the document closed; so does a user without the right.
            for (const bool right : {true, false}) {
                zdtest::Psql("postgres",
                             "UPDATE " + prefix + "users SET permissions = '" + (right ? "" : "100") + "';");
                RecordedBoxes again;
                again.answer = wxCANCEL;
                zcDocument closed;
                zcODBC refused;
                refused.AttachDoc(&closed);
                refused.SetAuthCredentials(L"Admin", L"Vortu");
                EXPECT_EQ(refused.OpenDatasource(datasource), 0);
                EXPECT_NE(again.text.find(right ? "Select 'cancel'" : "must be updated by an administrator"),
                          std::string::npos)
                    << again.text;
                refused.DetachDoc();
            }
        }
    }
}

/// Hexadecimal text (either case) as the UTF-8 bytes it stands for, decoded.
std::wstring FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return zFromUTF8(bytes);
}

/// Each element node's text by entry and node ID: the joined text nodes among its children.
std::map<std::pair<uint32_t, uint32_t>, std::wstring> TextsInMemory(zcDocument* doc)
{
    std::map<std::pair<uint32_t, uint32_t>, std::wstring> texts;
    for (const Shell& shell : EntryList(doc)) {
        zcEntry* entry = doc->GetDictionary()->GetLanguage(shell.section)->FindEntryByID(shell.id);
        std::vector<zcNode*> todo{entry};
        while (!todo.empty()) {
            zcNode* node = todo.back();
            todo.pop_back();
            for (zcNode* child : node->GetChildren())
                if (child->IsClass(NODE_TEXTNODE))
                    texts[{shell.id, node->GetID()}] += static_cast<zcText*>(child)->GetText();
                else
                    todo.push_back(child);
        }
    }
    return texts;
}

TEST_P(OpenTest, ADatabaseInTheOldTextModelIsUpgradedWithEveryEntrysTextKept)
{
    SaveOriginal();
    // The old layout, written with the database's own client: schema 2.0, the base layouts of the
    // styles, users and labels tables, and each element's text as the value of its attribute of
    // ID 0 (one row per node) instead of text children; the output orders show that attribute.
    const bool pg = GetParam() == Backend::PostgreSQL;
    const std::string p = P();
    const std::string joined =
        pg ? "SELECT node_id, entry_id, 0, string_agg(data, '' ORDER BY sortorder), 0 FROM " + p +
                 "tree WHERE type_id = 13 AND sortorder < 0 GROUP BY node_id, entry_id"
           : "SELECT node_id, entry_id, 0, group_concat(data, ''), 0 FROM (SELECT * FROM " + p +
                 "tree WHERE type_id = 13 AND sortorder < 0 ORDER BY entry_id, node_id, sortorder) GROUP BY node_id, "
                 "entry_id";
    const std::string old =
        "UPDATE " + p + "document SET schema_version = 2.0; INSERT INTO " + p +
        "attributes (id, element_id, name, datatype, attrtype, defvalue, list, flags, sortorder) SELECT 0, e.id, "
        "'Text', 0, 2, '', 0, 0, (SELECT COALESCE(MAX(a.sortorder), -1) + 1 FROM " + p +
        "attributes a WHERE a.element_id = e.id) FROM " + p + "elements e WHERE (e.flags & 16) <> 0; UPDATE " + p +
        "elements SET flags = flags - 16 WHERE (flags & 16) <> 0; UPDATE " + p +
        "styles_order SET type_id = 1, item_id = 0 WHERE type_id = 2; INSERT INTO " + p +
        "tree (node_id, entry_id, type_id, data, sortorder) " + joined + "; DELETE FROM " + p +
        "tree WHERE type_id = 13 AND sortorder < 0; ALTER TABLE " + p + "users DROP COLUMN fieldpermissions; ALTER TABLE " +
        p + "labels DROP COLUMN sortorder; ALTER TABLE " + p + "styles DROP COLUMN style; " + BaseLayoutStyles(p);
    const std::string written = Sql(old);
    ASSERT_EQ(written.find("ERROR"), std::string::npos) << written;
    ASSERT_EQ(written.find("Error"), std::string::npos) << written;

    // The texts as the old layout holds them, by entry and node.
    std::map<std::pair<uint32_t, uint32_t>, std::wstring> before;
    {
        std::istringstream rows(Sql("SELECT entry_id || '|' || node_id || '|' || " +
                                    std::string(pg ? "encode(convert_to(data, 'UTF8'), 'hex')" : "hex(data)") + " FROM " +
                                    p + "tree WHERE type_id = 0 AND sortorder = 0"));
        std::string line;
        while (std::getline(rows, line)) {
            const size_t a = line.find('|'), b = line.find('|', a + 1);
            ASSERT_NE(b, std::string::npos) << line;
            before[{static_cast<uint32_t>(std::stoul(line.substr(0, a))),
                    static_cast<uint32_t>(std::stoul(line.substr(a + 1, b - a - 1)))}] = FromHex(line.substr(b + 1));
        }
    }
    ASSERT_GT(before.size(), 50u) << "the sample's texts are in the old layout";

    RecordedBoxes boxes;
    zcDocument opened;
    zcODBC odbc;
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(OpenAndLoad(odbc, Datasource()), 1) << Errors(odbc);
    EXPECT_NE(boxes.text.find("old method of handling PCDATA"), std::string::npos) << boxes.text;
    EXPECT_FALSE(odbc.CheckDocLock());
    EXPECT_EQ(EntryList(&opened), EntryList(m_pOriginal.get()));
    for (unsigned i = 0; i < opened.GetDTD()->GetNumElements(); ++i) {
        zcElement* e = opened.GetDTD()->GetElement(i);
        EXPECT_EQ(e->FindAttributePCData(), nullptr) << zToUTF8(e->GetName());
        EXPECT_EQ(e->AllowsPCDATA(), m_pOriginal->GetDTD()->GetElementByID(e->GetID())->AllowsPCDATA())
            << zToUTF8(e->GetName());
    }
    EXPECT_EQ(TextsInMemory(&opened), before);
    EXPECT_EQ(TextsInMemory(&opened), TextsInMemory(m_pOriginal.get()));
    odbc.DetachDoc();

    // Saved under a new prefix (the old one refuses saves during the upgrade), both compared by
    // their dumps.
    const std::string q = "nu" + p;
    ASSERT_NO_FATAL_FAILURE(WriteInto(&opened, m_sDsn + L"|" + zFromUTF8(q)));
    const auto dump = [&](const std::string& prefix, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        const std::string entries = "SELECT node_id, section_id, name, number, deleted FROM " + prefix + "entries";
        const std::string tree = "SELECT node_id, entry_id, type_id, data, sortorder FROM " + prefix + "tree";
        if (pg) {
            zdtest::Psql("postgres", "\\copy (" + entries + ") TO '" + (folder / "entries.csv").string() +
                                         "' WITH (FORMAT csv, HEADER)\n\\copy (" + tree + ") TO '" +
                                         (folder / "tree.csv").string() + "' WITH (FORMAT csv, HEADER)\n");
        } else {
            Sql(".headers on\n.mode csv\n.output " + (folder / "entries.csv").string() + "\n" + entries + ";\n.output " +
                (folder / "tree.csv").string() + "\n" + tree);
        }
    };
    dump(p, m_Dir.path / "before");
    dump(q, m_Dir.path / "after");
    const std::string command = "python3 " + std::string(ZD_SOURCE_DIR) + "/tests/editor/database/oldtextdumps.py " +
                                (m_Dir.path / "before").string() + " " + (m_Dir.path / "after").string() + " 2>&1";
    std::string report;
    int rc = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            report.append(buffer, n);
        rc = pclose(pipe);
    }
    std::cout << report;
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find("texts compared: " + std::to_string(before.size()) + ", equal: " +
                          std::to_string(before.size()) + ", different: 0"),
              std::string::npos)
        << report;
}

TEST(IntLists, ParsedAndFormattedAsTheColumnsHoldThem)
{
    EXPECT_EQ(zParseIntList(L"3,,x,12"), (std::vector<int>{3, 12}));
    EXPECT_EQ(zParseIntList(L""), std::vector<int>{});
    EXPECT_EQ(zParseIntList(L"-4,7a,99999999999,5"), (std::vector<int>{-4, 5}));
    EXPECT_EQ(zFormatIntList({3, 12}), L"3,12");
    EXPECT_EQ(zFormatIntList({}), L"");
}

}  // namespace

namespace {

/// Ends this process's database sessions on the test server, as an administrator would.
int TerminateOurSessions()
{
    const std::string out = zdtest::Psql("postgres", "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                                     "WHERE application_name = 'zedra-" + std::to_string(getpid()) + "';");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

TEST(ReconnectTest, ALostConnectionDuringTheLoadIsRebuiltAndTheStepRepeated)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    zdtest::TempDir dir;
    std::unique_ptr<zcDocument> original = LoadSample(dir.path);
    ASSERT_TRUE(original);
    const std::wstring datasource = L"zdpg|r" + std::to_wstring(getpid()) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), datasource));
    // The session ends before the DTD, the styles and the entry list are read: each step is run
    // again on a new connection, with what it had added removed first.
    for (const std::wstring before : {L"Loading DTD", L"Loading styles", L"Loading document"}) {
        SCOPED_TRACE(zToUTF8(before));
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(odbc.OpenDatasource(datasource), 1) << Errors(odbc);
        int progress = 0, result;
        std::wstring status;
        bool ended = false;
        while ((result = odbc.LoadDictionary(progress, status)) > 0)
            if (status == before && !ended) {
                ASSERT_GE(TerminateOurSessions(), 1);
                ended = true;
            }
        EXPECT_TRUE(ended);
        EXPECT_EQ(result, 0) << Errors(odbc);
        EXPECT_EQ(odbc.GetNumLoadErrors(), 0) << Errors(odbc);
        ExpectSameLines(StructureText(&opened), StructureText(original.get()));
        EXPECT_EQ(EntryList(&opened), EntryList(original.get()));
        odbc.DetachDoc();
    }
}

}  // namespace

namespace {

int g_nPrompts = 0;

/// The log-on dialog, answered with the right account; the first time the server ends the
/// program's sessions while the dialog is up, as when the network drops during the log-on.
bool AnswerLogonAfterTheSessionsEnd(std::wstring& name, std::wstring& password)
{
    if (g_nPrompts++ == 0) {
        EXPECT_GE(TerminateOurSessions(), 1);
    }
    name = L"Admin";
    password = L"Vortu";
    return true;
}

TEST(ReconnectTest, AConnectionLostDuringTheLogOnIsRebuiltAndTheLogOnStartsAgain)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    zdtest::TempDir dir;
    std::unique_ptr<zcDocument> original = LoadSample(dir.path);
    ASSERT_TRUE(original);
    const std::wstring datasource = L"zdpg|l" + std::to_wstring(getpid()) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), datasource));
    zSetODBCLogonPrompt(&AnswerLogonAfterTheSessionsEnd);
    zcDocument opened;
    zcODBC odbc;
    odbc.AttachDoc(&opened);
    EXPECT_EQ(OpenAndLoad(odbc, datasource), 1) << Errors(odbc);
    zSetODBCLogonPrompt(nullptr);
    // The dialog came again on the new connection; the accounts are read once, the user is
    // logged on and marked.
    EXPECT_EQ(g_nPrompts, 2);
    EXPECT_EQ(odbc.GetNumLoadErrors(), 0) << Errors(odbc);
    ASSERT_NE(opened.GetUserManager()->GetCurrentUser(), nullptr);
    EXPECT_EQ(opened.GetUserManager()->GetCurrentUser()->GetName(), L"Admin");
    EXPECT_EQ(opened.GetUserManager()->GetNumUsers(), original->GetUserManager()->GetNumUsers());
    EXPECT_NE(zdtest::Psql("postgres", "SELECT 'mark' || loggedin FROM l" + std::to_string(getpid()) +
                                           "_users WHERE name = 'Admin';")
                  .find("mark1"),
              std::string::npos);
    EXPECT_EQ(EntryList(&opened), EntryList(original.get()));
    odbc.DetachDoc();
}

/// The sample with `extra` more entries in its first section.
std::unique_ptr<zcDocument> LargeSample(const std::filesystem::path& folder, int extra)
{
    std::unique_ptr<zcDocument> doc = LoadSample(folder);
    if (!doc)
        return nullptr;
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    for (int i = 0; i < extra; ++i) {
        auto* entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign((L"zword" + std::to_wstring(i)).c_str());
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
        sense->AddChildLast(doc->AllocateTextNodeWithValue(L"a sense"));
        entry->AddChildLast(sense);
        section->InsertEntry(entry);
    }
    return doc;
}

/// While it lives, a helper ends this process's database sessions whenever one of them reads or has
/// just read the entries table, at most `limit` times, as an administrator on the server would.
class SessionKiller
{
public:
    /// `reading`: a LIKE pattern the session's statement matches.
    explicit SessionKiller(int limit, const std::string& reading = "%entries%")
        : m_Thread([this, limit, reading] {
              const std::string sql = "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                      "application_name = 'zedra-" +
                                      std::to_string(getpid()) + "' AND query LIKE '" + reading + "';";
              while (!m_bStop && m_nKills < limit) {
                  m_nKills += std::atoi(zdtest::Psql("postgres", sql).c_str());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {}
    ~SessionKiller() { Stop(); }
    int Stop()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        return m_nKills;
    }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nKills{0};
    std::thread m_Thread;
};

/// The entry list read on one connection or shared out over four; the sessions ended are those
/// reading the entries table, or only those reading a later share of its pages (which the main
/// connection then reads alone). `connections`: what the list was read on in the end (0: either).
struct EndedSessions
{
    int workers;
    const char* reading;
    int connections;
};

class EndedSessionsTest : public testing::TestWithParam<EndedSessions>
{};

TEST_P(EndedSessionsTest, AnUnattendedOpenOfALargeDictionaryOutlivesEndedSessions)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    zdtest::TempDir dir;
    // 20,000 entries (5,000 under the address sanitizer, which makes the full size take minutes).
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kEntries = 5000;
#else
    constexpr int kEntries = 20000;
#endif
    std::unique_ptr<zcDocument> original = LargeSample(dir.path, kEntries);
    ASSERT_TRUE(original);
    const std::wstring datasource = L"zdpg|u" + std::to_wstring(getpid()) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), datasource));
    zApp()->SetNoUserInteraction(true);
    const std::string table = "u" + std::to_string(getpid()) + "_entries";
    zdtest::Psql("postgres", "ANALYZE " + table + ";");
    zcDocument opened;
    zcODBC odbc;
    odbc.SetNumWorkers(GetParam().workers);
    odbc.SetEntryListRowsPerConnection(kEntries / 4);
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(odbc.OpenDatasource(datasource), 1) << Errors(odbc);
    int progress = 0, result = 0;
    std::wstring status;
    std::thread holder;
    std::unique_ptr<SessionKiller> killer;
    while ((result = odbc.LoadDictionary(progress, status)) > 0)
        if (status == L"Loading document" && !holder.joinable()) {
            // Another session holds the entries table for a few seconds: the entry list's read
            // waits for it, and the helper ends the editor's sessions while they wait.
            holder = std::thread([table] {
                zdtest::Psql("postgres", "BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(4); COMMIT;");
            });
            const std::string held = "SELECT 'held' || COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                     "WHERE c.relname = '" + table + "' AND l.mode = 'AccessExclusiveLock' AND l.granted;";
            for (int i = 0; i < 2400 && zdtest::Psql("postgres", held).find("held1") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            killer = std::make_unique<SessionKiller>(2, GetParam().reading);
        }
    const int kills = killer ? killer->Stop() : 0;
    if (holder.joinable())
        holder.join();
    zApp()->SetNoUserInteraction(false);
    EXPECT_GE(kills, 1) << "the helper never caught the entries read";
    EXPECT_EQ(result, 0) << Errors(odbc);
    EXPECT_EQ(odbc.GetNumLoadErrors(), 0) << Errors(odbc);
    const std::vector<Shell> list = EntryList(&opened);
    EXPECT_EQ(list.size(), EntryList(original.get()).size());
    EXPECT_TRUE(list == EntryList(original.get()));
    if (GetParam().connections) {
        EXPECT_EQ(odbc.GetLastEntryListConnections(), GetParam().connections);
    }
    odbc.DetachDoc();
}

INSTANTIATE_TEST_SUITE_P(ReconnectTest, EndedSessionsTest,
                         testing::Values(EndedSessions{1, "%entries%", 1}, EndedSessions{4, "%entries%", 0},
                                         EndedSessions{4, "%ctid >=%", 1}));

TEST(SharedEntryListRead, TheListReadOnSeveralConnectionsIsTheListReadOnOne)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    zdtest::TempDir dir;
    std::unique_ptr<zcDocument> original = LargeSample(dir.path, 3000);
    ASSERT_TRUE(original);
    const std::string prefix = "s" + std::to_string(getpid()) + "_";
    const std::wstring datasource = L"zdpg|" + zFromUTF8(prefix);
    ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), datasource));
    // Deleted rows stay out; renamed rows leave a dead version behind and their live one in a page
    // of another share; the statistics the share-out goes by are up to date.
    const std::string t = prefix + "entries";
    zdtest::Psql("postgres", "UPDATE " + t + " SET deleted = 1 WHERE node_id % 7 = 0; UPDATE " + t +
                                 " SET name = name || 'x' WHERE node_id % 5 = 0 AND deleted = 0; VACUUM ANALYZE " + t + ";");
    const std::string pages = zdtest::Psql("postgres", "SELECT 'pages' || relpages FROM pg_class WHERE relname = '" + t + "';");
    ASSERT_EQ(pages.find("pages0"), std::string::npos) << pages;

    const auto open = [&](int workers, int& connections) {
        zcDocument opened;
        zcODBC odbc;
        odbc.SetNumWorkers(workers);
        odbc.SetEntryListRowsPerConnection(500);
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        EXPECT_EQ(OpenAndLoad(odbc, datasource), 1) << Errors(odbc);
        EXPECT_EQ(odbc.GetNumLoadErrors(), 0) << Errors(odbc);
        // The connections made for the list (during the log-on) are not held after the load.
        EXPECT_EQ(zDbConnectionsInUse(), 1);
        connections = odbc.GetLastEntryListConnections();
        std::vector<Shell> list = EntryList(&opened);
        odbc.DetachDoc();
        return list;
    };
    int one = 0, several = 0;
    const std::vector<Shell> alone = open(1, one);
    const std::vector<Shell> shared = open(4, several);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(several, 4);
    EXPECT_EQ(shared, alone);

    // What the database holds: every undeleted row once, under its current name.
    std::vector<Shell> want;
    for (const Shell& shell : EntryList(original.get())) {
        if (shell.id % 7 == 0)
            continue;
        want.push_back(shell);
        if (shell.id % 5 == 0)
            want.back().lemma += L"x";
    }
    auto byID = [](std::vector<Shell> list) {
        std::sort(list.begin(), list.end(), [](const Shell& a, const Shell& b) { return a.id < b.id; });
        return list;
    };
    EXPECT_EQ(byID(shared), byID(want));

    // A row naming no section stops the load with its error, whichever share holds it; the shells
    // read so far go (the address sanitizer's leak check sees any left behind).
    zdtest::Psql("postgres", "UPDATE " + t + " SET section_id = 999 WHERE node_id = (SELECT max(node_id) FROM " + t + ");");
    zcDocument damaged;
    zcODBC odbc;
    odbc.SetNumWorkers(4);
    odbc.SetEntryListRowsPerConnection(500);
    odbc.AttachDoc(&damaged);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    EXPECT_EQ(OpenAndLoad(odbc, datasource), -1);
    EXPECT_NE(Errors(odbc).find("missing a section entry"), std::string::npos) << Errors(odbc);
    odbc.DetachDoc();
}

int g_nStoppedGiveUps = 0;

/// Runs a shell command; its exit status.
int RunCommand(const std::string& command)
{
    return std::system(command.c_str());
}

/// A PostgreSQL server of the test's own under the data source "zdstopped", which the test may stop;
/// the run's shared server (data source "zdpg") stays up for the others. Stopped and the shared
/// configuration put back at the end.
class OwnServer
{
public:
    OwnServer()
        : m_sScript(std::string(ZD_SOURCE_DIR) + "/tests/Shared/database/pgserver.sh"),
          m_sState((m_Dir.path / "pg").string()), m_sSharedIni(std::getenv("ODBCINI") ? std::getenv("ODBCINI") : "")
    {
        if (RunCommand("bash " + m_sScript + " start " + m_sState + " >/dev/null") != 0 ||
            !std::filesystem::exists(m_sState + "/odbc.ini"))
            return;
        std::ifstream in(m_sState + "/odbc.ini");
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(m_sState + "/both.ini") << std::regex_replace(text.str(), std::regex("\\[zdpg\\]"), "[zdstopped]");
        setenv("ODBCINI", (m_sState + "/both.ini").c_str(), 1);
        m_bRunning = true;
    }
    ~OwnServer()
    {
        RunCommand("bash " + m_sScript + " stop " + m_sState);
        setenv("ODBCINI", m_sSharedIni.c_str(), 1);
    }
    bool Running() const { return m_bRunning; }
    /// Stops the server (fast: its sessions end); true when it stopped.
    bool Halt() { return RunCommand("bash " + m_sScript + " halt " + m_sState + " >/dev/null 2>&1") == 0; }
    const std::filesystem::path& Dir() const { return m_Dir.path; }

private:
    zdtest::TempDir m_Dir;
    std::string m_sScript, m_sState, m_sSharedIni;
    bool m_bRunning = false;
};

/// Sets "/ODBC" "ReconnectTimeoutSeconds" and the give-up hook for its lifetime, and runs unattended.
class UnattendedGiveUp
{
public:
    UnattendedGiveUp(int limit, zODBCGiveUp giveUp)
    {
        zGetOptions()->AddProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", L"120");
        zGetOptions()->SetProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", std::to_wstring(limit));
        zSetODBCGiveUp(giveUp);
        zApp()->SetNoUserInteraction(true);
    }
    ~UnattendedGiveUp()
    {
        zApp()->SetNoUserInteraction(false);
        zSetODBCGiveUp(nullptr);
        zGetOptions()->SetProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", L"120");
    }
};

TEST(ReconnectTest, AServerStoppedDuringAnUnattendedOpenIsGivenUpWithinTheLimit)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    OwnServer server;
    if (!server.Running())
        GTEST_SKIP() << "a second PostgreSQL server could not start";
    std::unique_ptr<zcDocument> original = LargeSample(server.Dir(), 2000);
    ASSERT_TRUE(original);
    ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), L"zdstopped|t_"));
    constexpr int kLimit = 3;
    std::chrono::steady_clock::time_point stopped, ended;
    int result = 0;
    {
        UnattendedGiveUp unattended(kLimit, [] { ++g_nStoppedGiveUps; });
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(odbc.OpenDatasource(L"zdstopped|t_"), 1) << Errors(odbc);
        int progress = 0;
        std::wstring status;
        bool down = false;
        while ((result = odbc.LoadDictionary(progress, status)) > 0)
            if (status == L"Loading document" && !down) {
                EXPECT_TRUE(server.Halt());
                stopped = std::chrono::steady_clock::now();
                down = true;
            }
        ended = std::chrono::steady_clock::now();
        EXPECT_TRUE(down);
        odbc.DetachDoc();
    }
    // The load fails after the give-up hook ran once (the program then writes its backup and
    // ends), no earlier than the limit and not much later.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(g_nStoppedGiveUps, 1);
    const double waited = std::chrono::duration<double>(ended - stopped).count();
    EXPECT_GE(waited, kLimit - 0.5);
    EXPECT_LE(waited, kLimit + 5.0);
}

/// The tables the open's table phase opened, in order. The first time the table `g_sLoseAfter`
/// has opened, `g_fnLose` runs once (it loses the connection).
std::vector<std::wstring> g_asOpened;
std::wstring g_sLoseAfter;
std::function<void()> g_fnLose;

void RecordTheTableAndLoseTheConnectionAfterIt(const std::wstring& name)
{
    g_asOpened.push_back(name);
    if (name == g_sLoseAfter && g_fnLose) {
        const std::function<void()> lose = std::move(g_fnLose);
        g_fnLose = nullptr;
        lose();
    }
}

/// This process's sessions on the test server.
int OurSessions()
{
    return std::atoi(zdtest::Psql("postgres", "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'zedra-" +
                                                  std::to_string(getpid()) + "';")
                         .c_str());
}

TEST(ReconnectTest, AConnectionLostInTheTablePhaseIsRebuiltAndEveryTableOpensAgainBeforeTheLogOn)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    zdtest::TempDir dir;
    std::unique_ptr<zcDocument> original = LoadSample(dir.path);
    ASSERT_TRUE(original);
    const std::wstring datasource = L"zdpg|q" + std::to_wstring(getpid()) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), datasource));
    zSetODBCTableOpenedHook(&RecordTheTableAndLoseTheConnectionAfterIt);
    struct HookAtEnd
    {
        ~HookAtEnd()
        {
            zSetODBCTableOpenedHook(nullptr);
            g_fnLose = nullptr;
        }
    } hookAtEnd;
    // An open without a loss gives every table of the phase.
    std::vector<std::wstring> all;
    {
        g_asOpened.clear();
        g_sLoseAfter.clear();
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(odbc.OpenDatasource(datasource), 1) << Errors(odbc);
        all = g_asOpened;
        odbc.DetachDoc();
    }
    ASSERT_GT(all.size(), 20u);
    ASSERT_EQ(all.front(), L"document");
    // Right after the schema read, in the middle, and at the last table but one (the next table's
    // open finds the connection gone).
    for (const std::wstring at : {L"document", L"styles", L"info"}) {
        SCOPED_TRACE(zToUTF8(at));
        ASSERT_NE(std::find(all.begin(), all.end(), at), all.end());
        g_asOpened.clear();
        g_sLoseAfter = at;
        int ended = 0;
        g_fnLose = [&ended] { ended = TerminateOurSessions(); };
        zcDocument opened;
        zcODBC odbc;
        odbc.AttachDoc(&opened);
        odbc.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(odbc.OpenDatasource(datasource), 1) << Errors(odbc);
        EXPECT_EQ(ended, 1);
        // The tables up to the loss, then all of them again on the new connection, before the log-on.
        std::vector<std::wstring> want(all.begin(), std::find(all.begin(), all.end(), at) + 1);
        want.insert(want.end(), all.begin(), all.end());
        EXPECT_EQ(g_asOpened, want);
        EXPECT_EQ(odbc.GetNumLoadErrors(), 0) << Errors(odbc);
        EXPECT_EQ(odbc.GetLoadStep(), 0);
        // Only the new session is left; the accounts were read once and the user logged on.
        EXPECT_EQ(OurSessions(), 1);
        EXPECT_EQ(opened.GetUserManager()->GetNumUsers(), original->GetUserManager()->GetNumUsers());
        ASSERT_NE(opened.GetUserManager()->GetCurrentUser(), nullptr);
        EXPECT_EQ(opened.GetUserManager()->GetCurrentUser()->GetName(), L"Admin");
        EXPECT_EQ(opened.GetDictionary(), nullptr);
        int progress = 0, result;
        std::wstring status;
        while ((result = odbc.LoadDictionary(progress, status)) > 0) {
        }
        EXPECT_EQ(result, 0) << Errors(odbc);
        ExpectSameLines(StructureText(&opened), StructureText(original.get()));
        EXPECT_EQ(EntryList(&opened), EntryList(original.get()));
        odbc.DetachDoc();
    }
}

int g_nTablePhaseGiveUps = 0;

TEST(ReconnectTest, AServerStoppedInTheTablePhaseIsGivenUpWithinTheLimitAndNothingIsLoaded)
{
    NeedPgServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    OwnServer server;
    if (!server.Running())
        GTEST_SKIP() << "a second PostgreSQL server could not start";
    std::unique_ptr<zcDocument> original = LoadSample(server.Dir());
    ASSERT_TRUE(original);
    ASSERT_NO_FATAL_FAILURE(WriteInto(original.get(), L"zdstopped|g_"));
    constexpr int kLimit = 2;
    std::chrono::steady_clock::time_point stopped, ended;
    zcDocument opened;
    const unsigned styleSetsBefore = opened.GetNumStyleSets();
    zcODBC odbc;
    odbc.AttachDoc(&opened);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    {
        UnattendedGiveUp unattended(kLimit, [] { ++g_nTablePhaseGiveUps; });
        zSetODBCTableOpenedHook(&RecordTheTableAndLoseTheConnectionAfterIt);
        g_asOpened.clear();
        g_sLoseAfter = L"styles";
        g_fnLose = [&] {
            EXPECT_TRUE(server.Halt());
            stopped = std::chrono::steady_clock::now();
        };
        EXPECT_EQ(odbc.OpenDatasource(L"zdstopped|g_"), -1);
        ended = std::chrono::steady_clock::now();
        zSetODBCTableOpenedHook(nullptr);
        g_fnLose = nullptr;
    }
    EXPECT_EQ(g_asOpened.back(), L"styles");
    EXPECT_EQ(g_nTablePhaseGiveUps, 1);
    const double waited = std::chrono::duration<double>(ended - stopped).count();
    EXPECT_GE(waited, kLimit - 0.5);
    EXPECT_LE(waited, kLimit + 5.0);
    // The open's own load error, and nothing of the dictionary or its accounts in the document; the
    // driver holds no table and the load does not start.
    EXPECT_NE(Errors(odbc).find("could not be opened from the ODBC data source zdstopped"), std::string::npos) << Errors(odbc);
    EXPECT_EQ(opened.GetDictionary(), nullptr);
    EXPECT_EQ(opened.GetNumStyleSets(), styleSetsBefore);
    EXPECT_EQ(opened.GetUserManager()->GetNumUsers(), 0u);
    EXPECT_EQ(opened.GetUserManager()->GetCurrentUser(), nullptr);
    EXPECT_EQ(odbc.GetLoadStep(), -1);
    EXPECT_EQ(odbc.GetTable(L"document"), nullptr);
    // The attempts while the server was down say so, not that the credentials were wrong.
    const std::string log = zcLog::GetRecentLines(400);
    const std::string attempts = log.substr(std::min(log.rfind("the connection to the database was lost"), log.size()));
    EXPECT_NE(attempts.find("cannot be reached"), std::string::npos) << attempts;
    EXPECT_EQ(attempts.find("incorrect Username or Password"), std::string::npos) << attempts;
    odbc.DetachDoc();
}

int g_nGiveUps = 0;
int g_nSuppressionAtGiveUp = -1;

TEST(ReconnectTest, AServerThatStaysAwayIsGivenUpAfterTheLimitWithTheGiveUpHook)
{
    zGetOptions()->AddProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", L"120");
    ASSERT_TRUE(zGetOptions()->SetProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", L"1"));
    zSetODBCGiveUp([] {
        ++g_nGiveUps;
        g_nSuppressionAtGiveUp = zStressTestSuppression();
    });
    // While a stress run lasts, its tester is held back for the length of the procedure (and
    // the run's statement log goes to the working folder).
    zdtest::TempDir folder;
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    const bool wasRunning = zStressTests().bRunning;
    zStressTests().bRunning = true;
    const int before = zStressTestSuppression();
    zcDocument doc;
    zcODBC odbc;
    odbc.AttachDoc(&doc);
    ASSERT_TRUE(odbc.SetDatasource(L"no_such_data_source_here|zd_"));
    EXPECT_FALSE(odbc.HandleReconnect("test"));
    zStressTests().bRunning = wasRunning;
    std::filesystem::current_path(was);
    EXPECT_EQ(g_nGiveUps, 1);
    EXPECT_EQ(g_nSuppressionAtGiveUp, before + 1);
    EXPECT_EQ(zStressTestSuppression(), before);
    // Failed attempts leave no errors behind on the document's lists.
    EXPECT_EQ(odbc.GetNumLoadErrors(), 0);
    zSetODBCGiveUp(nullptr);
    odbc.DetachDoc();
}

}  // namespace
