// The bound classes of the structure definition (element types, child relations, attribute types,
// lists, label sets, entities, special types) as scripts use them: directly on a structure the
// script made, through the edit gate and the structure editor's operations on the open document.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/editing/restructure.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/editing/structure.h"
#include "Shared/testdata/fixture.h"
#include "quendle/io/io.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/model/privilege.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/core/structureeditorops.h"
#include "scripting/runtime/binding.h"

// SetUp calls this under the Lua lock, before it pushes the first object: the class names given to
// zLuaPushObject have to be known to the state by then.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

std::string Narrow(const std::wstring& s)
{
    return zToUTF8(s);
}

class StructureBindings : public ::testing::Test
{
protected:
    // A member, so each test starts from a dictionary of its own and changes made by one test do
    // not reach the next.
    zcDocument doc;

    void SetUp() override
    {
        // The dictionary comes first, because the output orders and default styles below are made
        // from its structure.
        zBuildFixtureDictionary(doc, 40, 3, zeFixtureShape::Rich);
        // Two style sets with their output orders, as a document the editor made has.
        for (const wchar_t* name : {L"Print", L"Screen"}) {
            auto* set = new zcStyles(name);
            set->SetOrder(new zcOrder);
            set->GetOrder()->Init(doc.GetDTD());
            zCreateDefaultStyles(&doc, set);
            doc.AddStyleSet(set);
        }
        zApp()->AppSetDoc(&doc);
        ASSERT_TRUE(zLuaInit());
        {
            // Holds the Lua lock for the work on g_pLua and releases it at the end of the block.
            // The three globals stay set for the whole test: `dtd`, `doc` and `section` are the
            // open document's own objects, so scripts that change them go through the edit gate.
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            zLuaPushObject(g_pLua, doc.GetDTD(), "zcDTD");
            lua_setglobal(g_pLua, "dtd");
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
            zLuaPushObject(g_pLua, doc.GetSection(0), "zcLanguage");
            lua_setglobal(g_pLua, "section");
        }
        zInstallScriptRuns();
        zSetStructureEditorOps(&zStructureEditorOpsOfEditor());
        zSetScriptFailureReporter([](const std::wstring&) {});
        // Cleared last, after the fixture and the style sets have been built, so that a test
        // reading m_bDTDChanged or IsDirty sees only what came after SetUp.
        doc.m_bDTDChanged = false;
        doc.ClearDirty();
    }
    void TearDown() override
    {
        // The gate is process-wide, and the reader test closes it without opening it again.
        // Without this line the tests after it in the same process would have their changes
        // refused.
        zSetEditGateClosed(false);
        zSetStructureEditorOps(nullptr);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        zApp()->AppDeleteDoc();
    }

    /// Runs `body` as the main function of an action script: "ok: <what it returned>" or "error: <message>".
    std::string Run(const std::string& body, zeScriptRunKind kind = zeScriptRunKind::Action)
    {
        // Success gives the bare text "ok". A value the script computes reaches the test through
        // the global that Eval reads, not through this result.
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"structure.lua";
        // This text shows up in refusals: a read-only run that tries to change a document is told
        // that documents cannot be changed while "a sort" runs.
        run.sOperation = "a sort";
        std::wstring out;
        // The body is put on one line, and adjacent C++ literals join without a line break. That
        // is why expected errors start with "main:1:" however many source lines a script covers
        // here.
        const std::wstring text = zFromUTF8("function main() " + body + " end");
        const int rc = zRunScriptText(run, text, out);
        if (rc != zLUA_OK)
            return "error: " + Narrow(out);
        return "ok";
    }
    /// Runs `body`, which leaves its result in the global `result` (a text).
    std::string Eval(const std::string& body, zeScriptRunKind kind = zeScriptRunKind::Action)
    {
        // `result` is set to nil first, so a script that sets nothing cannot hand back the value
        // of the case before it. An error text is returned in the value's place, which lets one
        // table mix expected values and expected errors.
        const std::string rc = Run("result = nil " + body, kind);
        if (rc != "ok")
            return rc;
        zcLuaLock lock;
        lua_getglobal(g_pLua, "result");
        // lua_tostring turns numbers into text but gives null for booleans, nil and objects, which
        // then read as "nil" here. Scripts with a boolean or object result therefore call tostring
        // themselves. The text is copied before the pop, since the pointer is only good while the
        // value is on the stack.
        const char* s = lua_tostring(g_pLua, -1);
        std::string out = s ? s : "nil";
        lua_pop(g_pLua, 1);
        return out;
    }

    // The scripts reach the same type as dtd:GetElementByID(5), the numeric form of ELEMID_SENSE.
    // It is looked up on each call, so a pointer from before a change is not reused.
    zcElement* Sense() { return doc.GetDTD()->GetElementByID(ELEMID_SENSE); }
    // Collects the nodes anew on each call. A vector kept from an earlier call does not follow
    // later changes, so tests call this again after a script that moves or removes senses.
    std::vector<zcNode*> Senses() { return zElementOccurrences(&doc, ELEMID_SENSE); }
};

// ---- a structure the script made ---------------------------------------------------------------

TEST_F(StructureBindings, EdgeCasesOnAStructureTheScriptMade)
{
    // Some results traced: AssignTypeID hands out the counter and then raises it, so from 7 it
    // gives 7 and 8 and leaves 9. Flags 2 and 16 make 18; clearing 2 leaves 16. Clearing the text
    // bit in 0x30 (48) leaves 32. A child inserted at index 0 pushes the earlier one to index 1,
    // which keeps flag 1 although the script's record was set to 0 afterwards: the relation is
    // stored as a copy.
    const struct
    {
        // Shown with a failure through SCOPED_TRACE, since the cases share one EXPECT line.
        const char* what;
        // Objects made with Class:new belong to the script until a structure takes them over. A
        // script that provokes a refusal therefore catches it with pcall, frees the object and
        // raises the message again with error(m, 0); level 0 adds no second position, so the text
        // keeps its one "main:1:".
        const char* script;  // sets `result`
        // Either the value of `result` or the whole error text. They are compared for equality, so
        // the wording of an error is part of what is tested.
        const char* expected;
    } cases[] = {
        {"two AssignTypeID from 7", "local d = zcDTD() d:SetNextTypeID(7) "
                                    "result = d:AssignTypeID() .. ',' .. d:AssignTypeID() .. ',' .. d:GetNextTypeID()",
         "7,8,9"},
        {"SetNextListID(3) then AssignListID, a list 3 existing",
         "local d = zcDTD() local l = zcAttrList:new('x') l:SetID(3) d:AddAttrList(l) d:SetNextListID(3) "
         "result = d:AssignListID() .. ',' .. d:GetNextListID()",
         "3,4"},
        {"a script's structure stores a counter unchecked", "local d = zcDTD() local e = zcElement:new(d) e:SetID(50) "
                                                           "d:AddElement(e) d:SetNextTypeID(2) result = d:GetNextTypeID()",
         "2"},
        {"element flags", "local e = zcElement(zcDTD()) e:SetFlags(2) e:EnableFlags(16) local a = e:GetFlags() "
                          "e:ClearFlags(2) local b = e:GetFlags() e:SetFlags(0) result = a .. ',' .. b .. ',' .. e:GetFlags()",
         "18,16,0"},
        {"SetAllowPCDATA(false) on 0x30", "local e = zcElement(zcDTD()) e:SetFlags(0x30) e:SetAllowPCDATA(false) "
                                          "result = e:GetFlags() .. ',' .. tostring(e:AllowsPCDATA())",
         "32,false"},
        {"attribute flags", "local a = zcAttribute(zcElement(zcDTD())) a:SetFlags(1) a:EnableFlags(2) local f = a:GetFlags() "
                            "local t = a:TestFlag(2) a:ClearFlags(3) result = f .. ',' .. tostring(t) .. ',' .. a:GetFlags()",
         "3,true,0"},
        {"AddChildElementAt with a record, then with four arguments",
         "local d = zcDTD() local p = zcElement:new(d) p:SetID(20) d:AddElement(p) "
         "local c = zcElement:new(d) c:SetID(21) d:AddElement(c) local g = zcElement:new(d) g:SetID(22) d:AddElement(g) "
         "local r = zcChildRelation() r.eConstraint = CHILD_ONEORMORE r.pElement = c r.nFlags = CHILDFLAG_READONLY "
         "p:AddChildElementAt(0, r) r.nFlags = 0 r.pElement = g "
         "p:AddChildElementAt(0, g, CHILD_ONE, 0) "
         "result = p:GetNumChildren() .. ',' .. p:GetChildElement(0):GetID() .. ',' .. p:GetChildElement(1):GetID() .. ',' "
         ".. p:GetChildFlags(1) .. ',' .. p:GetChildFlags(0)",
         "2,22,21,1,0"},
        {"AddListItem with two arguments, missing texts", "local l = zcAttrList('x') l:AddListItem(5, 'a') "
                                                          "result = l:GetNumItems() .. ',' .. l:GetItemID(0) .. ',' .. "
                                                          "l:GetTextFromID(5) .. ',[' .. l:GetTextFromID(9) .. ']'",
         "1,5,a,[]"},
        {"IsSelected and Unselect, both forms",
         "local d = zcDTD() local e = zcElement:new(d) e:SetID(30) d:AddElement(e) local a = zcAttribute:new(e) a:SetID(31) "
         "e:AddAttribute(a) local s = zcSpecialType() s:Select(a) local one = s:IsSelected(a) local two = s:IsSelected(30, 31) "
         "local other = s:IsSelected(30, 32) s:Unselect(30, 31) local gone = s:IsSelected(a) s:Select(a) s:Unselect(a) "
         "result = tostring(one) .. tostring(two) .. tostring(other) .. tostring(gone) .. tostring(s:IsSelected(30, 31))",
         "truetruefalsefalsefalse"},
        {"aDesc assigned, then the script's vector changed",
         "local d = zcDTD() local e = zcElement:new(d) e:SetID(30) d:AddElement(e) local a = zcAttribute:new(e) a:SetID(31) "
         "e:AddAttribute(a) local s = zcSpecialType() s:Select(a) local v = vector_zcAttributeDesc_() "
         "local t = zcSpecialType() t.aDesc = v v:push_back(s.aDesc[0]) result = t.aDesc:size() .. ',' .. v:size()",
         "0,1"},
        {"FindElement fills the descriptor",
         "local d = zcDTD() local e = zcElement:new(d) e:SetID(30) d:AddElement(e) local a = zcAttribute:new(e) a:SetID(31) "
         "e:AddAttribute(a) local s = zcSpecialType() s:Select(a) local out = s.aDesc[0] "
         "result = tostring(s:FindElement(e, out)) .. ',' .. tostring(s:FindElement(zcElement(d), out))",
         "true,false"},
        {"FindElementByName of a missing name", "result = tostring(zcDTD():FindElementByName('Nothing'))", "nil"},
        {"an index beyond the count", "zcDTD():GetElement(0)", "error: main:1: index 0 out of range (none) in function 'GetElement'"},
        {"a swap beyond the count", "local l = zcAttrList('x') l:AddListItem(1, 'a') l:SwopListItems(0, 1)",
         "error: main:1: SwopListItems: index 1 out of range 0..0"},
        {"an entity's texts", "local n = zcEntity(zcDTD()) n:SetEntity('amp2') n:SetValue('&') "
                              "result = n:GetEntity() .. '=' .. n:GetValue()",
         "amp2=&"},
        // Ownership: what a structure takes over.
        {"AddElement of a new_local element", "local d = zcDTD() local e = zcElement(d) e:SetID(40) d:AddElement(e)",
         "error: main:1: AddElement: the element type was made with new_local and is the script's own; make it "
         "with new"},
        {"AddElement of another structure's element", "local e = zcElement:new(zcDTD()) e:SetID(40) local ok, m = pcall(function() zcDTD():AddElement(e) end) "
         "e:delete() error(m, 0)",
         "error: main:1: AddElement: the element type was made for another structure"},
        {"AddElement with an ID in use keeps the element",
         "local d = zcDTD() local e = zcElement:new(d) e:SetID(40) e:SetName('One') d:AddElement(e) "
         "local f = zcElement:new(d) f:SetID(40) f:SetName('Two') local ok, m = pcall(function() d:AddElement(f) end) "
         "result = tostring(ok) .. ',' .. f:GetName() .. ',' .. d:GetNumElements() .. ',' .. m f:delete()",
         "false,Two,1,main:1: AddElement: the ID 40 is in use by the element type \"One\"; nothing was changed"},
        {"AddAttribute of an attribute another element holds",
         "local d = zcDTD() local e = zcElement:new(d) local a = zcAttribute:new(e) e:AddAttribute(a) "
         "local f = zcElement:new(d) f:SetID(9) local ok, m = pcall(function() f:AddAttribute(a) end) e:delete() f:delete() "
         "error(m, 0)",
         "error: main:1: AddAttribute: the attribute type already belongs to an owner"},
        {"AddAttribute twice", "local e = zcElement:new(zcDTD()) local a = zcAttribute:new(e) e:AddAttribute(a) "
                               "local ok, m = pcall(function() e:AddAttribute(a) end) e:delete() error(m, 0)",
         "error: main:1: AddAttribute: the attribute type already belongs to an owner"},
        {"delete of an element the structure holds", "local d = zcDTD() local e = zcElement:new(d) e:SetID(40) "
                                                     "d:AddElement(e) e:delete()",
         "error: main:1: delete: the object belongs to its document"},
        {"delete of a list the structure holds", "local d = zcDTD() local l = zcAttrList:new('x') d:AddAttrList(l) l:delete()",
         "error: main:1: delete: the object belongs to its document"},
        {"delete of an element made with new and never added", "local e = zcElement:new(zcDTD()) e:delete() result = 'freed'",
         "freed"},
        {"an element type the structure deleted is dead", "local d = zcDTD() local e = zcElement:new(d) e:SetID(40) "
                                                          "d:AddElement(e) d:DeleteElement(e) result = e:GetName()",
         "error: main:1: invalid 'self' in function 'GetName' (the object was deleted)"},
    };
    // Each script builds the structure it works on, so the cases do not depend on their order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Eval(c.script), c.expected);
    }
}

