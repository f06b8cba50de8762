// The generated package opened into a fresh state without windows: the vectors and the pair,
// member and global variables of every value kind, and the edit gate's hook on tagged changes.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "quendle/base/globals.h"
#include "quendle/model/clone.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

// The package is opened in a bare Lua state, and short chunks question it, each giving one line of
// text that is compared with the expected answer. zsPackageState owns the state for the length of
// a test, and RunCases feeds it a table of chunks in order, so globals left by one chunk are there
// for the next. One test uses the shared state and zLuaRunDocumentScript instead. Several tests
// change variables and callbacks of the whole process, such as g_nZoom, gCurrentNode and the edit
// gate, and must put them back for the tests that follow.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

// Opens the state on construction and closes it on destruction, which also collects whatever the
// scripts left to Lua. It must not be copied, since both copies would close the same state.
struct zsPackageState
{
    lua_State* L = luaL_newstate();
    zsPackageState()
    {
        luaL_openlibs(L);
        zLuaOpenPackageCore_Zedra(L);
    }
    ~zsPackageState() { lua_close(L); }

    /// "ok: a, b" with the results as tostring gives them, or "error: <text>" without the
    /// chunk's position.
    std::string Run(const std::string& script)
    {
        // The state is used again and again, so the results of a chunk start one above this mark,
        // and both ways out return the stack to it. Without that, the leftovers of one chunk would
        // pile up under the next.
        const int top = lua_gettop(L);
        if (luaL_loadbuffer(L, script.data(), script.size(), "=probe") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            // The text is copied before the stack is cut back, because after that Lua may free the
            // string it points into.
            std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no text)";
            lua_settop(L, top);
            // "probe:1: index 1 out of range" loses everything up to the first space and becomes
            // "index 1 out of range"; texts raised without a position are kept whole.
            if (error.rfind("probe:", 0) == 0)
                error = error.substr(error.find(' ') + 1);
            return "error: " + error;
        }
        std::string out = "ok:";
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            out += (i == top + 1 ? " " : ", ");
            // luaL_tolstring honours __tostring and pushes its text as an extra value; the pop
            // after it keeps the loop's upper end where it was.
            out += luaL_tolstring(L, i, nullptr);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return out;
    }
};

struct zsCase
{
    const char* script;
    const char* expected;  // the whole answer, or its beginning when it ends in "..."
};

// Runs the cases in table order on one state. A later row may rely on globals set by an earlier
// one or by the test itself, so rows cannot be freely reordered.
void RunCases(zsPackageState& s, const std::vector<zsCase>& cases)
{
    for (const zsCase& c : cases) {
        const std::string got = s.Run(c.script);
        std::string want = c.expected;
        // An expected text ending in three dots is cut by three and compared as a beginning:
        // "error: index 0 out of range..." accepts any range and function name after it. An answer
        // shorter than the beginning still fails, since substr then returns all of it.
        if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
            want.resize(want.size() - 3);
            EXPECT_EQ(got.substr(0, want.size()), want) << c.script;
        } else {
            EXPECT_EQ(got, want) << c.script;
        }
    }
}

