// The style, style set, border and output-order bindings and the style functions of scripts on the
// fixture dictionary, through the scripts' run sequence and edit gate: the edge cases of the bound
// accessors, the refusals and hand-overs, and smart styles in the formatted export.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "editor/tools/luatools.h"
#include "editor/tools/smartstyles.h"
#include "quendle/export/exportinfo.h"
#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "Shared/editing/editgate.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// Declared at global scope on purpose: inside the unnamed namespace below it would name a
// different function with internal linkage, and the call in SetUp would not link to the real one.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

std::string U8(const std::wstring& s)
{
    return zToUTF8(s);
}

// The answer Trust gives for whichever document is asked about. SetUp sets it back to true, so a
// test that turns it off to keep modifiers from running does not influence the next one.
bool g_bTrusted = true;
bool Trust(zcDocument*)
{
    return g_bTrusted;
}

// testPOS(node): the part of speech of a sense (the fixture's "POS" list), for the modifiers.
int TestPOS(lua_State* L)
{
    auto* node = static_cast<zcNode*>(zLuaToObject(L, 1));
    // A nil node, a node without an element or an element without a POS attribute ends in a null
    // pos and so in an empty text. A modifier that compares the result with 'noun' then simply
    // finds no match instead of failing, which would be reported as a warning.
    zcAttribute* pos = node && node->GetElement() ? node->GetElement()->FindAttributeByName(L"POS") : nullptr;
    zLuaPushWide(L, pos ? node->GetAttributeDeprecatedAsString(pos) : std::wstring());
    return 1;
}

// testCount(): counts the runs of a modifier.
int g_nCounted = 0;
// Pushes nothing, so a modifier can call it as a bare statement. SetUp does not reset the counter;
// each test that reads it sets it to 0 first.
int TestCount(lua_State*)
{
    ++g_nCounted;
    return 0;
}

// The members are public because the tests pass &StyleBindings::Run to Check. TEST_F makes each
// test a derived class, and C++ does not let a derived class form a pointer to a protected member
// through the base's name.
class StyleBindings : public ::testing::Test
{
public:
    // GoogleTest builds a new fixture object for every test, so each one starts from its own
    // document. The pointers below lead into that document's style set and structure and are not
    // deleted here.
    zcDocument doc;
    zcStyles* set = nullptr;
    zcElement* sense = nullptr;
    zcElement* example = nullptr;
    zcElement* entryElem = nullptr;

    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 40, 7, zeFixtureShape::Rich);
        if (doc.GetNumStyleSets() == 0)
            doc.AddStyleSet(new zcStyles(L"Default"));
        set = doc.GetCurrentStyles();
        // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, but
        // TearDown is still called.
        ASSERT_NE(set, nullptr);
        zCreateDefaultStyles(&doc, set);
        zcDTD* dtd = doc.GetDTD();
        sense = dtd->GetElementByID(ELEMID_SENSE);
        example = dtd->GetElementByID(ELEMID_EXAMPLE);
        entryElem = dtd->GetElementByID(ELEMID_ENTRY);
        ASSERT_NE(example, nullptr);
        zApp()->AppSetDoc(&doc);
        ASSERT_TRUE(zLuaInit());
        {
            // The lock covers only the work on the Lua state and is given up at the end of this
            // block, before the run sequence is installed. Tests that later push globals or run
            // chunks by hand take it again in the same way.
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            // These globals are the names used in the Lua texts of the tests. They wrap the very
            // objects the C++ side holds, so a test can change a style in a script and read the
            // result through its own pointer.
            Global("doc", &doc, "zcDocument");
            Global("styles", set, "zcStyles");
            Global("sense", sense, "zcElement");
            Global("example", example, "zcElement");
            Global("entryElem", entryElem, "zcElement");
            Global("dtd", dtd, "zcDTD");
            Global("pos", sense->FindAttributeByName(L"POS"), "zcAttribute");
            Global("firstEntry", doc.GetSection(0)->GetEntry(0), "zcNode");
            // Unlike the objects above, the two test functions are set only in the sandbox
            // globals, which is where the modifiers find them.
            lua_pushcfunction(g_pLua, TestPOS);
            zLuaSetSandboxGlobal(g_pLua, "testPOS");
            lua_pushcfunction(g_pLua, TestCount);
            zLuaSetSandboxGlobal(g_pLua, "testCount");
        }
        zInstallScriptRuns();
        // Swallows the failure messages. Many tests provoke errors on purpose and read them from
        // the text Run returns.
        zSetScriptFailureReporter([](const std::wstring&) {});
        zSetDocumentTrustCallback(&Trust);
        g_bTrusted = true;
    }
    void TearDown() override
    {
        // The callbacks are installed through free functions and would outlive the fixture, so
        // they are taken out first. The Lua state is closed next, while the document its objects
        // point to still exists, and only then does the application let go of the document.
        zSetDocumentTrustCallback(nullptr);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        zApp()->AppDeleteDoc();
    }

    void Global(const char* name, void* object, const char* type)
    {
        zLuaPushObject(g_pLua, object, type);
        // The value is set twice: in the sandbox globals for scripts started through Run and for
        // modifiers, and in the plain globals for chunks run with luaL_dostring. lua_setglobal
        // pops its value, so the copy made here leaves one for each. The caller must hold the Lua
        // lock.
        lua_pushvalue(g_pLua, -1);
        zLuaSetSandboxGlobal(g_pLua, name);
        lua_setglobal(g_pLua, name);
    }

    // The body as a user's script (kind Action unless told) whose main returns a text.
    std::string Run(const std::string& body, zeScriptRunKind kind = zeScriptRunKind::Action)
    {
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"test.lua";
        // This text turns up in refusals: a read-only run that tries to change a style is told
        // that documents cannot be changed "while a sort runs".
        run.sOperation = "a sort";
        run.bInteractive = false;
        std::wstring result, error;
        // The body shares one line with the closing "end", so a Lua line comment in it would
        // swallow the "end" and the script would not compile. A return must be the body's last
        // statement.
        const std::wstring script = zFromUTF8("function main() " + body + " end");
        // The text result has two uses: after a success it holds what main returned, after a
        // failure the message. The lambda therefore copies it to e only on failure, and the run
        // sequence hands it on through error. Run marks a failure with the prefix "error: ", which
        // Check and the tests look for.
        const int rc = zRunScript(run, [&](std::wstring& e) {
            const int r = zLuaExecuteScriptFromString(script, result, "main", 0);
            if (r != zLUA_OK)
                e = result;
            return r;
        }, error);
        return rc == zLUA_OK ? U8(result) : "error: " + U8(error);
    }

    // The first section as the HTML export writes it.
    std::string ExportHTML()
    {
        SExportOptions options;
        // With no filter and with incomplete entries let in, the export leaves out no entry on
        // those grounds. The smart-style test relies on this when it compares the number of bold
        // spans with NounSenses, which counts over the whole section.
        options.bUseFilter = false;
        options.bIncludeIncomplete = true;
        zcExportFormatted exporter;
        zcMemoryOutStream out;
        zcHTMLGenerator generator;
        generator.SetDoc(&doc);
        EXPECT_TRUE(exporter.Init(out, options, &generator));
        exporter.Export(doc.GetSection(0), nullptr);
        exporter.Done();
        return out.GetString();
    }

    int NounSenses()
    {
        // Walks every entry of the first section with its own stack, so nested senses at any depth
        // are counted too. The condition is the same as the one in the modifiers,
        // testPOS(gCurrentNode) == 'noun', which makes this the expected number of senses they
        // change.
        int n = 0;
        zcAttribute* posAttr = sense->FindAttributeByName(L"POS");
        zcLanguage* section = doc.GetSection(0);
        std::vector<zcNode*> stack;
        for (int i = 0; i < section->GetNumEntries(); ++i)
            stack.push_back(section->GetEntry(i));
        while (!stack.empty()) {
            zcNode* node = stack.back();
            stack.pop_back();
            if (node->GetElement() == sense && node->GetAttributeDeprecatedAsString(posAttr) == L"noun")
                ++n;
            for (int c = 0; c < node->GetNumChildren(); ++c)
                stack.push_back(node->GetChild(c));
        }
        return n;
    }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count: "aa" is found
    // twice in "aaa". The style text searched for in these tests cannot overlap itself.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Case
{
    const char* script;
    const char* expected;  // the result, or "error: " and a part of the message
};

