// Structure changes by scripts on a dictionary held in SQLite through ODBC with a second editor:
// a whole-document restructuring while that editor has one of the entries it would change checked
// out is refused naming the entry, nothing changed in the document or in the database, and saved
// once the entry is free; a structure change while that editor holds the document lock is refused
// with the lock's text, and made and written once the lock is released.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Shared/editing/scriptruns.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/core/structureeditorops.h"
#include "scripting/runtime/binding.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/database/sampledatabase.h"

// Registers the real classes, zcDocument among them. Both fixtures call it after zLuaRuntimeOpen
// and before they push the document.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

// Asks the database through the sqlite3 command line tool, a separate process that sees what is
// stored and not what a driver holds in memory. Error output is merged into the result, so a
// failed query shows up in the comparison. The SQL stands between double quotes in a shell command
// and must therefore contain no double quote, dollar sign or backtick. Each row ends with a
// newline, which is why counts are compared with "1\n".
std::string Sqlite(const std::string& file, const std::string& sql)
{
    std::string out;
    if (FILE* p = popen(("sqlite3 '" + file + "' \"" + sql + "\" 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

class RestructureDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without the command line tool the stored rows could not be inspected, so the test is
        // skipped and does not fail.
        if (std::system("sqlite3 -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sqlite3 is not installed";
        std::string error;
        bool skip = false;
        if (!m_Db.Open(false, m_Dir.path, L"rs", error, skip)) {
            if (skip)
                GTEST_SKIP() << error;
            FAIL() << error;
        }
        ASSERT_TRUE(zLuaInit());
        {
            // Direct work on g_pLua is done under the lock. The inner block ends it before the
            // script machinery is installed.
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            // The scripts reach the document as the global "doc". The state gets a pointer to the
            // fixture's own object, which therefore has to outlive the state.
            zLuaPushObject(g_pLua, &m_Db.doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
        }
        zInstallScriptRuns();
        zSetStructureEditorOps(&zStructureEditorOpsOfEditor());
        // Silences the reporter, as refusals are expected here; the tests read the message from
        // the text that Run returns.
        zSetScriptFailureReporter([](const std::wstring&) {});
    }
    // GoogleTest calls this even after SetUp was skipped or failed, so these calls also have to
    // cope with a fixture that was only partly set up. The state is closed before the database
    // because its global "doc" points into m_Db.
    void TearDown() override
    {
        zSetStructureEditorOps(nullptr);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        m_Db.Close();
    }

    // Wraps the statements in a main function and returns "ok" or the error text, so one string
    // comparison covers both. The body is placed on a single line, where a Lua comment would
    // swallow the closing "end".
    std::string Run(const std::string& body)
    {
        zsScriptRun run;
        run.sName = L"restructure.lua";
        run.bInteractive = false;
        std::wstring out;
        return zRunScriptText(run, zFromUTF8("function main() " + body + " end"), out) == zLUA_OK ? "ok"
                                                                                              : zToUTF8(out);
    }

    std::string File() const { return (m_Dir.path / "dict.sqlite").string(); }
    /// Every stored entry and node, in ID order.
    std::string StoredEntries()
    {
        // The fixed row order makes the whole text comparable before and after a script.
        return Sqlite(File(), "SELECT * FROM zd_entries ORDER BY 1") + Sqlite(File(), "SELECT * FROM zd_tree ORDER BY 1");
    }

    // Declared before m_Db and so destroyed after it: the directory outlives the database opened
    // in it.
    zdtest::TempDir m_Dir;
    zdtest::SampleInDatabase<zcCached> m_Db;
};

TEST_F(RestructureDatabase, AnEntryAnotherEditorHoldsStopsTheRestructuringUntilItIsFree)
{
    // Structure changes of a database document need its maintenance lock, as the menu takes it.
    ASSERT_TRUE(m_Db.driver.RequestDocLock());
    zcLanguage* section = m_Db.doc.GetDictionary()->GetLanguage(0);
    zcEntry* held = section->GetEntry(1);
    // The second editor loads a document with objects of its own, so the entry is found there by
    // its ID and not by this pointer.
    const moID heldID = held->GetID();
    zcDocument other;
    zcODBC second;
    second.AttachDoc(&other);
    second.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_GT(second.OpenDatasource(m_Db.sDatasource), 0);
    int progress = 0, rc = 0;
    std::wstring status;
    // Loading goes in steps: a positive result means there is more to load, and 0 means it is
    // complete.
    while ((rc = second.LoadDictionary(progress, status)) > 0) {
    }
    ASSERT_EQ(rc, 0);
    zcCheckout checkout;
    zeChangedStatus changed;
    ASSERT_TRUE(second.RequestCheckout(other.FindNodeByID(heldID), &checkout, &changed));
    const std::string before = StoredEntries();
    // Guards the comparison below: an empty result or a short error message would equal itself and
    // prove nothing.
    ASSERT_GT(before.size(), 100u) << before;

    // If the script went through, Run would return "ok" and the search for the refusal text would
    // fail.
    const std::string out = Run("zInsertParentBetweenEach(doc, 'Lemma', 'SenseGroup', 'Sense')");
    EXPECT_NE(out.find("zInsertParentBetweenEach: the entry \"" + zToUTF8(held->GetLemmaSignL()) +
                       "\" could not be checked out; nothing was changed"),
              std::string::npos)
        << out;
    // The refusal must leave no trace in three places: the new element type is absent, the
    // document is not dirty, and the stored rows are the same as before.
    EXPECT_EQ(m_Db.doc.GetDTD()->FindElementByName(L"SenseGroup"), nullptr);
    EXPECT_FALSE(m_Db.doc.IsDirty());
    // Compared as a bool, so a failure does not print both tables in full.
    EXPECT_TRUE(StoredEntries() == before) << "an entry was written";

    // Freed by the other editor, the restructuring runs and is saved.
    ASSERT_TRUE(second.ReleaseAllCheckouts());
    second.DetachDoc();
    // The assert inside the script turns a count of zero into an error, so "ok" also means that at
    // least one parent was inserted.
    EXPECT_EQ(Run("assert(zInsertParentBetweenEach(doc, 'Lemma', 'SenseGroup', 'Sense') > 0)"), "ok");
    std::vector<zcEntry*> saved;
    ASSERT_EQ(m_Db.driver.Save(saved), 0);
    // Shows that Save rewrote entries or nodes, and not only the structure tables queried next.
    EXPECT_TRUE(StoredEntries() != before) << "no entry was written";
    EXPECT_EQ(Sqlite(File(), "SELECT count(*) FROM zd_elements WHERE name = 'SenseGroup'"), "1\n");
    // In a relation row element_id is the parent and child_id the child, so this counts SenseGroup
    // directly below Lemma. Exactly one row also rules out a duplicate.
    EXPECT_EQ(Sqlite(File(), "SELECT count(*) FROM zd_relations r JOIN zd_elements p ON p.id = r.element_id "
                             "JOIN zd_elements c ON c.id = r.child_id WHERE p.name = 'Lemma' AND c.name = 'SenseGroup'"),
              "1\n");
    m_Db.driver.RequestDocUnlock();
}

}  // namespace

namespace {

/// The sample in SQLite with a second account "Ed" that has every privilege, opened as Admin with
/// the cached driver as the editor opens it and made the current document.
class StructureLockDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::system("sqlite3 -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sqlite3 is not installed";
        // Set before the driver opens, so a cache kept under the XDG directory lands in the
        // temporary folder and not in the user's own. The variable stays set for the rest of the
        // process.
        setenv("XDG_CACHE_HOME", (m_Dir.path / "cache").c_str(), 1);
        // The datasource is the file path, a bar and the prefix of the table names, hence
        // zd_elements and zd_relations in the queries.
        m_sDatasource = zFromUTF8((m_Dir.path / "dict.sqlite").string()) + L"|zd_";
        const std::filesystem::path copy = m_Dir.path / "sample.zddict";
        // Works on a copy, so the sample in the source tree is never opened.
        std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
        // A passing document: it is loaded from the sample file, given the accounts and written to
        // SQLite. The tests then work on m_Doc, which is loaded back from that database.
        zcDocument whole;
        {
            zcZedraFile io;
            io.AttachDoc(&whole);
            ASSERT_GE(io.OpenDatasource(zFromUTF8(copy.string())), 0);
            int progress = 0;
            std::wstring status;
            while (io.LoadDictionary(progress, status) > 0) {
            }
            io.DetachDoc();
        }
        zcUserManager* users = whole.GetUserManager();
        users->SetHashIterations(1000);
        // Added only if the sample lacks it, since m_Driver logs on with this account below.
        if (!users->FindUserByName(L"Admin")) {
            ASSERT_TRUE(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin"));
        }
        // Has to happen before SaveAs, which writes the accounts to the database for the second
        // editor to log on with.
        ASSERT_TRUE(users->AddUser(L"Ed", L"pw", L"Ed", L"A second editor"));
        zcODBC writer;
        writer.SetDoc(&whole);
        ASSERT_EQ(writer.SaveAs(m_sDatasource), 1);
        m_Driver.AttachDoc(&m_Doc);
        m_Driver.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(m_Driver.OpenDatasource(m_sDatasource), 1);
        int progress = 0, rc = 0;
        std::wstring status;
        while ((rc = m_Driver.LoadDictionary(progress, status)) > 0) {
        }
        ASSERT_EQ(rc, 0);
        zApp()->AppSetDoc(&m_Doc);
        zApp()->AppSetIO(&m_Driver);
        // The global registry receives a raw pointer to this controller, so TearDown removes it
        // from there before the unique_ptr frees it.
        m_pCheckout = std::make_unique<zcCheckoutControllerIO>(&m_Doc, &m_Driver);
        m_pCheckout->SetAutoCheckout(true);
        g_CheckoutControllers.Set(&m_Doc, m_pCheckout.get());
        ASSERT_TRUE(zLuaInit());
        {
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            zLuaPushObject(g_pLua, &m_Doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
        }
        zInstallScriptRuns();
        zSetStructureEditorOps(&zStructureEditorOpsOfEditor());
        zSetScriptFailureReporter([](const std::wstring&) {});
        // Set last, so TearDown does its work only after a complete SetUp.
        m_bOpen = true;
    }
    void TearDown() override
    {
        if (!m_bOpen)
            return;
        zSetStructureEditorOps(nullptr);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        // The state goes before the document is taken out of the registry and the application,
        // since its global "doc" refers to it.
        zLuaDone();
        g_CheckoutControllers.Remove(&m_Doc);
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
        m_Driver.DetachDoc();
    }

    std::string Run(const std::string& body)
    {
        zsScriptRun run;
        run.sName = L"structure.lua";
        run.bInteractive = false;
        std::wstring out;
        return zRunScriptText(run, zFromUTF8("function main() " + body + " end"), out) == zLUA_OK ? "ok"
                                                                                              : zToUTF8(out);
    }
    std::string File() const { return (m_Dir.path / "dict.sqlite").string(); }

    zdtest::TempDir m_Dir;
    std::wstring m_sDatasource;
    zcDocument m_Doc;
    zcCached m_Driver;
    // Declared after the document and the driver, whose addresses it is given, so it is destroyed
    // before them.
    std::unique_ptr<zcCheckoutControllerIO> m_pCheckout;
    bool m_bOpen = false;
};

TEST_F(StructureLockDatabase, AStructureChangeWaitsWhileASecondEditorHoldsTheDocumentLock)
{
    // The second editor logs on, forces the first off as the lock's wait window offers, and takes the lock.
    zcDocument other;
    zcODBC second;
    second.AttachDoc(&other);
    second.SetAuthCredentials(L"Ed", L"pw");
    ASSERT_GT(second.OpenDatasource(m_sDatasource), 0);
    int progress = 0, rc = 0;
    std::wstring status;
    while ((rc = second.LoadDictionary(progress, status)) > 0) {
    }
    ASSERT_EQ(rc, 0);
    // Each listed user is set to logged out before the lock is requested, which clears away the
    // first editor's session.
    std::vector<std::pair<uint32_t, std::wstring>> waiting;
    ASSERT_TRUE(second.GetLoggedInUsers(waiting));
    for (const auto& [id, name] : waiting)
        second.SetUserLoggedInState(id, 0);
    ASSERT_TRUE(second.RequestDocLock());
    // Starts from a clean flag, so a dirty document after the refused script could only come from
    // that script.
    m_Doc.ClearDirty();
    // Two statements: the refusal is expected from the first, as its message names
    // zCreateElementType. On the later run the assert also requires the relation call to return 1.
    const std::string script = "zCreateElementType(doc, 'Etymology') assert(zSetChildRelation(doc, 'Sense', 'Etymology', '*') == 1)";
    // Confirms the starting point: the first editor cannot get the lock, so the refusal below is
    // about the lock.
    EXPECT_FALSE(m_Driver.RequestDocLock()) << "the second editor holds the lock";
    const std::string refused = Run(script);
    EXPECT_NE(refused.find("zCreateElementType: You must first lock the database before you can edit the DTD. Nothing "
                           "was changed."),
              std::string::npos)
        << refused;
    EXPECT_EQ(m_Doc.GetDTD()->FindElementByName(L"Etymology"), nullptr);
    EXPECT_FALSE(m_Doc.IsDirty());
    // Asks the file as well, because an unchanged document in memory does not show that nothing
    // was written.
    EXPECT_EQ(Sqlite(File(), "SELECT count(*) FROM zd_elements WHERE name = 'Etymology'"), "0\n");

    // Released, the change is made, saved and written to the database.
    ASSERT_TRUE(second.RequestDocUnlock());
    second.DetachDoc();
    // The lock being free is not enough: the first editor has to hold it itself before the same
    // script may run.
    ASSERT_TRUE(m_Driver.RequestDocLock());
    EXPECT_EQ(Run(script), "ok");
    std::vector<zcEntry*> saved;
    ASSERT_EQ(m_Driver.Save(saved), 0);
    // One row each for the element type and for its relation below Sense shows that Save stored
    // both statements of the script, once.
    EXPECT_EQ(Sqlite(File(), "SELECT count(*) FROM zd_elements WHERE name = 'Etymology'"), "1\n");
    EXPECT_EQ(Sqlite(File(), "SELECT count(*) FROM zd_relations r JOIN zd_elements p ON p.id = r.element_id "
                             "JOIN zd_elements c ON c.id = r.child_id WHERE p.name = 'Sense' AND c.name = 'Etymology'"),
              "1\n");
    m_Driver.RequestDocUnlock();
}

}  // namespace
