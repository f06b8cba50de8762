// The editor's helper functions as scripts call them on an open fixture dictionary: the results
// the services give, the forms the overloads pick, nil refused where there is nothing to work on,
// and the changes going through the scripts' edit gate.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/editing/structure.h"
#include "Shared/editing/stylelookup.h"
#include "Shared/testdata/fixture.h"
#include "Shared/text/menulabel.h"
#include "quendle/filter/combine.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// Runs short Lua expressions against a fixture document and compares their results, joined as
// text, with what the C++ services return for the same arguments. SetUp builds the document, makes
// it the application's current one, opens the Lua state and package, and publishes the document's
// objects as globals the snippets name. Run wraps a snippet in a main function and sends it
// through zRunScriptText with a run kind, and ExpectRun judges the answer. Tests that need further
// objects push them with Set before running a snippet, so the pushed pointers must stay valid for
// as long as snippets use them.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

class ScriptHelpers : public ::testing::Test
{
protected:
    // gtest builds a new fixture object for each test, so changes one test makes to the document
    // are not seen by the next.
    zcDocument doc;

    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, so its
    // steps have to cope with a partly built fixture.
    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 5, 3, zeFixtureShape::Short);
        auto* set = new zcStyles(L"Set");
        zCreateDefaultStyles(&doc, set);
        doc.AddStyleSet(set);
        doc.SetCurrentStyleSet(0);
        // GetParentID takes no document from the script, so the application's current document has
        // to be set before snippets run.
        zApp()->AppSetDoc(&doc);
        ASSERT_TRUE(zLuaInit());
        {
            // Set takes the same lock again while this scope holds it, so zcLuaLock has to allow
            // nested taking by one thread.
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            Set("doc", &doc, "zcDocument");
            Set("section", doc.GetSection(0), "zcLanguage");
            Set("entry", doc.GetSection(0)->GetEntry(0), "zcEntry");
            Set("dtd", doc.GetDTD(), "zcDTD");
            Set("styles", doc.GetStyleSet(0), "zcStyles");
            Set("entryType", doc.GetDTD()->GetElementByID(ELEMID_ENTRY), "zcElement");
            Set("senseType", doc.GetDTD()->GetElementByID(ELEMID_SENSE), "zcElement");
        }
        zInstallScriptRuns();
        // Many snippets are meant to fail. Their messages are read from Run's answer, so the
        // reporter discards its copy.
        zSetScriptFailureReporter([](const std::wstring&) {});
    }
    void TearDown() override
    {
        // The reporter, sequence and effect gate are set through free functions and would outlive
        // this fixture. They are reset so that a later test starts without them.
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        // The Lua state goes before the document, because its globals still refer to the
        // document's objects.
        zLuaDone();
        zApp()->AppDeleteDoc();
    }
    static void Set(const char* name, void* object, const char* type)
    {
        // The type name matters as much as the pointer: it decides which overload a call picks, as
        // MayAddChild shows with a zcElement and a zcNode.
        zcLuaLock lock;
        zLuaPushObject(g_pLua, object, type);
        lua_setglobal(g_pLua, name);
    }

    // The run's results joined by "|" (each through tostring), or "error: <message>".
    std::string Run(const std::string& body, zeScriptRunKind kind = zeScriptRunKind::Action)
    {
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"test.lua";
        // This text ends up in the refusal of a read-only run, "documents cannot be changed while
        // a sort runs", which a test below looks for.
        run.sOperation = "a sort";
        std::wstring out;
        // an expression list, or statements ending in a return
        const std::wstring results = body.find("return") != std::string::npos
                                         ? L"(function() " + zFromUTF8(body) + L" end)()"
                                         : zFromUTF8(body);
        // table.pack records the count in r.n, so nil results are kept: three results true, nil,
        // nil give "true|nil|nil". A call without results has r.n = 0 and gives "". Each value
        // goes through tostring because table.concat refuses nil and booleans.
        const std::wstring script = L"function main() local r = table.pack(" + results +
                                    L") local t = {} for i = 1, r.n do t[i] = tostring(r[i]) end "
                                    L"return table.concat(t, '|') end";
        const int rc = zRunScriptText(run, script, out);
        return rc == zLUA_OK ? zToUTF8(out) : "error: " + zToUTF8(out);
    }
    void ExpectRun(const std::string& body, const std::string& expected,
                   zeScriptRunKind kind = zeScriptRunKind::Action)
    {
        // After the seven characters of "error: " the expected text is searched for anywhere in
        // the answer, so a script name or position around the message does not matter. Other
        // expectations must match in full.
        const std::string got = Run(body, kind);
        if (expected.rfind("error: ", 0) == 0)
            EXPECT_NE(got.find(expected.substr(7)), std::string::npos) << body << "\n  gave: " << got;
        else
            EXPECT_EQ(got, expected) << body;
    }
};

