// A script renames a section and sets the copyright of the sample held in a SQLite database
// through the ODBC driver: the change flags the bindings set make the driver's save write the
// dictionary record and the sections, which sqlite3 reads back and a fresh open shows. Document
// properties set by a script, by the program (as the properties dialog does) or held at a Save As
// into a database come back on the next open, also one from the editor's local cache file, in
// SQLite and on the PostgreSQL test server.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Shared/editing/scriptruns.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/database/sampledatabase.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

std::string Sqlite(const std::filesystem::path& file, const std::string& sql)
{
    const std::string command = "sqlite3 -noheader " + file.string() + " \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(DocumentBindingsDatabase, ASectionRenamedAndACopyrightSetByAScriptReachTheDatabaseSave)
{
    zdtest::TempDir dir;
    zdtest::SampleInDatabase<zcODBC> db;
    std::string error;
    bool skip = false;
    ASSERT_TRUE(db.Open(false, dir.path, L"d", error, skip)) << error;
    ASSERT_TRUE(zLuaInit());
    {
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
        zLuaPushObject(g_pLua, &db.doc, "zcDocument");
        lua_setglobal(g_pLua, "doc");
    }
    zInstallScriptRuns();
    zsScriptRun run;
    run.bInteractive = false;
    std::wstring out;
    EXPECT_EQ(zRunScriptText(run,
                             L"function main() doc:GetSection(1):SetName('Lorvanisch') "
                             L"doc:GetDictionary():SetCopyright('© 2026 the script') end",
                             out),
              zLUA_OK)
        << zToUTF8(out);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
    EXPECT_TRUE(db.doc.m_bRootNodeChanged);
    EXPECT_TRUE(db.doc.IsDirty());

    std::vector<zcEntry*> saved;
    EXPECT_EQ(db.driver.Save(saved), 0);
    EXPECT_FALSE(db.doc.m_bRootNodeChanged);
    const std::filesystem::path file = dir.path / "dict.sqlite";
    EXPECT_NE(Sqlite(file, "SELECT * FROM zd_document").find("© 2026 the script"), std::string::npos)
        << Sqlite(file, "SELECT * FROM zd_document");
    EXPECT_NE(Sqlite(file, "SELECT * FROM zd_sections").find("Lorvanisch"), std::string::npos)
        << Sqlite(file, "SELECT * FROM zd_sections");
    const std::wstring datasource = db.sDatasource;
    db.Close();

    // Another open of the database shows both.
    zcDocument fresh;
    zcODBC plain;
    plain.AttachDoc(&fresh);
    plain.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(plain.OpenDatasource(datasource), 1);
    int progress = 0, rc = 0;
    std::wstring status;
    while ((rc = plain.LoadDictionary(progress, status)) > 0) {
    }
    ASSERT_EQ(rc, 0);
    ASSERT_NE(fresh.GetDictionary(), nullptr);
    EXPECT_EQ(fresh.GetDictionary()->GetCopyrightL(), L"© 2026 the script");
    EXPECT_EQ(fresh.GetSection(1)->GetNameL(), L"Lorvanisch");
    plain.DetachDoc();
}

// ---- document properties ---------------------------------------------------------------------------

enum class Backend { SQLite, PostgreSQL };

/// Runs `script` (its main()) on `doc` as a command-line script does; the run's output.
std::wstring RunOn(zcDocument& doc, const std::wstring& script, int& rc)
{
    rc = -1;
    if (!zLuaInit())
        return L"no Lua";
    {
        zcLuaLock lock;
        if (!zLuaRuntimeOpen(g_pLua))
            return L"no Lua runtime";
        zLuaOpenPackageCore_Zedra(g_pLua);
        zLuaPushObject(g_pLua, &doc, "zcDocument");
        lua_setglobal(g_pLua, "doc");
    }
    zInstallScriptRuns();
    zsScriptRun run;
    run.bInteractive = false;
    std::wstring out;
    rc = zRunScriptText(run, script, out);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
    return out;
}

/// The database at `datasource` opened afresh into `fresh` with a new `Driver`; false when it does
/// not load.
template <class Driver = zcODBC>
bool Reopen(const std::wstring& datasource, zcDocument& fresh, bool* fromCache = nullptr)
{
    Driver plain;
    plain.AttachDoc(&fresh);
    plain.SetAuthCredentials(L"Admin", L"Vortu");
    bool ok = plain.OpenDatasource(datasource) == 1;
    int progress = 0, rc = 0;
    std::wstring status;
    while (ok && (rc = plain.LoadDictionary(progress, status)) > 0) {
    }
    ok = ok && rc == 0;
    if constexpr (std::is_same_v<Driver, zcCached>) {
        if (fromCache)
            *fromCache = plain.WasLoadedFromCache();
    }
    plain.DetachDoc();
    return ok;
}

class DocumentPropertiesInDatabase : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        std::string error;
        bool skip = false;
        const bool postgres = GetParam() == Backend::PostgreSQL;
        if (!m_Db.Open(postgres, m_Dir.path, L"p", error, skip)) {
            if (skip)
                GTEST_SKIP() << error;
            FAIL() << error;
        }
    }
    void TearDown() override { m_Db.Close(); }

    /// Saves the held document through its driver and opens the database again into `fresh`.
    void SaveAndReopen(zcDocument& fresh)
    {
        std::vector<zcEntry*> saved;
        ASSERT_EQ(m_Db.driver.Save(saved), 0);
        EXPECT_FALSE(m_Db.doc.m_bPluginsChanged);
        ASSERT_TRUE(Reopen(m_Db.sDatasource, fresh));
    }

    zdtest::TempDir m_Dir;
    zdtest::SampleInDatabase<zcODBC> m_Db;
};