void Check(StyleBindings& t, const Case* cases, size_t n, std::string (StyleBindings::*run)(const std::string&,
                                                                                            zeScriptRunKind))
{
    // The cases of a table run one after another on the same document and Lua state, so a case
    // that changes a style set works on a clone. The checks are EXPECTs, so a failing case does
    // not stop the rest, and the trace names the script that failed.
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].script);
        // The kind is passed explicitly because a pointer to a member function does not carry the
        // default argument of Run.
        const std::string out = (t.*run)(cases[i].script, zeScriptRunKind::Action);
        const std::string want = cases[i].expected;
        // rfind with position 0 is a test for a prefix. The 7 characters of "error: " are cut off
        // and the rest may stand anywhere in the output, since a Lua message can have a position
        // before it and more text after it: "error: out of range" looks for "out of range". Any
        // other expectation must match the whole result.
        if (want.rfind("error: ", 0) == 0)
            EXPECT_NE(out.find(want.substr(7)), std::string::npos) << out;
        else
            EXPECT_EQ(out, want);
    }
}

// Each script makes its own style objects with zcStyleElement(), so no case depends on another and
// the document's set is not changed. The expected texts show the Lua type as well as the value: a
// float width of 2 prints as "2.0", an integer as "2".
TEST_F(StyleBindings, TheStylesAccessorsConvertAsTheirFieldsDo)
{
    // Some results are two values joined. SetBold(2.9) and SetBorderStyle(4.7) drop the fraction
    // and give 2 and 4. "3255" is the length 3 followed by byte 255: the handle is raw bytes and
    // survives although it is not valid UTF-8. "false3C331C" is the refusal of 'red' followed by
    // the colour that stayed. "A|BA|B" is the setter's return value followed by the getter's.
    const Case cases[] = {
        {"local s = zcStyleElement() s:SetBold(2.9) return s:GetBold()", "2"},
        {"local s = zcStyleElement() s:SetBold(-1) return s:GetBold() == STYLE_INHERIT", "true"},
        {"local s = zcStyleElement() s:SetFontSize(10.5) return s:GetFontSize()", "10.5"},
        {"local s = zcStyleElement() s:SetHidden() return s:IsHidden()", "true"},
        {"local s = zcStyleElement() s:SetHidden(false) s:ToggleHidden() s:ToggleHidden() return s:IsHidden()",
         "false"},
        {"local s = zcStyleElement() s:SetBold(1) local t = s:GetStyleAsCSVString() "
         "local c = zcStyleElement() return c:SetStyleFromCSVString(t) == t and c:GetBold()",
         "1"},
        {"local s = zcStyleElement() s:SetBold(1) return s:SetStyleFromCSVString('v9,nonsense')",
         "error: SetStyleFromCSVString: the text is not a style in its one-line form; the style is unchanged"},
        {"local s = zcStyleElement() s.fSize = '12.5' return s.fSize", "12.5"},
        {"local s = zcStyleElement() s.fSize = 'big'", "error: invalid type in variable assignment."},
        {"local s = zcStyleElement() s.fSize = true", "error: invalid type in variable assignment."},
        {"local s = zcStyleElement() s.sFont = 12 return s.sFont", "12"},
        {"local s = zcStyleElement() s.sFont = true", "error: invalid type in variable assignment."},
        {"local s = zcStyleElement() return s:SetColourF('3C331C') and s:GetColourF()", "3C331C"},
        {"local s = zcStyleElement() s:SetColourF('3C331C') return tostring(s:SetColourF('red')) .. s:GetColourF()",
         "false3C331C"},
        {"local s = zcStyleElement() s.m_sCompiledHandle = 'a\\255b' local h = s.m_sCompiledHandle "
         "return #h .. h:byte(2)",
         "3255"},
        {"local s = zcStyleElement() s.m_sCompiledHandle = 'x' s.m_sCompiledHandle = nil return #s.m_sCompiledHandle",
         "0"},
        {"local s = zcStyleElement() return s:SetTableHeadings('A|B') .. s:GetTableHeadings()", "A|BA|B"},
        // The table border: read-only through GetTableBorder, changeable through TableBorder.
        {"local s = zcStyleElement() s:GetTableBorder():SetWidth(2)", "error: error in function 'SetWidth'."},
        {"local s = zcStyleElement() s:TableBorder():SetWidth(2) return s:GetTableBorder():GetWidth()", "2.0"},
        {"local s = zcStyleElement() s.BorderT:SetBorderStyle(4.7) return s.BorderT:GetBorderStyle()", "4"},
        {"local s = zcStyleElement() return s.BorderL:SetColour('00FF00') .. s.BorderL:GetColour()", "00FF0000FF00"},
        {"local s = zcStyleElement() s.BorderL:SetColour('green')",
         "error: SetColour: a colour is six hexadecimal digits or empty; the border is unchanged"},
        // A border dies with its style.
        {"local b do local s = zcStyleElement() b = s:TableBorder() end collectgarbage() collectgarbage() "
         "return b:GetWidth()",
         "error: (the object was deleted)"},
        {"local s = zcStyleElement() s.pElement = sense s.pElement = nil return tostring(s.pElement)", "nil"},
        {"return zcStyleElement():GetType() .. zcStyleAttribute():GetType()", "01"},
    };
    Check(*this, cases, std::size(cases), &StyleBindings::Run);
}

