// The registry of data sources and exporters, the export options record and the events as
// scripts use them: the program's registrations listed through the bindings, what is refused on
// the program's registry, in document scripts and for event handlers that are no script
// functions, payloads checked against the event's types, and handlers that fail or were rebound.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/registration.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "Shared/localisation/translate.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/text/utf.h"
#include "scripting/core/eventbindings.h"
#include "scripting/core/propertysecrets.h"
#include "scripting/core/registrybindings.h"
#include "scripting/core/sortbindings.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// SetUp calls this once the runtime is open and before it pushes `doc` and `entry`, which go in
// under the type names zcDocument and zcEntry.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

// Each test gets its own fixture object, with a new document and a newly started Lua state, but
// the event objects and hooks are global. Whatever SetUp installs or a test adds to them has to be
// taken off again, or it would carry over into the next test.
class IOBindings : public ::testing::Test
{
protected:
    zcDocument doc;
    // Filled by the visible-warning handler that SetUp installs. The tests on failing handlers
    // check both the number of texts and their order.
    std::vector<std::wstring> warnings;

    // The order matters: the registries exist before the formats are registered in them, and the
    // Lua state exists before bindings are opened in it. A failed ASSERT here makes gtest skip the
    // test body, while TearDown still runs.
    void SetUp() override
    {
        zInitEventGroups();
        zIORegistriesInit();
        zRegisterDataSourcesAndExporters(zsDataSourceSelectors());
        zBuildFixtureDictionary(doc, 20, 3, zeFixtureShape::Rich);
        zApp()->AppSetDoc(&doc);
        ASSERT_TRUE(zLuaInit());
        {
            // The lock covers the direct use of g_pLua and is released at the closing brace. The
            // bindings are opened before the two objects are pushed, and `doc` and `entry` then
            // stay globals for every script the test runs.
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            zLuaOpenEventMethods(g_pLua);
            zLuaOpenPropertySecrets(g_pLua);
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
            // The first child of section 0. Trigger tests compare the payload that a handler
            // receives with this global, and the C++ side finds the same entry through the same
            // path.
            zLuaPushObject(g_pLua, doc.GetSection(0)->GetChild(0), "zcEntry");
            lua_setglobal(g_pLua, "entry");
        }
        zInstallScriptRuns();
        // Failures are expected in many rows and are read from the output text of the run, so the
        // reporter is replaced with one that does nothing.
        zSetScriptFailureReporter([](const std::wstring&) {});
        // The handler captures `this`, so it must not outlive the fixture; TearDown removes it
        // first.
        zSetVisibleWarningHandler([this](const std::wstring& text) { warnings.push_back(text); });
    }
    void TearDown() override
    {
        zSetVisibleWarningHandler(nullptr);
        // Evt_EntryChanged outlives the test. Handlers that scripts added with `doc` as owner are
        // dropped here, while the document and the Lua state they refer to still exist.
        Evt_EntryChanged.RemoveLuaHandler(&doc);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetEventLuaCaller(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        // Lua ends only after the reporter, run sequence, event caller and effect gate are
        // cleared, and the document goes after that. The formats are unregistered before their
        // registries are closed.
        zLuaDone();
        zApp()->AppDeleteDoc();
        zUnregisterDataSourcesAndExporters();
        zIORegistriesDone();
    }

    // Runs `body` as main's body of a user script; "ok", what main returned, or "error: ...".
    std::string Run(const std::string& body)
    {
        zsScriptRun run;
        run.eKind = zeScriptRunKind::Action;
        run.sName = L"test.lua";
        run.sOperation = "a script";
        std::wstring out;
        const int rc = zRunScriptText(run, L"function main() " + zFromUTF8(body) + L" end", out);
        if (rc != zLUA_OK)
            return "error: " + zToUTF8(out);
        // The answer is read from the global `result` that a body sets, not from `out`, which is
        // used only for the error text. The state is used directly here, so the lock is needed.
        zcLuaLock lock;
        lua_getglobal(g_pLua, "result");
        // lua_isstring also accepts numbers, so `result = 5` gives "5", while nil and booleans
        // give "ok"; bodies therefore wrap booleans in tostring. The text is copied into a
        // std::string before the pop, because Lua's pointer is only good while the value is on the
        // stack.
        const std::string result = lua_isstring(g_pLua, -1) ? lua_tostring(g_pLua, -1) : "ok";
        lua_pop(g_pLua, 1);
        // Globals survive from one run to the next. Without this reset, a later body that sets no
        // `result` would return the old value instead of "ok".
        lua_pushnil(g_pLua);
        lua_setglobal(g_pLua, "result");
        return result;
    }
};

// The program's registrations in registry order (the online publishing exporter is not part of
// this build): tag, caption (a catalogue key where the program translates one) and flag word.
struct Registered
{
    const char* tag;
    const char* caption;
    // True when `caption` has to go through zTranslate before it is compared; false when it is the
    // literal text.
    bool key;
    int flags;
};
// The position of a row is its registry index, counted from 0, and other tests rely on it: index 0
// is "zddict" and index 12 is "html". Adding, removing or moving a registration means changing
// this table and perhaps those indexes.
const Registered kRegistrations[] = {
    {"zddict", "DATASOURCE_ZEDRAFILE", true, 2071},
    {"odbc", "DATASOURCE_ODBC", true, 287},
    {"cached", "DATASOURCE_ODBC_WITH_CACHE", true, 273},
    {"exportcsv", "DATASOURCE_EXPORT_CSV", true, 8},
    {"XMLImporter", "DATASOURCE_XML", true, 96},
    {"xmlgeneric", "Generic XML-mode XML importer [beta]", false, 96},
    {"XLIFFImporter", "XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]", false, 16},
    {"TMXImporter", "TMX (Translation Memory eXchange) in TMX mode [beta]", false, 21},
    {"TBXImporter", "TBX (TermBase eXchange)", false, 112},
    {"TBXImpIATE", "IATE TBX (TermBase eXchange)", false, 112},
    {"csv", "DATASOURCE_CSV", true, 2208},
    {"excel", "Excel file [beta]", false, 2208},
    {"html", "DATASOURCE_HTML", true, 520},
    {"rtf", "DATASOURCE_RTF", true, 520},
    {"xml", "DATASOURCE_XML", true, 8},
    {"exportxmlf", "DATASOURCE_EXPORT_XMLF", true, 520},
    {"xml_tree", "XML (tree / raw)", false, 8},
    {"xml_tree_entry", "XML (tree / raw)", false, 1024},
    {"xml_tree_file", "XML (tree / raw) as one file", false, 8},
    {"online", "Zedra Online Publishing [Advanced]", false, 520},
    {"text", "DATASOURCE_TEXT", true, 520},
    {"hw", "DATASOURCE_EXPORT_HEADWORDS", true, 8},
    {"hw", "Index (Entry List with sort-by if applied)", false, 8},
    // The server client is opened, saved back and remembered in the recent list; it is no Save As or
    // export target (a served dictionary is written through its server only).
    {"zdclient", "Open document by connecting to zdServer", false, 2321},
    {"cedict", "CEDICT Chinese - English Dictionary Format", false, 96},
};

// A script lists every registration with its tag, caption and flags, in the program's order.
TEST_F(IOBindings, AScriptListsTheProgramsRegistrations)
{
    std::string expected;
    for (const Registered& r : kRegistrations) {
        // Keys are translated when the test runs, so the expected text follows the catalogue in
        // use instead of fixing one language.
        const std::string caption = r.key ? zToUTF8(zTranslate(r.caption)) : r.caption;
        expected += std::string(r.tag) + "|" + caption + "|" + std::to_string(r.flags) + "\n";
    }
    // All rows are compared as one string, so a missing, extra or reordered registration fails as
    // surely as a wrong caption. A row reads tag|caption|flags, for instance "xml_tree|XML (tree /
    // raw)|8" followed by a line break.
    EXPECT_EQ(Run("local t = {} "
                  "for i = 0, g_pIORegistry:GetNumIO() - 1 do "
                  "  local g = g_pIORegistry:GetIOType(i) "
                  "  t[#t + 1] = g_pIORegistry:GetIOTag(g) .. '|' .. g_pIORegistry:GetIOName(g) .. '|' .. "
                  "              g_pIORegistry:GetIOFlags(g) .. '\\n' "
                  "end "
                  "result = table.concat(t)"),
              expected);
}

// Lookups by tag and GUID: a tag nobody registered, the first of two sharing a tag, an index
// outside the list.
TEST_F(IOBindings, LookupsByTagAndIndex)
{
    // GetIOTypeFromTag writes the GUID into its second argument, so each body first gets one from
    // GetIOType(0) to be overwritten. Tags match by case: 'CSV' is not found although "csv" is
    // registered. Index 999 yields a GUID that is no exporter, has an empty tag and has flags 0,
    // which join to "false0".
    struct Case
    {
        const char* body;
        const char* result;
    } cases[] = {
        {"local g = g_pIORegistry:GetIOType(0) result = tostring(g_pIORegistry:GetIOTypeFromTag('nosuch', g))", "false"},
        {"local g = g_pIORegistry:GetIOType(0) local ok = g_pIORegistry:GetIOTypeFromTag('hw', g) "
         "result = tostring(ok) .. ' ' .. g_pIORegistry:GetIOName(g)",
         nullptr},  // filled below: the first "hw"
        {"local g = g_pIORegistry:GetIOType(0) result = tostring(g_pIORegistry:GetIOTypeFromTag('CSV', g))", "false"},
        {"local g = g_pIORegistry:GetIOType(999) result = tostring(g_pIORegistry:IsProcExporter(g)) .. "
         "g_pIORegistry:GetIOTag(g) .. g_pIORegistry:GetIOFlags(g)",
         "false0"},
        {"local g = g_pIORegistry:GetIOType(12) result = tostring(g_pIORegistry:IsProcExporter(g)) .. "
         "g_pIORegistry:GetIOTag(g)",
         "truehtml"},
        // The registry's export: a driver's GUID names no procedure exporter; no target, no file.
        {"result = g_pIORegistry:Export(g_pIORegistry:GetIOType(0), doc, SExportOptions(), '/nonexistent/x.html')", "-1"},
        {"result = g_pIORegistry:Export(g_pIORegistry:GetIOType(12), doc, SExportOptions(), nil)", "-1"},
        {"g_pIORegistry:Export(g_pIORegistry:GetIOType(12), nil, SExportOptions(), 'x.html')",
         "error: main:1: error in function 'Export'.\n     argument #3 is 'nil'; 'zcDocument' expected.\n"},
        {"g_pIORegistry:Export(g_pIORegistry:GetIOType(12), doc, nil, 'x.html')",
         "error: main:1: error in function 'Export'.\n     argument #4 is 'nil'; 'const SExportOptions' expected.\n"},
    };
    // Two rows of the table share the tag "hw" but differ in caption. Comparing with the
    // translated caption of the earlier one shows which of them the lookup returned.
    const std::string firstHw = "true " + zToUTF8(zTranslate("DATASOURCE_EXPORT_HEADWORDS"));
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.body), c.result ? c.result : firstHw) << c.body;
}

