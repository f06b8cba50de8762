// The global variables and the application context as a user's script reaches them through the
// generated package, with the program's run sequence and edit gate installed: the values a
// global takes, the program's own objects a script may not replace, and what the application's
// context accepts beside a context the script made itself.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/base/globals.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

class GlobalsAndContext : public ::testing::Test
{
protected:
    zcDocument doc;

    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 40, 3, zeFixtureShape::Short);
        zApp()->AppSetDoc(&doc);
        ASSERT_TRUE(zLuaInit());
        {
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
            zLuaPushObject(g_pLua, zZedraApp(), "zcZedraAppContext");
            lua_setglobal(g_pLua, "app");
        }
        zInstallScriptRuns();
        zSetScriptFailureReporter([](const std::wstring&) {});
    }
    void TearDown() override
    {
        zZedraApp()->aSections.clear();
        zZedraApp()->nSelectedSection = -1;
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        zApp()->AppDeleteDoc();
    }

    /// A user's run of `body`: "ok: " and what it returned, or "error: " and the failure. J(...)
    /// joins several results with ", ".
    std::string Run(const std::string& body)
    {
        zsScriptRun run;
        run.eKind = zeScriptRunKind::Action;
        run.sName = L"edge.lua";
        run.bInteractive = false;
        std::wstring out;
        const int rc = zRunScriptText(
            run,
            L"local function J(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
            L"return table.concat(t, ', ') end function main() " +
                zFromUTF8(body) + L" end",
            out);
        return (rc == zLUA_OK ? "ok: " : "error: ") + zToUTF8(out);
    }

    void RunTable(std::initializer_list<std::pair<const char*, const char*>> cases)
    {
        for (const auto& [script, expected] : cases) {
            SCOPED_TRACE(script);
            const std::string out = Run(script);
            if (std::string(expected).rfind("ok", 0) == 0)
                EXPECT_EQ(out, expected);
            else
                EXPECT_NE(out.find(expected), std::string::npos) << out;
        }
    }
};

TEST_F(GlobalsAndContext, GlobalVariablesTakeTheValueTheirTypeGives)
{
    const int zoom = g_nZoom;
    RunTable({
        {"g_nZoom = 150.7 return g_nZoom", "ok: 150"},
        {"g_bAdminNoUpdateTimestamps = true g_bAdminNoUpdateTimestamps = nil return g_bAdminNoUpdateTimestamps",
         "ok: false"},
        {"g_bAdminNoUpdateTimestamps = 'yes'", "value is 'string'; 'boolean' expected"},
        // An event is the program's one object, whatever the number of reads.
        {"local a, b = Evt_EntryChanged, Evt_EntryChanged return J(rawequal(a, b), tolua.type(a))",
         "ok: true, zcEvent"},
    });
    EXPECT_EQ(g_nZoom, 150);
    EXPECT_FALSE(g_bAdminNoUpdateTimestamps);
    g_nZoom = zoom;
}

// A node made for a document other than the open one has the children its type requires in that
// document, made from that document's structure.
TEST_F(GlobalsAndContext, AllocatedNodesTakeTheRequiredChildrenOfTheirOwnDocument)
{
    zcDocument other;
    zBuildFixtureDictionary(other, 2, 1, zeFixtureShape::Short);
    zcElement* otherEntry = other.GetDTD()->GetElementByID(ELEMID_ENTRY);
    ASSERT_TRUE(otherEntry);
    const int sense = otherEntry->GetChildIndexByID(ELEMID_SENSE);
    ASSERT_GE(sense, 0);
    otherEntry->SetChildRelationship(sense, CHILD_ONE);
    zcChildRelation relation;
    ASSERT_TRUE(doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetChildByID(ELEMID_SENSE, relation));
    ASSERT_NE(relation.eConstraint, CHILD_ONE);
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, &other, "zcDocument");
        lua_setglobal(g_pLua, "other");
    }
    // A new entry made for the document `d`: its number of senses, and whether its sense is of
    // that document's structure.
    auto With = [](const std::string& d) {
        const std::string entry = std::to_string(ELEMID_ENTRY), sense = std::to_string(ELEMID_SENSE);
        return "local n = AllocateElementByIDHelper(" + entry + ", " + d + ") local s = n:GetNthChildOfElementType(" +
               sense + ", 0) local r = n:GetNumChildrenOfElementType(" + sense + ") local own = s ~= nil and " +
               "s:GetElement():GetDTD() == " + d + ":GetDTD() " + d + ":DeleteTreeFromMem(n) return J(r, own)";
    };
    // Both nodes, the new one and its required child, take their IDs from their own document.
    const moID openNext = doc.GetIDAssigner()->GetNextID(), otherNext = other.GetIDAssigner()->GetNextID();
    EXPECT_EQ(Run(With("other")), "ok: 1, true");
    EXPECT_EQ(doc.GetIDAssigner()->GetNextID(), openNext);
    EXPECT_EQ(other.GetIDAssigner()->GetNextID(), otherNext + 2);
    // The open document's entry type requires no sense: none comes from the other's structure.
    EXPECT_EQ(Run(With("doc")), "ok: 0, false");
}