TEST_F(StyleBindings, StyleSetsAndOrdersAnswerAsTheCoreDoes)
{
    // Indexes start at 0, so asking for the item at the count is one past the end and out of
    // range. In the result "12", the 1 is the growth of the list and the 2 the type of the new
    // item, found at the old count n because items are added at the end. Adding a child twice and
    // removing it once leaves n + 1: duplicates are allowed and one removal takes out one of them.
    const Case cases[] = {
        {"return tostring(styles:FindElementStyleByName('NoSuchElement'))", "nil"},
        {"return tostring(styles:FindAttributeStyleByName('Sense', 'NoSuchAttribute'))", "nil"},
        {"return styles:FindElementStyle(sense):GetType() .. styles:FindAttributeStyle(sense, pos):GetType()", "01"},
        {"return styles:GetStyle(styles:GetNumStyles())", "error: out of range"},
        {"local c, name = zCloneStyleSet(styles, 'Copy') return name .. c:GetName() .. tostring(c ~= styles)",
         "CopyCopytrue"},
        // Order items: kinds, defaults, visibility.
        {"local c = zCloneStyleSet(styles, 'Copy') local o = c:GetOrder() "
         "return o:AddElementOrderChild(entryElem, example):IsVisible()",
         "true"},
        {"local c = zCloneStyleSet(styles, 'Copy') return c:GetOrder():AddElementOrderPCDATA(entryElem)",
         "error: error in function 'AddElementOrderPCDATA'."},
        {"local c = zCloneStyleSet(styles, 'Copy') local o = c:GetOrder() local items = o:GetOrderElement(entryElem) "
         "local n = items:GetNumOrderItems() o:AddElementOrderChild(entryElem, example) o:AddElementOrderChild(entryElem, example) "
         "o:RemoveElementOrderChild(entryElem, example) return items:GetNumOrderItems() - n",
         "1"},
        {"local c = zCloneStyleSet(styles, 'Copy') local items = c:GetOrder():GetOrderElement(sense) "
         "local kinds = '' for i = 0, items:GetNumOrderItems() - 1 do kinds = kinds .. items:GetOrderItem(i):GetType() end "
         "return kinds:find('0') ~= nil and kinds:find('1') ~= nil",
         "true"},
        {"local c = zCloneStyleSet(styles, 'Copy') local items = c:GetOrder():GetOrderElement(sense) "
         "local it = items:GetOrderItem(0) it:SetVisible(false) return it:IsVisible()",
         "false"},
        {"local c = zCloneStyleSet(styles, 'Copy') local items = c:GetOrder():GetOrderElement(sense) "
         "return items:GetOrderItem(items:GetNumOrderItems())",
         "error: out of range"},
        // Hand-over: an item made with new goes into the list once; one made with new_local never.
        {"local c = zCloneStyleSet(styles, 'Copy') local items = c:GetOrder():GetOrderElement(sense) "
         "local n = items:GetNumOrderItems() local it = zcOrderPCDATA:new() items:AddOrderItem(it) "
         "return items:GetNumOrderItems() - n .. items:GetOrderItem(n):GetType()",
         "12"},
        {"local c = zCloneStyleSet(styles, 'Copy') local items = c:GetOrder():GetOrderElement(sense) "
         "items:AddOrderItem(zcOrderPCDATA())",
         "error: AddOrderItem: the object was made with new_local"},
        {"local c = zCloneStyleSet(styles, 'Copy') local items = c:GetOrder():GetOrderElement(sense) "
         "local it = zcOrderPCDATA:new() items:AddOrderItem(it) items:AddOrderItem(it)",
         "error: AddOrderItem: the object already belongs to the program"},
        {"local c = zCloneStyleSet(styles, 'Copy') local items = c:GetOrder():GetOrderElement(sense) "
         "items:AddOrderItem(items:GetOrderItem(0))",
         "error: AddOrderItem: the object already belongs to the program"},
        // Visibility under a style set: both forms, the flag defaulting to false.
        {"return tostring(zIsVisible(firstEntry, styles)) .. tostring(zIsVisible(firstEntry, doc, styles, true))",
         "truetrue"},
        {"return tostring(zIsVisible(firstEntry, doc, nil))", "true"},
        {"return tostring(zIsAttributeVisible(firstEntry, pos, styles)) .. "
         "tostring(zIsAttributeVisible(firstEntry, doc, pos, styles, true))",
         "truetrue"},
        {"return zIsVisible(firstEntry)", "error: error in function 'zIsVisible'."},
        {"zAddStyleAttribute(doc, sense, pos, nil)", "error: error in function 'zAddStyleAttribute'."},
        // A set gets its own copy of another set's order: no two sets own one.
        {"local a = zCloneStyleSet(styles, 'A') local b = zCloneStyleSet(styles, 'B') a:SetOrder(b:GetOrder()) "
         "b = nil collectgarbage() collectgarbage() "
         "return a:GetOrder():GetOrderElement(sense):GetNumOrderItems() == styles:GetOrder():GetOrderElement(sense):GetNumOrderItems()",
         "true"},
        {"local a = zCloneStyleSet(styles, 'A') a:SetOrder(nil)", "error: error in function 'SetOrder'."},
    };
    Check(*this, cases, std::size(cases), &StyleBindings::Run);
    // The clones never joined the document, so it still has its single set. The flag is still
    // false because changes to a clone do not count as changes to the document, and the refused
    // calls left no trace either.
    EXPECT_EQ(doc.GetNumStyleSets(), 1u);
    EXPECT_FALSE(doc.m_bStylesChanged);
}

