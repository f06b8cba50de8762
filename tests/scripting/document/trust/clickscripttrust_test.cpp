// A section's click or search script stored through the bindings is one of the scripts the
// document's trust covers: its hash changes, so a trust given before is not taken for it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "editor/shell/doctrust.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

// The trust record is keyed by the source path and the hash together, so after each stored script
// the test looks up the same path with the new hash and expects no match.
TEST(DocumentBindingsTrust, AStoredClickOrSearchScriptIsAskedAboutAgain)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, 6, 2, zeFixtureShape::Short);
    zApp()->AppSetDoc(&doc);
    ASSERT_TRUE(zLuaInit());
    {
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
        zLuaPushObject(g_pLua, &doc, "zcDocument");
        lua_setglobal(g_pLua, "doc");
    }
    zInstallScriptRuns();
    zcDocumentTrust trust;
    const std::wstring source = L"/tmp/trusted.zddict";
    std::string hash = zDocumentScriptsHash(&doc);
    trust.Trust(source, hash);
    // Each string is a setter call that becomes the body of main, so running it stores the inner
    // text in a section. Section 1 gets the click script, section 0 the search script.
    for (const wchar_t* script : {L"doc:GetSection(1):SetClickScript('io.open(\"/tmp/marker\", \"w\")')",
                                  L"doc:GetSection(0):SetSearchScript('return 1')"}) {
        SCOPED_TRACE(zToUTF8(script));
        zsScriptRun run;
        run.bInteractive = false;
        std::wstring out;
        EXPECT_EQ(zRunScriptText(run, std::wstring(L"function main() ") + script + L" end", out), zLUA_OK)
            << zToUTF8(out);
        const std::string now = zDocumentScriptsHash(&doc);
        EXPECT_NE(now, hash);
        EXPECT_FALSE(trust.IsTrusted(source, now));
        // The second pass must differ from the state left by the first, not from the original one;
        // otherwise the click script's change alone would satisfy it.
        hash = now;
    }
    EXPECT_NE(zDocumentScriptsText(&doc).find(L"io.open"), std::wstring::npos);
    // The sequence and gate hooks are cleared while the Lua state still exists, before zLuaDone.
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
    zApp()->AppDeleteDoc();
}

}  // namespace