TEST(PackageContainers, TheVectorOperationsFollowTheirElementKinds)
{
    zsPackageState s;
    // A fractional index is cut toward zero, so v[1.7] reads slot 1 and v[0.2] slot 0. A huge one
    // is reported in full and does not wrap: 2^40 appears as 1099511627776. In the type errors the
    // vector is argument #1, so the pushed value is #2. The string row shows that text ends at a
    // zero byte: 'b\0c' comes back with length 1. The pair offers neither new nor delete.
    RunCases(s, {
        {"local v = vector_int_() return v:size()", "ok: 0"},
        {"local v = vector_int_() v:push_back(5) v:push_back(6) v:push_back(7) return v:size(), v[0], v[1], v[2]",
         "ok: 3, 5, 6, 7"},
        {"local v = vector_int_() v:push_back(5) v:push_back(6) return v[1.7], v[0.2]", "ok: 6, 5"},
        {"local v = vector_double_() v:push_back(2.5) v[0] = -0.25 return v[0]", "ok: -0.25"},
        // A copy read out of a vector of values is the script's own until written back.
        {"local v = vector_zcSpecialType_() local t = zcSpecialType() t.eID = SPECIAL_TE v:push_back(t) "
         "local c = v[0] c.eID = SPECIAL_FREQ local before = v[0].eID v[0] = c return before, v[0].eID, rawequal(v[0], v[0])",
         "ok: 0, 1, false"},
        // A vector of pointers gives the object itself, the same value each time.
        {"local n = zcNode:new_local() local v = vector_zcNode__() v:push_back(n) return rawequal(v[0], n), rawequal(v[0], v[0])",
         "ok: true, true"},
        {"local n = zcNode:new_local() local v = vector_zcNode__() v:push_back(n) v:clear() "
         "collectgarbage() return v:size(), tolua.type(n)",
         "ok: 0, zcNode"},
        {"local v = vector_zcNode__() v:push_back(nil) v:push_back(zcNode()) v[1] = nil return v:size(), v[0], v[1]",
         "ok: 2, nil, nil"},
        {"local v = vector_string_() v:push_back(12) v:push_back(nil) v:push_back('b\\0c') return v[0], v[1] == '', #v[2]",
         "ok: 12, true, 1"},
        {"local v = vector_wxString_() v:push_back('\\u{e9}t\\u{e9}') v[0] = v[0] .. '!' return v[0], v:size()",
         "ok: \xc3\xa9t\xc3\xa9!, 1"},
        // Indexes outside the vector read and write nothing.
        {"local v = vector_int_() v:push_back(1) return v[1]", "error: index 1 out of range 0..0 in function '.geti'"},
        {"local v = vector_int_() v:push_back(1) return v[-1]", "error: index -1 out of range 0..0 in function '.geti'"},
        {"local v = vector_int_() return v[0]", "error: index 0 out of range..."},
        {"local v = vector_int_() v:push_back(1) return v[2^40]", "error: index 1099511627776 out of range..."},
        {"local v = vector_int_() v:push_back(1) v[1] = 5", "error: index 1 out of range 0..0 in function '.seti'"},
        {"local v = vector_int_() v:push_back(1) v[-3] = 5 return 1", "error: index -3 out of range..."},
        // Values of vectors of objects are never nil.
        {"local v = vector_zcSpecialType_() v:push_back(nil)", "error: error in function 'push_back'.\n     argument #2 is 'nil'..."},
        {"local v = vector_zcSpecialType_() v:push_back(zcSpecialType()) v[0] = nil", "error: error in function '.seti'..."},
        {"local v = vector_int_() v:push_back('x')", "error: error in function 'push_back'.\n     argument #2 is 'string'; 'number' expected.\n"},
        // The core's nodes and element types have no copy.
        {"local v = vector_zcEntry_() v:push_back(zcEntry())", "error: vector_zcEntry_: these objects cannot be copied"},
        {"local v = vector_zcElementNode_() return v[0]", "error: vector_zcElementNode_: these objects cannot be copied"},
        {"local v = vector_zcElement_() v[0] = nil", "error: vector_zcElement_: these objects cannot be copied"},
        {"local v = vector_zcEntry_() v:clear() return v:size()", "ok: 0"},
        {"return vector_int_:new_local(1)", "error: error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"local p = pair_int_int_ return p.new, p.delete", "ok: nil, nil"},
    });
}

TEST(PackageContainers, AConstVectorOnlyCountsAndReads)
{
    zsPackageState s;
    std::vector<int> values = {4, 5};
    // Pushes the address of the local vector under the const form of its type name. The wrappers
    // go by that name, so calls that would change the vector refuse argument #1, the vector
    // itself, before looking at any value.
    zLuaPushObject(s.L, &values, "const vector<int>");
    lua_setglobal(s.L, "fixed");
    RunCases(s, {
        {"return fixed:size(), fixed[1], tolua.type(fixed)", "ok: 2, 5, const vector<int>"},
        {"fixed:push_back(1)", "error: error in function 'push_back'.\n     argument #1 is 'const vector<int>'; 'vector<int>' expected.\n"},
        {"fixed:clear()", "error: error in function 'clear'.\n     argument #1 is 'const vector<int>'; 'vector<int>' expected.\n"},
        {"fixed[0] = 9", "error: error in function '.seti'.\n     argument #1 is 'const vector<int>'; 'vector<int>' expected.\n"},
        {"fixed:delete()", "error: error in function 'delete'.\n     argument #1 is 'const vector<int>'; 'vector<int>' expected.\n"},
    });
    // Looks at the C++ vector directly, to prove that the refused calls failed before changing
    // anything and not merely reported an error.
    EXPECT_EQ(values, (std::vector<int>{4, 5}));
}

TEST(PackageContainers, NewIsTheScriptsAndNewLocalIsLuas)
{
    zsPackageState s;
    // The checks use the growth since this point, so objects already collected while the package
    // was opened do not disturb them.
    const long long before = zLuaCollectedCount(s.L);
    // Each of the 50 rounds drops two vectors, one from new_local and one from calling the class,
    // so the count must grow by 100. This also shows that calling the class gives Lua the
    // ownership, just as new_local does.
    EXPECT_EQ(s.Run("for i = 1, 50 do local a = vector_int_:new_local() a:push_back(i) local b = vector_string_() end "
                    "collectgarbage() collectgarbage() return 1"),
              "ok: 1");
    EXPECT_EQ(zLuaCollectedCount(s.L) - before, 100);
    EXPECT_EQ(s.Run("kept = vector_zcNode__:new() kept:push_back(nil) collectgarbage() collectgarbage() return kept:size()"), "ok: 1");
    EXPECT_EQ(zLuaCollectedCount(s.L) - before, 100);  // `new` is the script's: never collected
    // The global still holds its Lua value after the delete, but the wrapper knows that the object
    // is gone and refuses the call instead of reaching freed memory.
    EXPECT_EQ(s.Run("kept:delete() return kept:size()"), "error: invalid 'self' in function 'size' (the object was deleted)");
    EXPECT_EQ(s.Run("local v = vector_int_() v:delete() return 1"), "ok: 1");  // deleted once, never again by Lua
    EXPECT_EQ(s.Run("collectgarbage() collectgarbage() return 1"), "ok: 1");
}

TEST(PackageVariables, EveryValueKindReadsAndAssignsOnAScratchObject)
{
    zsPackageState s;
    // What nil means depends on the kind of member: a flag becomes false, a node pointer becomes
    // null, and an embedded object refuses it. Assigning a vector member copies the elements, so
    // pushing to v afterwards leaves apRefR at size 1. The m_sCompiledHandle row sends the byte
    // 0xff through unchanged, although it is not valid UTF-8. Reading a member from the class
    // itself, as in zcDiff.nType, gives nil because there is no object to read from.
    RunCases(s, {
        {"local d = zcDiff() d.nType = DIFF_ATTRIBUTE + 0.9 return d.nType", "ok: 2"},
        {"local c = zcCloneContext() local was = c.bMergeDTDs c.bMergeDTDs = true local now = c.bMergeDTDs c.bMergeDTDs = nil "
         "return was, now, c.bMergeDTDs",
         "ok: false, true, false"},
        {"local o = SExportOptions() o.sSoundIcon = '\\u{5d0}.png' return o.sSoundIcon, o.nHTMLProvider", "ok: \xd7\x90.png, 2"},
        {"local e = zcStyleElement() e.m_sCompiledHandle = 'a\\xffb' return e.m_sCompiledHandle == 'a\\xffb', e.sFont", "ok: true, "},
        {"local d = zcDiff() local n = zcNode() d.pNodeL = n local same = rawequal(d.pNodeL, n) d.pNodeL = nil return same, d.pNodeL",
         "ok: true, nil"},
        // An embedded object: the getter reaches the object inside, the setter copies into it.
        {"local e = zcStyleElement() local b = e.BorderT return tolua.type(b), rawequal(e.BorderT, b)", "ok: zcBorder, true"},
        {"local a, b = zcStyleElement(), zcStyleElement() a.BorderL = b.BorderL return tolua.type(a.BorderL)", "ok: zcBorder"},
        {"local e = zcStyleElement() e.BorderT = nil", "error: invalid type in variable assignment.\n     value is 'nil'; 'zcBorder' expected.\n"},
        // A vector inside an object is the object's own.
        {"local c = zcCloneContext() c.apRefL:push_back(zcNode()) c.apRefL:push_back(nil) return c.apRefL:size(), c.apRefR:size()",
         "ok: 2, 0"},
        {"local c = zcCloneContext() local v = vector_zcNode__() v:push_back(nil) c.apRefR = v v:push_back(nil) return c.apRefR:size()",
         "ok: 1"},
        // What lies inside an object is never freed on its own.
        {"local c = zcCloneContext() c.apRefL:delete()", "error: delete: the object lies inside another one"},
        {"local c = zcCloneContext() return tolua.takeownership(c.apRefR), c.apRefR:size()", "ok: false, 0"},
        {"local f = zcCloneContext.zcField return f ~= nil, tolua.type(zcCloneContext.zcField)", "ok: true, class zcCloneContext::zcField"},
        {"local p = zcSortedEntry() return p.szCachedVal, p.idValNode", "ok: , 0"},
        {"local p = zcSortedEntry() p.szCachedVal = 5", "error: variable 'szCachedVal' is read-only"},
        {"local d = zcDiff() d.nType = 'x'", "error: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
        {"local d = zcDiff() d.pNodeL = zcDiff()", "error: invalid type in variable assignment.\n     value is 'zcDiff'; 'zcNode' expected.\n"},
        {"return zcDiff.nType", "ok: nil"},
    });
}

TEST(PackageVariables, GlobalVariablesReadAndAssignThroughTheGlobalsMetatable)
{
    zsPackageState s;
    zcNode node;
    // The first row expects nil, so whatever an earlier test left here must be cleared.
    gCurrentNode = nullptr;
    const int zoom = g_nZoom;
    // Some rows depend on the one before: the second leaves a node made with new in gCurrentNode,
    // and the third takes it out, clears the variable and deletes it. Numbers lose their fraction
    // on the way into an integer variable, 7.9 becoming 7. The rawget rows show that the variables
    // are not stored in the globals table itself, so each access has to go through its metatable.
    RunCases(s, {
        {"return gCurrentNode", "ok: nil"},
        {"gCurrentNode = zcNode:new() return tolua.type(gCurrentNode)", "ok: zcNode"},
        {"local n = gCurrentNode gCurrentNode = nil n:delete() return gCurrentNode", "ok: nil"},
        // What a script stored and then deleted (or Lua collected) is not left in the variable.
        {"local n = zcNode:new() gCurrentNode = n n:delete() return gCurrentNode", "ok: nil"},
        {"gCurrentStyle = zcStyleElement() collectgarbage() collectgarbage() return gCurrentStyle", "ok: nil"},
        {"g_nZoom = 7.9 return g_nZoom", "ok: 7"},
        {"g_nZoom = {}", "error: invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n"},
        {"g_bAdminNoUpdateTimestamps = true return g_bAdminNoUpdateTimestamps", "ok: true"},
        {"g_bAdminNoUpdateTimestamps = nil return g_bAdminNoUpdateTimestamps", "ok: false"},
        {"g_bAdminNoUpdateTimestamps = 'yes'",
         "error: invalid type in variable assignment.\n     value is 'string'; 'boolean' expected.\n"},
        {"g_nZoom = 150.7 return g_nZoom", "ok: 150"},
        {"gCurrentGroupItemCount = 4294967295 return gCurrentGroupItemCount", "ok: 4294967295"},
        {"return rawget(_G, 'gCurrentNode'), rawget(_G, 'g_nZoom')", "ok: nil, nil"},
        {"return rawequal(Evt_NodeModified, Evt_NodeModified), tolua.type(Evt_NodeModified)", "ok: true, zcEvent"},
        {"Evt_NodeModified = nil", "error: invalid type in variable assignment.\n     value is 'nil'; 'zcEvent' expected.\n"},
        // Replacing an event (and its handlers) asks the edit gate; none is installed here.
        {"Evt_NodeModified = Evt_NodeInserted return 1", "error: Evt_NodeModified: not available in this version"},
        // The program's registry is read, never replaced (a script could delete what it put there).
        {"local before = g_pIORegistry g_pIORegistry = zcIORegistry()", "error: variable 'g_pIORegistry' is read-only"},
        {"return rawget(_G, 'g_pIORegistry'), g_pIORegistry == nil", "ok: nil, true"},
    });
    // The C++ variables are read directly, to show that the scripts changed the program's own
    // values. The last successful assignment counts: 150 from 150.7, not the earlier 7. 4294967295
    // is the largest 32-bit unsigned value and must not turn negative.
    EXPECT_EQ(g_nZoom, 150);
    EXPECT_EQ(gCurrentNode, nullptr);
    EXPECT_EQ(gCurrentGroupItemCount, 4294967295u);
    g_nZoom = zoom;
    g_bAdminNoUpdateTimestamps = false;
    gCurrentGroupItemCount = 0;
    // The program's own node reaches scripts through the variable.
    gCurrentNode = &node;
    EXPECT_EQ(s.Run("return tolua.type(gCurrentNode)"), "ok: zcNode");
    EXPECT_EQ(s.Run("gCurrentNode:delete()"), "error: delete: the object belongs to the program");
    EXPECT_EQ(s.Run("return tolua.takeownership(gCurrentNode)"), "ok: false");
    // Must happen before the test returns, since the variable would otherwise keep the address of
    // a node that no longer exists.
    gCurrentNode = nullptr;
}

// Agrees without touching its argument, which matters because the pointer used in the test below
// does not lead to a real document.
bool TrustEverything(zcDocument*)
{
    return true;
}

TEST(PackageVariables, ADocumentScriptReadsAndAssignsTheGlobalVariables)
{
    ASSERT_TRUE(zLuaInit());
    {
        // The lock covers only the opening of the package and is released at the end of the block,
        // before any document script runs.
        zcLuaLock lock;
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zSetDocumentTrustCallback(TrustEverything);
    const int zoom = g_nZoom;
    int marker = 0;
    auto* doc = reinterpret_cast<zcDocument*>(&marker);  // only compared by the callback
    std::wstring result;
    // The answer 7 is 3 plus NODE_ENTRY, which is therefore 4. That it reads "7" and not "7.0"
    // shows that the variable and the constant both reach the script as Lua integers. When the run
    // fails, the result text is printed with the failure.
    EXPECT_EQ(zLuaRunDocumentScript(doc, L"g_nZoom = 3 return g_nZoom + NODE_ENTRY", result, "main", {}), zLUA_OK) << zToUTF8(result);
    EXPECT_EQ(result, L"7");
    EXPECT_EQ(g_nZoom, 3);
    // Only the return code is checked here: the vector class and an unset variable must both be
    // reachable from a document script without raising an error.
    EXPECT_EQ(zLuaRunDocumentScript(doc, L"return tolua.type(vector_int_()), gCurrentNode", result, "main", {}), zLUA_OK)
        << zToUTF8(result);
    g_nZoom = zoom;
    // The callback is set for the whole process, so it is taken out again before later tests run
    // scripts of their own.
    zSetDocumentTrustCallback(nullptr);
    zLuaDone();
}

zcStyleElement g_documentStyle;  // stands for a style of an open document
int g_gateCalls = 0;
// A copy of the last call the gate saw. Its name and type pointers are read after the script has
// finished, while the state that ran it is still open.
zsLuaEffectCall g_gateCall;

// Records the call and allows it. The text argument is left alone, as there is no refusal to
// explain.
bool CountingGate(const zsLuaEffectCall& call, std::string&)
{
    ++g_gateCalls;
    g_gateCall = call;
    return true;
}

TEST(PackageEditGate, ATaggedChangeOfAnObjectTheScriptDidNotMakeIsRefusedUntilAGateIsInstalled)
{
    zsPackageState s;
    // A known starting value, so that a refused assignment can be told from one that went through.
    g_documentStyle.sFont = L"Serif";
    zLuaPushObject(s.L, &g_documentStyle, "zcStyleElement");
    lua_setglobal(s.L, "docstyle");
    // With no gate installed, tagged changes to docstyle are refused, while an object made by the
    // script can be changed freely. Ownership of the target decides: mine.BorderT =
    // docstyle.BorderT passes because it only reads from the program's style and writes into the
    // script's own.
    RunCases(s, {
        {"docstyle.sFont = 'Sans'", "error: sFont: not available in this version"},
        {"docstyle.BorderT.style = 1 return docstyle.sFont", "ok: Serif"},
        {"docstyle.fSize = 12", "error: fSize: not available in this version"},
        {"local mine = zcStyleElement() mine.sFont = 'Sans' mine.BorderT = docstyle.BorderT return mine.sFont", "ok: Sans"},
        // What lies inside a scratch object is the script's too; a copy read from a vector as well.
        {"local v = vector_zcSpecialType_() v:push_back(zcSpecialType()) local c = v[0] c.eID = 2 return c.eID", "ok: 2"},
    });
    EXPECT_EQ(g_documentStyle.sFont, L"Serif");
    // A vector inside an object the program handed over: read, never changed.
    zcCloneContext held;
    // One null element gives the vector a size of 1, so both a refused push_back and a refused
    // clear would show up in the count if they had taken effect.
    held.apRefL.push_back(nullptr);
    zLuaPushObject(s.L, &held, "zcCloneContext");
    lua_setglobal(s.L, "held");
    RunCases(s, {
        {"return held.apRefL:size(), held.apRefL[0]", "ok: 1, nil"},
        {"held.apRefL:push_back(nil)", "error: push_back: not available in this version"},
        {"held.apRefL:clear()", "error: clear: not available in this version"},
        {"held.apRefL[0] = zcNode()", "error: .seti: not available in this version"},
    });
    EXPECT_EQ(held.apRefL.size(), 1u);
    zSetLuaEffectGate(CountingGate, nullptr);
    // The same assignment that was refused in the first row now goes through, and the state is the
    // same one, so the gate is consulted at the time of the change and not when the package is
    // opened.
    EXPECT_EQ(s.Run("docstyle.sFont = 'Sans' return docstyle.sFont"), "ok: Sans");
    // The gate serves the whole process, so it is removed straight after the one call it was
    // installed for, ahead of the checks.
    zSetLuaEffectGate(nullptr, nullptr);
    // The chunk both assigns and reads sFont, yet the count is 1: reading a member does not ask
    // the gate, and neither did the refused changes made before it was installed.
    EXPECT_EQ(g_gateCalls, 1);
    EXPECT_EQ(g_gateCall.eEffect, zLUA_EFFECT_STYLES);
    EXPECT_STREQ(g_gateCall.pName, "sFont");
    // The gate is given the address of the C++ object itself, so it can tell which object is about
    // to change.
    EXPECT_EQ(g_gateCall.pObject, &g_documentStyle);
    EXPECT_STREQ(g_gateCall.pType, "zcStyleElement");
    EXPECT_EQ(g_documentStyle.sFont, L"Sans");
}

}  // namespace