TEST_F(StyleBindings, ZAddStyleAttributeTakesAStyleOrItsNineteenFields)
{
    // The attributes are new to the structure, so the styles found for them at the end can only
    // come from the scripts below. They did not exist during SetUp, hence the extra globals.
    auto* a1 = new zcAttribute(sense);
    a1->SetName(L"Register");
    sense->AddAttribute(a1);
    auto* a2 = new zcAttribute(sense);
    a2->SetName(L"Domain");
    sense->AddAttribute(a2);
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(a2, nullptr);
    {
        zcLuaLock lock;
        Global("a1", a1, "zcAttribute");
        Global("a2", a2, "zcAttribute");
    }
    EXPECT_EQ(Run("local t = zcStyleAttribute() t:SetItalics(1) zAddStyleAttribute(doc, sense, a1, t) return 'ok'"),
              "ok");
    // The second form passes nineteen arguments: the document, the element, the attribute and
    // sixteen style values. The checks below read back the first value (font), the second (size)
    // and the twelfth (foreground colour), so a shift in the argument order would show.
    EXPECT_EQ(Run("zAddStyleAttribute(doc, sense, a2, 'Serif', 11.5, 1, 0, 0, 0, 0, '[', ']', '', '', 'FF0000', "
                  "'', '', '', ', ') return 'ok'"),
              "ok");
    const zcStyleAttribute* s1 = set->FindAttributeStyle(sense, a1);
    const zcStyleAttribute* s2 = set->FindAttributeStyle(sense, a2);
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s1->nI, STYLE_ON);
    EXPECT_EQ(s2->sFont, L"Serif");
    EXPECT_FLOAT_EQ(s2->fSize, 11.5f);
    EXPECT_EQ(s2->sColourF, L"FF0000");
    EXPECT_TRUE(doc.m_bStylesChanged);
}

TEST_F(StyleBindings, ChangesToTheOpenDocumentsStylesGoThroughTheGate)
{
    zcStyleElement* headword = set->FindElementStyle(entryElem);
    ASSERT_NE(headword, nullptr);
    // A known size and a cleared flag, so that what is read after the run can only come from the
    // run.
    headword->fSize = 10;
    doc.m_bStylesChanged = false;
    // The counter is a running total, so the test compares it with this starting value and not
    // with an absolute number.
    const long long announced = zGetScriptGateCounts().nStylesAnnounced;
    int events = 0;
    int owner = 0;
    // The address of owner is only the key under which the handler is found again. The lambda
    // refers to locals of this test, so it must be removed before they go out of scope; the checks
    // from here on are EXPECTs, which do not leave the function early.
    Evt_StylesChanged.AddHandler(&owner, zEventFunction([&](zcEvent*, void*, void*) { ++events; }));

    // A user's run changes the style, the order and a style set's name; announced once at its end.
    EXPECT_EQ(Run("local s = styles:FindElementStyle(entryElem) s:SetFontSize(18) s.sColourF = '102030' "
                  "local items = styles:GetOrder():GetOrderElement(entryElem) items:SwopItems(0, 1) return 'ok'"),
              "ok");
    EXPECT_FLOAT_EQ(headword->fSize, 18.f);
    EXPECT_EQ(headword->sColourF, L"102030");
    EXPECT_TRUE(doc.m_bStylesChanged);
    // The run above made three changes, a setter call, a field assignment and a swap of order
    // items, yet the count goes up by one and the handler is called once.
    EXPECT_EQ(zGetScriptGateCounts().nStylesAnnounced, announced + 1);
    EXPECT_EQ(events, 1);

    // A read-only run, and the reader's closed gate, change nothing.
    EXPECT_NE(Run("styles:FindElementStyle(entryElem):SetFontSize(9)", zeScriptRunKind::ReadOnly)
                  .find("SetFontSize: documents cannot be changed while a sort runs"),
              std::string::npos);
    // Both runs happen while the gate is closed and their results are kept, so the gate is open
    // again before anything is compared. Closing it refuses the write in the first run but lets
    // the reads of the second through.
    zSetEditGateClosed(true);
    const std::string reader = Run("styles:FindElementStyle(entryElem):SetBold(1)");
    // In Lua // is integer division and binds tighter than the joining dots. Fewer than 1000
    // elements give 0, so the float 18.0 and this 0 make "18.00". The division keeps the expected
    // text independent of the exact number of elements.
    const std::string readOk = Run("return styles:FindElementStyle(entryElem):GetFontSize() .. "
                                   "styles:GetOrder():GetNumElements() // 1000");
    zSetEditGateClosed(false);
    EXPECT_NE(reader.find("SetBold: this program changes no document"), std::string::npos) << reader;
    EXPECT_EQ(readOk, "18.00");
    EXPECT_FLOAT_EQ(headword->fSize, 18.f);
    EXPECT_NE(headword->nB, STYLE_ON);

    // Element and attribute types leave the styles only with their removal from the structure.
    for (const char* call : {"styles:RemoveElementCompletely(example)", "styles:GetOrder():RemoveAttributeCompletely(pos)"}) {
        SCOPED_TRACE(call);
        // Both function names end in "Completely", so this one fragment fits the message of either
        // call.
        EXPECT_NE(Run(call).find("Completely: an element or attribute type leaves the style sets"), std::string::npos);
    }
    EXPECT_NE(set->FindElementStyle(example), nullptr);
    Evt_StylesChanged.RemoveHandler(&owner);
}