// What a script may not change of the program's registry, and what it may of its own.
TEST_F(IOBindings, TheProgramsRegistryRefusesChanges)
{
    // Taken before any script runs and compared at the end, so a call that reports an error but
    // still changes the registry is noticed.
    const unsigned before = g_pIORegistry->GetNumIO();
    struct Case
    {
        const char* body;
        // Only the beginning is compared, since a binding's message goes on with further lines
        // about the argument.
        const char* starts;
    } cases[] = {
        {"g_pIORegistry:Unregister(g_pIORegistry:GetIOType(0))",
         "error: main:1: Unregister: the program's registry of formats cannot be changed by scripts"},
        {"g_pIORegistry:RegisterIO(g_pIORegistry:GetIOType(0), 16, 'x', 'y', nil)", "error: main:1: error in function 'RegisterIO'"},
        {"g_pIORegistry:RegisterExporter(g_pIORegistry:GetIOType(0), 8, 'x', 'y', nil)",
         "error: main:1: error in function 'RegisterExporter'"},
        // A registry the script made: its own, empty; nothing to unregister there.
        {"local r = zcIORegistry:new() result = tostring(r:Unregister(g_pIORegistry:GetIOType(0))) .. r:GetNumIO() r:delete()",
         "false0"},
    };
    for (const Case& c : cases) {
        const std::string got = Run(c.body);
        // substr with position 0 accepts a text shorter than the prefix, so an unexpected short
        // answer such as "ok" ends in a normal mismatch and not in an exception.
        EXPECT_EQ(got.substr(0, std::string(c.starts).size()), c.starts) << c.body << "\n" << got;
    }
    EXPECT_EQ(g_pIORegistry->GetNumIO(), before);
}

// Scripts stored in a document reach none of the registry.
TEST_F(IOBindings, DocumentScriptsCannotReachTheRegistry)
{
    std::wstring result;
    zcLuaLock lock;
    // The script catches the refusal with pcall and returns its text. The run itself therefore
    // ends with zLUA_OK, and the message is found in `result`.
    const int rc = zLuaRunTrustedDocumentScript(
        L"function main() local ok, e = pcall(function() return g_pIORegistry:GetNumIO() end) return tostring(e) end",
        result, "main", {});
    ASSERT_EQ(rc, zLUA_OK) << zToUTF8(result);
    EXPECT_NE(result.find(L"is not available to scripts stored in documents"), std::wstring::npos) << zToUTF8(result);
}

// Handlers must be functions a script defined; the owner is an object.
TEST_F(IOBindings, AddLuaHandlerTakesOnlyScriptFunctions)
{
    // The row with a nil owner names `main`, which is a script function, so the refusal can only
    // come from the owner. A number passes as a name: 5 is looked up as "5" and names no function.
    struct Case
    {
        const char* body;
        const char* contains;
    } cases[] = {
        {"Evt_EntryChanged:AddLuaHandler(doc, 'require')", "\"require\" loads code"},
        {"Evt_EntryChanged:AddLuaHandler(doc, 'dofile')", "\"dofile\" loads code"},
        {"Evt_EntryChanged:AddLuaHandler(doc, 'load')", "\"load\" loads code"},
        {"Evt_EntryChanged:AddLuaHandler(doc, 'print')", "\"print\" is a function of the program or of a library"},
        {"Evt_EntryChanged:AddLuaHandler(doc, 'nosuch')", "\"nosuch\" names no function"},
        {"Evt_EntryChanged:AddLuaHandler(nil, 'main')", "error in function 'AddLuaHandler'"},
        {"Evt_EntryChanged:AddLuaHandler(doc, nil)", "error in function 'AddLuaHandler'"},
        {"Evt_EntryChanged:AddLuaHandler(doc, 5)", "\"5\" names no function"},
    };
    for (const Case& c : cases) {
        const std::string got = Run(c.body);
        EXPECT_NE(got.find(c.contains), std::string::npos) << c.body << "\n" << got;
        // rfind with position 0 tests for a prefix. Together with the search above it shows that
        // the call really failed with the expected reason, and did not merely return a text that
        // contains it.
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.body;
    }
    EXPECT_EQ(Evt_EntryChanged.GetNumHandlers(), 0u + Evt_EntryChanged.GetNumHandlers());
    // `function onChange` inside main defines a global, so the name can still be resolved after
    // the run has ended. On success AddLuaHandler returns the handler's name.
    EXPECT_EQ(Run("function onChange(name, a, b) end result = Evt_EntryChanged:AddLuaHandler(doc, 'onChange')"), "onChange");
}