// Texts with markup and non-Latin letters, so that the stored form is escaped and read back whole.
const wchar_t* const kValue = L"«ñandú» <κόσμος> & \"שָׁלוֹם\"";

TEST_P(DocumentPropertiesInDatabase, APropertyAScriptSetsIsThereOnTheNextOpen)
{
    int rc = 0;
    const std::wstring out = RunOn(m_Db.doc,
                                   L"function main() doc:GetProperties():SetString('Format', 'Note', '" +
                                       std::wstring(kValue) + L"') doc:GetProperties():SetInt('Format', 'Columns', 3) end",
                                   rc);
    ASSERT_EQ(rc, zLUA_OK) << zToUTF8(out);
    EXPECT_TRUE(m_Db.doc.IsDirty());
    zcDocument fresh;
    SaveAndReopen(fresh);
    EXPECT_EQ(fresh.GetProperties()->GetString(L"Format", L"Note", L"lost"), kValue);
    EXPECT_EQ(fresh.GetProperties()->GetInt(L"Format", L"Columns", 0), 3);
}

TEST_P(DocumentPropertiesInDatabase, PropertiesTheProgramChangedAndMarkedAreThereOnTheNextOpen)
{
    // As the properties dialog applies its values: the whole set replaced, then marked.
    zcProperties edited(*m_Db.doc.GetProperties());
    edited.SetString(L"References", L"Label", kValue);
    edited.SetBool(L"References", L"AllowRefsToAllSections", true);
    *m_Db.doc.GetProperties() = edited;
    m_Db.doc.PropertiesModified();
    zcDocument fresh;
    SaveAndReopen(fresh);
    EXPECT_EQ(fresh.GetProperties()->GetString(L"References", L"Label", L"lost"), kValue);
    EXPECT_TRUE(fresh.GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", false));

    // A value removed later is gone from the database too, not kept from the earlier save.
    zcProperties fewer;
    fewer.SetBool(L"References", L"AllowRefsToAllSections", true);
    *m_Db.doc.GetProperties() = fewer;
    m_Db.doc.PropertiesModified();
    zcDocument again;
    SaveAndReopen(again);
    EXPECT_FALSE(again.GetProperties()->PropertyExists(L"References", L"Label"));
    EXPECT_TRUE(again.GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", false));
}

TEST_P(DocumentPropertiesInDatabase, PropertiesAreThereWhenTheEditorOpensTheDatabaseFromItsLocalCache)
{
    m_Db.doc.GetProperties()->SetString(L"Format", L"Note", kValue);
    m_Db.doc.PropertiesModified();
    std::vector<zcEntry*> saved;
    ASSERT_EQ(m_Db.driver.Save(saved), 0);
    // The first open reads the database and writes the cache file; the second reads the file.
    for (const bool expectCache : {false, true}) {
        SCOPED_TRACE(expectCache ? "from the cache" : "from the database");
        zcDocument fresh;
        bool fromCache = !expectCache;
        ASSERT_TRUE(Reopen<zcCached>(m_Db.sDatasource, fresh, &fromCache));
        EXPECT_EQ(fromCache, expectCache);
        EXPECT_EQ(fresh.GetProperties()->GetString(L"Format", L"Note", L"lost"), kValue);
    }
}

TEST_P(DocumentPropertiesInDatabase, ADocumentSavedAsADatabaseKeepsItsProperties)
{
    m_Db.whole.GetProperties()->SetString(L"Document", L"Note", kValue);
    const std::wstring target = GetParam() == Backend::SQLite
                                    ? zFromUTF8((m_Dir.path / "copy.sqlite").string()) + L"|zd_"
                                    : L"zdpg|q" + std::to_wstring(getpid()) + L"_";
    zcODBC writer;
    writer.SetDoc(&m_Db.whole);
    ASSERT_EQ(writer.SaveAs(target), 1);
    zcDocument fresh;
    ASSERT_TRUE(Reopen(target, fresh));
    EXPECT_EQ(fresh.GetProperties()->GetString(L"Document", L"Note", L"lost"), kValue);
    // The property set is not one of the document's own data blocks.
    EXPECT_EQ(fresh.GetNumBlocks(), m_Db.whole.GetNumBlocks());
}

std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}
INSTANTIATE_TEST_SUITE_P(Systems, DocumentPropertiesInDatabase,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
