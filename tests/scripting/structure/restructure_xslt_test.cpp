// The whole-document restructuring functions against an outside reference: the native XML export
// before the call, transformed by xsltproc with a stylesheet written for the case (xslt/), equals
// the export after the call, node IDs left out. On the sample and on a fixture of 10,000 entries
// with Greek and Hebrew headwords.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/core/structureeditorops.h"
#include "scripting/runtime/binding.h"

// SetUp calls this with the Lua lock held, after zLuaRuntimeOpen has accepted the state and before
// the first script runs.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

namespace fs = std::filesystem;

const std::string kXslt = std::string(ZD_SOURCE_DIR) + "/tests/scripting/structure/xslt/";

// Runs the command through the shell and collects its standard output; error output arrives here
// just where the command itself says 2>&1. `rc` is the wait status pclose gives, not the exit code
// (an exit code of 1 usually shows as 256), so callers compare it with 0 and nothing else. It is
// -1 when the pipe could not be opened.
std::string Shell(const std::string& command, int& rc)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        rc = pclose(p);
    } else {
        rc = -1;
    }
    return out;
}

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode writes the export's bytes as they are, with no line end translated, so xsltproc
// reads what zWriteNativeXML produced.
void Write(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

/// The first line where two texts differ, in both.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    // `i` stops at the first differing byte or at the end of the shorter text, so it never exceeds
    // either size and substr cannot throw. The window starts 200 bytes earlier: a difference at
    // 1000 shows bytes 800 to 1199, one at 50 shows the text from its start.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    auto around = [i](const std::string& s) { return s.substr(i < 200 ? 0 : i - 200, 400); };
    return "expected: ..." + around(a) + "...\nactual: ..." + around(b) + "...";
}

struct SCase
{
    // A file name below kXslt; Check puts the directory in front of it.
    const char* stylesheet;
    const char* script;  // the call, its number result in `result`
};

// Each stylesheet has to describe the same change as the call beside it, with the same type and
// attribute names, since the names are written out in both. Check compares exports and does not
// read `result`.
const SCase kCases[] = {
    {"insertparentbetweeneach.xsl", "result = zInsertParentBetweenEach(doc, 'Lemma', 'SenseGroup', 'Sense')"},
    {"insertparentbetweenall.xsl", "result = zInsertParentBetweenAll(doc, 'Lemma', 'SenseGroup', 'Sense')"},
    {"insertparentbetweenallof.xsl",
     "local v = vector_wxString_() v:push_back('TE') v:push_back('Example') "
     "result = zInsertParentBetweenAll(doc, 'Sense', 'Block', v)"},
    {"movealltograndparent.xsl", "result = zMoveAllToGrandparent(doc, 'Sense', 'Example')"},
    {"mergeattributes.xsl", "result = zMergeAttributes(doc, 'Example', 'Source', 'Translation')"},
    {"sortelementsbyattribute.xsl", "result = zSortElementsByAttribute(doc, 'Sense', 'Example', 'Source')"},
    {"replaceelementinplace.xsl", "result = zReplaceElementInPlace(doc, 'TE', 'Gloss')"},
    {"pullrugallofelementtype.xsl", "zPullRugAllOfElementType(doc, nil, dtd:FindElementByName('Definition')) result = 0"},
};

class RestructureAgainstXSLT : public ::testing::Test
{
protected:
    fs::path dir;