// ---- the open document -----------------------------------------------------------------------

TEST_F(StructureBindings, AScriptAddsAnElementAListAttributeAndAnEntityToTheOpenDocument)
{
    const int senses = static_cast<int>(Senses().size());
    ASSERT_GT(senses, 0);
    // The gate's counter keeps counting through the process, so the test compares with this value
    // and not with zero.
    const long long announced = zGetScriptGateCounts().nStructureAnnounced;
    // The element gets its class, ID and name before AddElement, which checks ID and name against
    // those in use. The attribute is added only after the element is in the open document, so it
    // goes through the operation for an existing type. The list takes its own ID and its items'
    // IDs from the same counter and is complete when it is handed over.
    EXPECT_EQ(Run("local e = zcElement:new(dtd) e:SetClass(NODE_NODE) e:SetID(dtd:AssignTypeID()) e:SetName('Etymology') "
                  "dtd:AddElement(e) "
                  "local sense = dtd:GetElementByID(5) sense:AddChildElement(e, CHILD_ZEROORMORE, 0) "
                  "local l = zcAttrList:new('Languages') l:SetID(dtd:AssignListID()) "
                  "for i, t in ipairs({'Latin', 'Greek', 'Hebrew'}) do l:AddListItem(dtd:AssignListID(), t) end "
                  "local s = zcLabelSet:new() s:SetName('Short') "
                  "for i = 0, 2 do s:AddLabel(l:GetItemID(i), string.sub(l:GetItemText(i), 1, 3)) end "
                  "l:AddLabelSet(s) dtd:AddAttrList(l) "
                  "local a = zcAttribute:new(e) a:SetID(dtd:AssignTypeID()) a:SetName('lang') a:SetType(ATTR_LIST) "
                  "a:SetList(l) e:AddAttribute(a) "
                  "dtd:AddEntity('ety', 'etymology')"),
              "ok");
    zcDTD* dtd = doc.GetDTD();
    zcElement* ety = dtd->FindElementByName(L"Etymology");
    ASSERT_NE(ety, nullptr);
    EXPECT_GE(Sense()->GetChildIndexByID(ety->GetID()), 0);
    zcAttribute* lang = ety->FindAttributeByName(L"lang");
    ASSERT_NE(lang, nullptr);
    ASSERT_NE(lang->GetList(), nullptr);
    EXPECT_EQ(lang->GetList()->GetNumItems(), 3u);
    EXPECT_EQ(lang->GetList()->GetNumLabelSets(), 1u);
    // The labels are the first three letters of each item, so index 1, Greek, gives "Gre".
    EXPECT_STREQ(lang->GetList()->GetLabelSet(0)->GetLabelByIndex(1), L"Gre");
    EXPECT_NE(dtd->GetEntityByName(L"ety"), nullptr);
    // Styles and output orders follow: every set styles the element, the attribute and the child item.
    ASSERT_EQ(doc.GetNumStyleSets(), 2u);
    // The script never mentions styles. What is found here was added by the structure operations,
    // in both style sets.
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i) {
        zcStyles* set = doc.GetStyleSet(i);
        EXPECT_NE(set->FindElementStyle(ety), nullptr) << i;
        EXPECT_NE(set->FindAttributeStyle(ety, lang), nullptr) << i;
        if (zcOrder* order = set->GetOrder())
            EXPECT_NE(order->GetOrderElement(Sense()), nullptr) << i;
    }
    // Every sense accepts the new child.
    zcNode* sense = Senses().front();
    // Asks about a node that existed before the change, so the new relation holds for old content
    // too.
    EXPECT_TRUE(zMayAddChildElement(sense, ety));
    // The counters lie above what the script took.
    EXPECT_GT(dtd->GetNextListID(), lang->GetList()->GetItemID(2));
    // One announcement at the end of the run; the document knows its structure changed.
    EXPECT_EQ(zGetScriptGateCounts().nStructureAnnounced, announced + 1);
    EXPECT_TRUE(doc.m_bDTDChanged);
    EXPECT_TRUE(doc.IsDirty());
    // The preview's output order shows the new child under every sense.
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i) {
        zcElementOrderItems* items = doc.GetStyleSet(i)->GetOrder()->GetOrderElement(Sense());
        ASSERT_NE(items, nullptr);
        bool found = false;
        // The type is tested before the cast: only an item of type ORDER_ELEMENT may be read as a
        // zcOrderElement, and the && keeps the cast from running on others.
        for (unsigned k = 0; k < items->GetNumOrderItems(); ++k)
            found = found || (items->GetOrderItem(k)->GetType() == ORDER_ELEMENT &&
                              static_cast<zcOrderElement*>(items->GetOrderItem(k))->GetElement() == ety);
        EXPECT_TRUE(found) << i;
    }
}

TEST_F(StructureBindings, AnAttributeAddedToTheOpenDocumentGivesEveryNodeItsValue)
{
    // Taken before the run as the base for two counts that have to agree afterwards: the
    // attributes of the type and the attribute slots of each of its nodes.
    const unsigned before = Sense()->GetNumAttributes();
    // Inserted at index 0, in front of the existing attributes. The nodes' slots have to shift
    // along with the type's list, or each node would show its values under the wrong attribute.
    EXPECT_EQ(Run("local sense = dtd:GetElementByID(5) local a = zcAttribute:new(sense) a:SetID(dtd:AssignTypeID()) "
                  "a:SetName('Register') a:SetDefaultType(ATTRDEF_VALUE) a:SetDefault('neutral') "
                  "sense:InsertAttribute(0, a)"),
              "ok");
    ASSERT_EQ(Sense()->GetNumAttributes(), before + 1);
    zcAttribute* reg = Sense()->GetAttribute(0);
    EXPECT_STREQ(reg->GetName(), L"Register");
    // Nodes that existed before the change have the new slot as well, and it displays the default
    // "neutral".
    for (zcNode* n : Senses()) {
        ASSERT_EQ(n->GetNumAttributes(), before + 1);
        EXPECT_EQ(n->GetAttributeDisplayAsString(reg), L"neutral");
    }
}

TEST_F(StructureBindings, ARetypeOfAListAttributeToTextKeepsEveryValue)
{
    zcAttribute* pos = Sense()->FindAttributeByName(L"POS");
    ASSERT_NE(pos, nullptr);
    // The display text is what has to survive the change of type. It is collected in document
    // order, so the two vectors can be compared place by place.
    std::vector<std::wstring> before;
    for (zcNode* n : Senses())
        before.push_back(n->GetAttributeDisplayAsString(pos));
    // An integer cannot hold a part of speech: refused, naming an entry, nothing changed.
    const std::string refused = Run("dtd:GetElementByID(5):FindAttributeByName('POS'):SetType(ATTR_NDATA)");
    // The message is checked in two halves, since the name of the entry between them depends on
    // the fixture.
    EXPECT_NE(refused.find("SetType: the entry \""), std::string::npos) << refused;
    EXPECT_NE(refused.find("\" holds a value the new type cannot hold; nothing was changed"), std::string::npos);
    // Read after the refusal and before the permitted change: a conversion that had begun and then
    // stopped at the bad value would show in the type or in the dirty mark.
    EXPECT_EQ(pos->GetType(), ATTR_LIST);
    EXPECT_FALSE(doc.IsDirty());
    // The same attribute can become text, because any list item can be written out as the text it
    // displays.
    EXPECT_EQ(Run("dtd:GetElementByID(5):FindAttributeByName('POS'):SetType(ATTR_CDATA)"), "ok");
    EXPECT_EQ(pos->GetType(), ATTR_CDATA);
    std::vector<std::wstring> after;
    for (zcNode* n : Senses())
        after.push_back(n->GetAttributeDisplayAsString(pos));
    EXPECT_EQ(after, before);
}

TEST_F(StructureBindings, RefusalsOnTheOpenDocumentChangeNothing)
{
    zcDTD* dtd = doc.GetDTD();
    // The counter and the number of element types from before the cases; the checks after the loop
    // compare with them once for the whole table.
    const moID next = dtd->GetNextTypeID();
    const unsigned elements = dtd->GetNumElements();
    const struct
    {
        const char* what;
        const char* script;
        // Matched anywhere in the error, so names and numbers that depend on the fixture can be
        // left out. The cases fall into three kinds: IDs or names already in use, objects that may
        // not change owner, and methods such as SetClass and Destroy that are not available on an
        // open document at all.
        const char* expected;  // a part of the error
    } cases[] = {
        {"SetID to an ID in use", "dtd:GetElement(dtd:GetNumElements() - 1):SetID(5)",
         "SetID: the ID 5 is in use by the element type \""},
        {"an attribute ID in use", "local s = dtd:GetElementByID(5) s:GetAttribute(0):SetID(s:GetAttribute(1):GetID())",
         "SetID: the attribute ID "},
        {"a list ID in use", "dtd:GetAttrList(0):SetID(dtd:GetAttrList(1):GetID())", "SetID: the list ID "},
        {"SetNextTypeID at the highest ID", "local top = 0 for i = 0, dtd:GetNumElements() - 1 do "
                                            "top = math.max(top, dtd:GetElement(i):GetID()) end dtd:SetNextTypeID(top)",
         " is not above the IDs in use (the highest is "},
        {"SetNextListID at 1", "dtd:SetNextListID(1)", "SetNextListID: 1 is not above the IDs in use"},
        {"AddElement of a new_local element", "local e = zcElement(dtd) e:SetID(dtd:GetNextTypeID()) e:SetName('X') "
                                              "dtd:AddElement(e)",
         "AddElement: the element type was made with new_local"},
        {"AddElement of a name in use", "local e = zcElement:new(dtd) e:SetID(dtd:GetNextTypeID()) "
                                        "e:SetName(dtd:GetElementByID(5):GetName()) "
                                        "local ok, m = pcall(dtd.AddElement, dtd, e) e:delete() error(m, 0)",
         "\" is in use; nothing was changed"},
        {"AddAttribute of an attribute another element holds", "dtd:GetElementByID(4):AddAttribute("
                                                               "dtd:GetElementByID(5):GetAttribute(0))",
         "AddAttribute: the attribute type was made for another element type"},
        {"delete of an element the structure holds", "dtd:GetElementByID(5):delete()",
         "delete: the object belongs to its document"},
        {"a raw change no operation carries", "dtd:GetElementByID(5):SetClass(0)",
         "SetClass: use the structure functions on an open document"},
        {"Destroy", "dtd:Destroy()", "Destroy: use the structure functions on an open document"},
    };
    // The refusals share one document. That works because none of them changes it, which is what
    // the checks after the loop establish.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = Run(c.script);
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
    EXPECT_EQ(dtd->GetNumElements(), elements);
    // The counter may have grown but not shrunk. Two of the scripts try to lower it to an ID in
    // use, after which the next new type would collide with an existing one.
    EXPECT_GE(dtd->GetNextTypeID(), next);
    EXPECT_EQ(Sense()->GetClass(), NODE_SENSE);
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(StructureBindings, AFixedAttributeIsNotDeleted)
{
    zcAttribute* pos = Sense()->FindAttributeByName(L"POS");
    ASSERT_NE(pos, nullptr);
    // Set directly on the C++ object, so this step passes no script gate and the flag is the only
    // thing that differs between the two runs of the script.
    pos->EnableFlags(ATTRFLAG_FIXED);
    const std::string out = Run("local s = dtd:GetElementByID(5) s:DeleteAttribute(s:FindAttributeByName('POS'))");
    EXPECT_NE(out.find("DeleteAttribute: the attribute type \"POS\" is fixed or read-only; nothing was changed"),
              std::string::npos)
        << out;
    // Compares the pointer, not just the name: the attribute is still the same object, not one
    // deleted and made again.
    EXPECT_EQ(Sense()->FindAttributeByName(L"POS"), pos);
    // With the flag gone the same script succeeds, which ties the refusal above to the flag alone.
    pos->ClearFlags(ATTRFLAG_FIXED);
    EXPECT_EQ(Run("local s = dtd:GetElementByID(5) s:DeleteAttribute(s:FindAttributeByName('POS'))"), "ok");
    // The deletion freed the attribute, so from here on `pos` may not be used; the check goes by
    // name.
    EXPECT_EQ(Sense()->FindAttributeByName(L"POS"), nullptr);
    // A node keeps one slot for each attribute of its type, so the slots have to go together with
    // the attribute.
    for (zcNode* n : Senses())
        EXPECT_EQ(n->GetNumAttributes(), Sense()->GetNumAttributes());
}

TEST_F(StructureBindings, AnElementTypeRemovedFromTheOpenDocumentTakesItsNodesWithIt)
{
    zcElement* example = doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    ASSERT_NE(example, nullptr);
    // Without examples in the fixture the check for removed nodes further down would pass with
    // nothing tested.
    ASSERT_FALSE(zElementOccurrences(&doc, ELEMID_EXAMPLE).empty());
    // ID 9 is ELEMID_EXAMPLE. The script keeps its variable `e` across the deletion and then calls
    // a method on it: pcall gives false, because the binding knows that the object is gone.
    // tostring uses the first of pcall's two results, so the message is left out.
    EXPECT_EQ(Eval("local e = dtd:GetElementByID(9) dtd:DeleteElement(e) result = tostring(pcall(e.GetName, e))"), "false");
    // `example` points to a deleted object by now, so the checks ask by ID.
    EXPECT_EQ(doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE), nullptr);
    EXPECT_TRUE(zElementOccurrences(&doc, ELEMID_EXAMPLE).empty());
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i)
        EXPECT_EQ(doc.GetStyleSet(i)->FindElementStyleByID(ELEMID_EXAMPLE), nullptr);
}