TEST_F(ScriptHelpers, LabelTextsComeFromTheServices)
{
    for (const char* text : {"Save/mac/Keep", "plain", "", "a/mac/b/mac/c", "A && B & C"}) {
        // Long brackets take the text literally, with no escapes to mind, as long as it does not
        // contain "]]".
        const std::string quoted = std::string("[[") + text + "]]";
        const std::string button = zToUTF8(ProcessButtonString(zFromUTF8(text)));
        // ProcessMessageBoxString gives what ProcessButtonString gives; both push the text back
        ExpectRun("ProcessMessageBoxString(" + quoted + ")", button + "|" + text);
        ExpectRun("ProcessButtonString(" + quoted + ")", button + "|" + text);
        ExpectRun("ProcessMenuString(" + quoted + ")", zToUTF8(ProcessMenuString(zFromUTF8(text))) + "|" + text);
        ExpectRun("ProcessMultiPlatformStringGeneric(" + quoted + ")",
                  zToUTF8(ProcessMultiPlatformStringGeneric(zFromUTF8(text))) + "|" + text);
    }
    // The loop compares the script's answer with the service's own. This fixed value also pins
    // what the service gives.
    ExpectRun("ProcessButtonString('plain')", "plain|plain");
    // The escape functions give one result each and do not pass their text back, so there is no
    // "|" within one call's answer.
    ExpectRun("EscapeMenuString('Save & Close')", "Save && Close");
    ExpectRun("UnEscapeMenuString('Save && Close')", "Save & Close");
    ExpectRun("EscapeMenuString('plain'), UnEscapeMenuString('plain')", "plain|plain");
}

TEST_F(ScriptHelpers, StyleColoursAndFontsFallBackAsTheServicesDo)
{
    zcStyles* set = doc.GetStyleSet(0);
    ASSERT_NE(set, nullptr);
    // two arguments: attribute -1, the default "909090", the text colour
    ExpectRun("GetStyleColour(styles, 4)", GetStyleColour(set, 4, -1, "909090", true));
    ExpectRun("GetStyleColour(styles, 4, -1, 'abcdef', false)", GetStyleColour(set, 4, -1, "abcdef", false));
    // Without a style set the colour is empty text, not the default "909090", while GetStyleFont
    // still answers "Arial".
    ExpectRun("GetStyleColour(nil, 4)", "");
    ExpectRun("GetStyleColourHelper(styles, 4, -1, true)", GetStyleColourHelper(set, 4, -1, true));
    ExpectRun("GetStyleColourHelper(nil, 4, -1, true)", "");
    ExpectRun("GetStyleFont(styles, 4)", GetStyleFont(set, 4, -1));
    ExpectRun("GetStyleFont(nil, 4)", "Arial");
    ExpectRun("GetStyleFontHelper(nil, 4)", "");
    // One argument fits no form of the function, and the error carries the function's name.
    ExpectRun("GetStyleColour(styles)", "error: GetStyleColour");
}