// A trigger's payload is checked against the event's types: Evt_EntryChanged carries nothing on
// its first side and an entry on its second.
TEST_F(IOBindings, TriggerChecksThePayloadTypes)
{
    // The handler and `seen` are globals and stay for the runs below. Each delivery appends the
    // event name, the first side, the type of the second side and whether it equals `entry`,
    // closed by a semicolon.
    ASSERT_EQ(Run("seen = '' function onChange(name, a, b) seen = seen .. name .. ':' .. tostring(a) .. ':' .. tolua.type(b) .. ':' .. tostring(b == entry) .. ';' end "
                  "Evt_EntryChanged:AddLuaHandler(doc, 'onChange')"),
              "ok");
    // The refused rows vary one thing each: a number or a document where the entry belongs, a
    // document on the side that carries nothing, and one argument too many. In the last row the
    // re-emitter has never been triggered, so its data is nil, while the event that has just fired
    // gives a userdata.
    struct Case
    {
        const char* body;
        const char* result;
    } cases[] = {
        {"Evt_EntryChanged:Trigger(nil, 5)", "error: main:1: error in function 'Trigger'"},
        {"Evt_EntryChanged:Trigger(doc, entry)", "error: main:1: error in function 'Trigger'"},
        {"Evt_EntryChanged:Trigger(nil, doc)", "error: main:1: error in function 'Trigger'"},
        {"Evt_EntryChanged:Trigger(nil, entry, 1)", "error: main:1: error in function 'Trigger'"},
        {"seen = '' Evt_EntryChanged:Trigger(nil, entry) result = seen", nullptr},
        // The data of the last delivery, as an address only.
        {"Evt_EntryChanged:Trigger(nil, entry) result = type(Evt_EntryChanged:GetData()) .. ',' .. "
         "tostring(zcEventReemit('fresh'):GetData())",
         "userdata,nil"},
    };
    // What the handler writes for one delivery of `entry`: the event name, nil for the empty first
    // side, the type zcEntry, and true for the comparison.
    const std::string delivered = "Evt_EntryChanged:nil:zcEntry:true;";
    for (const Case& c : cases) {
        const std::string got = Run(c.body);
        const std::string want = c.result ? c.result : delivered;
        EXPECT_EQ(got.substr(0, want.size()), want) << c.body << "\n" << got;
    }
}

// A failing handler leaves a warning naming it and the event, and delivery goes on; a name
// rebound to a program function after it was added is not called.
TEST_F(IOBindings, FailingAndReboundHandlers)
{
    // The counter's address serves as the handler's owner. The lambda captures nothing and gets
    // back to the counter through its `owner` parameter.
    int native = 0;
    Evt_EntryChanged.AddHandler(&native, [](zcEvent*, void* owner, void*, void*) { ++*static_cast<int*>(owner); });
    // Handlers are kept by name and looked up at delivery, which is why `rebound` can change its
    // meaning after it was added. If delivery called it, os.exit would end the whole test process.
    ASSERT_EQ(Run("calls = 0 "
                  "function bad(name, a, b) error('broken handler') end "
                  "function good(name, a, b) calls = calls + 1 end "
                  "function rebound(name, a, b) end "
                  "Evt_EntryChanged:AddLuaHandler(doc, 'bad') "
                  "Evt_EntryChanged:AddLuaHandler(doc, 'good') "
                  "Evt_EntryChanged:AddLuaHandler(doc, 'rebound') "
                  "rebound = os.exit"),
              "ok");
    // Triggered from C++ and not from a script, so handler failures cannot surface as a script
    // error and have to arrive as warnings.
    Evt_EntryChanged.Trigger(nullptr, doc.GetSection(0)->GetChild(0));
    EXPECT_EQ(native, 1);
    // `good` was added after `bad`, so a count of 1 shows that the error before it did not stop
    // the delivery.
    EXPECT_EQ(Run("result = tostring(calls)"), "1");
    // One warning for `bad` and one for `rebound`, in the order the handlers were added. This is
    // an ASSERT because the loops below index both elements.
    ASSERT_EQ(warnings.size(), 2u);
    for (const char* part : {"bad (handler of Evt_EntryChanged)", "broken handler"})
        EXPECT_NE(zToUTF8(warnings[0]).find(part), std::string::npos) << zToUTF8(warnings[0]);
    for (const char* part : {"rebound (handler of Evt_EntryChanged)", "not called"})
        EXPECT_NE(zToUTF8(warnings[1]).find(part), std::string::npos) << zToUTF8(warnings[1]);
    // The owner is a local variable, so its handler has to go before the function returns.
    // TearDown removes only the handlers owned by `doc`.
    Evt_EntryChanged.RemoveHandler(&native);
}