TEST_F(StructureBindings, WithoutTheStructureRightOrInTheReaderNothingChanges)
{
    zcUserManager* users = doc.GetUserManager();
    // One iteration keeps the hashing of the test password short.
    users->SetHashIterations(1);
    zcUser* user = users->AddUser(L"editor", L"pw", L"", L"");
    // The privilege is taken away before the user manager is switched on and the user logged on,
    // so the script runs as a user who lacks this one right.
    user->RemovePrivilege(PRIVILEGE_EDITDTD);
    users->SetEnabled(true);
    users->ForceLogon(user);
    // A refused change leaves the element the script's own, which it frees.
    const char* script = "local e = zcElement:new(dtd) local ok, m = pcall(function() e:SetID(dtd:AssignTypeID()) "
                         "e:SetName('Etymology') dtd:AddElement(e) end) if not ok then e:delete() error(m, 0) end";
    const std::string out = Run(script);
    // Logged off and switched off again before the second half, so the next refusal can only come
    // from the closed gate.
    users->Logoff(false);
    users->SetEnabled(false);
    EXPECT_NE(out.find("you may not change the structure of this document; nothing was changed"), std::string::npos)
        << out;
    // Stays closed to the end of the test; TearDown opens it.
    zSetEditGateClosed(true);
    const std::string reader = Run(script);
    EXPECT_NE(reader.find("this program changes no document"), std::string::npos) << reader;
    // Checked after both refusals, so neither run left a type behind or marked the document.
    EXPECT_EQ(doc.GetDTD()->FindElementByName(L"Etymology"), nullptr);
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.m_bDTDChanged);
}

/// A storage driver that needs the document lock; another editor holds it until `bReleased`.
struct SLockedElsewhere : zcIO
{
    // One flag answers both questions, whether the lock is held and whether it can be had. Later
    // tests set it to true from the start: the driver then stands for storage with the lock
    // granted, and only the check-out of an entry can be refused.
    bool bReleased = false;
    bool CheckDocLock() override { return bReleased; }
    bool RequestDocLock() override { return bReleased; }
};

TEST_F(StructureBindings, AStructureChangeWaitsForTheDocumentLock)
{
    // A local object whose address is given to the application, so it is taken out again with
    // AppSetIO(nullptr) before the test ends.
    SLockedElsewhere driver;
    zApp()->AppSetIO(&driver);
    // A refused change leaves the element the script's own, which it frees.
    const char* script = "local e = zcElement:new(dtd) local ok, m = pcall(function() e:SetID(dtd:AssignTypeID()) "
                         "e:SetName('Etymology') dtd:AddElement(e) end) if not ok then e:delete() error(m, 0) end";
    const std::string refused = Run(script);
    // The refusal names AssignTypeID because that is the first call in the script to touch the
    // document's structure. Making the element with zcElement:new went through, and the script
    // frees that element itself.
    EXPECT_NE(refused.find("AssignTypeID: You must first lock the database before you can edit the DTD. Nothing was "
                           "changed."),
              std::string::npos)
        << refused;
    EXPECT_EQ(doc.GetDTD()->FindElementByName(L"Etymology"), nullptr);
    EXPECT_FALSE(doc.IsDirty());
    // Only the lock changes between the two runs, so the success of the same script shows that
    // nothing else stood in its way.
    driver.bReleased = true;
    EXPECT_EQ(Run(script), "ok");
    zApp()->AppSetIO(nullptr);
    EXPECT_NE(doc.GetDTD()->FindElementByName(L"Etymology"), nullptr);
    EXPECT_TRUE(doc.m_bDTDChanged);
}

TEST_F(StructureBindings, ASpecialTypeChangeRebuildsTheSpecialsOnceAtTheEndOfTheRun)
{
    zcSpecialType target;
    target.eID = SPECIAL_REFTARGET;
    doc.AddSpecialType(target);
    // Adding the special type was part of the preparation; the marks are cleared so that what is
    // read at the end stems from the script.
    doc.m_bDTDChanged = false;
    doc.ClearDirty();
    const long long announced = zGetScriptGateCounts().nStructureAnnounced;
    {
        zcLuaLock lock;
        // The script gets the record inside the document, not `target`, since changing `target`
        // would leave the document as it is. The address is that of an element of m_aSpecial, so
        // no special type may be added while the script uses it.
        zLuaPushObject(g_pLua, &doc.m_aSpecial.back(), "zcSpecialType");
        lua_setglobal(g_pLua, "special");
    }
    // Three changes that end with the attribute selected. The rebuild and the announcement are due
    // once for the run, not once for each call.
    EXPECT_EQ(Run("local a = dtd:GetElementByID(5):GetAttribute(0) special:Select(a) special:Unselect(a) special:Select(a)"),
              "ok");
    const zcAttribute* a = Sense()->GetAttribute(0);
    EXPECT_TRUE(doc.m_aSpecial.back().IsSelected(a));
    EXPECT_EQ(zGetScriptGateCounts().nStructureAnnounced, announced + 1);
    EXPECT_TRUE(doc.m_bDTDChanged);
}

// ---- the global functions by names ----------------------------------------------------------

TEST_F(StructureBindings, TheGlobalStructureFunctionsByNames)
{
    zcElement* sense = Sense();
    const std::string senseName = Narrow(sense->GetName());
    zcAttribute* pos = sense->FindAttributeByName(L"POS");
    ASSERT_NE(pos, nullptr);
    // Counted before the cases, so that a relation removed by mistake is noticed after the loop.
    const unsigned relations = doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetNumChildren();
    const std::string entryName = Narrow(doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetName());
    const struct
    {
        const char* what;
        // Strings and not literals, because the names of the fixture's types are spliced in.
        std::string script;  // sets `result`
        // The functions answer in different ways: -1 for an unknown name or one already in use, 0
        // when there is nothing to do, false for a type change that cannot be made, nil where
        // nothing can be returned. A missing document is an error for zAddAttribute but gives nil
        // for zAddElement. zDeleteAttribute hands back the names it was given even when neither
        // exists.
        std::string expected;
    } cases[] = {
        {"zAddElement of an existing name returns it", "result = zAddElement(doc, '" + senseName + "'):GetID()", "5"},
        {"zAddElement of a nil document", "result = tostring(zAddElement(nil, 'X'))", "nil"},
        {"zAddAttribute with a nil document", "zAddAttribute(nil, dtd:GetElementByID(5), 'x', ATTR_CDATA, ATTRDEF_IMPLIED, '')",
         "error: main:1: zAddAttribute: no document given"},
        {"zFindAttributeByName", "result = zFindAttributeByName(dtd, '" + senseName + "', 'POS'):GetName() .. ',' .. "
                                 "tostring(zFindAttributeByName(dtd, '" + senseName + "', 'Nothing'))",
         "POS,nil"},
        {"zChangeAttributeType that would drop values", "result = tostring(zChangeAttributeType(doc, dtd:GetElementByID(5), "
                                                        "zFindAttributeByName(dtd, '" + senseName + "', 'POS'), ATTR_NDATA))",
         "false"},
        {"zChangeAttributeType to an unknown list", "local s = dtd:GetElementByID(4) local a = nil for i = 0, s:GetNumAttributes() - 1 do "
                                                    "if s:GetAttribute(i):GetType() == ATTR_CDATA then a = s:GetAttribute(i) end end "
                                                    "assert(a) "
                                                    "result = tostring(zChangeAttributeType(doc, s, a, ATTR_LIST, 'No such list'))",
         "false"},
        {"zDeleteAttribute of unknown names returns them", "local a, b = zDeleteAttribute(doc, 'Nothing', 'Either') "
                                                           "result = a .. '.' .. b",
         "Nothing.Either"},
        {"zRenameElementType to its own name", "result = zRenameElementType(doc, '" + senseName + "', '" + senseName + "')",
         "0"},
        {"zRenameElementType of an unknown type", "result = zRenameElementType(doc, 'Nothing', 'Other')", "-1"},
        {"zRenameElementType to a name in use", "result = zRenameElementType(doc, '" + senseName + "', '" + entryName + "')",
         "-1"},
        {"zRemoveChildRelation of an unknown type", "result = zRemoveChildRelation(doc, '" + entryName + "', 'Nothing')",
         "-1"},
        {"zIsNotesField", "result = tostring(zIsNotesField(section, 5, 12345))", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Eval(c.script), c.expected);
    }
    // The two type changes in the table both returned false; this makes sure that the false one on
    // POS left the attribute a list.
    EXPECT_EQ(pos->GetType(), ATTR_LIST);
    EXPECT_EQ(doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetNumChildren(), relations);
    // Renaming a type to its own name and adding one that exists count as no change, so the
    // document stays unmarked after the whole table.
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.m_bDTDChanged);
}

TEST_F(StructureBindings, TheGlobalFunctionsChangeTheOpenDocumentAsTheStructureEditorDoes)
{
    const std::string senseName = Narrow(Sense()->GetName());
    zcAttribute* pos = Sense()->FindAttributeByName(L"POS");
    // Compared after the change of type, as in the test of the method SetType: the global function
    // has to keep the same texts.
    std::vector<std::wstring> before;
    for (zcNode* n : Senses())
        before.push_back(n->GetAttributeDisplayAsString(pos));
    // A retype to text keeps every value.
    EXPECT_EQ(Eval("result = tostring(zChangeAttributeType(doc, dtd:GetElementByID(5), zFindAttributeByName(dtd, '" +
                   senseName + "', 'POS'), ATTR_CDATA))"),
              "true");
    EXPECT_EQ(pos->GetType(), ATTR_CDATA);
    std::vector<std::wstring> after;
    for (zcNode* n : Senses())
        after.push_back(n->GetAttributeDisplayAsString(pos));
    EXPECT_EQ(after, before);
    // A new element type with its style, renamed, then given as a child and removed again.
    EXPECT_EQ(Eval("local e = zAddElement(doc, 'Etymology') result = e:GetName()"), "Etymology");
    // This pointer is used to the end of the test. The rename keeps the object, so GetName on it
    // gives the new name.
    zcElement* ety = doc.GetDTD()->FindElementByName(L"Etymology");
    ASSERT_NE(ety, nullptr);
    ASSERT_GT(doc.GetNumStyleSets(), 0u);
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i)
        EXPECT_NE(doc.GetStyleSet(i)->FindElementStyle(ety), nullptr) << i;
    // 1 stands for a rename that was carried out, against 0 for the type's own name and -1 for a
    // refusal in the table of the test before.
    EXPECT_EQ(Eval("result = zRenameElementType(doc, 'Etymology', 'Origin')"), "1");
    EXPECT_STREQ(ety->GetName(), L"Origin");
    // The relation has to exist before zRemoveChildRelation can remove it; the type was made
    // without a parent.
    EXPECT_EQ(Run("dtd:GetElementByID(5):AddChildElement(dtd:FindElementByName('Origin'), CHILD_ZEROORMORE, 0)"), "ok");
    EXPECT_GE(Sense()->GetChildIndexByID(ety->GetID()), 0);
    EXPECT_EQ(Eval("result = zRemoveChildRelation(doc, '" + senseName + "', 'Origin')"), "1");
    // A negative index means that the sense has no such child relation.
    EXPECT_LT(Sense()->GetChildIndexByID(ety->GetID()), 0);
    // An attribute added by name reaches every node; a fixed one is not deleted; the names come back.
    EXPECT_EQ(Eval("local a = zAddAttribute(doc, dtd:GetElementByID(5), 'Register', ATTR_CDATA, ATTRDEF_IMPLIED, '') "
                   "result = a:GetName()"),
              "Register");
    for (zcNode* n : Senses())
        EXPECT_EQ(n->GetNumAttributes(), Sense()->GetNumAttributes());
    // Set from C++, so that the deletion by name meets a fixed attribute. Cleared again below,
    // after which the same call goes through.
    Sense()->FindAttributeByName(L"Register")->EnableFlags(ATTRFLAG_FIXED);
    // The script leaves `result` unset. That does not matter, since an error is expected and Eval
    // returns its text.
    const std::string fixed = Eval("zDeleteAttribute(doc, '" + senseName + "', 'Register')");
    EXPECT_NE(fixed.find("zDeleteAttribute: the attribute type \"Register\" is fixed or read-only; nothing was changed"),
              std::string::npos)
        << fixed;
    Sense()->FindAttributeByName(L"Register")->ClearFlags(ATTRFLAG_FIXED);
    EXPECT_EQ(Eval("local a, b = zDeleteAttribute(doc, '" + senseName + "', 'Register') result = a .. '.' .. b"),
              senseName + ".Register");
    EXPECT_EQ(Sense()->FindAttributeByName(L"Register"), nullptr);
    for (zcNode* n : Senses())
        EXPECT_EQ(n->GetNumAttributes(), Sense()->GetNumAttributes());
    EXPECT_TRUE(doc.m_bDTDChanged);
}