// Tools > Lua and Tools > Lua entry script run the user's file as the user's own action: its
// changes to the open document's styles and orders are kept and announced, not refused.
TEST_F(StyleBindings, TheToolsMenusLuaToolsKeepTheScriptsStyleChanges)
{
    // The process id keeps test processes running at the same time from writing to the same file.
    const std::string path = ::testing::TempDir() + "luatool_styles_" + std::to_string(getpid()) + ".lua";
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the tool reads it.
    std::ofstream(path) << "function main()\n"
                           "  local s = styles:FindElementStyle(entryElem)\n"
                           "  s:SetFontSize(s:GetFontSize() + 1)\n"
                           "  return 'ok'\n"
                           "end\n";
    zcStyleElement* headword = set->FindElementStyle(entryElem);
    ASSERT_NE(headword, nullptr);
    headword->fSize = 10;
    doc.m_bStylesChanged = false;
    const zsLuaToolRun once = zLuaRunScriptFile(zFromUTF8(path));
    EXPECT_EQ(once.nFailed, 0) << zToUTF8(once.sError);
    EXPECT_EQ(once.sResult, L"ok");
    EXPECT_FLOAT_EQ(headword->fSize, 11.f);
    EXPECT_TRUE(doc.m_bStylesChanged);
    // Once per entry of the first section: every run's change kept.
    const int entries = doc.GetSection(0)->GetNumEntries();
    // The filter lets through only entries of the first section, so the number of runs must equal
    // its entry count.
    const zsLuaToolRun each = zLuaRunScriptOverEntries(
        doc.GetDictionary(), [&](zcLanguage* section, const zcEntry*) { return section == doc.GetSection(0); },
        zFromUTF8(path));
    EXPECT_EQ(each.nFailed, 0) << zToUTF8(each.sError);
    EXPECT_EQ(each.nRuns, entries);
    // Each run reads the size the previous one left and adds 1. Starting from 11, three entries
    // would give 14; if a single run's change were refused or dropped, the sum would fall short.
    EXPECT_FLOAT_EQ(headword->fSize, 11.f + entries);
    std::remove(path.c_str());
}

TEST_F(StyleBindings, AClonedStyleSetIsTheScriptsUntilTheDocumentTakesIt)
{
    // Never added: Lua frees it.
    const long long collected = zLuaCollectedCount(g_pLua);
    // The do block ends the life of the local before the collection, so the clone is unreachable
    // by then. The count goes up by exactly one: the collector took the clone and no other counted
    // object.
    EXPECT_EQ(Run("do local c = zCloneStyleSet(styles, 'Scratch') end collectgarbage() collectgarbage() return 'ok'"),
              "ok");
    EXPECT_EQ(zLuaCollectedCount(g_pLua), collected + 1);
    // Added to the document: the document's, kept after the script's value is collected.
    zcStyles* kept = nullptr;
    {
        zcLuaLock lock;
        // This chunk runs outside Run and so sees the plain globals, which is why Global sets them
        // too. The global kept holds on to the clone between this chunk and the moment the
        // document takes it.
        ASSERT_EQ(luaL_dostring(g_pLua, "kept = zCloneStyleSet(styles, 'Kept')"), 0);
        lua_getglobal(g_pLua, "kept");
        kept = static_cast<zcStyles*>(zLuaToObject(g_pLua, -1));
        lua_pop(g_pLua, 1);
        ASSERT_NE(kept, nullptr);
        // The order matters: the set must belong to the document before the script's value is
        // dropped. Otherwise the collection in the next statement would free it, as it did with
        // the clone above, and the pointer kept would dangle.
        doc.AddStyleSet(kept);
        ASSERT_EQ(luaL_dostring(g_pLua, "kept = nil collectgarbage() collectgarbage()"), 0);
    }
    // The document's first set has index 0, so the added one is at 1. Reading its name afterwards
    // shows that the object is still alive.
    EXPECT_EQ(doc.GetStyleSetIndex(kept), 1);
    EXPECT_STREQ(kept->GetName(), L"Kept");
}