TEST_F(ScriptHelpers, OverloadsPickTheirFormAndNilIsRefusedWhereNothingIsThere)
{
    zcDTD* dtd = doc.GetDTD();
    zcElement* entryType = dtd->GetElementByID(ELEMID_ENTRY);
    ASSERT_NE(entryType, nullptr);
    zcAttribute* headword = entryType->FindAttributeByID(1);
    ASSERT_NE(headword, nullptr);
    const std::string type = std::to_string(static_cast<int>(headword->GetType()));
    // Picks a type that is sure to differ from the attribute's own: 1 when that is 0, otherwise 0.
    const std::string other = std::to_string(static_cast<int>(headword->GetType()) == 0 ? 1 : 0);
    // the same object as the core's, pushed under the same value
    Set("headword", headword, "zcAttribute");
    ExpectRun("CheckElementAndAttributeExist(dtd, 4, 1) == headword", "true");
    ExpectRun("CheckElementAndAttributeExist(dtd, 4, 1, " + type + ") == headword", "true");
    // An existing attribute of another type counts as missing, so the answer is nil and not an
    // error.
    ExpectRun("CheckElementAndAttributeExist(dtd, 4, 1, " + other + ")", "nil");
    ExpectRun("CheckElementAndAttributeExist(dtd, 4, 999)", "nil");
    ExpectRun("CheckElementAndAttributeExist(dtd, 4)", "error: CheckElementAndAttributeExist");
    ExpectRun("CheckAttributeExists(entryType, 1, " + type + ") ~= nil, CheckAttributeExists(nil, 1, 0)",
              "true|nil");
    ExpectRun("CheckElementExists(dtd, 4) ~= nil, CheckElementExists(dtd, 9999), CheckElementExists(nil, 4)",
              "true|nil|nil");
    ExpectRun("GetIOFlags(nil)", "0");
    ExpectRun("GetParentID(9999)", "-1");
    ExpectRun("GetParentID(4)", std::to_string(GetParentID(&doc, ELEMID_ENTRY)));
    ExpectRun("NodeIsEmpty(entry)", "false");
    ExpectRun("GetSenseNumber(nil), GetSenseNumber(entry)", "0|0");
    // MayAddChild: an element type uses the element test, a node the node test
    zcEntry* first = doc.GetSection(0)->GetEntry(0);
    // GetChild(0) below needs at least one child.
    ASSERT_GT(first->GetNumChildren(), 0);
    zcNode* second = first->GetChild(0);
    // Pushed as zcNode, this selects the node test, while senseType, pushed as zcElement, selects
    // the element test.
    Set("other", second, "zcNode");
    ExpectRun("MayAddChild(entry, senseType)",
              zMayAddChildElement(first, dtd->GetElementByID(ELEMID_SENSE)) ? "true" : "false");
    ExpectRun("MayAddChild(entry, other)", zMayAddChildNode(first, second) ? "true" : "false");
    ExpectRun("MayAddChild(nil, senseType)", "error: MayAddChild");
    ExpectRun("MayAddChild(entry, nil)", "error: MayAddChild");
    ExpectRun("Helper_OnInsertNewLemma(nil)", "error: Helper_OnInsertNewLemma");
    ExpectRun("FindAllTEs(doc, section, nil, vector_wxString_())", "error: FindAllTEs");
    ExpectRun("FindAllTEs(doc, section, entry, nil)", "error: FindAllTEs");
    ExpectRun("FindFanouts(doc, nil, nil, vector_zcEntry__())", "error: FindFanouts");
    // The body contains "return", so Run wraps it as a function. Any size passes, since the point
    // is that a real list is accepted where nil was refused.
    ExpectRun("local l = vector_wxString_() FindAllTEs(doc, section, entry, l) return l:size() >= 0", "true");
}

TEST_F(ScriptHelpers, ANewEntrysHomonymsAreNumberedAtOnceAndTheDocumentMarkedDirty)
{
    // Cleared first, so that a dirty flag seen afterwards can come only from the call.
    doc.ClearDirty();
    ExpectRun("Helper_OnInsertNewLemma(entry)", "", zeScriptRunKind::Action);
    EXPECT_TRUE(doc.IsDirty()) << "one argument: the flag is true";
    doc.ClearDirty();
    ExpectRun("Helper_OnInsertNewLemma(entry, false)", "", zeScriptRunKind::Action);
    EXPECT_FALSE(doc.IsDirty());
    // a read-only run changes nothing
    ExpectRun("Helper_OnInsertNewLemma(entry)", "error: documents cannot be changed while a sort runs",
              zeScriptRunKind::ReadOnly);
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(ScriptHelpers, TwoNewBankEntriesGetTheHomonymNumbersOneAndTwo)
{
    zcLanguage* section = doc.GetSection(0);
    zcEntry* made[2] = {};
    for (zcEntry*& e : made) {
        e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        ASSERT_NE(e, nullptr);
        e->SetLemmaSign(L"bank");
        ASSERT_GE(section->InsertEntry(e), 0);
    }
    // The numbers read at the end are kept in this attribute, so an entry type without it fails
    // here with a clear cause.
    ASSERT_TRUE(made[0]->HasHomNumAttribute());
    Set("e1", made[0], "zcEntry");
    Set("e2", made[1], "zcEntry");
    ExpectRun("Helper_OnInsertNewLemma(e1) Helper_OnInsertNewLemma(e2) return 1", "1");
    std::vector<int> numbers;
    // Walks the section's list and not the made array, so it does not matter which of the two
    // entries the insertion placed first.
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->GetLemmaSignL() == L"bank")
            numbers.push_back(section->GetEntry(i)->GetHomNum());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2})) << "in the order of the entry list";
}