TEST_F(StructureBindings, EverySenseGetsAGroupOfItsOwnAndMovesBackUp)
{
    zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    const std::string entryName = Narrow(entry->GetName()), senseName = Narrow(Sense()->GetName());
    // Counts the senses directly under an entry. Senses deeper down are not touched by the call,
    // so this count, not the number of all senses, is the result to expect. The condition binds
    // before the ?:, so 1 or 0 is added.
    int direct = 0;
    for (zcNode* n : Senses())
        direct += n->GetParent() && n->GetParent()->GetElement() == entry ? 1 : 0;
    ASSERT_GT(direct, 0);
    const size_t senses = Senses().size();
    // An unknown parent type is refused before anything is made, so the document is still
    // unmarked.
    EXPECT_EQ(Eval("result = zInsertParentBetweenEach(doc, 'Nothing', 'SenseGroup', '" + senseName + "')"), "-1");
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(Eval("result = zInsertParentBetweenEach(doc, '" + entryName + "', 'SenseGroup', '" + senseName + "')"),
              std::to_string(direct));
    zcElement* group = doc.GetDTD()->FindElementByName(L"SenseGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_GE(entry->GetChildIndexByID(group->GetID()), 0);
    EXPECT_GE(group->GetChildIndexByID(Sense()->GetID()), 0);
    EXPECT_EQ(Senses().size(), senses);
    // A wrapped sense has a group to itself, and that group sits in the entry. A sense with
    // another kind of parent is allowed, but none may still hang directly under an entry.
    for (zcNode* n : Senses()) {
        zcNode* up = n->GetParent();
        ASSERT_NE(up, nullptr);
        if (up->GetElement() == group) {
            EXPECT_EQ(up->GetNumChildren(), 1);
            EXPECT_EQ(up->GetParent()->GetElement(), entry);
            EXPECT_TRUE(zGetNodeEntry(n, true)->HasChanged());
        } else {
            EXPECT_NE(up->GetElement(), entry) << "a sense left directly under its entry";
        }
    }
    EXPECT_TRUE(doc.IsDirty());
    // Back up: each sense right after its group, the groups left empty.
    EXPECT_EQ(Eval("result = zMoveAllToGrandparent(doc, 'SenseGroup', '" + senseName + "')"), std::to_string(direct));
    int back = 0;
    for (zcNode* n : Senses()) {
        zcNode* up = n->GetParent();
        if (up->GetElement() != entry)
            continue;
        ++back;
        int at = -1;
        for (int i = 0; i < up->GetNumChildren(); ++i)
            if (up->GetChild(i) == n)
                at = i;
        // The place has to be above 0, since the emptied group stands before the sense; the next
        // line reads the child at `at` - 1.
        ASSERT_GT(at, 0);
        EXPECT_EQ(up->GetChild(at - 1)->GetElement(), group);
        EXPECT_EQ(up->GetChild(at - 1)->GetNumChildren(), 0);
    }
    // The loop skips senses with another parent, so this count makes sure that as many came back
    // as had been wrapped.
    EXPECT_EQ(back, direct);
    EXPECT_EQ(Eval("result = zMoveAllToGrandparent(doc, 'SenseGroup', 'Nothing')"), "-1");
}

/// A check-out controller that refuses one entry.
struct SRefusingController : zcCheckoutController
{
    // The one entry whose check-out fails; other nodes are granted. Set before a script runs.
    zcNode* pRefused = nullptr;
    bool RequestModify(zcNode* node, zeChangedStatus& status, bool, void*, void*) override
    {
        status = CHANGEDSTATUS_NONE;
        return node != pRefused;
    }
};

TEST_F(StructureBindings, ARestructuringThatCannotCheckOutOneEntryChangesNothing)
{
    const std::string entryName = Narrow(doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetName());
    const std::string senseName = Narrow(Sense()->GetName());
    // The refused entry is that of the last sense found. Other entries could be checked out, so
    // the call has to settle the check-outs before it changes the first of them, or part of the
    // document would be restructured. The loop climbs from the sense to its entry.
    zcNode* held = Senses().back()->GetParent();
    while (held && !zIsEntryNode(held))
        held = held->GetParent();
    ASSERT_NE(held, nullptr);
    SLockedElsewhere driver;
    // The lock is granted, so the only obstacle left is the controller.
    driver.bReleased = true;
    driver.SetDoc(&doc);
    SRefusingController ctrl;
    ctrl.pRefused = held;
    zApp()->AppSetIO(&driver);
    // Controllers are registered by document. Both the controller and the driver are locals, so
    // they are taken out again right after the runs.
    g_CheckoutControllers.Set(&doc, &ctrl);
    const unsigned elements = doc.GetDTD()->GetNumElements();
    // The refusal names the function however the script calls it.
    const std::string args = "doc, '" + entryName + "', 'SenseGroup', '" + senseName + "'";
    // Lua derives a function's name from the place of the call. Through pcall and xpcall no such
    // name is at hand, and through a local variable it would be `insert`. The refusal still has to
    // begin with zInsertParentBetweenEach.
    const std::string forms[] = {
        "zInsertParentBetweenEach(" + args + ")",
        "local ok, m = pcall(zInsertParentBetweenEach, " + args + ") error(m, 0)",
        "local ok, m = xpcall(zInsertParentBetweenEach, function(e) return e end, " + args + ") error(m, 0)",
        "local insert = zInsertParentBetweenEach insert(" + args + ")",
    };
    // The outputs are collected first and judged after the controller has been removed, so the
    // checks run on a document in its usual state.
    std::vector<std::string> outs;
    for (const std::string& form : forms)
        outs.push_back(Run(form));
    g_CheckoutControllers.Remove(&doc);
    zApp()->AppSetIO(nullptr);
    const std::string expected = "zInsertParentBetweenEach: the entry \"" +
                                 Narrow(static_cast<zcEntry*>(held)->GetLemmaSignL()) +
                                 "\" could not be checked out; nothing was changed";
    for (size_t i = 0; i < outs.size(); ++i)
        EXPECT_NE(outs[i].find(expected), std::string::npos) << forms[i] << "\n" << outs[i];
    // The new type SenseGroup would have been made before any sense moved. Its absence shows that
    // the refusal came before the structure was touched as well.
    EXPECT_EQ(doc.GetDTD()->GetNumElements(), elements);
    EXPECT_EQ(doc.GetDTD()->FindElementByName(L"SenseGroup"), nullptr);
    // The wstring on the right makes this a comparison of texts and not of addresses.
    for (zcNode* n : Senses())
        EXPECT_NE(n->GetParent()->GetElement()->GetName(), std::wstring(L"SenseGroup"));
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(StructureBindings, TheSensesOfEachEntryShareOneGroupInBothForms)
{
    zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    const std::string entryName = Narrow(entry->GetName()), senseName = Narrow(Sense()->GetName());
    int direct = 0;
    // The distinct entries that hold at least one sense directly, each listed once however many
    // senses it has.
    std::vector<zcNode*> holders;
    for (zcNode* n : Senses())
        if (n->GetParent() && n->GetParent()->GetElement() == entry) {
            ++direct;
            if (std::find(holders.begin(), holders.end(), n->GetParent()) == holders.end())
                holders.push_back(n->GetParent());
        }
    // More direct senses than holders means that some entry has two or more. With one sense in
    // each entry, a shared group could not be told from a group for each sense.
    ASSERT_GT(direct, static_cast<int>(holders.size())) << "the fixture has entries with several senses";
    // The list form: the script's vector is left as it was.
    EXPECT_EQ(Eval("local v = vector_wxString_() v:push_back('" + senseName + "') "
                   "result = zInsertParentBetweenAll(doc, '" + entryName + "', 'SenseGroup', v) .. ',' .. v:size()"),
              std::to_string(direct) + ",1");
    zcElement* group = doc.GetDTD()->FindElementByName(L"SenseGroup");
    ASSERT_NE(group, nullptr);
    // Exactly one group in each entry and no sense left beside it.
    for (zcNode* holder : holders) {
        EXPECT_EQ(holder->GetNumChildrenOfElementType(group->GetID()), 1);
        EXPECT_EQ(holder->GetNumChildrenOfElementType(Sense()->GetID()), 0);
    }
    // The three-name form on what is left: nothing is directly under an entry any more.
    EXPECT_EQ(Eval("result = zInsertParentBetweenAll(doc, '" + entryName + "', 'SenseGroup', '" + senseName + "')"), "0");
    EXPECT_EQ(Eval("result = zInsertParentBetweenAll(doc, '" + entryName + "', 'SenseGroup', 'Nothing')"), "-1");
}

TEST_F(StructureBindings, MergingAttributesKeepsBothTexts)
{
    zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* pron = entry->FindAttributeByID(ATTRID_ENTRY_PRONUNCIATION);
    ASSERT_NE(pron, nullptr);
    // Made from C++ as the target of the merge, with no default, so an entry without a note holds
    // no value that would be joined.
    zcAttribute* note = zAddAttribute(&doc, entry, L"Note", ATTR_CDATA, ATTRDEF_IMPLIED, L"");
    ASSERT_NE(note, nullptr);
    std::vector<zcNode*> entries = zElementOccurrences(&doc, ELEMID_ENTRY);
    ASSERT_GE(entries.size(), 2u);
    std::vector<std::wstring> prons;
    int held = 0;
    // Starts at the size of the list, which stands for "none found yet"; the loop sets it once, at
    // the first entry with a pronunciation.
    size_t first = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        zcNode* e = entries[i];
        prons.push_back(e->AttributeHasValue(pron) ? e->GetAttributeDisplayAsString(pron) : L"");
        held += e->AttributeHasValue(pron) ? 1 : 0;
        if (e->AttributeHasValue(pron) && first == entries.size())
            first = i;
    }
    // At least two pronunciations are needed: one entry shows the joining of two texts, another
    // the plain move into an empty note.
    ASSERT_GT(held, 1);
    entries[first]->SetAttributeS(note, L"old");
    // The new attribute and the note "old" have marked the document. Cleared, so that the two
    // refused merges below can be seen to leave it alone.
    doc.ClearDirty();
    const std::string entryName = Narrow(entry->GetName()), pronName = Narrow(pron->GetName());
    EXPECT_EQ(Eval("result = zMergeAttributes(doc, '" + entryName + "', '" + pronName + "', 'Nothing')"), "-1");
    // Source and target may not be the same attribute: the merge empties its source.
    EXPECT_EQ(Eval("result = zMergeAttributes(doc, '" + entryName + "', 'Note', 'Note')"), "-1");
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(Eval("result = zMergeAttributes(doc, '" + entryName + "', '" + pronName + "', 'Note')"),
              std::to_string(held));
    // The text already in the target comes first, then "; ", then the moved one.
    EXPECT_EQ(entries[first]->GetAttributeDisplayAsString(note), L"old; " + prons[first]);
    // Entries before `first` have no pronunciation by its definition, and `first` itself was
    // checked above, so the loop starts behind it. An empty target takes the moved text without a
    // separator.
    for (size_t i = first + 1; i < entries.size(); ++i)
        if (!prons[i].empty())
            EXPECT_EQ(entries[i]->GetAttributeDisplayAsString(note), prons[i]) << i;
    // The source is emptied in each entry, so the text is moved and not copied.
    for (zcNode* e : entries)
        EXPECT_FALSE(e->AttributeHasValue(pron));
    EXPECT_TRUE(static_cast<zcEntry*>(entries[first])->HasChanged());
}

TEST_F(StructureBindings, SensesAreSortedByTheirPartOfSpeechWithinEachEntry)
{
    zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* pos = Sense()->FindAttributeByName(L"POS");
    const std::string entryName = Narrow(entry->GetName()), senseName = Narrow(Sense()->GetName());
    // The number of children over all entries, to show afterwards that sorting lost and doubled
    // nothing.
    size_t children = 0;
    for (zcNode* e : zElementOccurrences(&doc, ELEMID_ENTRY))
        children += static_cast<size_t>(e->GetNumChildren());
    EXPECT_EQ(Eval("result = zSortElementsByAttribute(doc, '" + entryName + "', '" + senseName + "', 'Nothing')"), "-1");
    // The result is the number of nodes moved, as text. It has to be above 0, or the fixture was
    // in order already and the check below would prove little.
    const std::string moved =
        Eval("result = zSortElementsByAttribute(doc, '" + entryName + "', '" + senseName + "', 'POS')");
    ASSERT_GT(std::stoi(moved), 0) << moved;
    size_t after = 0;
    for (zcNode* e : zElementOccurrences(&doc, ELEMID_ENTRY)) {
        after += static_cast<size_t>(e->GetNumChildren());
        // Neighbours are compared with the section's own collation, the one its headwords use, and
        // not by character codes. `last` starts empty, which sorts before or equal to the first
        // text. Children that are not senses are passed over.
        std::wstring last;
        for (int i = 0; i < e->GetNumChildren(); ++i)
            if (e->GetChild(i)->GetElement() == Sense()) {
                const std::wstring text = e->GetChild(i)->GetAttributeDisplayAsString(pos);
                EXPECT_LE(zGetNodeSection(e)->CmpLemmaSignsSS(last.c_str(), text.c_str()), 0);
                last = text;
            }
    }
    EXPECT_EQ(after, children);
    // Sorted already: nothing moves, nothing is announced.
    doc.ClearDirty();
    // A second sort finds nothing to do. Equal values must not change places, or this would report
    // moves again.
    EXPECT_EQ(Eval("result = zSortElementsByAttribute(doc, '" + entryName + "', '" + senseName + "', 'POS')"), "0");
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(StructureBindings, FieldListsAndTheTreesBuiltFromThem)
{
    zcNode* entry = zElementOccurrences(&doc, ELEMID_ENTRY).front();
    {
        zcLuaLock lock;
        // Pushed as a zcEntry, unlike the nodes given to SetNode, which are pushed as plain nodes.
        zLuaPushObject(g_pLua, entry, "zcEntry");
        lua_setglobal(g_pLua, "entry");
    }
    const struct
    {
        const char* what;
        const char* script;  // sets `result`
        // The path to the sense has two fields, the entry and the sense, so path:size() + 1 is the
        // 3 in the error. Counts 0 and 1 give the start node back, because the first field of the
        // path is that node. For zFindField the attribute ID 0 means the element's own field; for
        // zFindFields it means the element's fields with and without an attribute.
        const char* expected;
    } cases[] = {
        {"zBuildFieldsList appends: a second call doubles",
         "local v = vector_zcFieldsList_() zBuildFieldsList(v, dtd:GetElementByID(4), true, true) local n = v:size() "
         "zBuildFieldsList(v, dtd:GetElementByID(4), true, true) result = tostring(n > 0 and v:size() == 2 * n)",
         "true"},
        {"zFindField with attribute ID 0 finds the element's own field",
         "local v = vector_zcFieldsList_() zBuildFieldsList(v, dtd:GetElementByID(4), true, true) "
         "local own = zFindField(v, 5, 0) local attr = zFindField(v, 5, dtd:GetElementByID(5):GetAttribute(0):GetID()) "
         "result = tostring(own >= 0 and attr >= 0 and own ~= attr)",
         "true"},
        {"zFindFields with attribute ID 0 gives the element's fields with and without attribute",
         "local v = vector_zcFieldsList_() zBuildFieldsList(v, dtd:GetElementByID(4), true, true) "
         "local all = zFindFields(v, 5, 0) local one = zFindFields(v, 5, dtd:GetElementByID(5):GetAttribute(0):GetID()) "
         "result = tostring(all:size() > one:size() and one:size() > 0)",
         "true"},
        {"zFindField of a field not listed", "result = zFindField(vector_zcFieldsList_(), 5, 0)", "-1"},
        {"zBuildTreeFromFieldList with count 0 and 1 gives the node back",
         "local v = vector_zcFieldsList_() zBuildFieldsList(v, dtd:GetElementByID(4), true, true) "
         "local path = v[zFindField(v, 5, 0)].aFields "
         "result = tostring(zBuildTreeFromFieldList(entry, path, 0, false, false, true) == entry) .. "
         "tostring(zBuildTreeFromFieldList(entry, path, 1, false, false, true) == entry)",
         "truetrue"},
        {"zBuildTreeFromFieldList with a count beyond the path",
         "local v = vector_zcFieldsList_() zBuildFieldsList(v, dtd:GetElementByID(4), true, true) "
         "local path = v[zFindField(v, 5, 0)].aFields zBuildTreeFromFieldList(entry, path, path:size() + 1, false, false, true)",
         "error: main:1: zBuildTreeFromFieldList: count 3 lies outside the path of 2 field(s)"},
        {"zBuildTreeFromFieldList with a negative count",
         "zBuildTreeFromFieldList(entry, vector_zcField_(), -1, false, false, true)",
         "error: main:1: zBuildTreeFromFieldList: count -1 lies outside the path of 0 field(s)"},
    };
    const int children = entry->GetNumChildren();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Eval(c.script), c.expected);
    }
    // The valid counts in the table stop at the start node and the others are refused, so no child
    // may have been built.
    EXPECT_EQ(entry->GetNumChildren(), children);
}