TEST_F(StyleBindings, TheOrderVisibilityServicesChangeOnlyTheirItemsAndFireTheOrderEventOnce)
{
    int orderEvents = 0;
    void* sender = nullptr;
    int owner = 0;
    Evt_OutputOrderChanged.AddHandler(&owner, zEventFunction([&](zcEvent*, void* s, void*) {
        ++orderEvents;
        sender = s;
    }));
    // Writes one character for each order item of the given kind, '1' if visible and '0' if
    // hidden, in the sequence of the order: "101" means the second of three is hidden. With a null
    // ref all items of the kind are taken, otherwise only those for that element or attribute.
    // Comparing two such texts notices a changed flag as well as an added or lost item.
    auto shown = [&](int kind, const void* ref) {
        std::string flags;
        zcOrder* order = set->GetOrder();
        for (unsigned e = 0; e < order->GetNumElements(); ++e) {
            zcElementOrderItems* items = order->GetOrderElementByIndex(e);
            for (unsigned i = 0; i < items->GetNumOrderItems(); ++i) {
                zcOrderItem* it = items->GetOrderItem(i);
                if (it->GetType() != kind)
                    continue;
                // The casts rest on the type check just above: the item's type equals kind here,
                // so kind tells which class it is. Text items have no element or attribute to
                // compare and are therefore asked for with a null ref.
                const void* r = kind == ORDER_ELEMENT ? (const void*)static_cast<zcOrderElement*>(it)->pElement
                              : kind == ORDER_ATTRIBUTE ? (const void*)static_cast<zcOrderAttribute*>(it)->pAttribute
                                                        : nullptr;
                if (!ref || r == ref)
                    flags += it->IsVisible() ? '1' : '0';
            }
        }
        return flags;
    };
    const std::string pcdata = shown(ORDER_PCDATA, nullptr);
    // At least one item must be visible to begin with, or the check after hiding them would pass
    // without proving anything.
    ASSERT_NE(shown(ORDER_ELEMENT, example).find('1'), std::string::npos);

    // Without a style set the change still reaches the current set, but no event is fired. The
    // next call passes the set, which fires the event once with that set as sender.
    EXPECT_EQ(Run("zSetElementStyleVisibility(example, doc, false, nil) return 'ok'"), "ok");
    EXPECT_EQ(shown(ORDER_ELEMENT, example).find('1'), std::string::npos);
    EXPECT_EQ(orderEvents, 0);
    EXPECT_EQ(Run("zSetElementStyleVisibility(example, doc, true, styles) return 'ok'"), "ok");
    EXPECT_EQ(orderEvents, 1);
    EXPECT_EQ(sender, set);
    const std::string before = shown(ORDER_ELEMENT, nullptr);
    // Two toggles in one run must cancel out, so the flags are compared with those read just
    // before.
    EXPECT_EQ(Run("zToggleElementStyleVisibility(example, doc) zToggleElementStyleVisibility(example, doc) "
                  "return 'ok'"),
              "ok");
    EXPECT_EQ(shown(ORDER_ELEMENT, nullptr), before);
    EXPECT_EQ(Run("zSetAttributeStyleVisibility(sense, pos, doc, false) return 'ok'"), "ok");
    EXPECT_EQ(shown(ORDER_ATTRIBUTE, sense->FindAttributeByName(L"POS")).find('1'), std::string::npos);
    EXPECT_EQ(shown(ORDER_PCDATA, nullptr), pcdata);
    EXPECT_EQ(shown(ORDER_ELEMENT, nullptr), before);
    // Without document: nothing.
    EXPECT_EQ(Run("zSetElementStyleVisibility(example, nil, false, styles) return 'ok'"), "ok");
    // Although a style set is passed, the missing document alone makes the call do nothing, and
    // the number of events stays at the one fired earlier.
    EXPECT_EQ(shown(ORDER_ELEMENT, nullptr), before);
    EXPECT_EQ(orderEvents, 1);
    Evt_OutputOrderChanged.RemoveHandler(&owner);
}

TEST_F(StyleBindings, ColourSchemesRoundTripAndAFileThatDoesNotParseChangesNothing)
{
    const std::string path = testing::TempDir() + "colours-" + std::to_string(::getpid()) + ".txt";
    zcStyleElement* headword = set->FindElementStyle(entryElem);
    headword->sColourF = L"123456";
    EXPECT_EQ(Run("return tostring(zSaveColours(doc, '" + path + "'))"), "true");
    // A different colour in between, so that only a working load can bring 123456 back.
    headword->sColourF = L"654321";
    EXPECT_EQ(Run("zLoadColours(doc, '" + path + "') return 'ok'"), "ok");
    EXPECT_EQ(headword->sColourF, L"123456");

    {
        std::ofstream bad(path);
        bad << "# scheme\nEntry\t000000\t-\nSense\tnot-a-colour\t-\n";
    }
    const std::string out = Run("zLoadColours(doc, '" + path + "')");
    EXPECT_NE(out.find("zLoadColours: " + path + ":3: a colour is six hexadecimal digits"), std::string::npos) << out;
    EXPECT_EQ(headword->sColourF, L"123456");  // line 2 was not applied either
    std::remove(path.c_str());

    // Not for scripts stored in a document.
    std::wstring result;
    // The trust callback still answers yes here, so the call fails even for a trusted document,
    // and the message names the function.
    EXPECT_NE(zLuaRunDocumentScript(&doc, zFromUTF8("zSaveColours(doc, '" + path + "')"), result, "main", {}), zLUA_OK);
    EXPECT_NE(U8(result).find("zSaveColours"), std::string::npos) << U8(result);
}

class SmartStyles : public StyleBindings
{
protected:
    std::vector<std::wstring> warnings;
    void SetUp() override
    {
        StyleBindings::SetUp();
        // The handler writes into this fixture object through this, so TearDown takes it out
        // before the object is gone. The script limits are put back to their defaults there
        // because a test may lower them for all that follow.
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
    }
    void TearDown() override
    {
        zSetVisibleWarningHandler(nullptr);
        zSetDocumentScriptLimits(zsLuaLimits());
        StyleBindings::TearDown();
    }
};

