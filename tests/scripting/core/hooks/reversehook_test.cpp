// The trusted document's "OnReverse" hook, run by the reversal after each equivalent with no
// lock held, changes the new entry through the edit gate, and its change is announced.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "Shared/testdata/fixture.h"
#include "editor/section/reversal.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "Shared/editing/scriptruns.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

bool TrustAll(zcDocument*)
{
    return true;
}

TEST(ReverseHook, SetsAFieldOfTheNewEntryThroughTheGate)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, 20, 3, zeFixtureShape::Short);
    doc.ClearDirty();
    zApp()->AppSetDoc(&doc);
    ASSERT_TRUE(zLuaInit());
    {
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    zSetDocumentTrustCallback(&TrustAll);
    int announced = 0;
    Evt_EntryChanged.AddHandler(&announced, [](zcEvent*, void* owner, void*, void*) { ++*static_cast<int*>(owner); });

    // A new entry in the second section, as the reversal inserts it.
    zcLanguage* other = doc.GetSection(1);
    auto* target = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    target->SetLemmaSign(L"reversed");
    other->InsertEntry(target);
    zcEntry* source = doc.GetSection(0)->GetEntry(0);
    doc.GetProperties()->SetString(L"Lua", L"OnReverse",
                                   L"function OnReverse(doc, target, field, source, te) "
                                   L"target:SetAttributeSByID(2, '/from the hook/') end");
    const std::wstring error = zRunReverseHook(&doc, target, target, source, source);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(std::wstring(target->GetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION)), L"/from the hook/");
    EXPECT_TRUE(target->HasChanged() && doc.IsDirty());
    EXPECT_EQ(announced, 1);

    // A failing hook gives its error to the reversal, which reports it.
    doc.GetProperties()->SetString(L"Lua", L"OnReverse", L"function OnReverse() error('no') end");
    EXPECT_NE(zRunReverseHook(&doc, target, target, source, source).find(L"no"), std::wstring::npos);

    Evt_EntryChanged.RemoveHandler(&announced);
    zSetDocumentTrustCallback(nullptr);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zSetEventLuaCaller(nullptr);
    zLuaDone();
    zApp()->AppDeleteDoc();
}

}  // namespace