TEST_F(StructureBindings, SplittingAFieldIntoSiblings)
{
    zcNode* example = zElementOccurrences(&doc, ELEMID_EXAMPLE).front();
    zcNode* parent = example->GetParent();
    zcAttribute* source = doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE)->FindAttributeByID(3);
    ASSERT_NE(source, nullptr);
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, example, "zcNode");
        // The scripts split this one node in each case; the C++ side resets it and its siblings in
        // between.
        lua_setglobal(g_pLua, "example");
    }
    const struct
    {
        const wchar_t* value;
        const char* exclude;
        bool parentheses, quotes;
        // The separators are passed as one text, ", " and "; " joined by {|}, so "a, b; c" gives
        // three pieces. With parentheses respected, "(x, y), z" splits only at the second comma;
        // without, it gives "(x", "y)" and "z". Quotes protect in the same way. A value that
        // matches the exclude pattern stays whole.
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"a, b; c", "", false, false, {L"a", L"b", L"c"}},
        {L"(x, y), z", "", true, false, {L"(x, y)", L"z"}},
        {L"(x, y), z", "", false, false, {L"(x", L"y)", L"z"}},
        {L"\"p, q\"", "", false, true, {L"\"p, q\""}},
        {L"keep, this", "^keep", false, false, {L"keep, this"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.value));
        // Each case splits a fresh node placed where the example was.
        {
            // Puts the document back by hand: the siblings made by the case before are removed and
            // the value is set anew. The write lock is held for this and released before the
            // script runs.
            zcDocumentWriteLock lock(&doc);
            // Counts down, because removing a child moves the later ones one place forward.
            // RemoveChild only unlinks the node, so it is deleted here.
            for (int i = parent->GetNumChildren() - 1; i >= 0; --i)
                if (parent->GetChild(i)->GetElement() == example->GetElement() && parent->GetChild(i) != example) {
                    zcNode* other = parent->GetChild(i);
                    parent->RemoveChild(other);
                    delete other;
                }
            example->SetAttributeS(source, c.value);
        }
        const std::string out = Eval(std::string("local e = dtd:GetElementByID(9) result = tostring(zSplitField(doc, example, e, "
                                                 "e:FindAttributeByID(3), ', {|}; ', '") +
                                     c.exclude + "', nil, nil, " + (c.parentheses ? "true" : "false") + ", " +
                                     (c.quotes ? "true" : "false") + ", false))");
        // The return value is not what the table is about; this line only rules out an error. The
        // pieces are read from the siblings.
        EXPECT_TRUE(out == "true" || out == "false") << out;
        // Read in child order, so the pieces have to stand in the order they had in the text.
        std::vector<std::wstring> got;
        for (int i = 0; i < parent->GetNumChildren(); ++i)
            if (parent->GetChild(i)->GetElement() == example->GetElement())
                got.push_back(parent->GetChild(i)->GetAttributeDisplayAsString(source));
        EXPECT_EQ(got, c.pieces);
    }
    // A refused check-out: false, nothing changed.
    {
        // A value that the first case has shown to split into three, so only the refused check-out
        // can keep it whole.
        zcDocumentWriteLock lock(&doc);
        example->SetAttributeS(source, L"a, b; c");
    }
    SLockedElsewhere driver;
    driver.bReleased = true;
    driver.SetDoc(&doc);
    SRefusingController ctrl;
    // The controller is asked about entries, so the entry around the example is named and not the
    // example itself.
    ctrl.pRefused = zGetNodeEntry(example, true);
    zApp()->AppSetIO(&driver);
    g_CheckoutControllers.Set(&doc, &ctrl);
    const int before = parent->GetNumChildren();
    const std::string refused = Eval("local e = dtd:GetElementByID(9) result = tostring(zSplitField(doc, example, e, "
                                     "e:FindAttributeByID(3), ', {|}; ', '', nil, nil, false, false, false))");
    g_CheckoutControllers.Remove(&doc);
    zApp()->AppSetIO(nullptr);
    // A refused check-out is reported as false here, where the restructuring functions raise an
    // error.
    EXPECT_EQ(refused, "false");
    EXPECT_EQ(parent->GetNumChildren(), before);
    EXPECT_EQ(example->GetAttributeDisplayAsString(source), L"a, b; c");
}

}  // namespace

// ---- types made when missing, child relations by names, descriptors, single nodes ----------------

namespace {

/// Saves the document as a native file and opens it again into `back`.
void SaveAndReopen(zcDocument& doc, zcDocument& back, const std::string& name)
{
    const std::string path = ::testing::TempDir() + name + ".zddict";
    // Removes a file left by an earlier run, so that what is opened below is what this call saved.
    std::remove(path.c_str());
    {
        // The saving driver ends with this block, before a second one opens the same file.
        zcZedraFile io;
        io.SetDoc(&doc);
        ASSERT_GE(io.SaveAs(zFromUTF8(path)), 0);
    }
    zcZedraFile io;
    // `back` belongs to the caller and outlives this driver, so it is detached once loaded. The
    // ASSERT lines leave only this function; the caller goes on and makes its own checks on what
    // was loaded.
    io.AttachDoc(&back);
    ASSERT_GE(io.OpenDatasource(zFromUTF8(path)), 0);
    int progress = 0;
    std::wstring status;
    ASSERT_GE(io.LoadDictionary(progress, status), 0) << Narrow(status);
    io.DetachDoc();
    std::remove(path.c_str());
}

zeChildRelationConstraint ConstraintOf(zcElement* parent, const wchar_t* child)
{
    // ASSERT cannot be used in a function that returns a value, so a missing type or relation is
    // reported with EXPECT and the constraint of an empty record is returned. The test of `c`
    // keeps GetID from being called on null.
    zcChildRelation rel;
    zcElement* c = parent->GetDTD()->FindElementByName(child);
    EXPECT_NE(c, nullptr) << Narrow(child);
    EXPECT_TRUE(c && parent->GetChildByID(c->GetID(), rel)) << Narrow(child);
    return rel.eConstraint;
}

}  // namespace