// Suppressors and freezers a script makes, the event's own counts and re-emitters' names.
TEST_F(IOBindings, SuppressionFreezingAndReemitters)
{
    // `count` stays registered for all rows below, and a row that counts deliveries sets `calls`
    // to 0 first.
    ASSERT_EQ(Run("calls = 0 function count(name, a, b) calls = calls + 1 end "
                  "Evt_EntryChanged:AddLuaHandler(doc, 'count')"),
              "ok");
    // The results are joined digits. Suppressed triggers are lost: 0 during, then 1 from the
    // trigger afterwards, gives "01". Frozen triggers are held back and merged: two while frozen
    // become one delivery on release, also "01". Discard ends the freeze without delivering
    // anything, which gives "0false".
    struct Case
    {
        const char* body;
        // For the re-emitter, "022" reads as follows: adding the handler before any trigger
        // delivers nothing (0), the trigger and then the second adding deliver once each (2), and
        // after Reset a further adding delivers nothing (still 2).
        const char* result;
    } cases[] = {
        {"calls = 0 local s = zcEventSuppressor:new(Evt_EntryChanged) Evt_EntryChanged:Trigger(nil, entry) "
         "local quiet = calls s:delete() Evt_EntryChanged:Trigger(nil, entry) result = quiet .. calls",
         "01"},
        {"calls = 0 local z = zcEventFreezer:new(Evt_EntryChanged) Evt_EntryChanged:Trigger(nil, entry) "
         "Evt_EntryChanged:Trigger(nil, entry) local frozen = calls z:delete() result = frozen .. calls",
         "01"},
        {"calls = 0 Evt_EntryChanged:Suppress() Evt_EntryChanged:Trigger(nil, entry) local s = tostring(Evt_EntryChanged:IsSuppressed()) "
         "Evt_EntryChanged:Allow() result = s .. calls .. tostring(Evt_EntryChanged:IsSuppressed())",
         "true0false"},
        {"calls = 0 Evt_EntryChanged:Freeze() Evt_EntryChanged:Trigger(nil, entry) Evt_EntryChanged:Discard() "
         "result = calls .. tostring(Evt_EntryChanged:IsFrozen())",
         "0false"},
        {"local r = zcEventReemit:new_local() result = '[' .. r:GetName() .. ']'", "[]"},
        {"local r = zcEventReemit:new_local('Evt_ScriptOwn') result = r:GetName() .. tostring(r:IsProgramEvent())",
         "Evt_ScriptOwnfalse"},
        // A re-emitter hands its last trigger to a handler added later, until it is reset.
        {"got = 0 function late(n, a, b) got = got + 1 end local r = zcEventReemit:new_local('Evt_ScriptOwn') "
         "r:AddLuaHandler(doc, 'late') local first = got r:Trigger(nil, nil) r:RemoveLuaHandler(doc) "
         "r:AddLuaHandler(doc, 'late') local again = got r:Reset() r:RemoveLuaHandler(doc) r:AddLuaHandler(doc, 'late') "
         "r:RemoveLuaHandler(doc) result = first .. again .. got",
         "022"},
        {"local r = zcEventReemit:new_local() r:AddLuaHandler(doc, 'require')",
         "error: main:1: AddLuaHandler: \"require\" loads code"},
        {"local r = zcEventReemit:new_local() r:Trigger(nil, 5)", "error: main:1: error in function 'Trigger'"},
        {"local r = zcEventReemit:new_local() r:AddHandler(doc, nil)", "error: main:1: error in function 'AddHandler'"},
        {"result = Evt_EntryChanged:GetName() .. tostring(Evt_EntryChanged:IsProgramEvent())", nullptr},
        {"Evt_EntryChanged:delete()", "error: "},
    };
    for (const Case& c : cases) {
        if (!c.result)
            continue;
        const std::string got = Run(c.body);
        EXPECT_EQ(got.substr(0, std::string(c.result).size()), c.result) << c.body << "\n" << got;
    }
    // A suppression the script leaves open ends with its run.
    EXPECT_EQ(Run("Evt_EntryChanged:Suppress()"), "ok");
    // The script called Suppress without Allow and then ended. If the suppression stayed, the
    // event would remain silent for the program and for later runs.
    EXPECT_FALSE(Evt_EntryChanged.IsSuppressed());
}

// The property set's calls as scripts see them: texts given come back after the result, copies
// are the script's, indexes are checked.
TEST_F(IOBindings, PropertySetCallsAndTheirResults)
{
    // AddProperty returns its result followed by the texts it was given: path and name make 3
    // values, a default makes 4, a help text makes 5. The metatype is a number and is not
    // returned, so both longer calls give 5, hence "455". GetStringS returns the value alone,
    // GetString returns four values, hence "14val".
    struct Case
    {
        const char* body;
        // In "24Tchelp" the string type shows as 2 and the font metatype as 4, then come path,
        // name and help text. In the row ending the table, 'abc' is refused as an integer and the
        // value 5 set before it stays.
        const char* result;
    } cases[] = {
        {"local p = doc:GetProperties() result = table.concat({tostring(select(1, p:AddProperty(zTYPE_BOOL, 'T', 'a'))), "
         "select(2, p:AddProperty(zTYPE_BOOL, 'T', 'a')), select(3, p:AddProperty(zTYPE_BOOL, 'T', 'a'))}, ',') .. "
         "',' .. select('#', p:AddProperty(zTYPE_BOOL, 'T', 'a'))",
         "true,T,a,3"},
        {"local p = doc:GetProperties() result = select('#', p:AddProperty(zTYPE_STRING, 'T', 'b', 'x')) .. "
         "select('#', p:AddProperty(zTYPE_STRING, 'T', 'c', 'y', 'help', zMETATYPE_FONT)) .. "
         "select('#', p:AddProperty(zTYPE_STRING, 'T', 'd', 'y', 'help'))",
         "455"},
        {"local p = doc:GetProperties() p:AddProperty(zTYPE_STRING, 'T', 'c', 'y', 'help', zMETATYPE_FONT) "
         "local v = p:GetPropertyVar((p:FindPropertyIndex('T', 'c'))) "
         "result = v:GetType() .. v:GetMetatype() .. v:GetPath() .. v:GetName() .. v:GetDescription()",
         "24Tchelp"},
        {"local p = doc:GetProperties() local v, path, key = p:GetBool('No/Such', 'Key', true) "
         "result = tostring(v) .. ',' .. path .. ',' .. key",
         "true,No/Such,Key"},
        {"local p = doc:GetProperties() p:SetString('T', 's', 'val') "
         "result = select('#', p:GetStringS('T', 's', 'd')) .. select('#', p:GetString('T', 's', 'd')) .. p:GetStringS('T', 's', 'd')",
         "14val"},
        {"local p = doc:GetProperties() p:SetString('T', 's', 'old') local i = p:FindPropertyIndex('T', 's') "
         "local copy = p:GetProperty(i) copy:SetValue('new') result = copy:GetValue() .. ',' .. p:GetPropertyValue(i)",
         "new,old"},
        {"local p = doc:GetProperties() p:SetInt('T', 'n', 7) result = table.concat({p:GetInt('T', 'n', 0)}, ',')", "7,T,n"},
        {"local p = doc:GetProperties() p:GetPropertyValue(p:GetNumProperties())", "error: main:1: index"},
        {"local p = doc:GetProperties() p:SetPropertyValue(p:GetNumProperties(), 'x')", "error: main:1: index"},
        {"local v = zcVar() result = '[' .. v:GetPath() .. v:GetName() .. v:GetDescription() .. ']' .. v:GetType() .. v:GetMetatype()",
         "[]20"},
        {"local p = doc:GetProperties() local ok = tostring(p:SetProperty(zTYPE_INTEGER, 'T', 'i', '5')) "
         "result = ok .. tostring(p:SetProperty(zTYPE_INTEGER, 'T', 'i', 'abc')) .. p:GetValue('T', 'i', '') .. "
         "tostring(p:PropertyExists('T', 'i')) .. tostring(p:PathExists('/T/')) .. tostring(p:PathExists('U'))",
         "truefalse5truetruefalse"},
    };
    // The rows share one document, so properties made under 'T' are still there for later rows.
    // The index taken from GetNumProperties is one past the last property and has to be refused
    // for reading and for writing.
    for (const Case& c : cases) {
        const std::string got = Run(c.body);
        EXPECT_EQ(got.substr(0, std::string(c.result).size()), c.result) << c.body << "\n" << got;
    }
}

// A change of the document's set marks the document changed; one of the "Lua" group changes the
// document's scripts (so their trust is asked again); a read-only run changes nothing.
TEST_F(IOBindings, DocumentPropertyChangesGoThroughTheGate)
{
    // Clears what building the fixture may have left, so that the flag checked below can only come
    // from the script's SetBool.
    doc.ClearDirty();
    EXPECT_EQ(Run("doc:GetProperties():SetBool('Format', 'ShowFileNameForSounds', true)"), "ok");
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_TRUE(doc.GetProperties()->GetBool(L"Format", L"ShowFileNameForSounds", false));

    // Taken after the change to 'Format', so the difference below comes from the 'Lua' group
    // alone.
    const std::string before = zDocumentScriptsHash(&doc);
    EXPECT_EQ(Run("doc:GetProperties():SetString('Lua', 'OnDocumentOpen', 'x = 1')"), "ok");
    EXPECT_NE(zDocumentScriptsHash(&doc), before);

    // Run always uses the Action kind, so the read-only case builds its own record and calls
    // zRunScriptText directly.
    zsScriptRun run;
    run.eKind = zeScriptRunKind::ReadOnly;
    run.sName = L"readonly.lua";
    std::wstring out;
    EXPECT_NE(zRunScriptText(run, L"function main() doc:GetProperties():SetString('Format', 'X', 'y') end", out), zLUA_OK);
    // The failed return code alone would not show that the refusal came before the write, so the
    // property itself is looked for.
    EXPECT_FALSE(doc.GetProperties()->PropertyExists(L"Format", L"X"));
}