TEST_F(GlobalsAndContext, TheApplicationsContextTakesOnlyRecordsOfTheOpenDocumentAScriptsContextAnything)
{
    zcDocument other;
    zBuildFixtureDictionary(other, 2, 2, zeFixtureShape::Short);
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, other.GetSection(0), "zcLanguage");
        lua_setglobal(g_pLua, "foreign");
    }
    zcZedraAppContext* app = zZedraApp();
    app->aSections = {zcSection{doc.GetSection(0)}, zcSection{doc.GetSection(1)}};
    app->nSelectedSection = -1;
    // Three records, each selecting an entry of the open document's first section.
    const std::string three = "local v = vector_zcSection_() for i = 0, 2 do local s = app.aSections[0] "
                              "s.pSelectedEntry = doc:GetSection(0):GetEntry(i) v:push_back(s) end ";
    const std::string own =
        three + "local c = zcZedraAppContext() c.aSections = v c.nSelectedSection = 2 "
                "local n, e = c.aSections:size(), c.aSections[2].pSelectedEntry == doc:GetSection(0):GetEntry(2) "
                "c:AppSetDoc(doc) local after = c.aSections:size() .. '/' .. c.nSelectedSection "
                "c.aSections = v c.nSelectedSection = 1 c:AppDeleteDoc() "
                "return J(n, e, after, c.aSections:size() .. '/' .. c.nSelectedSection)";
    const std::string foreignRecord = three + "local s = v[1] s.pLanguage = foreign v[1] = s app.aSections = v";
    RunTable({
        {"app.nSelectedSection = 1.9 return app.nSelectedSection", "ok: 1"},
        {"app.nSelectedSection = 2", "nSelectedSection: nSelectedSection must be -1 or an index of aSections (0..1)"},
        {"return app.aSections[1].pLanguage:GetNumEntries() == doc:GetSection(1):GetNumEntries()", "ok: true"},
        {own.c_str(), "ok: 3, true, 0/-1, 0/-1"},
        {foreignRecord.c_str(), "aSections: pLanguage is not a section of the current document"},
        {"zApp():AppSetDoc(nil)", "AppSetDoc: the program sets the current document"},
        {(three + "app.aSections = v return app.aSections:size()").c_str(), "ok: 3"},
    });
    ASSERT_EQ(app->aSections.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app->aSections[static_cast<size_t>(i)].pSelectedEntry, doc.GetSection(0)->GetEntry(i));
    EXPECT_EQ(app->nSelectedSection, 1);
    EXPECT_EQ(zApp()->GetCurrentDoc(), &doc);
}

// A TMX document has one section record, which holds the document's root: a script reads it as
// the node it is and may put it back.
TEST_F(GlobalsAndContext, ATMXDocumentsOneSectionRecordHoldsItsRoot)
{
    doc.SetDocumentType(L"TMX");
    zcZedraAppContext* app = zZedraApp();
    app->aSections = {zcSection{doc.GetDocumentRoot()}};
    RunTable({
        {"return J(tolua.type(app.aSections[0].pLanguage), app.aSections[0].pLanguage == doc:GetDocumentRoot())",
         "ok: zcNode, true"},
        // Read as a section it is not, its section methods would run on a node of another kind.
        {"return J(app.aSections[0].pLanguage.GetNumEntries == nil, doc:GetSection(0).GetNumEntries ~= nil)",
         "ok: true, true"},
        {"local s = app.aSections[0] s.pLanguage = doc:GetDocumentRoot() app.aSections[0] = s "
         "app.aSections:push_back(s) app.nSelectedSection = 1 return app.aSections:size()",
         "ok: 2"},
        // In a TMX document only the root is a section.
        {"local s = app.aSections[0] s.pLanguage = doc:GetSection(0) app.aSections[0] = s",
         "aSections: pLanguage is not a section of the current document"},
    });
    ASSERT_EQ(app->aSections.size(), 2u);
    EXPECT_EQ(app->aSections[0].pLanguage, doc.GetDocumentRoot());
    EXPECT_EQ(app->aSections[1].pLanguage, doc.GetDocumentRoot());
    EXPECT_EQ(app->nSelectedSection, 1);
}

}  // namespace