TEST_F(StructureBindings, TypesMadeWhenMissingAndRelationsByNamesSurviveSaveAndReopen)
{
    const std::string senseName = Narrow(Sense()->GetName());
    const std::string exampleName = Narrow(doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE)->GetName());
    // The entity's name and value are taken from the fixture, so the case for zExpandEntities fits
    // whatever it defines.
    const zcEntity* entity = doc.GetDTD()->GetNumEntities() > 0 ? doc.GetDTD()->GetEntity(0) : nullptr;
    ASSERT_NE(entity, nullptr) << "the fixture has entities";
    const std::string entityName = Narrow(entity->GetEntity()), entityValue = Narrow(entity->GetValue());
    const unsigned refTypes = static_cast<unsigned>(doc.GetDTD()->GetNumCrossRefTypes());
    // In order: later cases use what earlier ones made.
    const struct
    {
        const char* what;
        std::string script;  // sets `result`
        // Some chains in the table: Register is made as implied text, and a second call asking for
        // "required" gets it back with 2, implied. Page takes ID 900, which lifts the counter
        // above 900 and makes Line fail on the same ID. Origin is made with "one or more", keeps
        // that when "one" is asked for, and is then set to "?" once with result 1 and again with
        // result 0.
        std::string expected;
    } cases[] = {
        {"zCreateAttribute with three arguments: implied text, not read-only, the next ID",
         "local next = dtd:GetNextTypeID() local a = zCreateAttribute(doc, dtd:GetElementByID(9), 'Register') "
         "result = a:GetDefaultType() .. ',' .. a:GetType() .. ',' .. tostring(a:TestFlag(ATTRFLAG_READONLY)) .. ',' .. "
         "tostring(a:GetID() == next)",
         "2,0,false,true"},
        {"zCreateAttribute of a name in use returns that attribute unchanged",
         "result = zCreateAttribute(doc, dtd:GetElementByID(9), 'Register', ATTRDEF_REQUIRED):GetDefaultType()", "2"},
        {"zCreateAttribute with seven arguments", "local a = zCreateAttribute(doc, dtd:GetElementByID(9), 'Page', "
                                                 "ATTRDEF_REQUIRED, ATTR_NDATA, true, 900) "
                                                 "result = a:GetID() .. ',' .. a:GetDefaultType() .. ',' .. a:GetType() .. ',' .. "
                                                 "tostring(a:TestFlag(ATTRFLAG_READONLY)) .. ',' .. tostring(dtd:GetNextTypeID() > 900)",
         "900,1,1,true,true"},
        {"zCreateAttribute with an ID in use", "zCreateAttribute(doc, dtd:GetElementByID(9), 'Line', 2, 0, false, 900)",
         "error: main:1: zCreateAttribute: the attribute ID 900 is in use; nothing was changed"},
        {"zCreateAttribute without an element", "zCreateAttribute(doc, nil, 'Line')",
         "error: main:1: zCreateAttribute: no element type given"},
        {"zCreateElementType of an existing type", "result = zCreateElementType(doc, '" + senseName + "')", "5"},
        {"zCreateElementType of a new type", "local id = zCreateElementType(doc, 'Etymology') "
                                            "result = tostring(id == dtd:FindElementByName('Etymology'):GetID())",
         "true"},
        {"zCreateElementType of a name that is not an XML name", "result = zCreateElementType(doc, 'two words')", "-1"},
        {"zCreateElementType without a document", "result = zCreateElementType(nil, 'Origin')", "-1"},
        {"zCreateAttribute2 of an existing attribute", "result = tostring(zCreateAttribute2(doc, '" + senseName +
                                                           "', 'POS') == dtd:GetElementByID(5):FindAttributeByName('POS'):GetID())",
         "true"},
        {"zCreateAttribute2 of a new attribute", "local id = zCreateAttribute2(doc, 'Etymology', 'lang') "
                                                "result = tostring(id == dtd:FindElementByName('Etymology'):FindAttributeByName('lang'):GetID())",
         "true"},
        {"zCreateAttribute2 of an unknown element type", "result = zCreateAttribute2(doc, 'Nothing', 'lang')", "-1"},
        {"zCreateCrossRefType of an existing type returns it and the name", "local t, n = zCreateCrossRefType(doc, 'see') "
                                                                          "result = t:GetName() .. '|' .. n",
         "see|see"},
        {"zCreateCrossRefType of a new type", "local t, n = zCreateCrossRefType(doc, 'cf.') result = t:GetName() .. '|' .. n",
         "cf.|cf."},
        {"zCreateCrossRefType without a document", "local t, n = zCreateCrossRefType(nil, 'x') result = tostring(t) .. '|' .. n",
         "nil|x"},
        {"zEnsureElementExists with the default constraint", "result = zEnsureElementExists(doc, 'Etymology', "
                                                             "dtd:GetElementByID(5), true):GetName()",
         "Etymology"},
        {"zEnsureElementExists of a new type with a constraint",
         "result = zEnsureElementExists(doc, 'Origin', dtd:FindElementByName('Etymology'), false, CHILD_ONEORMORE):GetName()",
         "Origin"},
        {"zEnsureElementExists keeps an existing relation's constraint",
         "result = zEnsureElementExists(doc, 'Origin', dtd:FindElementByName('Etymology'), false, CHILD_ONE):GetName()",
         "Origin"},
        {"zEnsureElementExists of a name that is not an XML name", "zEnsureElementExists(doc, 'a b', nil, false)",
         "error: main:1: zEnsureElementExists: \"a b\" is not an XML name; nothing was changed"},
        {"zEnsureListExists twice gives one list", "local a = zEnsureListExists(dtd, 'Languages') "
                                                   "local b = zEnsureListExists(dtd, 'Languages') "
                                                   "result = tostring(a == b) .. ',' .. tostring(zEnsureListExists(dtd, ''))",
         "true,nil"},
        {"zSetChildRelation sets the constraint", "result = zSetChildRelation(doc, 'Etymology', 'Origin', '?')", "1"},
        {"zSetChildRelation as it is already", "result = zSetChildRelation(doc, 'Etymology', 'Origin', '?')", "0"},
        {"zSetChildRelation adds a relation", "result = zSetChildRelation(doc, '" + exampleName + "', 'Origin', '*')", "1"},
        {"zSetChildRelation with an unknown constraint", "result = zSetChildRelation(doc, 'Etymology', 'Origin', 'x')", "-1"},
        {"zSetChildRelation with an unknown type", "result = zSetChildRelation(doc, 'Nothing', 'Origin', '+')", "-1"},
        {"zEnsureElementAllowsPCDATA", "local o = dtd:FindElementByName('Origin') zEnsureElementAllowsPCDATA(doc, o) "
                                       "zEnsureElementAllowsPCDATA(doc, o) result = tostring(o:AllowsPCDATA())",
         "true"},
        {"zExpandEntities", "result = zExpandEntities(dtd, 'a &" + entityName + "; b &nosuch;')",
         "a " + entityValue + " b &nosuch;"},
        {"zExpandEntities without a structure", "result = zExpandEntities(nil, 'a &" + entityName + ";')",
         "a &" + entityName + ";"},
        {"zMayNotDelete", "result = tostring(zMayNotDelete(doc:GetDictionary())) .. tostring(zMayNotDelete(nil)) .. "
                          "tostring(zMayNotDelete(section:GetEntry(0)))",
         "truetruefalse"},
        {"zElementIsEmpty", "local n = doc:AllocateElementByID(10) local e = tostring(zElementIsEmpty(n)) "
                            "doc:DeleteTreeFromMem(n) "
                            "result = e .. tostring(zElementIsEmpty(section:GetEntry(0))) .. tostring(zElementIsEmpty(nil))",
         "truefalsefalse"},
        {"zMayAddMoreChildren", "result = tostring(zMayAddMoreChildren(section:GetEntry(0), 5)) .. "
                                "tostring(zMayAddMoreChildren(section:GetEntry(0), 9999))",
         "truefalse"},
        {"zDoReplaceNode with a nil argument", "result = tostring(zDoReplaceNode(doc, nil, dtd:GetElementByID(5)))", "nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Eval(c.script), c.expected);
    }
    zcDTD* dtd = doc.GetDTD();
    zcElement* ety = dtd->FindElementByName(L"Etymology");
    ASSERT_NE(ety, nullptr);
    // This relation was made by zEnsureElementExists without a constraint, so zero or more is its
    // default.
    EXPECT_EQ(ConstraintOf(Sense(), L"Etymology"), CHILD_ZEROORMORE);
    // The "?" set last by zSetChildRelation.
    EXPECT_EQ(ConstraintOf(ety, L"Origin"), CHILD_ZEROORONE);
    EXPECT_EQ(ConstraintOf(dtd->GetElementByID(ELEMID_EXAMPLE), L"Origin"), CHILD_ZEROORMORE);
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i)
        EXPECT_NE(doc.GetStyleSet(i)->FindElementStyle(ety), nullptr) << i;
    // Register and Page were both added to the example type, and nodes that existed before have
    // slots for them.
    for (zcNode* n : zElementOccurrences(&doc, ELEMID_EXAMPLE))
        EXPECT_EQ(n->GetNumAttributes(), dtd->GetElementByID(ELEMID_EXAMPLE)->GetNumAttributes());
    // Three calls in the table but one new type: "see" existed already, and the call without a
    // document made nothing.
    EXPECT_EQ(static_cast<unsigned>(dtd->GetNumCrossRefTypes()), refTypes + 1);
    EXPECT_TRUE(doc.m_bDTDChanged);
    EXPECT_TRUE(doc.IsDirty());

    // Reads the same facts from a second document loaded from the saved file. Changes that had
    // reached only the objects in memory would be missing there.
    zcDocument back;
    SaveAndReopen(doc, back, "structurefunctions");
    zcDTD* b = back.GetDTD();
    ASSERT_NE(b, nullptr);
    zcElement* bEty = b->FindElementByName(L"Etymology");
    ASSERT_NE(bEty, nullptr);
    EXPECT_NE(bEty->FindAttributeByName(L"lang"), nullptr);
    EXPECT_EQ(ConstraintOf(b->GetElementByID(ELEMID_SENSE), L"Etymology"), CHILD_ZEROORMORE);
    EXPECT_EQ(ConstraintOf(bEty, L"Origin"), CHILD_ZEROORONE);
    EXPECT_TRUE(b->FindElementByName(L"Origin")->AllowsPCDATA());
    zcAttribute* page = b->GetElementByID(ELEMID_EXAMPLE)->FindAttributeByName(L"Page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetID(), 900u);
    // The flag and the fixed ID were given by the script, so the file has to carry both.
    EXPECT_TRUE(page->TestFlag(ATTRFLAG_READONLY));
    EXPECT_NE(b->FindListByName(L"Languages"), nullptr);
    EXPECT_NE(b->GetCrossRefTypeByName(L"cf."), nullptr);
}

TEST_F(StructureBindings, WithoutTheStructureRightTheCreateFunctionsChangeNothing)
{
    zcUserManager* users = doc.GetUserManager();
    users->SetHashIterations(1);
    zcUser* user = users->AddUser(L"editor", L"pw", L"", L"");
    user->RemovePrivilege(PRIVILEGE_EDITDTD);
    users->SetEnabled(true);
    users->ForceLogon(user);
    const unsigned elements = doc.GetDTD()->GetNumElements();
    const struct
    {
        const char* script;
        // The refusal has to name the function the script called and speak of the missing right.
        // Functions that answer -1 or nil for bad arguments raise an error here.
        const char* name;
    } calls[] = {
        {"zCreateElementType(doc, 'Etymology')", "zCreateElementType"},
        {"zCreateAttribute(doc, dtd:GetElementByID(9), 'Register')", "zCreateAttribute"},
        {"zSetChildRelation(doc, 'Sense', 'Sense', '*')", "zSetChildRelation"},
        {"zEnsureListExists(dtd, 'Languages')", "zEnsureListExists"},
        {"zReplaceElementInPlace(doc, 'Sense', 'Sense')", "zReplaceElementInPlace"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.script);
        const std::string out = Run(c.script);
        EXPECT_NE(out.find(std::string("main:1: ") + c.name +
                           ": you may not change the structure of this document; nothing was changed"),
                  std::string::npos)
            << out;
    }
    // The checks below read the document directly, so they could run while the user is logged on;
    // logging off first leaves the user manager as SetUp had it.
    users->Logoff(false);
    users->SetEnabled(false);
    EXPECT_EQ(doc.GetDTD()->GetNumElements(), elements);
    EXPECT_EQ(doc.GetDTD()->FindListByName(L"Languages"), nullptr);
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.m_bDTDChanged);
}

namespace {

/// The first node of `of` that has a child of `child`.
zcNode* FirstHolding(zcDocument& doc, moID of, moID child)
{
    // Gives null when no node qualifies; the tests assert on the result before they use it.
    for (zcNode* n : zElementOccurrences(&doc, of))
        if (n->GetNumChildrenOfElementType(child) > 0)
            return n;
    return nullptr;
}

zcNode* FirstChildOf(zcNode* node, moID type)
{
    // Looks at direct children only. A child without an element type is passed over before its ID
    // is read.
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (node->GetChild(i)->GetElement() && node->GetChild(i)->GetElement()->GetID() == type)
            return node->GetChild(i);
    return nullptr;
}

void SetNode(const char* name, zcNode* node)
{
    zcLuaLock lock;
    // Pushed as a zcNode whatever the node's real class is, so a script that needs a derived class
    // has to use tolua.cast.
    zLuaPushObject(g_pLua, node, "zcNode");
    lua_setglobal(g_pLua, name);
}

}  // namespace