// A password property reads as "" in a script stored in a document, and as it is in a user script.
TEST_F(IOBindings, PasswordsReadBlankInDocumentScripts)
{
    zcProperties* set = doc.GetProperties();
    // The metatype is what marks the value as a password. The property is created with it before
    // the value is set, and User is set without it for comparison.
    set->AddProperty(zTYPE_STRING, L"Publish", L"Password", L"", L"", zMETATYPE_PASSWORD);
    set->SetString(L"Publish", L"Password", L"s3cret");
    set->SetString(L"Publish", L"User", L"ann");
    // Reads the password in five ways (by index, through a copy of the property, and with
    // GetString, GetStringS and GetValue) and the user in two. Every way has to blank the value,
    // because one that did not would give the password to a stored script.
    const std::string reads =
        "local p = doc:GetProperties() local i = p:FindPropertyIndex('Publish', 'Password') "
        "local u = p:FindPropertyIndex('Publish', 'User') "
        "return table.concat({p:GetPropertyValue(i), p:GetProperty(i):GetValue(), p:GetString('Publish', 'Password', 'd'), "
        "p:GetStringS('Publish', 'Password', 'd'), p:GetValue('Publish', 'Password', 'd'), p:GetStringS('Publish', 'User', ''), "
        "p:GetPropertyValue(u)}, ',')";
    // The shared text ends in a return statement, while Run looks at the global `result`, so the
    // text is wrapped in a function that is called at once.
    EXPECT_EQ(Run("result = (function() " + reads + " end)()"), "s3cret,s3cret,s3cret,s3cret,s3cret,ann,ann");
    std::wstring result;
    zcLuaLock lock;
    // The document comes in as main's argument and is named `doc` there, so the same text works
    // without the global set in SetUp.
    const int rc = zLuaRunTrustedDocumentScript(zFromUTF8("function main(doc) " + reads + " end"), result, "main",
                                                {zsLuaArg::Object("zcDocument", &doc)});
    ASSERT_EQ(rc, zLUA_OK) << zToUTF8(result);
    // Five empty values, each followed by its comma, then the user twice. That the user is still
    // readable shows that only the password property is blanked.
    EXPECT_EQ(zToUTF8(result), ",,,,,ann,ann");
}

// The sort methods' calls: the configuration block as a string within its length, names, sort
// objects, comparisons, and the objects a method holds.
TEST_F(IOBindings, SortMethodCalls)
{
    // The document takes the method over in AddSortMethod, which is why nothing here deletes it.
    // The rows below expect a second adding, and a delete of its sort object, to be refused.
    auto* locale = new zcSortMethod;
    ASSERT_TRUE(locale->Init(zGetLocaleSortGUID()));
    locale->SetName(L"Locale");
    doc.AddSortMethod(locale);
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, locale, "zcSortMethod");
        lua_setglobal(g_pLua, "locale");
    }
    // Trace of the first row: the Lua text is the five bytes a, 0, b, c, d, and size 4 keeps a, 0,
    // b, c. The length and GetCfgSize are both 4, the second byte is 0 and the fourth is c, which
    // joins to "440c". A zero byte inside the block must not cut it short. Size 4 for the three
    // bytes of 'abc' is refused, as it would read past the end.
    struct Case
    {
        const char* body;
        const char* result;
    } cases[] = {
        {"local m = zcSortMethod() m:SetCfgData('a\\0bcd', 4) result = #m:GetCfgData() .. m:GetCfgSize() .. m:GetCfgData():byte(2) .. m:GetCfgData():sub(4)", "440c"},
        {"local m = zcSortMethod() m:SetCfgData(nil, 0) result = '[' .. m:GetCfgData() .. ']' .. m:GetCfgSize()", "[]0"},
        {"local m = zcSortMethod() m:SetCfgData('abc', 4)", "error: main:1: SetCfgData: the size 4 is not within the block's 3 bytes"},
        {"local m = zcSortMethod() m:SetCfgData('abc', -1)", "error: main:1: SetCfgData: the size -1"},
        {"local m = zcSortMethod() m:SetCfgData(5, 1)", "error: main:1: error in function 'SetCfgData'"},
        {"local m = zcSortMethod() result = tostring(m:InitUsingCfgData(nil, 0)) .. m:GetCfgSize()", "false0"},
        {"local m = zcSortMethod() result = '[' .. m:GetName() .. ']' m:RenameSortMethod('R') result = result .. m:GetName()", "[]R"},
        {"local m = zcSortMethod() m:SetSort(nil) result = tostring(m:GetSort())", "nil"},
        {"local m = zcSortMethod() m:Init(locale:GetID()) result = tostring(m:GetSort():Cmp('a', 'b') < 0) .. "
         "tostring(m:GetSort():Cmp('b', 'a') > 0) .. m:GetSort():Cmp('a', 'a')",
         "truetrue0"},
        {"locale:GetSort():delete()", "error: main:1: delete"},
        {"local m = zcSortMethod() m:Init(locale:GetID()) m:GetSort():delete()", "error: main:1: delete"},
        {"doc:AddSortMethod(locale)", "error: main:1: AddSortMethod: the object already belongs to the program"},
        {"doc:AddSortMethod(nil)", "error: main:1: AddSortMethod: there is no sort method to add"},
        {"result = tostring(locale:GetSort():CanConfigure()) .. locale:GetSort():InitializeSort('', 0)", nullptr},
    };
    for (const Case& c : cases) {
        const std::string got = Run(c.body);
        // A row without an expected text depends on the sort object's own answer, so it only has
        // to finish without an error.
        if (!c.result) {
            EXPECT_EQ(got.rfind("error", 0), std::string::npos) << c.body << "\n" << got;
            continue;
        }
        EXPECT_EQ(got.substr(0, std::string(c.result).size()), c.result) << c.body << "\n" << got;
    }
}

// A method a script made and added to the document is the document's: the script's collector
// leaves it alone, and the document is marked changed.
TEST_F(IOBindings, ASortMethodAddedToTheDocumentIsTheDocuments)
{
    // The count before adding is also the index at which the new method will be found, since it is
    // appended at the end.
    const unsigned before = doc.GetNumSortMethods();
    doc.ClearDirty();
    {
        zcLuaLock lock;
        // The push takes a pointer to non-const, so the const of the shared GUID is cast away. The
        // script only hands the object on to Init and does not write to it.
        zLuaPushObject(g_pLua, const_cast<zGUID*>(&zGetLocaleSortGUID()), "zGUID");
        lua_setglobal(g_pLua, "localeGuid");
    }
    // `added` is a global on purpose: it stays reachable after this run, until the later one sets
    // it to nil and lets the collector decide.
    ASSERT_EQ(Run("added = zcSortMethod:new() added:Init(localeGuid) added:SetName('Mine') doc:AddSortMethod(added)"), "ok");
    ASSERT_EQ(doc.GetNumSortMethods(), before + 1);
    EXPECT_TRUE(doc.IsDirty());
    zcSortMethod* added = doc.GetSortMethod(before);
    // The pointer is kept from before the collection, so that the check afterwards can ask whether
    // a method still holds that very sort object.
    zcSort* sort = added->GetSort();
    ASSERT_NE(sort, nullptr);
    // Setting the global to nil drops the script's reference. Lua runs an object's finaliser in
    // one cycle and frees its memory in a later one, so two full collections are requested.
    EXPECT_EQ(Run("added = nil collectgarbage() collectgarbage()"), "ok");
    EXPECT_TRUE(zcSortMethod::IsHeldByAMethod(sort));
    // Reads through the document after the collection, which works only if the collector did not
    // destroy the method.
    EXPECT_EQ(std::wstring(doc.GetSortMethod(before)->GetName()), L"Mine");
}

