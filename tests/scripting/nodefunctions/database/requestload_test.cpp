// Scripts ask for an entry of a database document (opened with the cached driver, which reads an
// entry's content only when asked) to be loaded and checked out: the load reads its children, a
// second connection sees the check-out, and a load asked for by a handler of an event the
// driver's own load triggers is refused as a re-entry. On SQLite through ODBC and on the run's
// PostgreSQL test server.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "Shared/editing/scriptruns.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/database/sampledatabase.h"

// Runs short Lua scripts on a dictionary opened from a database and compares what they load and
// check out with a second copy and a second connection. SetUp opens the database before it starts
// Lua, and TearDown closes it only after Lua is gone. Run puts an entry into the Lua global e,
// runs a script and returns main's result, or the error, as one string. The test parameter picks
// the backend.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

/// The cached driver, triggering Evt_EntryChanged for the entry each load reads (as a driver
/// that takes over another user's newer version does).
struct SAnnouncingCached : zcCached
{
    // Triggers after the base load has returned but before this override does, so a handler runs
    // while the request that started the load is still under way. A nested zRequestLoad is
    // therefore a re-entry.
    bool LoadEntry(zcNode* entry, bool& invalidated, bool allowReplace) override
    {
        const bool ok = zcCached::LoadEntry(entry, invalidated, allowReplace);
        Evt_EntryChanged.Trigger(this, entry);
        return ok;
    }
};

class RequestLoadDatabase : public testing::TestWithParam<bool>  // true: PostgreSQL
{
protected:
    void SetUp() override
    {
        std::string error;
        bool skip = false;
        // Both GTEST_SKIP and FAIL return from SetUp, so Lua is not started then, but GoogleTest
        // still calls TearDown.
        if (!m_Db.Open(GetParam(), m_Dir.path, L"nf", error, skip)) {
            if (skip)
                GTEST_SKIP() << error;
            FAIL() << error;
        }
        ASSERT_TRUE(zLuaInit());
        {
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
        }
        zInstallScriptRuns();
        zSetScriptFailureReporter([](const std::wstring&) {});
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
    }
    void TearDown() override
    {
        // The event outlives the fixture, so the handler registered under this goes first, while
        // the Lua state it calls into still exists.
        Evt_EntryChanged.RemoveLuaHandler(this);
        zSetVisibleWarningHandler(nullptr);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zSetEventLuaCaller(nullptr);
        zLuaDone();
        m_Db.Close();
    }

    std::wstring Run(zcEntry* entry, const std::wstring& script)
    {
        {
            zcLuaLock lock;
            zLuaPushObject(g_pLua, entry, "zcEntry");
            lua_setglobal(g_pLua, "e");
        }
        // The lock's scope has ended here; it covers only the setting of the global, not the run.
        zsScriptRun run;
        run.sName = L"test.lua";
        run.bInteractive = false;
        std::wstring out;
        return zRunScriptText(run, script, out) == zLUA_OK ? out : L"error: " + out;
    }

    zcLanguage* Section() { return m_Db.doc.GetDictionary()->GetLanguage(0); }

    zdtest::TempDir m_Dir;
    zdtest::SampleInDatabase<SAnnouncingCached> m_Db;
    std::vector<std::wstring> warnings;
};

TEST_P(RequestLoadDatabase, ALoadReadsTheEntrysChildrenAndACheckOutIsSeenByASecondConnection)
{
    zcEntry* entry = Section()->GetEntry(0);
    const moID id = entry->GetID();
    ASSERT_FALSE(m_Db.driver.IsNodeLoaded(id)) << "the open reads no entry";
    // The expected children come from here. With none, the comparisons below could hold for an
    // entry that was never read.
    zcEntry* whole = dynamic_cast<zcEntry*>(m_Db.whole.FindNodeByID(id));
    ASSERT_TRUE(whole && whole->GetNumChildren() > 0);

    EXPECT_EQ(Run(entry, L"function main() return tostring(zRequestLoad(e)) end"), L"true");
    EXPECT_TRUE(m_Db.driver.IsNodeLoaded(id));
    // Looked up again by ID: LoadEntry has an allowReplace argument, so the earlier pointer need
    // not be the current entry.
    auto* loaded = dynamic_cast<zcEntry*>(m_Db.doc.FindNodeByID(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetNumChildren(), whole->GetNumChildren());
    EXPECT_EQ(loaded->GenerateXMLChildren(false, true), whole->GenerateXMLChildren(false, true));

    zcDocument other;
    zcODBC second;
    second.AttachDoc(&other);
    second.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_GT(second.OpenDatasource(m_Db.sDatasource), 0);
    int progress = 0, rc = 0;
    std::wstring status;
    // A positive result means more to read; the loop also ends on a negative one, so rc must be
    // checked for 0 afterwards.
    while ((rc = second.LoadDictionary(progress, status)) > 0) {
    }
    ASSERT_EQ(rc, 0);
    zcCheckout checkout;
    second.GetCheckoutStatus(other.FindNodeByID(id), &checkout);
    EXPECT_EQ(checkout.userID, 0u) << "not checked out by the load";
    EXPECT_EQ(Run(loaded, L"function main() return tostring(zRequestModify(e, false)) end"), L"true");
    second.GetCheckoutStatus(other.FindNodeByID(id), &checkout);
    EXPECT_TRUE(checkout.state == CHECKOUT_CHECKEDOUT || checkout.state == CHECKOUT_CHECKEDOUTSELF) << checkout.state;
    EXPECT_NE(checkout.userID, 0u);
    second.DetachDoc();
}

TEST_P(RequestLoadDatabase, ALoadAskedForByAHandlerOfAnEventTheDriversLoadTriggersIsRefused)
{
    zcEntry* first = Section()->GetEntry(0);
    zcEntry* next = Section()->GetEntry(1);
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, next, "zcEntry");
        lua_setglobal(g_pLua, "nextEntry");
    }
    // The handler is given by name, so OnLoaded need not exist yet; the script defines it before
    // main runs.
    Evt_EntryChanged.AddLuaHandler(this, L"OnLoaded");
    // The outer load gives "true" and the nested one "false". Had the event not reached the
    // handler, the result would be "true,not called".
    EXPECT_EQ(Run(first, L"handlerResult = 'not called' "
                         L"function OnLoaded(name, sender, entry) handlerResult = tostring(zRequestLoad(nextEntry)) end "
                         L"function main() local loaded = zRequestLoad(e) return tostring(loaded) .. ',' .. handlerResult end"),
              L"true,false");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), L"zRequestLoad[All] re-entry occurred in zRequestLoad");
}

INSTANTIATE_TEST_SUITE_P(Backends, RequestLoadDatabase, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