TEST_F(StructureBindings, OneNodeIsReplacedOnlyWhereTheStructureAllowsItAndKeepsItsContent)
{
    // A condition for the unwrapping case below: if senses could hold text, zPullRug on the
    // translation would not be refused.
    ASSERT_FALSE(Sense()->AllowsPCDATA());
    zcNode* sense = FirstHolding(doc, ELEMID_SENSE, ELEMID_TE);
    ASSERT_NE(sense, nullptr);
    zcNode* te = FirstChildOf(sense, ELEMID_TE);
    // Kept as a copy, since the node `te` is replaced later and its text has to be found again in
    // the new node.
    const std::wstring text = static_cast<zcText*>(te->GetChild(0))->GetText();
    const int children = sense->GetNumChildren();
    SetNode("te", te);
    SetNode("sense", sense);
    const std::string senseName = Narrow(Sense()->GetName());
    const moID next = doc.GetDTD()->GetNextTypeID();
    // A new type takes the counter's value as its ID, so the result can be predicted from `next`.
    EXPECT_EQ(Eval("result = zCreateElementType(doc, 'Gloss')"), std::to_string(next));
    // Making the type marked the document; cleared, so that the refusals can be seen to change
    // nothing.
    doc.ClearDirty();
    doc.m_bDTDChanged = false;
    // Refusals, each changing nothing.
    const struct
    {
        const char* what;
        std::string script;
        // Each error names the function and the reason. Gloss exists at this point but is not yet
        // a child of the sense, which is what the first case runs into.
        std::string error;
    } refused[] = {
        {"the parent may not hold the new type", "zDoReplaceNode(doc, te, dtd:FindElementByName('Gloss'))",
         "zDoReplaceNode: \"" + senseName + "\" may not hold \"Gloss\"; nothing was changed"},
        {"an entry", "zDoReplaceNode(doc, section:GetEntry(0), dtd:GetElementByID(5))",
         "zDoReplaceNode: only an element node inside an entry can be replaced; nothing was changed"},
        {"unwrapping where the parent may not hold text", "zPullRug(doc, te)",
         "zPullRug: \"" + senseName + "\" may not hold text; nothing was changed"},
        {"unwrapping an entry", "zPullRug(doc, section:GetEntry(0))",
         "zPullRug: only a node inside an entry can be unwrapped; nothing was changed"},
        {"pruning the dictionary", "zPruneEmptyNodeBranches(doc, doc:GetDictionary())",
         "zPruneEmptyNodeBranches: only the branches of an entry are pruned; nothing was changed"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const std::string out = Run(c.script);
        EXPECT_NE(out.find(c.error), std::string::npos) << out;
    }
    EXPECT_EQ(sense->GetNumChildren(), children);
    EXPECT_FALSE(doc.IsDirty());
    // The new type must hold the text too: made so, the node is replaced with its text in place.
    EXPECT_EQ(Eval("result = zSetChildRelation(doc, '" + senseName + "', 'Gloss', '*')"), "1");
    const std::string noText = Run("zDoReplaceNode(doc, te, dtd:FindElementByName('Gloss'))");
    EXPECT_NE(noText.find("zDoReplaceNode: \"Gloss\" may not hold text; nothing was changed"), std::string::npos) << noText;
    EXPECT_EQ(Run("zEnsureElementAllowsPCDATA(doc, dtd:FindElementByName('Gloss'))"), "ok");
    EXPECT_EQ(Eval("local g = zDoReplaceNode(doc, te, dtd:FindElementByName('Gloss')) result = g:GetElement():GetName()"),
              "Gloss");
    // The count is unchanged, because the new node takes the old one's place and is not added
    // beside it.
    EXPECT_EQ(sense->GetNumChildren(), children);
    zcNode* gloss = FirstChildOf(sense, doc.GetDTD()->FindElementByName(L"Gloss")->GetID());
    ASSERT_NE(gloss, nullptr);
    ASSERT_EQ(gloss->GetNumChildren(), 1);
    EXPECT_EQ(static_cast<zcText*>(gloss->GetChild(0))->GetText(), text);
    EXPECT_TRUE(zGetNodeEntry(sense, true)->HasChanged());
    // A value the new type has no attribute for is never dropped.
    zcNode* withExample = FirstHolding(doc, ELEMID_SENSE, ELEMID_EXAMPLE);
    ASSERT_NE(withExample, nullptr);
    zcNode* example = FirstChildOf(withExample, ELEMID_EXAMPLE);
    SetNode("example", example);
    // 0 says that the relation is there already, so the parent would accept Gloss. What stops the
    // next call is the example's attribute value.
    EXPECT_EQ(Eval("result = zSetChildRelation(doc, '" + senseName + "', 'Gloss', '*')"), "0");
    const std::string lost = Run("zDoReplaceNode(doc, example, dtd:FindElementByName('Gloss'))");
    EXPECT_NE(lost.find("zDoReplaceNode: \"Gloss\" has no attribute for the value of \""), std::string::npos) << lost;
    // Still the same node object, so nothing was taken apart before the refusal.
    EXPECT_EQ(FirstChildOf(withExample, ELEMID_EXAMPLE), example);

    zcDocument back;
    SaveAndReopen(doc, back, "replacednode");
    const moID glossID = back.GetDTD()->FindElementByName(L"Gloss")->GetID();
    // Counts the Gloss nodes in the reopened document whose only child is the kept text. One is
    // expected, since one node was replaced.
    int glosses = 0;
    for (zcNode* n : zElementOccurrences(&back, glossID))
        glosses += n->GetNumChildren() == 1 && static_cast<zcText*>(n->GetChild(0))->GetText() == text ? 1 : 0;
    EXPECT_EQ(glosses, 1);
}

TEST_F(StructureBindings, NodesAreUnwrappedPrunedAndCopiedInTheirEntry)
{
    const std::string senseName = Narrow(Sense()->GetName());
    const std::string teName = Narrow(doc.GetDTD()->GetElementByID(ELEMID_TE)->GetName());
    const std::string entryName = Narrow(doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetName());
    // Gives each translation directly under a sense a group of its own, which supplies the
    // wrappers that the rest of the test unwraps and prunes.
    ASSERT_NE(Eval("result = zInsertParentBetweenEach(doc, '" + senseName + "', 'TEGroup', '" + teName + "')"), "-1");
    const moID group = doc.GetDTD()->FindElementByName(L"TEGroup")->GetID();
    zcNode* sense = FirstHolding(doc, ELEMID_SENSE, group);
    ASSERT_NE(sense, nullptr);
    zcNode* wrapper = FirstChildOf(sense, group);
    // Each group holds one translation, so child 0 is the node to find again after the unwrapping.
    zcNode* te = wrapper->GetChild(0);
    int at = -1;
    // Keeps the index of the wrapper and leaves `at` alone for the other children.
    for (int i = 0; i < sense->GetNumChildren(); ++i)
        at = sense->GetChild(i) == wrapper ? i : at;
    SetNode("wrapper", wrapper);
    // Unwrapped: the translation takes the group's place, the group is freed and its value dies.
    EXPECT_EQ(Eval("zPullRug(doc, wrapper) result = tostring(pcall(function() return wrapper:GetNumChildren() end))"),
              "false");
    ASSERT_GT(sense->GetNumChildren(), at);
    // The same translation node as before, moved up and not copied, at the index the group had.
    EXPECT_EQ(sense->GetChild(at), te);
    // Empty groups left by moving the translations back up are pruned in one entry only.
    ASSERT_NE(Eval("result = zMoveAllToGrandparent(doc, 'TEGroup', '" + teName + "')"), "-1");
    const size_t emptyBefore = zElementOccurrences(&doc, group).size();
    zcNode* entry = zGetNodeEntry(sense, true);
    // Groups inside the chosen entry are counted apart from those in the whole document: pruning
    // may remove exactly these and no others.
    size_t inEntry = 0;
    for (zcNode* n : zElementOccurrences(&doc, group))
        inEntry += zGetNodeEntry(n, true) == entry ? 1 : 0;
    // One group of this entry was unwrapped above, so at least one more is needed for the pruning
    // to have something to do.
    ASSERT_GT(inEntry, 0u);
    SetNode("entry", entry);
    EXPECT_EQ(Run("zPruneEmptyNodeBranches(doc, entry)"), "ok");
    EXPECT_EQ(zElementOccurrences(&doc, group).size(), emptyBefore - inEntry);
    EXPECT_EQ(zGetNodeDoc(entry), &doc) << "the entry itself stays";
    // A node holding a value of its own is not unwrapped: the value would be lost.
    zcNode* example = FirstHolding(doc, ELEMID_SENSE, ELEMID_EXAMPLE);
    ASSERT_NE(example, nullptr);
    example = FirstChildOf(example, ELEMID_EXAMPLE);
    SetNode("example", example);
    const std::string exampleName = Narrow(example->GetElement()->GetName());
    // The call for one node and the call for the whole type both have to refuse. The second would
    // otherwise drop the values of all examples at once.
    for (const char* call : {"zPullRug(doc, example)",
                                    "zPullRugAllOfElementType(doc, nil, dtd:GetElementByID(9))"}) {
        const std::string out = Run(call);
        EXPECT_NE(out.find("that unwrapping its node would drop; nothing was changed"), std::string::npos) << out;
    }
    // The node still belongs to the document.
    EXPECT_EQ(zGetNodeDoc(example), &doc);
    // The rest of the groups, all at once through the document.
    EXPECT_EQ(Run("zPullRugAllOfElementType(doc, nil, dtd:FindElementByName('TEGroup'))"), "ok");
    EXPECT_TRUE(zElementOccurrences(&doc, group).empty());

    // Copying a value: a list item as text; a text never into a list; a value kept unless overwritten.
    zcAttribute* pos = Sense()->FindAttributeByName(L"POS");
    std::vector<zcNode*> senses = Senses();
    ASSERT_GE(senses.size(), 2u);
    SetNode("s1", senses[0]);
    SetNode("s2", senses[1]);
    ASSERT_NE(Eval("result = zCreateAttribute(doc, dtd:GetElementByID(5), 'Note'):GetName()"), "error");
    zcAttribute* note = Sense()->FindAttributeByName(L"Note");
    ASSERT_NE(note, nullptr);
    const std::wstring posText = senses[0]->GetAttributeDisplayAsString(pos);
    ASSERT_FALSE(posText.empty());
    const struct
    {
        const char* what;
        std::string script;
        // What the second sense's note displays after the case, also after a refused one. The
        // cases build on each other: the note gets the part of speech, keeps it while overwriting
        // is off, becomes "other" once it is on, and stays "other" through both refusals.
        std::wstring s2Note;
        // Empty where the call has to succeed; otherwise a part of the error.
        std::string error;
    } copies[] = {
        {"a list item into a text attribute",
         "local d = dtd:GetElementByID(5) zCloneAttribute(s1, d:FindAttributeByName('POS'), s2, d:FindAttributeByName('Note'), false)",
         posText, ""},
        {"a target holding a value keeps it", "local d = dtd:GetElementByID(5) s1:SetAttributeS(d:FindAttributeByName('Note'), 'other') "
                                              "zCloneAttribute(s1, d:FindAttributeByName('Note'), s2, d:FindAttributeByName('Note'), false)",
         posText, ""},
        {"overwritten", "local d = dtd:GetElementByID(5) zCloneAttribute(s1, d:FindAttributeByName('Note'), s2, "
                        "d:FindAttributeByName('Note'), true)",
         L"other", ""},
        {"a text into a list", "local d = dtd:GetElementByID(5) zCloneAttribute(s1, d:FindAttributeByName('Note'), s2, "
                               "d:FindAttributeByName('POS'), true)",
         L"other", "zCloneAttribute: an attribute is not its node's, or \"POS\" cannot hold the value of \"Note\"; nothing was changed"},
        {"an attribute of another type", "zCloneAttribute(s1, dtd:GetElementByID(4):GetAttribute(0), s2, "
                                         "dtd:GetElementByID(5):FindAttributeByName('Note'), true)",
         L"other", "zCloneAttribute: an attribute is not its node's"},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.what);
        const std::string out = Run(c.script);
        if (c.error.empty())
            EXPECT_EQ(out, "ok");
        else
            EXPECT_NE(out.find(c.error), std::string::npos) << out;
        // Both sides are turned into UTF-8, so a failure prints readable text.
        EXPECT_EQ(Narrow(senses[1]->GetAttributeDisplayAsString(note)), Narrow(c.s2Note));
    }
    EXPECT_TRUE(zGetNodeEntry(senses[1], true)->HasChanged());
}