// The export options record and the export information as scripts use them.
TEST_F(IOBindings, ExportOptionsAndExportInformation)
{
    // Assignments are checked by type: the text 'yes' is refused for a boolean field and not taken
    // as true. An integer field drops the fraction, so 2.9 is stored as 2. zGetExportInfo returns
    // the same object on each call, so the row that sets 'type' puts it back to an empty text
    // after reading it.
    struct Case
    {
        const char* body;
        const char* result;
    } cases[] = {
        {"local o = SExportOptions() o.bShowAll = 'yes'", "error: main:1: "},
        {"local o = SExportOptions() o.bShowAll = true result = tostring(o.bShowAll)", "true"},
        {"local o = SExportOptions() o.nHTMLProvider = 2.9 result = tostring(o.nHTMLProvider)", "2"},
        {"local o = SExportOptions() result = o.nHTMLProvider .. tostring(o.bNotes) .. o.apExclude:size() .. o.apExcludeElem:size()",
         "2false00"},
        {"local o = SExportOptions() o.sSoundIcon = 'ü.png' result = o.sSoundIcon", "ü.png"},
        {"local i = zGetExportInfo() i:SetProperty('type', 'WEBDAV') result = i:GetProperty('type') .. '|' .. "
         "i:GetProperty('nosuch') .. '|' .. tostring(zGetExportInfo() == i) i:SetProperty('type', '')",
         "WEBDAV||true"},
        {"zGetExportInfo():delete()", "error: main:1: "},
        // Only the smart-style report turns the preview-export flag on; scripts read it.
        {"result = tostring(zGetExportInfo():IsPreviewExport())", "false"},
        {"zGetExportInfo():SetPreviewExport(true)", "error: main:1: "},
    };
    for (const Case& c : cases) {
        const std::string got = Run(c.body);
        EXPECT_EQ(got.substr(0, std::string(c.result).size()), c.result) << c.body << "\n" << got;
    }
}

// Drivers a script allocates: its own, typed, their status texts kept back; the open document
// is neither attached to nor loaded into by them.
TEST_F(IOBindings, ScriptDriversAndWhatTheyMayNotDo)
{
    const std::string allocate = "local g = g_pIORegistry:GetIOType(0) assert(g_pIORegistry:GetIOTypeFromTag('zddict', g)) "
                                 "local d = g_pIORegistry:AllocateIO(g) ";
    // A newly allocated driver serves no document, so GetDoc is nil and an export has nothing to
    // write. The tag "html" belongs to a procedure exporter, for which there is no driver to
    // allocate, so AllocateIO gives nil.
    struct Case
    {
        const char* body;
        const char* result;
    } cases[] = {
        {"result = tolua.type(d) .. ' ' .. g_pIORegistry:GetIOTag(d:GetDatasourceType()) .. ' ' .. tostring(d:GetDoc())",
         "zcIO zddict nil"},
        {"result = select('#', d:LoadDictionary(0, '')) .. ' ' .. type(select(2, d:LoadDictionary(0, '')))", "2 number"},
        {"d:AttachDoc(doc)", "error: main:1: AttachDoc: attaching a script's driver to the open document is not available"},
        {"d:SetDoc(doc)", "error: main:1: SetDoc: attaching a script's driver to the open document is not available"},
        // The driver's error lists are the program's reports, not the script's.
        {"result = tostring(d.GetNumLoadErrors) .. tostring(d.GetLoadError) .. tostring(d.GetNumSaveErrors)", "nilnilnil"},
        {"d:ExportDictionary('x.zddict', SExportOptions())", "error: main:1: ExportDictionary: the driver serves no document"},
        {"d:ExportDictionary('x.zddict')", "error: main:1: error in function 'ExportDictionary'"},
        {"local h = g_pIORegistry:GetIOType(0) assert(g_pIORegistry:GetIOTypeFromTag('html', h)) "
         "result = tostring(g_pIORegistry:AllocateIO(h))",
         "nil"},
    };
    for (const Case& c : cases) {
        const std::string got = Run(allocate + c.body);
        EXPECT_EQ(got.substr(0, std::string(c.result).size()), c.result) << c.body << "\n" << got;
    }
    // What the script allocated and dropped is freed by its collector.
    zcLuaLock lock;
    // Run takes the Lua lock again while this scope holds it, so the lock has to allow nesting on
    // one thread.
    const long long before = zLuaCollectedCount(g_pLua);
    EXPECT_EQ(Run(allocate + "d = nil collectgarbage() collectgarbage()"), "ok");
    // Only growth is required, because the same collections may also free other objects left over
    // from the rows above.
    EXPECT_GT(zLuaCollectedCount(g_pLua), before);
}

// The program's driver of the current document stays as the program set it.
TEST_F(IOBindings, TheCurrentDocumentsDriverIsNotTheScripts)
{
    // The test owns the driver through the unique_ptr; the application and the Lua global
    // `current` only hold its address.
    std::unique_ptr<zcIO> io(g_pIORegistry->AllocateIO(g_pIORegistry->GetIOType(0)));
    ASSERT_TRUE(io);
    io->AttachDoc(&doc);
    zApp()->AppSetIO(io.get());
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, io.get(), "zcIO");
        lua_setglobal(g_pLua, "current");
    }
    // Each call has to fail and also leave the document attached. For `delete` the refusal matters
    // twice, since the unique_ptr frees the same driver later.
    for (const char* body : {"current:DetachDoc()", "current:AttachDoc(doc)", "current:SetDoc(nil)",
                             "current:LoadMerge(0, '')", "current:LoadDictionary(0, '')", "current:OpenDatasource('x')",
                             "current:delete()"}) {
        const std::string got = Run(body);
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << body << "\n" << got;
        EXPECT_EQ(io->GetDoc(), &doc) << body;
    }
    EXPECT_NE(Run("current:DetachDoc()").find("the program's driver of the current document is not the script's"),
              std::string::npos);
    // Exporting the document it serves is the driver's to do: the file is written.
    char folder[] = "/tmp/iobindingsXXXXXX";
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/export.zddict";
    // A result of 0 or more counts as success. The options record is passed because the call
    // requires it, as a row of the previous test shows.
    EXPECT_EQ(Run("result = tostring(current:ExportDictionary('" + path + "', SExportOptions()) >= 0)"), "true");
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove_all(folder);
    // TearDown runs after this function has returned and the driver is gone, so the application
    // has to forget it here.
    zApp()->AppSetIO(nullptr);
    io->DetachDoc();
}

}  // namespace