    void SetUp() override
    {
        // The skip leaves SetUp at once, but TearDown still runs, then with `dir` empty; hence its
        // test before remove_all.
        int rc = 0;
        Shell("xsltproc --version >/dev/null 2>&1", rc);
        if (rc != 0)
            GTEST_SKIP() << "xsltproc is not installed";
        // The process ID keeps test processes that run side by side out of each other's directory.
        dir = fs::path(::testing::TempDir()) / ("restructure-xslt-" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(zLuaInit());
        {
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
        }
        zInstallScriptRuns();
        zSetStructureEditorOps(&zStructureEditorOpsOfEditor());
        // Failures come back to Run as text, so the reporter has nothing to do.
        zSetScriptFailureReporter([](const std::wstring&) {});
    }
    void TearDown() override
    {
        // The hooks are process-wide, so they are taken back here, before the Lua state they serve
        // is closed.
        zSetStructureEditorOps(nullptr);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        zApp()->AppSetDoc(nullptr);
        if (!dir.empty())
            fs::remove_all(dir);
    }

    /// Runs the case's call on the open document `doc`; "ok" or the error.
    std::string Run(zcDocument& doc, const std::string& body)
    {
        // Check passes a new document for each case, so the current document and both globals are
        // set again on each call. The Lua lock covers just the setting of the globals and is
        // released before the script starts.
        zApp()->AppSetDoc(&doc);
        {
            zcLuaLock lock;
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
            zLuaPushObject(g_pLua, doc.GetDTD(), "zcDTD");
            lua_setglobal(g_pLua, "dtd");
        }
        zsScriptRun run;
        run.eKind = zeScriptRunKind::Action;
        run.sName = L"restructure.lua";
        run.sOperation = "a restructuring";
        std::wstring out;
        const int rc = zRunScriptText(run, zFromUTF8("function main() " + body + " end"), out);
        zApp()->AppSetDoc(nullptr);
        return rc == zLUA_OK ? "ok" : zToUTF8(out);
    }

    /// Each case on a fresh document from `make`: the transformed export before equals the export after.
    /// `everyCaseChanges`: the documents hold what every case changes (the sample has no example
    /// sources and no definitions).
    template <class Make>
    void Check(const std::string& what, Make make, bool everyCaseChanges)
    {
        for (const SCase& c : kCases) {
            SCOPED_TRACE(what + ": " + c.stylesheet);
            std::unique_ptr<zcDocument> doc = make();
            ASSERT_TRUE(doc);
            std::string before, after;
            // The call changes the document in place, so this export has to be taken before it.
            ASSERT_TRUE(zWriteNativeXML(doc.get(), before));
            const std::string out = Run(*doc, c.script);
            ASSERT_EQ(out, "ok");
            ASSERT_TRUE(zWriteNativeXML(doc.get(), after));
            if (everyCaseChanges)
                EXPECT_TRUE(before != after) << "the call changed nothing, so the case proves nothing";
            Write(dir / "before.xml", before);
            Write(dir / "after.xml", after);
            int rc1 = 0, rc2 = 0;
            // Opens a single quote that the commands below close after the file name, as in
            // '/tmp/dir/before.xml', so a path with spaces stays one argument.
            const std::string d = "'" + dir.string() + "/";
            // The old export goes through the case's stylesheet and then the mask, the new one
            // through the mask alone. Both texts thus end with the same stylesheet and the same
            // serializer, and differences of layout drop out. rc1 is the status of the mask step,
            // the last in the pipe.
            const std::string expected =
                Shell("xsltproc --nodtdattr '" + kXslt + c.stylesheet + "' " + d + "before.xml' | xsltproc --nodtdattr '" +
                          kXslt + "mask.xsl' - 2>&1",
                      rc1);
            const std::string actual = Shell("xsltproc --nodtdattr '" + kXslt + "mask.xsl' " + d + "after.xml' 2>&1", rc2);
            ASSERT_EQ(rc1, 0) << expected.substr(0, 2000);
            ASSERT_EQ(rc2, 0) << actual.substr(0, 2000);
            // Two empty outputs would compare equal; a minimum size rules that out.
            ASSERT_GT(actual.size(), 100u);
            // Compared as a truth value, so a failure prints the window around the difference and
            // not two whole dictionaries.
            EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
        }
    }
};

/// The fixture with the two style sets a document the editor made has.
std::unique_ptr<zcDocument> Fixture(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    zBuildFixtureDictionary(*doc, entries, 3, zeFixtureShape::Rich);
    for (const wchar_t* name : {L"Print", L"Screen"}) {
        auto* set = new zcStyles(name);
        // The output order is attached and filled from the structure before the default styles are
        // made for the set.
        set->SetOrder(new zcOrder);
        set->GetOrder()->Init(doc->GetDTD());
        zCreateDefaultStyles(doc.get(), set);
        doc->AddStyleSet(set);
    }
    return doc;
}

}  // namespace

TEST_F(RestructureAgainstXSLT, TheSample)
{
    // The documents are opened from a copy, so the sample in the source tree is not the file the
    // driver works on.
    const fs::path copy = dir / "sample.zddict";
    fs::copy_file(fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict", copy);
    Check("sample", [&] {
        auto doc = std::make_unique<zcDocument>();
        zcZedraFile io;
        // The document is returned to Check and outlives `io`, so it is detached before `io` is
        // destroyed. A failed load returns null, which Check reports.
        io.AttachDoc(doc.get());
        int progress = 0;
        std::wstring status;
        if (io.OpenDatasource(zFromUTF8(copy.string())) < 0 || io.LoadDictionary(progress, status) < 0)
            return std::unique_ptr<zcDocument>();
        io.DetachDoc();
        return doc;
    }, false);
}

TEST_F(RestructureAgainstXSLT, TenThousandEntriesWithGreekAndHebrewHeadwords)
{
    Check("fixture", [] { return Fixture(10000); }, true);
}