TEST_F(ScriptHelpers, SensesAreNumberedAmongTheSensesOfTheirParent)
{
    zcEntry* entry = doc.GetSection(0)->GetEntry(0);
    std::vector<zcNode*> senses;
    // An entry can have children of other classes. They are left out, so a sense's index in this
    // vector plus one is its expected number.
    for (zcNode* c : entry->GetChildren())
        if (c->IsClass(NODE_SENSE))
            senses.push_back(c);
    ASSERT_FALSE(senses.empty());
    zcNode* sense = static_cast<zcNode*>(doc.AllocateElementByID(ELEMID_SENSE));
    ASSERT_NE(sense, nullptr);
    // Added last, so pushing it at the end of the vector keeps both orders the same.
    entry->AddChildLast(sense);
    senses.push_back(sense);
    for (size_t i = 0; i < senses.size(); ++i) {
        Set("s", senses[i], "zcNode");
        ExpectRun("GetSenseNumber(s)", std::to_string(i + 1));
    }
}

TEST_F(ScriptHelpers, TestExportsWriteTheirFilesAndAreNotForDocumentScripts)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zd-helper-exports";
    // Leftovers of an earlier run would upset the count of three files below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string base = dir.string();
    ExpectRun("Test_ExportXML(doc, [[" + base + "/doc.xml]]), Test_ExportRTF(doc, section, [[" + base +
                  "/doc.rtf]]), Test_ExportHTML(doc, section, [[" + base + "/doc.html]])",
              "1|1|1");
    for (const char* name : {"doc.xml", "doc.rtf", "doc.html"})
        EXPECT_GT(std::filesystem::file_size(dir / name), 0u) << name;
    std::ifstream xml(dir / "doc.xml");
    std::string head;
    std::getline(xml, head);
    EXPECT_EQ(head.rfind("<?xml", 0), 0u) << head;
    // nothing but the three files: each was written beside its target and renamed
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3);
    // A missing document is answered with 0, not with a Lua error, and no file appears.
    ExpectRun("Test_ExportXML(nil, [[" + base + "/none.xml]])", "0");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.xml"));
    std::filesystem::remove_all(dir);
}

TEST_F(ScriptHelpers, TheFilterASectionUsesIsReadOnly)
{
    // The inner filter hangs below the outer one, and only the outer one is given to the section.
    // Both must refuse changes, so the protection has to reach nested filters.
    auto* outer = new zcFilterAnd();
    auto* inner = new zcFilterOr();
    outer->AddFilter(inner);
    Set("f", outer, "zcFilter");
    Set("g", inner, "zcFilter");
    doc.SetFilter(0, outer);
    ExpectRun("f.m_anEntries:push_back(3)", "error: the filter a section uses is read-only");
    ExpectRun("g.m_anEntries:push_back(3)", "error: the filter a section uses is read-only");
    // Assigning the whole list is refused like changing it in place. The function is written out
    // by hand because the body has no "return" for Run to notice.
    ExpectRun("(function() local v = vector_int_() v:push_back(1) f.m_anEntries = v end)()", "error: the filter a section uses is read-only");
    EXPECT_TRUE(outer->m_anEntries.empty());
    EXPECT_TRUE(inner->m_anEntries.empty());
    // reading stays open, also in a read-only run
    ExpectRun("f.m_anEntries:size(), f:Pass(entry)", "0|false", zeScriptRunKind::ReadOnly);
    // once no section uses it, it is no document's
    doc.SetFilter(0, nullptr);
    ExpectRun("f.m_anEntries:push_back(3)", "");
    EXPECT_EQ(outer->m_anEntries, std::vector<int>{3});
    // The section did not take the filter over: the test still uses it after SetFilter(0, nullptr)
    // and frees it itself.
    delete outer;
}

}  // namespace