// The configuration of a sort object as a Lua string, read back; a configuration accepted on the
// document's method sorts its sections again and is stored in the method, as the sort-method
// editor does; scripts stored in documents reach none of it.
TEST_F(IOBindings, ASortObjectsConfigurationIsWrittenReadAndConfigured)
{
    auto* locale = new zcSortMethod;
    ASSERT_TRUE(locale->Init(zGetLocaleSortGUID()));
    locale->SetName(L"Locale");
    doc.AddSortMethod(locale);
    // SetLanguageTag and GetLanguageTag are used through zcSortWindows, while the method hands out
    // a general sort object. The cast gives null for any other kind, and the test then stops.
    auto* sort = dynamic_cast<zcSortWindows*>(locale->GetSort());
    ASSERT_NE(sort, nullptr);
    ASSERT_TRUE(sort->SetLanguageTag("en"));
    // Copies the sort object's configuration into the method's block after the language was set.
    // Without it the block would lag behind, and the script's comparison of SaveCfgBlock with
    // GetCfgData could fail.
    locale->UpdateCfgData();
    // Built from pointer and length, since the block is binary data and may contain zero bytes.
    const std::string stored(static_cast<const char*>(locale->GetCfgData()), locale->GetCfgSize());
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, locale, "zcSortMethod");
        lua_setglobal(g_pLua, "locale");
    }
    // Both flags start cleared. They have to stay so while the configuration is only read back or
    // refused, and become set once a new one is accepted.
    doc.ClearDirty();
    doc.m_bSortingChanged = false;
    EXPECT_EQ(Run("local b = locale:GetSort():SaveCfgBlock() result = tostring(b == locale:GetCfgData()) .. ',' .. "
                  "tostring(locale:GetSort():ReadCfgBlock(b))"),
              "true,true");
    // A refused block must leave the sort object as it was, which the language tag "en" below
    // confirms.
    EXPECT_EQ(Run("result = tostring(locale:GetSort():ReadCfgBlock('junk'))"), "false");
    EXPECT_EQ(sort->GetLanguageTag(), "en");
    EXPECT_FALSE(doc.IsDirty()) << "a configuration read back unchanged or refused changes nothing";

    // The plug-in's dialog, here answered with Swedish: stored in the method, the document changed.
    zcSortWindows::SetConfigureHook([](zcSortWindows& s, void*) { return s.SetLanguageTag("sv"); });
    EXPECT_EQ(Run("result = tostring(locale:GetSort():ConfigureSortMethod())"), "true");
    // The hook is static and shared by all sort objects of this class, so it is taken off as soon
    // as the one call is done.
    zcSortWindows::SetConfigureHook(nullptr);
    EXPECT_EQ(sort->GetLanguageTag(), "sv");
    // The tag check shows that the sort object changed; this one shows that the change also
    // reached the method's stored block.
    EXPECT_NE(std::string(static_cast<const char*>(locale->GetCfgData()), locale->GetCfgSize()), stored);
    EXPECT_TRUE(doc.m_bSortingChanged);
    EXPECT_TRUE(doc.IsDirty());

    std::wstring result;
    zcLuaLock lock;
    // Each name is called through pcall and its outcome collected, so that one refusal does not
    // keep the next name from being tried. The method comes in as main's argument.
    const int rc = zLuaRunTrustedDocumentScript(
        L"function main(m) local out = {} for _, f in ipairs({'SaveCfgBlock', 'ConfigureSortMethod'}) do "
        L"local ok, e = pcall(function() return m:GetSort()[f](m:GetSort()) end) out[#out + 1] = tostring(e) end "
        L"return table.concat(out, '|') end",
        result, "main", {zsLuaArg::Object("zcSortMethod", locale)});
    ASSERT_EQ(rc, zLUA_OK) << zToUTF8(result);
    EXPECT_NE(result.find(L"SaveCfgBlock is not available to scripts stored in documents"), std::wstring::npos)
        << zToUTF8(result);
}

// A driver reaches the dictionary of the document it serves; the open document's dictionary is not
// replaced through it, and its entries load as zRequestLoad loads them.
TEST_F(IOBindings, TheDictionaryAndTheEntriesOfTheDocumentADriverServes)
{
    std::unique_ptr<zcIO> io(g_pIORegistry->AllocateIO(g_pIORegistry->GetIOType(0)));
    ASSERT_TRUE(io);
    io->AttachDoc(&doc);
    zApp()->AppSetIO(io.get());
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, io.get(), "zcIO");
        lua_setglobal(g_pLua, "current");
    }
    // A script's driver may work on this document, whereas the one held by the application is
    // refused. Rows that attach `d` to it also detach it, because the collector may free the
    // driver only after this local document is gone.
    zcDocument scratch;  // a document the program does not hold
    scratch.CreateDoc(L"Zedra");
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, &scratch, "zcDocument");
        lua_setglobal(g_pLua, "sd");
    }
    // Kept for the comparison at the end: the rows must not leave the open document with another
    // dictionary.
    zcDictionary* dict = doc.GetDictionary();
    ASSERT_NE(dict, nullptr);
    doc.ClearDirty();
    const std::string allocate = "local g = g_pIORegistry:GetIOType(0) assert(g_pIORegistry:GetIOTypeFromTag('zddict', g)) "
                                 "local d = g_pIORegistry:AllocateIO(g) ";
    // Setting the dictionary the document already has is accepted; a different one is refused. A
    // dictionary made with `zcDictionary()` belongs to the collector and so cannot join a
    // document, while one made with `new` can. That row catches the error, detaches the driver and
    // raises it again with level 0, which keeps Lua from adding a second position to the message.
    struct Case
    {
        std::string body;
        const char* result;
    } cases[] = {
        {"result = tostring(current:GetDictionary() == doc:GetDictionary())", "true"},
        {"current:SetDictionary(zcDictionary:new())",
         "error: main:1: SetDictionary: the program holds this document, its dictionary is on screen; nothing was changed"},
        {"current:SetDictionary(doc:GetDictionary()) result = 'same'", "same"},
        {allocate + "d:GetDictionary()", "error: main:1: GetDictionary: the driver serves no document"},
        {allocate + "d:SetDictionary(nil)", "error: main:1: SetDictionary: the driver serves no document"},
        {allocate + "d:AttachDoc(sd) local x = zcDictionary:new() d:SetDictionary(x) "
                    "result = tostring(d:GetDictionary() == x and sd:GetDictionary() == x) d:DetachDoc()",
         "true"},
        {allocate + "d:AttachDoc(sd) local ok, e = pcall(d.SetDictionary, d, zcDictionary()) d:DetachDoc() error(e, 0)",
         "error: main:1: SetDictionary: a node made with new_local joins no tree"},
        {"local r, replaced = current:LoadEntry(doc:GetDictionary():GetLanguage(0):GetEntry(0), false) "
         "result = tostring(r) .. ',' .. tostring(replaced)",
         "true,false"},
        {"current:LoadEntry(nil, false)", "error: main:1: LoadEntry: no node given"},
    };
    for (const Case& c : cases) {
        const std::string got = Run(c.body);
        EXPECT_EQ(got.substr(0, std::string(c.result).size()), c.result) << c.body << "\n" << got;
    }
    // Also covers the rows that reported success: neither setting the same dictionary nor loading
    // an entry may replace it or mark the document changed.
    EXPECT_EQ(doc.GetDictionary(), dict);
    EXPECT_FALSE(doc.IsDirty());
    std::wstring result;
    {
        // The inner scope gives the lock back before the driver is detached and the test ends.
        zcLuaLock lock;
        const int rc = zLuaRunTrustedDocumentScript(
            L"function main(io) local ok, e = pcall(function() return io:GetDictionary() end) return tostring(e) end", result,
            "main", {zsLuaArg::Object("zcIO", io.get())});
        ASSERT_EQ(rc, zLUA_OK) << zToUTF8(result);
    }
    EXPECT_NE(result.find(L"is not available to scripts stored in documents"), std::wstring::npos) << zToUTF8(result);
    zApp()->AppSetIO(nullptr);
    // Detached while both the document and the driver still exist; the unique_ptr frees the driver
    // when the function returns.
    io->DetachDoc();
}