TEST_F(SmartStyles, AModifierFormatsACopyForEachNodeAndTheStoredStyleStays)
{
    zcStyleElement* senseStyle = set->FindElementStyle(sense);
    senseStyle->nB = STYLE_OFF;
    senseStyle->SetLuaModifier(L"if testPOS(gCurrentNode) == 'noun' then gCurrentStyle:SetBold(1) end");
    const int nouns = NounSenses();
    // With no noun senses the comparison below would hold even if the modifier never ran.
    ASSERT_GT(nouns, 0);

    senseStyle->SetLuaModifier(L"");
    // Other styles may write bold text too, so the export without a modifier gives the base count.
    // With 12 such spans and 5 noun senses the next export must have 17: one more for each noun
    // sense and none for the others.
    const size_t plain = Count(ExportHTML(), "font-weight:bold;");
    senseStyle->SetLuaModifier(L"if testPOS(gCurrentNode) == 'noun' then gCurrentStyle:SetBold(1) end");
    EXPECT_EQ(Count(ExportHTML(), "font-weight:bold;"), plain + size_t(nouns));
    EXPECT_EQ(senseStyle->nB, STYLE_OFF);
    // Both globals are valid only while a modifier runs; after the export they must be null again,
    // so that no later code sees a stale style or node.
    EXPECT_EQ(gCurrentStyle, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);
    EXPECT_TRUE(warnings.empty());

    // The modifier is still set on the style. Only the trust has changed, and the count falls back
    // to that of the plain export.
    g_bTrusted = false;
    EXPECT_EQ(Count(ExportHTML(), "font-weight:bold;"), plain);
}

TEST_F(SmartStyles, AFailingModifierIsReportedOnceAndTheExportGoesOn)
{
    zcStyleElement* senseStyle = set->FindElementStyle(sense);
    zsLuaLimits limits;
    // Ends the endless loop of the second case: the run is cut off with an error that mentions its
    // instructions.
    limits.nMaxInstructions = 200000;
    zSetDocumentScriptLimits(limits);
    const struct
    {
        // In the first case the error stands after the line break, on the second line of the
        // modifier, hence ":2:" in the message.
        const wchar_t* modifier;
        const char* warning;  // a part of the one warning
    } cases[] = {
        {L"testCount()\nerror('no good')", ":2:"},
        {L"testCount() while true do end", "instruction"},
        // A change to the document is refused: the order stays as it was.
        {L"zToggleElementStyleVisibility(example, doc, nil)", "documents cannot be changed"},
    };
    const std::string plain = ExportHTML();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        warnings.clear();
        g_nCounted = 0;
        senseStyle->SetLuaModifier(c.modifier);
        const std::string html = ExportHTML();
        // Fatal because warnings[0] is read below.
        ASSERT_EQ(warnings.size(), 1u);
        // Not run again for the other senses of the walk.
        EXPECT_EQ(g_nCounted, std::wstring(c.modifier).rfind(L"testCount", 0) == 0 ? 1 : 0);
        EXPECT_EQ(U8(warnings[0]).rfind("[SmartStyle]" + U8(sense->GetName()) + ":: ", 0), 0u) << U8(warnings[0]);
        EXPECT_NE(U8(warnings[0]).find(c.warning), std::string::npos) << U8(warnings[0]);
        // None of these modifiers changes gCurrentStyle before it fails, so the output must equal
        // the export without a modifier. For the third case this also shows that the order item
        // was not toggled.
        EXPECT_EQ(html, plain);
    }
}

TEST_F(SmartStyles, AModifierRunByAnExportInsideAUsersScriptStillChangesNoDocument)
{
    set->FindElementStyle(sense)->SetLuaModifier(L"zToggleElementStyleVisibility(example, doc, nil)");
    zcElementOrderItems* items = set->GetOrder()->GetOrderElement(sense);
    const int at = items->FindIndexElement(example->GetID());
    ASSERT_GE(at, 0);
    zsScriptRun run;
    run.eKind = zeScriptRunKind::Action;
    run.bInteractive = false;
    std::wstring error;
    // The outer run is a user's action, which may change documents, but the modifier started
    // inside it is bound by its own stricter rule. Its refusal becomes a warning and does not fail
    // the outer run, which still returns zLUA_OK.
    EXPECT_EQ(zRunScript(run, [&](std::wstring&) { ExportHTML(); return int(zLUA_OK); }, error), zLUA_OK);
    EXPECT_TRUE(items->GetOrderItem(unsigned(at))->IsVisible());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(U8(warnings[0]).find("documents cannot be changed while a script stored in the document runs"),
              std::string::npos)
        << U8(warnings[0]);
    EXPECT_FALSE(doc.m_bStylesChanged);
}

// The smart-style report: every distinct result of the current set's styles over the document.
class SmartStyleReport : public SmartStyles
{
protected:
    // The report's rows of one element style (attribute "").
    std::vector<zsSmartStyleRow> RowsOf(const zsSmartStyleReport& report, const zcElement* elem)
    {
        // A row has eight texts, from index 0: element, attribute, BeforeI, BeforeO, AfterI,
        // AfterO, Between, CSS. The tests read 5 for AfterO and 6 for Between. The rows found keep
        // the order of the report.
        std::vector<zsSmartStyleRow> out;
        for (const zsSmartStyleRow& row : report.rows)
            if (row[0] == elem->GetName() && row[1].empty())
                out.push_back(row);
        return out;
    }
};