TEST_F(StructureBindings, AnEntryThatCannotBeCheckedOutKeepsItsNodes)
{
    const std::string senseName = Narrow(Sense()->GetName());
    const std::string teName = Narrow(doc.GetDTD()->GetElementByID(ELEMID_TE)->GetName());
    // Done before the controller is registered; with it in place this preparation would be refused
    // as well.
    ASSERT_NE(Eval("result = zInsertParentBetweenEach(doc, '" + senseName + "', 'TEGroup', '" + teName + "')"), "-1");
    const moID group = doc.GetDTD()->FindElementByName(L"TEGroup")->GetID();
    zcNode* sense = FirstHolding(doc, ELEMID_SENSE, group);
    zcNode* held = zGetNodeEntry(sense, true);
    SetNode("wrapper", FirstChildOf(sense, group));
    const size_t groups = zElementOccurrences(&doc, group).size();
    // The groups made above have marked the document. Cleared, so that the last check speaks for
    // the three refused calls only.
    doc.ClearDirty();
    SLockedElsewhere driver;
    driver.bReleased = true;
    driver.SetDoc(&doc);
    SRefusingController ctrl;
    // The entry that holds `wrapper`. The first call works in this entry alone, the other two on
    // groups throughout the document, and one refused entry has to stop each of them.
    ctrl.pRefused = held;
    zApp()->AppSetIO(&driver);
    g_CheckoutControllers.Set(&doc, &ctrl);
    const std::string one = Run("zPullRug(doc, wrapper)");
    const std::string all = Run("zPullRugAllOfElementType(doc, nil, dtd:FindElementByName('TEGroup'))");
    // The groups sit under senses, so replacing them by senses needs a relation from sense to
    // sense. The check on GetChildIndexByID below shows that this relation was not added ahead of
    // the check-out.
    const std::string replaced = Run("zReplaceElementInPlace(doc, 'TEGroup', '" + senseName + "')");
    g_CheckoutControllers.Remove(&doc);
    zApp()->AppSetIO(nullptr);
    const std::string refusal =
        "the entry \"" + Narrow(static_cast<zcEntry*>(held)->GetLemmaSignL()) + "\" could not be checked out; nothing was changed";
    EXPECT_NE(one.find("zPullRug: " + refusal), std::string::npos) << one;
    EXPECT_NE(all.find("zPullRugAllOfElementType: " + refusal), std::string::npos) << all;
    EXPECT_NE(replaced.find("zReplaceElementInPlace: " + refusal), std::string::npos) << replaced;
    EXPECT_EQ(zElementOccurrences(&doc, group).size(), groups);
    EXPECT_LT(Sense()->GetChildIndexByID(Sense()->GetID()), 0) << "no relation was added";
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(StructureBindings, AnAttributeInsertedAtItsPlaceWithItsIDAndFlagsIsSaved)
{
    zcElement* example = doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    const unsigned before = example->GetNumAttributes();
    // With two attributes, an insertion at index 1 has one before it and one to push on.
    ASSERT_GE(before, 2u);
    const std::wstring second = example->GetAttribute(1)->GetName();
    const struct
    {
        const char* what;
        std::string script;
        // Page goes to index 1 with ID 700. Index 99 lies past the end, so Line is appended, and
        // ID 0 asks for the next free one. A name in use gives nil, while an ID in use, a negative
        // flag word or a missing element raises an error.
        std::string expected;
    } cases[] = {
        {"at index 1 with ID 700 and the read-only flag",
         "local a = InsertElementAttribute(doc, 1, dtd:GetElementByID(9), 'Page', ATTR_CDATA, ATTRDEF_VALUE, 'p. 1', 700, "
         "ATTRFLAG_READONLY) result = a:GetAttributeIndex() .. ',' .. a:GetID() .. ',' .. "
         "tostring(a:TestFlag(ATTRFLAG_READONLY)) .. ',' .. a:GetDefault()",
         "1,700,true,p. 1"},
        {"past the end: last, the next free ID", "local e = dtd:GetElementByID(9) local next = dtd:GetNextTypeID() "
                                                "local a = InsertElementAttribute(doc, 99, e, 'Line', ATTR_CDATA, ATTRDEF_IMPLIED, '', 0, 0) "
                                                "result = tostring(a:GetAttributeIndex() == e:GetNumAttributes() - 1) .. ',' .. "
                                                "tostring(a:GetID() == next)",
         "true,true"},
        {"a name the element uses", "result = tostring(InsertElementAttribute(doc, 0, dtd:GetElementByID(9), 'Page', 0, 2, '', 0, 0))",
         "nil"},
        {"an ID in use", "InsertElementAttribute(doc, 0, dtd:GetElementByID(9), 'Column', 0, 2, '', 700, 0)",
         "error: main:1: InsertElementAttribute: the attribute ID 700 is in use; nothing was changed"},
        {"a flag word below 0", "InsertElementAttribute(doc, 0, dtd:GetElementByID(9), 'Column', 0, 2, '', 0, -1)",
         "error: main:1: InsertElementAttribute: an ID or flag word below 0"},
        {"no element", "InsertElementAttribute(doc, 0, nil, 'Column', 0, 2, '', 0, 0)",
         "error: main:1: InsertElementAttribute: no element type given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Eval(c.script), c.expected);
    }
    // Two of the cases add an attribute; the refused ones add nothing.
    EXPECT_EQ(example->GetNumAttributes(), before + 2);
    // The attribute that stood at index 1 is at 2, behind Page. Line came last and moved nothing.
    EXPECT_EQ(example->GetAttribute(2)->GetName(), second) << "the others moved one place on";
    for (zcNode* n : zElementOccurrences(&doc, ELEMID_EXAMPLE))
        EXPECT_EQ(n->GetNumAttributes(), example->GetNumAttributes());
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i)
        EXPECT_NE(doc.GetStyleSet(i)->FindAttributeStyle(example, example->FindAttributeByName(L"Page")), nullptr) << i;

    zcDocument back;
    SaveAndReopen(doc, back, "insertedattribute");
    zcElement* b = back.GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    zcAttribute* page = b->FindAttributeByName(L"Page");
    ASSERT_NE(page, nullptr);
    // Position, ID and flag are read from the reopened file, where they have to agree with what
    // the script asked for.
    EXPECT_EQ(page->GetAttributeIndex(), 1);
    EXPECT_EQ(page->GetID(), 700u);
    EXPECT_TRUE(page->TestFlag(ATTRFLAG_READONLY));
}

TEST_F(StructureBindings, AReferencesNodeComesToReferToAnEntryOrASense)
{
    std::vector<zcNode*> holders = zElementOccurrences(&doc, ELEMID_REFERENCES);
    ASSERT_FALSE(holders.empty());
    auto* refs = static_cast<zcReferences*>(holders[0]);
    // The entry around the references node. It may not become a target of its own references, and
    // it is the one that counts as changed.
    zcEntry* own = zGetNodeEntry(refs, true);
    zcLanguage* section = doc.GetSection(0);
    // The first entry that is not `own`, is not referred to yet and has a sense. The loop ends as
    // soon as one is found.
    zcEntry* other = nullptr;
    for (int i = 0; i < section->GetNumEntries() && !other; ++i)
        if (section->GetEntry(i) != own && !refs->HasRefEntry(section->GetEntry(i)->GetID()) &&
            section->GetEntry(i)->GetNumChildrenOfElementType(ELEMID_SENSE) > 0)
            other = section->GetEntry(i);
    ASSERT_NE(other, nullptr);
    zcNode* sense = other->GetNthChildOfElementType(ELEMID_SENSE, 0);
    SetNode("refs", refs);
    SetNode("other", other);
    SetNode("sense", sense);
    SetNode("own", own);
    // The number of references before the cases. A new one is appended, so this is also the index
    // that the calls return.
    const int count = refs->GetNumRefEntries();
    const std::string index = std::to_string(count);
    const struct
    {
        const char* what;
        std::string script;
        // Three calls give the same index: the second finds the entry already listed, and the
        // third adds a sense to that same reference. The scripts cast `refs` because SetNode
        // pushed it as a plain node.
        std::string expected;
    } cases[] = {
        {"an entry", "result = NodeAddReference(other, tolua.cast(refs, 'zcReferences'))", index},
        {"the same entry again keeps its place", "result = NodeAddReference(other, tolua.cast(refs, 'zcReferences'))", index},
        {"a sense of it", "result = NodeAddReference(sense, tolua.cast(refs, 'zcReferences'))", index},
        {"its own entry", "result = NodeAddReference(own, tolua.cast(refs, 'zcReferences'))", "-1"},
        {"nil", "NodeAddReference(nil, tolua.cast(refs, 'zcReferences'))",
         "error: main:1: NodeAddReference: no node or references node given; nothing was changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Eval(c.script), c.expected);
    }
    // Four valid calls, but one new reference: the repeated entry and its sense share a place, and
    // the entry's own is turned down.
    EXPECT_EQ(refs->GetNumRefEntries(), count + 1);
    EXPECT_TRUE(refs->HasRefSense(other->GetID(), sense->GetID()));
    // The function takes no type, and the new reference has that of the first one in the node.
    EXPECT_EQ(refs->GetRefType(count), refs->GetRefType(0));
    EXPECT_TRUE(own->HasChanged()) << "the entry holding the references changed";
    EXPECT_FALSE(other->HasChanged()) << "the referred entry did not";
}

// ---- the core's structure-building functions -------------------------------------------------

TEST_F(StructureBindings, TheCoreBuildingFunctionsOnTheOpenDocumentAndOnAStructureOfTheirOwn)
{
    // Both documents get a list of the same name. The list cases name it only by text, so the
    // attribute made in each document has to take the list of its own structure.
    doc.GetDTD()->AddAttrList(new zcAttrList(L"Registers"));
    // A second document that is not the application's open one. The scripts change it as `mine`,
    // and the edit gate for the open document does not stand in between.
    zcDocument other;
    zBuildFixtureDictionary(other, 2, 1, zeFixtureShape::Short);
    other.GetDTD()->AddAttrList(new zcAttrList(L"Registers"));
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, &other, "zcDocument");
        lua_setglobal(g_pLua, "mine");
    }
    const struct
    {
        const char* what;
        std::string script;  // sets `result`
        // For the second document the last number is the index of the new child relation. It
        // equals the count of relations before the call, read here while the table is built and
        // thus before the first script runs.
        std::string expected;
    } cases[] = {
        {"an element type on the open document, styles asked for or not",
         "local e = AddElement(doc, 'Etymology', NODE_NODE, 900, 0) result = e:GetName() .. ',' .. e:GetID()",
         "Etymology,900"},
        {"a name in use gives nil", "result = tostring(AddElement(doc, 'Etymology', NODE_NODE, 901, 0))", "nil"},
        {"a child relation", "AddElementChild(doc, dtd:GetElementByID(5), dtd:FindElementByName('Etymology'), "
                             "CHILD_ZEROORONE, 0) result = tostring(dtd:GetElementByID(5):GetChildIndexByID(900) >= 0)",
         "true"},
        {"an attribute type", "local a = AddElementAttribute(doc, dtd:GetElementByID(9), 'Page', ATTR_CDATA, "
                              "ATTRDEF_IMPLIED, 'p. 1', 902, 0) result = a:GetID() .. ',' .. a:GetDefault()",
         "902,p. 1"},
        {"a list attribute takes its list by name",
         "local a = AddElementListAttribute(doc, dtd:GetElementByID(9), 'Register', 'Registers', ATTR_LIST, "
         "ATTRDEF_IMPLIED, '', 903, 0) result = a:GetList():GetName()",
         "Registers"},
        {"an unknown list", "AddElementListAttribute(doc, dtd:GetElementByID(9), 'Style', 'Styles', ATTR_LIST, "
                            "ATTRDEF_IMPLIED, '', 904, 0)",
         "error: main:1: AddElementListAttribute: the structure has no list named \"Styles\"; nothing was changed"},
        {"a data type that is no list type",
         "AddElementListAttribute(doc, dtd:GetElementByID(9), 'Style', 'Registers', ATTR_CDATA, "
         "ATTRDEF_IMPLIED, '', 904, 0)",
         "error: main:1: AddElementListAttribute: a data type that is no list type (ATTR_LIST, ATTR_LISTN, ATTR_LISTNS)"},
        {"a constraint out of range", "AddElementChild(doc, dtd:GetElementByID(5), dtd:GetElementByID(9), 9, 0)",
         "error: main:1: AddElementChild: a constraint that is none of the CHILD_ constants"},
        {"the open structure without its document", "AddElement(nil, 'Origin', NODE_NODE, 905, 0, false, dtd)",
         "error: main:1: AddElement: the structure is the open document's: pass that document"},
        {"an element type of the open document on another",
         "AddElementAttribute(mine, dtd:GetElementByID(9), 'Line', ATTR_CDATA, ATTRDEF_IMPLIED, '', 906, 0)",
         "error: main:1: AddElementAttribute: the element type is not in the document's structure"},
        {"a number for the name", "AddElement(doc, {}, NODE_NODE, 907, 0)", "error: main:1: error in function 'AddElement'."},
        {"no element for the attribute", "AddElementAttribute(doc, 'Sense', 'Line', 0, 2, '', 908, 0)",
         "error: main:1: error in function 'AddElementAttribute'."},
        {"another document: directly, no styles asked",
         "local e = AddElement(mine, 'Origin', NODE_NODE, 910, 0) "
         "AddElementChild(mine, mine:GetDTD():GetElementByID(5), e, CHILD_ONE, 0) "
         "local a = AddElementListAttribute(mine, e, 'Register', 'Registers', ATTR_LISTN, ATTRDEF_IMPLIED, '', 911, 0) "
         "result = e:GetID() .. ',' .. a:GetList():GetName() .. ',' .. "
         "mine:GetDTD():GetElementByID(5):GetChildIndexByID(910)",
         "910,Registers," + std::to_string(other.GetDTD()->GetElementByID(ELEMID_SENSE)->GetNumChildren())},
        {"a structure the script made", "local d = zcDTD() local e = AddElement(nil, 'Root', NODE_NODE, 5, 0, false, d) "
                                        "result = d:GetNumElements() .. ',' .. e:GetID()",
         "1,5"},
    };
    // In order: the later cases use the type Etymology and the IDs taken by the earlier ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = Eval(c.script);
        // Only the beginning is compared, because the binding adds details after messages such as
        // "error in function 'AddElement'."
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << out;
    }
    // The open document: styles and orders follow, every node of the element type holds the new
    // attributes, the structure is marked changed.
    zcElement* etym = doc.GetDTD()->FindElementByName(L"Etymology");
    ASSERT_NE(etym, nullptr);
    zcElement* example = doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i) {
        EXPECT_NE(doc.GetStyleSet(i)->FindElementStyle(etym), nullptr) << i;
        EXPECT_NE(doc.GetStyleSet(i)->FindAttributeStyle(example, example->FindAttributeByName(L"Register")), nullptr)
            << i;
    }
    for (zcNode* n : zElementOccurrences(&doc, ELEMID_EXAMPLE))
        EXPECT_EQ(n->GetNumAttributes(), example->GetNumAttributes());
    zcChildRelation rel;
    ASSERT_TRUE(doc.GetDTD()->GetElementByID(ELEMID_SENSE)->GetChildByID(900, rel));
    // The constraint passed as a constant arrived in the relation of the open document.
    EXPECT_EQ(rel.eConstraint, CHILD_ZEROORONE);
    EXPECT_EQ(example->FindAttributeByName(L"Register")->GetList(), doc.GetDTD()->FindListByName(L"Registers"));
    // Both attempts to make Style failed, one for an unknown list and one for a wrong data type,
    // and neither left a half-made attribute.
    EXPECT_EQ(example->FindAttributeByName(L"Style"), nullptr);
    // Origin was made in the second document and refused for the open one, so finding it here
    // would mean that the structures had been mixed up.
    EXPECT_EQ(doc.GetDTD()->FindElementByName(L"Origin"), nullptr);
    // 903 is the highest ID that the scripts used on the open document; 910 and 911 went into the
    // other one.
    EXPECT_GT(doc.GetDTD()->GetNextTypeID(), 903u);
    EXPECT_TRUE(doc.m_bDTDChanged);
    EXPECT_TRUE(doc.IsDirty());
    // Another document got no styles it did not ask for.
    zcElement* origin = other.GetDTD()->FindElementByName(L"Origin");
    ASSERT_NE(origin, nullptr);
    // Works for a document with or without a style set: with none, null is compared with null.
    EXPECT_EQ(other.GetStyleSet(0) ? other.GetStyleSet(0)->FindElementStyle(origin) : nullptr, nullptr);
}

TEST_F(StructureBindings, TheCoreBuildingFunctionsAreRefusedWithoutTheStructureRightAndInAReadOnlyRun)
{
    doc.GetDTD()->AddAttrList(new zcAttrList(L"Registers"));
    // Three counts, one for each thing the calls would add: element types, attributes of the
    // example and child relations of the sense.
    const unsigned elements = doc.GetDTD()->GetNumElements();
    const unsigned attributes = doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE)->GetNumAttributes();
    const unsigned children = doc.GetDTD()->GetElementByID(ELEMID_SENSE)->GetNumChildren();
    // Calls on existing types and an existing list, so what refuses them is the missing right or
    // the kind of run and not a bad argument.
    const struct
    {
        const char* script;
        const char* name;
    } calls[] = {
        {"AddElement(doc, 'Etymology', NODE_NODE, 900, 0, true)", "AddElement"},
        {"AddElementChild(doc, dtd:GetElementByID(5), dtd:GetElementByID(4), CHILD_ONE, 0)",
         "AddElementChild"},
        {"AddElementAttribute(doc, dtd:GetElementByID(9), 'Page', ATTR_CDATA, ATTRDEF_IMPLIED, '', 902, 0)",
         "AddElementAttribute"},
        {"AddElementListAttribute(doc, dtd:GetElementByID(9), 'Register', 'Registers', ATTR_LIST, "
         "ATTRDEF_IMPLIED, '', 903, 0)",
         "AddElementListAttribute"},
    };
    zcUserManager* users = doc.GetUserManager();
    users->SetHashIterations(1);
    zcUser* user = users->AddUser(L"editor", L"pw", L"", L"");
    user->RemovePrivilege(PRIVILEGE_EDITDTD);
    users->SetEnabled(true);
    users->ForceLogon(user);
    for (const auto& c : calls) {
        SCOPED_TRACE(c.script);
        const std::string out = Run(c.script);
        EXPECT_NE(out.find(std::string("main:1: ") + c.name +
                           ": you may not change the structure of this document; nothing was changed"),
                  std::string::npos)
            << out;
    }
    // The user restriction is lifted before the second round, so the refusals there come from the
    // read-only run alone.
    users->Logoff(false);
    users->SetEnabled(false);
    for (const auto& c : calls) {
        SCOPED_TRACE(c.script);
        // The same calls in a read-only run. The message uses the operation text that Run sets, "a
        // sort".
        const std::string out = Run(c.script, zeScriptRunKind::ReadOnly);
        EXPECT_NE(out.find(std::string(c.name) + ": documents cannot be changed while a sort runs"), std::string::npos)
            << out;
    }
    EXPECT_EQ(doc.GetDTD()->GetNumElements(), elements);
    EXPECT_EQ(doc.GetDTD()->GetElementByID(ELEMID_EXAMPLE)->GetNumAttributes(), attributes);
    EXPECT_EQ(doc.GetDTD()->GetElementByID(ELEMID_SENSE)->GetNumChildren(), children);
    // Neither round marked the document, so both refusals came before any change and not after one
    // that was undone.
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.m_bDTDChanged);
}