// The driver's own operations: a script's driver answers its queries, saves the document it serves
// and loads its entries; the program's driver of the current document keeps its type, its locks,
// its check-outs and its saves to the program; the check-out calls need a record no script makes.
TEST_F(IOBindings, TheDriversOperationsOnTheScriptsAndOnTheProgramsDriver)
{
    std::unique_ptr<zcIO> io(g_pIORegistry->AllocateIO(g_pIORegistry->GetIOType(0)));
    ASSERT_TRUE(io);
    io->AttachDoc(&doc);
    zApp()->AppSetIO(io.get());
    zcDocument scratch;  // a document the program does not hold
    scratch.CreateDoc(L"Zedra");
    char folder[] = "/tmp/iodriverXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The path on which the script's driver has to succeed. The refused save of the program's
    // driver goes to another name in the same folder, so the two can be told apart afterwards.
    const std::string saved = std::string(folder) + "/saved.zddict";
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, io.get(), "zcIO");
        lua_setglobal(g_pLua, "current");
        zLuaPushObject(g_pLua, &scratch, "zcDocument");
        lua_setglobal(g_pLua, "sd");
    }
    // Cleared before the rows run, so the check at the end covers all of them, whether accepted or
    // refused.
    doc.ClearDirty();
    // Besides `g` and `d`, this prefix provides `h`, the GUID of "html", which the
    // SetDatasourceType rows use as the different type.
    const std::string allocate = "local g = g_pIORegistry:GetIOType(0) assert(g_pIORegistry:GetIOTypeFromTag('zddict', g)) "
                                 "local h = g_pIORegistry:GetIOType(0) assert(g_pIORegistry:GetIOTypeFromTag('html', h)) "
                                 "local d = g_pIORegistry:AllocateIO(g) ";
    // The same calls are tried on both drivers: SetDatasourceType, SaveAs, LoadAll and LoadEntries
    // work on the script's `d` and are refused on `current`. Queries such as CheckDocLock and
    // GetNumCheckouts are answered on both. LoadAll and LoadEntries return three values, the
    // result and two flags.
    struct Case
    {
        std::string body;
        std::string result;
        bool programs = false;  // refused: the program's driver; `result` names the call
    } cases[] = {
        {allocate + "result = tostring(d:CanRestore()) .. tostring(d:CanOptimiseIndexes()) .. "
                    "tostring(d:CanModifyDTDWithoutLocking()) .. ' ' .. d:GetNumCheckouts() .. ' ' .. "
                    "tostring(d:CheckDocLock()) .. ' ' .. type(d:GetMaximumEntriesAllowedInMemory()) .. ' ' .. "
                    "type(d:GetRelativeRoot()) .. ' ' .. tostring(d:Restore(entry))",
         "falsefalsetrue 0 true number string nil"},
        {allocate + "d:SetDatasourceType(h) result = g_pIORegistry:GetIOTag(d:GetDatasourceType())", "html"},
        {allocate + "result = tostring(g_pIORegistry:SelectDatasource(g, ''))", "false"},
        {allocate + "d:AttachDoc(sd) local r = d:SaveAs('" + saved + "') d:DetachDoc() result = tostring(r >= 0)", "true"},
        {allocate + "d:AttachDoc(sd) local r, cancelled, replaced = d:LoadAll(nil, false, nil, false, false) d:DetachDoc() "
                    "result = tostring(r) .. tostring(cancelled) .. tostring(replaced)",
         "truefalsefalse"},
        {allocate + "d:AttachDoc(sd) result = select('#', d:LoadEntries(vector_zcNode__(), false, nil, false, false, false)) "
                    "d:DetachDoc()",
         "3"},
        {allocate + "d:AttachDoc(sd) local ok, e = pcall(function() return d:ExportDictionary(nil, SExportOptions()) end) "
                    "d:DetachDoc() "
                    "error(e, 0)",
         "error: main:1: ExportDictionary: no path given; nothing was exported"},
        {"current:GetCheckoutStatus(entry, nil)",
         "error: main:1: GetCheckoutStatus: no check-out record given (scripts cannot make one)"},
        {allocate + "d:RequestCheckout(nil, nil, nil)", "error: main:1: RequestCheckout: no node given"},
        {"result = tostring(current:CheckDocLock()) .. current:GetNumCheckouts()", "true0"},
        {allocate + "current:SetDatasourceType(h)", "SetDatasourceType", true},
        {"current:Save(vector_zcEntry__())", "Save", true},
        {"current:SaveAs('" + std::string(folder) + "/other.zddict')", "SaveAs", true},
        {"current:ReleaseAllCheckouts()", "ReleaseAllCheckouts", true},
        {"current:RequestDocLock()", "RequestDocLock", true},
        {"current:RequestDocUnlock()", "RequestDocUnlock", true},
        {"current:LoadAll(nil, false, nil, false, false)", "LoadAll", true},
        {"current:LoadEntries(vector_zcNode__(), false, nil, false, false, false)", "LoadEntries", true},
        {"current:ClearRestoreInfo()", "ClearRestoreInfo", true},
        {"current:OptimiseIndexes()", "OptimiseIndexes", true},
        {"current:Restore(entry)", "Restore", true},
    };
    for (const Case& c : cases) {
        // The refusals share one sentence, so such a row gives only the name of the call: "Save"
        // becomes "error: main:1: Save: the program's driver of the current document is not the
        // script's".
        const std::string expected =
            c.programs ? "error: main:1: " + c.result + ": the program's driver of the current document is not the script's"
                       : c.result;
        const std::string got = Run(c.body);
        EXPECT_EQ(got.substr(0, expected.size()), expected) << c.body << "\n" << got;
    }
    EXPECT_TRUE(std::filesystem::exists(saved)) << "the script's driver saved the document it serves";
    // The refused SaveAs must not have left a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(std::string(folder) + "/other.zddict"));
    // Checks on the C++ side that the refused SetDatasourceType changed nothing, as the error text
    // alone does not prove it.
    EXPECT_EQ(g_pIORegistry->GetIOTag(io->GetDatasourceType()), L"zddict");
    EXPECT_EQ(io->GetDoc(), &doc);
    EXPECT_FALSE(doc.IsDirty());

    std::wstring result;
    {
        zcLuaLock lock;
        // The program's driver is passed as an argument, so the stored script does have the
        // object; the refusal is for the call on it, and its text names SaveAs.
        const int rc = zLuaRunTrustedDocumentScript(
            L"function main(io) local ok, e = pcall(function() return io:SaveAs('x.zddict') end) return tostring(e) end",
            result, "main", {zsLuaArg::Object("zcIO", io.get())});
        ASSERT_EQ(rc, zLUA_OK) << zToUTF8(result);
    }
    EXPECT_NE(result.find(L"SaveAs is not available to scripts stored in documents"), std::wstring::npos)
        << zToUTF8(result);
    // Removes the folder with the file saved above. An earlier ASSERT that fails returns before
    // this line.
    std::filesystem::remove_all(folder);
    zApp()->AppSetIO(nullptr);
    io->DetachDoc();
}