TEST_F(SmartStyleReport, WithoutModifiersEachStyleInUseIsOneRowOfItsStoredTexts)
{
    zcStyleElement* senseStyle = set->FindElementStyle(sense);
    senseStyle->sBetween = L"; ";
    senseStyle->sHTMLStyle = L"color:#800000";
    const zsSmartStyleReport report = zCollectDocumentSmartStyles(&doc);
    // The flag is true although no style has a modifier: it says that modifiers were allowed to
    // run, not that one did.
    EXPECT_TRUE(report.bModifiersRan);
    const std::vector<zsSmartStyleRow> rows = RowsOf(report, sense);
    ASSERT_EQ(rows.size(), 1u);
    const zsSmartStyleRow want = {sense->GetName(), L"", senseStyle->sBeforeI, senseStyle->sBeforeO,
                                  senseStyle->sAfterI, senseStyle->sAfterO, L"; ", L"color:#800000"};
    EXPECT_EQ(rows[0], want);
    // One row per element and attribute: no styling of the same pair twice.
    std::set<std::pair<std::wstring, std::wstring>> pairs;
    // insert returns false in second when the pair is already there, so a second row for the same
    // element and attribute fails the check.
    for (const zsSmartStyleRow& row : report.rows)
        EXPECT_TRUE(pairs.insert({row[0], row[1]}).second) << U8(row[0]) << "::" << U8(row[1]);
    EXPECT_TRUE(pairs.count({sense->GetName(), L"POS"})) << "attribute styles are listed too";
}

TEST_F(SmartStyleReport, AModifierGivingTwoResultsMakesTwoRowsAndTheStoredStyleStays)
{
    zcStyleElement* senseStyle = set->FindElementStyle(sense);
    senseStyle->sBetween = L", ";
    senseStyle->SetLuaModifier(L"if testPOS(gCurrentNode) == 'noun' then gCurrentStyle:SetBetween('<n>&') end");
    ASSERT_GT(NounSenses(), 0);
    const zsSmartStyleReport report = zCollectDocumentSmartStyles(&doc);
    const std::vector<zsSmartStyleRow> rows = RowsOf(report, sense);
    // Noun senses get the new text and the others keep ", ". However many senses there are, equal
    // results share a row, so two remain.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][6], L", ");
    EXPECT_EQ(rows[1][6], L"<n>&");
    EXPECT_EQ(senseStyle->sBetween, L", ");
    EXPECT_EQ(gCurrentStyle, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);
    EXPECT_TRUE(warnings.empty());
    const std::wstring html = zSmartStyleReportHTML(report);
    EXPECT_EQ(html.rfind(L"<html><body><table border=2px><tr><td>Element</td><td>Attribute</td><td>BeforeI</td>"
                         L"<td>BeforeO</td><td>AfterI</td><td>AfterO</td><td>Between</td><td>CSS</td></tr>",
                         0),
              0u);
    // The text with markup characters was chosen to test the escaping: <n>& must appear as
    // &lt;n&gt;&amp; in its cell and nowhere in its raw form.
    EXPECT_NE(html.find(L"<td>&lt;n&gt;&amp;</td>"), std::wstring::npos);
    EXPECT_EQ(html.find(L"<n>&"), std::wstring::npos);
    EXPECT_EQ(html.find(L"not trusted"), std::wstring::npos);
}

TEST_F(SmartStyleReport, AnUntrustedDocumentIsReportedWithItsStoredTextsAndANote)
{
    zcStyleElement* senseStyle = set->FindElementStyle(sense);
    senseStyle->SetLuaModifier(L"testCount() gCurrentStyle:SetBetween('changed')");
    g_bTrusted = false;
    g_nCounted = 0;
    const zsSmartStyleReport report = zCollectDocumentSmartStyles(&doc);
    EXPECT_FALSE(report.bModifiersRan);
    // The count proves that the modifier was not even started, beyond its result being left out.
    // The row below then holds the stored text and not 'changed'.
    EXPECT_EQ(g_nCounted, 0);
    const std::vector<zsSmartStyleRow> rows = RowsOf(report, sense);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][6], senseStyle->sBetween);
    EXPECT_NE(zSmartStyleReportHTML(report).find(L"smart-style modifiers did not run"), std::wstring::npos);
}

TEST_F(SmartStyleReport, ModifiersSeeThePreviewExportFlagOnlyWhileTheReportRuns)
{
    // The modifier writes the state of the flag into AfterO, so the output itself tells which
    // value it saw: "[report]" while the report runs, "[export]" in a normal export.
    set->FindElementStyle(sense)->SetLuaModifier(
        L"gCurrentStyle:SetAfterO(zGetExportInfo():IsPreviewExport() and '[report]' or '[export]')");
    EXPECT_FALSE(zGetExportInfo()->IsPreviewExport());
    const std::vector<zsSmartStyleRow> rows = RowsOf(zCollectDocumentSmartStyles(&doc), sense);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][5], L"[report]");
    EXPECT_FALSE(zGetExportInfo()->IsPreviewExport()) << "off again after the report";
    const std::string html = ExportHTML();
    EXPECT_NE(html.find("[export]"), std::string::npos);
    EXPECT_EQ(html.find("[report]"), std::string::npos);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SmartStyleReport, AFailingModifierIsReportedOnceAndItsRowStaysAsTheRunLeftIt)
{
    zcStyleElement* senseStyle = set->FindElementStyle(sense);
    senseStyle->sBetween = L", ";
    senseStyle->SetLuaModifier(L"testCount() gCurrentStyle:SetBetween('half')\nerror('no good')");
    g_nCounted = 0;
    const std::vector<zsSmartStyleRow> rows = RowsOf(zCollectDocumentSmartStyles(&doc), sense);
    EXPECT_EQ(g_nCounted, 1) << "not run again after failing";
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(U8(warnings[0]).rfind("[SmartStyle]" + U8(sense->GetName()) + ":: ", 0), 0u) << U8(warnings[0]);
    EXPECT_NE(U8(warnings[0]).find(":2:"), std::string::npos) << U8(warnings[0]);
    // One run makes two rows. The sense for which it failed keeps 'half', set before the error,
    // since the change is not undone; the other senses are no longer given to the modifier and
    // show the stored ", ". The stored style itself stays as it was.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][6], L", ");
    EXPECT_EQ(rows[1][6], L"half");
    EXPECT_EQ(senseStyle->sBetween, L", ");
}

}  // namespace
