// A script renames a section and sets the copyright of the sample held in a SQLite database
// through the ODBC driver: the change flags the bindings set make the driver's save write the
// dictionary record and the sections, which sqlite3 reads back and a fresh open shows.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "Shared/editing/scriptruns.h"
#include "editor/database/odbc.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"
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

}  // namespace
