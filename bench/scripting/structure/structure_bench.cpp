// An attribute type added to the sense element of the 100,000-entry fixture by a script through
// the bound zcElement:AddAttribute (the edit gate, the route to the structure editor's operation,
// one announcement at the end of the run), beside zDTDAddAttribute called from C++ on a second
// copy, in one run. Prints both times and their ratio (goal: at most 1.2).
// zInsertParentBetweenEach(doc, "Lemma", "SenseGroup", "Sense") run by a script on the fixture,
// beside xsltproc doing the same transform (the tests' stylesheet) of the fixture's native XML
// export, read from and written to files, in one run (goal: at most 1).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "editor/structure/dtdattributes.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/xml/nativexml.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/core/structureeditorops.h"
#include "scripting/runtime/binding.h"

// Times two structure changes made by scripts, each against a rival doing the same job. The first
// benchmark gives the script and the C++ call a fresh document each, since either change would
// alter the other's starting point. The second writes the document to a file for xsltproc before
// the script restructures it in memory, so both start from the same content. Both benchmarks need
// the structure editor's operations installed before the script runs, and reset them, the run
// sequence and the effect gate before closing Lua.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

constexpr int kEntries = 100'000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each side has its own scope, in which it builds the document, makes it the application's current
// one, times the change and calls AppDeleteDoc. Building and removal stay outside the timed spans.
void BM_AddAttributeThroughTheBindingBesideTheStructureEditor(benchmark::State& state)
{
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    zSetStructureEditorOps(&zStructureEditorOpsOfEditor());
    double script = 0, native = 0;
    for (auto _ : state) {
        {
            zcDocument doc;
            // The same arguments are used for the second document below, so both sides change
            // dictionaries built alike.
            zBuildFixtureDictionary(doc, kEntries, 11, zeFixtureShape::Rich);
            zApp()->AppSetDoc(&doc);
            {
                zcLuaLock lock;
                zLuaPushObject(g_pLua, doc.GetDTD(), "zcDTD");
                lua_setglobal(g_pLua, "dtd");
            }
            zsScriptRun run;
            run.sName = L"bench";
            run.bInteractive = false;
            std::wstring error;
            const auto start = std::chrono::steady_clock::now();
            // The script names the element by the plain number 5 where the C++ side uses
            // ELEMID_SENSE; the two must mean the same element for the ratio to hold. The
            // attribute gets its ID and name before AddAttribute hands it to the element.
            const int rc = zRunScriptText(run,
                                          L"function main() local s = dtd:GetElementByID(5) local a = zcAttribute:new(s) "
                                          L"a:SetID(dtd:AssignTypeID()) a:SetName('Register') s:AddAttribute(a) end",
                                          error);
            script = Seconds(start);
            if (rc != zLUA_OK)
                std::fprintf(stderr, "script failed: %ls\n", error.c_str());
            zApp()->AppDeleteDoc();
        }
        {
            zcDocument doc;
            zBuildFixtureDictionary(doc, kEntries, 11, zeFixtureShape::Rich);
            zApp()->AppSetDoc(&doc);
            const auto start = std::chrono::steady_clock::now();
            // A refusal is only reported on stderr; the time is still recorded, so check the
            // output before relying on the ratio.
            if (!zDTDAddAttribute(&doc, doc.GetDTD()->GetElementByID(ELEMID_SENSE), L"Register"))
                std::fprintf(stderr, "zDTDAddAttribute refused\n");
            native = Seconds(start);
            zApp()->AppDeleteDoc();
        }
        state.SetIterationTime(script);
    }
    state.counters["script_ms"] = script * 1e3;
    state.counters["native_ms"] = native * 1e3;
    state.counters["ratio"] = native > 0 ? script / native : 0;  // goal: at most 1.2
    zSetStructureEditorOps(nullptr);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

// The script's time covers a change in memory, while xsltproc's covers starting the process,
// reading the file, transforming it and writing the result.
void BM_InsertParentBetweenEachBesideXsltproc(benchmark::State& state)
{
    // The shell returns a nonzero status when the program is not found. The test comes before Lua
    // is set up, so this early return has nothing to undo.
    if (std::system("xsltproc --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("xsltproc is not installed");
        return;
    }
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    zSetStructureEditorOps(&zStructureEditorOpsOfEditor());
    // The process ID in the name keeps benchmark processes running at the same time out of each
    // other's files, as in bench-restructure-4321 for process 4321.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-restructure-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string stylesheet = std::string(ZD_SOURCE_DIR) + "/tests/scripting/structure/xslt/insertparentbetweeneach.xsl";
    double script = 0, xslt = 0;
    for (auto _ : state) {
        zcDocument doc;
        zBuildFixtureDictionary(doc, kEntries, 11, zeFixtureShape::Rich);
        {
            // The inner scope frees this copy of the whole dictionary's XML before anything is
            // timed.
            std::string xml;
            // Must come before the script runs, because the script changes this same document and
            // xsltproc needs the old structure.
            zWriteNativeXML(&doc, xml);
            FILE* f = std::fopen((dir / "before.xml").c_str(), "wb");
            if (f) {
                std::fwrite(xml.data(), 1, xml.size(), f);
                std::fclose(f);
            }
        }
        // The single quotes keep paths with spaces in one piece when the shell splits the command.
        const std::string command = "xsltproc --nodtdattr -o '" + (dir / "after.xml").string() + "' '" + stylesheet +
                                    "' '" + (dir / "before.xml").string() + "'";
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "xsltproc failed\n");
        xslt = Seconds(start);
        zApp()->AppSetDoc(&doc);
        {
            zcLuaLock lock;
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
        }
        zsScriptRun run;
        run.sName = L"bench";
        run.bInteractive = false;
        std::wstring error;
        start = std::chrono::steady_clock::now();
        // The assert turns a call that returns 0 into a script error, so a run that did nothing is
        // reported instead of passing as a fast one.
        const int rc = zRunScriptText(
            run, L"function main() assert(zInsertParentBetweenEach(doc, 'Lemma', 'SenseGroup', 'Sense') > 0) end", error);
        script = Seconds(start);
        if (rc != zLUA_OK)
            std::fprintf(stderr, "script failed: %ls\n", error.c_str());
        zApp()->AppDeleteDoc();
        state.SetIterationTime(script);
    }
    // Removes both XML files once the last iteration is over.
    std::filesystem::remove_all(dir);
    state.counters["script_ms"] = script * 1e3;
    state.counters["xsltproc_ms"] = xslt * 1e3;
    // Below 1 the script is faster: 2.0 s against 4.0 s for xsltproc gives 0.5.
    state.counters["ratio"] = xslt > 0 ? script / xslt : 0;  // goal: at most 1
    zSetStructureEditorOps(nullptr);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

BENCHMARK(BM_InsertParentBetweenEachBesideXsltproc)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The counters keep the values of the last iteration, which with a single iteration are the values
// of the whole run.
BENCHMARK(BM_AddAttributeThroughTheBindingBesideTheStructureEditor)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
