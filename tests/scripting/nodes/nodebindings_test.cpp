// The node, attribute value, text, cross-reference and clone bindings as scripts use them on an
// open fixture dictionary: the cases of their contracts, what the gate refuses (with its text,
// the document unchanged), moves and references that mark their entries, an entry duplicated
// as the section window does it, and values of deleted nodes.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/editing/duplicateids.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

std::string Narrow(const std::wstring& text)
{
    return zToUTF8(text);
}

class NodeBindings : public ::testing::Test
{
protected:
    zcDocument doc, other;
    zcEntry* entry = nullptr;   // an entry of the first section with two senses, the second with an example
    zcEntry* target = nullptr;  // another entry
    zcNode* sense1 = nullptr;
    zcNode* sense2 = nullptr;
    zcNode* example = nullptr;
    zcReferences* refs = nullptr;  // the cross-references of an entry

    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 60, 3, zeFixtureShape::Rich);
        zBuildFixtureDictionary(other, 3, 4, zeFixtureShape::Rich);
        zApp()->AppSetDoc(&doc);
        zcLanguage* section = doc.GetSection(0);
        for (int i = 0; i < section->GetNumChildren() && !entry; ++i) {
            auto* e = static_cast<zcEntry*>(section->GetChild(i));
            zcNode* s2 = e->GetNthChildOfElementType(ELEMID_SENSE, 1);
            if (s2 && s2->GetNthChildOfElementType(ELEMID_EXAMPLE, 0)) {
                entry = e;
                sense1 = e->GetNthChildOfElementType(ELEMID_SENSE, 0);
                sense2 = s2;
                example = s2->GetNthChildOfElementType(ELEMID_EXAMPLE, 0);
            }
        }
        ASSERT_NE(entry, nullptr);
        for (int i = 0; i < section->GetNumChildren() && !refs; ++i)
            refs = static_cast<zcReferences*>(section->GetChild(i)->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
        ASSERT_NE(refs, nullptr);
        target = static_cast<zcEntry*>(section->GetChild(section->GetChild(0) == entry ? 1 : 0));
        ASSERT_TRUE(zLuaInit());
        {
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            Global("doc", &doc, "zcDocument");
            Global("other", &other, "zcDocument");
            Global("entry", entry, "zcNode");
            Global("target", target, "zcEntry");
            Global("sense1", sense1, "zcNode");
            Global("sense2", sense2, "zcNode");
            Global("example", example, "zcNode");
            Global("refs", refs, "zcReferences");
            Global("otherEntry", other.GetSection(0)->GetChild(0), "zcNode");
        }
        zInstallScriptRuns();
        zSetScriptFailureReporter([](const std::wstring&) {});
    }
    void TearDown() override
    {
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        zApp()->AppDeleteDoc();
    }

    void Global(const char* name, void* object, const char* type)
    {
        zLuaPushObject(g_pLua, object, type);
        lua_setglobal(g_pLua, name);
    }

    std::string Run(const std::string& body, zeScriptRunKind kind = zeScriptRunKind::Action)
    {
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"test.lua";
        run.sOperation = "a script";
        std::wstring out;
        const int rc = zRunScriptText(run, L"function main() " + zFromUTF8(body) + L" end", out);
        return rc == zLUA_OK ? "ok" : "error: " + Narrow(out);
    }
};

// The cases of the node, value, text and record contracts, on nodes the script makes.
TEST_F(NodeBindings, TheContractsEdgeCasesHold)
{
    const char* const cases[] = {
        // class identity reaches the real class through a plain node
        "local p = zcNode() p:AddChildLast(zcText:new('abc', 3)) local c = p:GetChild(0) "
        "assert(c:GetClassType() == 13 and c:IsClass(13) and c:IsKindOfClass(NODE_NODE))",
        "local p = zcNode() local ok = p:ParseXML('<![CDATA[a<b]]>', nil) assert(ok) "
        "local c = p:GetChild(0) assert(c:GetClassType() == 15 and c:IsClass(NODE_CDATA))",
        // ParseXML: two results, the second the text passed; a refused text leaves the node as it was
        "local p = zcNode() local ok, text = p:ParseXML('plain', nil) assert(ok == true and text == 'plain')",
        "local p = zcNode() p:ParseXML('kept', nil) local ok, text = p:ParseXML('<b>x</c>', nil) "
        "assert(ok == false and text == '<b>x</c>' and p:GetNumChildren() == 1 and p:GenerateXML() == 'kept')",
        // GenerateXML defaults
        "assert(entry:GenerateXML() == entry:GenerateXML(true, true, true))",
        "assert(entry:GenerateXMLChildren() == entry:GenerateXMLChildren(true, true))",
        "assert(zcNode():GetParent() == nil)",
        // the children's view follows changes and is read-only
        "local p = zcNode() local kids = p:GetChildren() local t = zcText:new('x', 1) p:AddChildLast(t) "
        "assert(kids:size() == p:GetNumChildren(), 'size') assert(kids[0] == p:GetChild(0), 'elem') "
        "assert(not pcall(kids.clear, kids), 'clear') assert(not pcall(function() kids[0] = t end), 'seti') "
        "assert(not pcall(function() return kids[1] end), 'range')",
        "local v = vector_zcNode__() entry:GetAllDescendants(v) assert(v:size() == entry:GetNumDescendants() + 1 and "
        "v[0] == entry) for i = 1, v:size() - 1 do assert(v[i]:IsDescendantOf(entry)) end",
        // values on a node of the document's element type outside the document
        "local n = zcNode() n:SetElement(sense1:GetElement(), true) local a = n:GetAttributeDescriptor(0) "
        "assert(select('#', n:SetAttributeDisplayByString(a, 'x')) == 1) "
        "local r, sep = n:SetAttributeDisplayByString(a, 'x', false, ';') assert(sep == ';')",
        "local n = zcNode() n:SetElement(sense1:GetElement(), true) local a = n:GetAttributeDescriptor(0) "
        "local ok, e = pcall(n.SetAttributeRawByString, n, a, 'x', true, false) "
        "assert(not ok and e:find(\"error in function 'SetAttributeRawByString'\", 1, true))",
        "for i = 0, sense1:GetNumAttributes() - 1 do "
        "assert(sense1:GetAttributePByIndex(i) == sense1:GetAttributeSByIndex(i)) end",
        "local a = sense1:GetAttributeDescriptor(0) assert(sense1:GetAttributeDisplayAsString(a) ~= nil "
        "and sense1:GetAttributeDisplayAsString(a, ',') ~= nil)",
        // non-ASCII texts round-trip
        "local s = 'Ωμέγα עִבְרִית 𝄞' local t = zcText() t:SetText(s) assert(t:GetText() == s and t:GetTextStr() == s)",
        "local s = 'λέξη שָׁלוֹם 𝄞' local n = zcNode() n:SetElement(entry:GetElement(), true) "
        "assert(n:SetAttributeSByID(1, s) and n:GetAttributeSByID(1) == s)",
        // a length in bytes past the text's end is held to the text
        "local s = 'Ωμέγα' local t = zcText() t:SetTextWithLen(s, #s) assert(t:GetText() == s)",
        // text node constructors: with a text and its length; a text alone falls back and is refused
        "local t = zcText('Ωμέγα', 5) assert(t:GetText() == 'Ωμέγα') local u = zcText:new_local('ab', 2) "
        "assert(u:GetText() == 'ab')",
        "local ok, e = pcall(zcText.new, zcText, 'abc') assert(not ok and e:find(\"error in function 'new'\", 1, true))",
        "local en = zcErrorNode() en:SetErrorType(19) assert(en:GetErrorType() == PARSEERROR_UNMATCHEDENDTAG)",
        "local rt = zcRefType(3, 'see') assert(rt:GetID() == 3) rt:SetID(5) assert(rt:GetID() == 5 and rt:GetName() == 'see')",
        // clone and compare records
        "local c = zcCloneContext() assert(c.apRefL == c.apRefL)",
        "local c = zcCloneContext() local v = vector_zcNode__() v:push_back(sense1) v:push_back(sense2) "
        "c.apRefR = v v:clear() assert(c.apRefR:size() == 2 and v:size() == 0)",
        "local d = zcDiff() d.nType = 2.7 assert(d.nType == DIFF_ATTRIBUTE)",
        // the list copy is read-only
        "local n = zcNode() n:SetElement(sense1:GetElement(), true) local a = n:GetAttributeDescriptor(0) "
        "local l = n:GetAttributeListN(a) assert(not pcall(l.push_back, l, 1) and not pcall(l.clear, l))",
        // nil for a context or an address
        "local ok, e = pcall(entry.CompareTree, entry, target, nil) assert(not ok and e:find(\"error in function 'CompareTree'\", 1, true))",
        "local ok = pcall(entry.FindDescendantByMemoryAddress, entry, nil) assert(not ok)",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Run(c), "ok");
    }
}

// What the gate refuses, with its text; the document stays as it was.
TEST_F(NodeBindings, RefusalsNameTheirReasonAndChangeNothing)
{
    ASSERT_NE(doc.GetDTD(), other.GetDTD());
    const std::wstring before = doc.GetDictionary()->GenerateXML();
    const struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        {"sense1:SetID(sense2:GetID())", "SetID: the ID "},
        {"sense1:AttributeAdded(sense1:GetAttributeDescriptor(0))", "AttributeAdded: the values of a node in an open document"},
        {"sense1:ResetAttributeValue(0)", "ResetAttributeValue: the values of a node in an open document"},
        {"sense1:SetAttributeS(entry:GetAttributeDescriptor(0), 'x')", "SetAttributeS: the attribute "},
        {"sense1:SetAttributeSByID(4711, 'x')", "SetAttributeSByID: the element type "},
        {"local n = zcNode:new() n:SetElement(otherEntry:GetElement(), true) entry:AddChildLast(n)",
         "AddChildLast: the node belongs to another structure definition; copy it with CloneTree"},
        {"sense1:SetElement(otherEntry:GetElement(), true)", "SetElement: the element type belongs to another structure"},
        {"local c = zcCloneContext() c.pTargetDoc = other c.pSourceDoc = doc sense1:CloneTree(sense2, c)",
         "CloneTree: the context's pTargetDoc must be the document of the node copied into"},
        {"local c = zcCloneContext() c.pTargetDoc = doc c.pSourceDoc = other sense1:CloneTree(sense2, c)",
         "CloneTree: the context's pSourceDoc must be the document of the source node"},
        {"sense1:CloneTree(sense2, nil)", "error in function 'CloneTree'"},
        {"local c = zcCloneContext() c.pTargetDoc = doc c.pSourceDoc = doc example:CloneTree(sense2, c)",
         "CloneTree: the source contains this node"},
        {"entry:AddChildLast(sense2)", "AddChildLast: the node already has a parent"},
        {"sense1:InsertChild(99, zcText:new('x', 1))", "InsertChild: position 99 out of range"},
        {"sense1:RemoveChild(example)", "RemoveChild: the node is not a child of this node"},
        {"sense1:RemoveChildByIndex(999)", "RemoveChildByIndex: position 999 out of range"},
        {"example:MoveNode(example)", "MoveNode: the node would become its own descendant"},
        {"local a = zcNode:new() local b = zcNode:new() a:AddChildLast(b) b:AddChildLast(a)",
         "AddChildLast: the node is an ancestor of this node"},
        {"zcNode():RemoveNode()", "RemoveNode: the node has no parent"},
        // references to nothing
        {"refs:AddRefEntry(4711, 1)", "AddRefEntry: no entry with ID 4711"},
        {"refs:AddRefSense(target:GetID(), sense1:GetID(), 1)", "AddRefSense: no node with ID "},
        {"refs:RemoveRefEntryByIndex(refs:GetNumRefEntries())", "RemoveRefEntryByIndex: position "},
        {"local ok, e = pcall(refs.AddRefEntry, refs, true, 1) error(e)", "error in function 'AddRefEntry'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string out = Run(c.script);
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
    EXPECT_EQ(doc.GetDictionary()->GenerateXML(), before);
    EXPECT_FALSE(entry->HasChanged());
}

// The open document's reference types keep distinct IDs; a fixed attribute is refused as the
// attribute panel refuses it.
TEST_F(NodeBindings, ADuplicateReferenceTypeIDAndAFixedAttributeAreRefused)
{
    zcDTD* dtd = doc.GetDTD();
    ASSERT_GE(dtd->GetNumCrossRefTypes(), 2);
    zcRefType* first = dtd->GetCrossRefTypeByIndex(0);
    const int taken = dtd->GetCrossRefTypeByIndex(1)->GetID();
    const int own = first->GetID();
    zcAttribute* fixed = sense1->GetAttributeDescriptor(0);
    ASSERT_NE(fixed, nullptr);
    fixed->SetDefaultType(ATTRDEF_FIXED);
    const std::wstring value = sense1->GetAttributeS(fixed);
    {
        zcLuaLock lock;
        Global("reftype", first, "zcRefType");
    }
    const std::string a = Run("reftype:SetID(" + std::to_string(taken) + ")");
    EXPECT_NE(a.find("SetID: the reference type ID " + std::to_string(taken) + " is in use"), std::string::npos) << a;
    EXPECT_EQ(first->GetID(), own);
    const std::string b = Run("sense1:SetAttributeS(sense1:GetAttributeDescriptor(0), 'x')");
    EXPECT_NE(b.find("SetAttributeS: you may not edit the attribute \""), std::string::npos) << b;
    EXPECT_EQ(sense1->GetAttributeS(fixed), value);
    EXPECT_FALSE(entry->HasChanged());
}

// The menu's move and reference edits through a script: both entries' changes announced once,
// IDs kept, the new reference in the tree.
TEST_F(NodeBindings, AMovedExampleAndANewReferenceMarkTheEntryChanged)
{
    if (!entry->GetNthChildOfElementType(ELEMID_REFERENCES, 0)) {
        entry->AddChildOrdered(doc.AllocateElementByID(ELEMID_REFERENCES));
        entry->SetChanged(false, false);
    }
    const moID exampleID = example->GetID();
    const int examplesBefore = sense1->GetNumChildrenOfElementType(ELEMID_EXAMPLE);
    const long long announced = zGetScriptGateCounts().nEntriesAnnounced;
    ASSERT_EQ(Run("example:RemoveNode() sense1:AddChildLast(example) "
                  "local r = tolua.cast(entry:GetNthChildOfElementType(6, 0), 'zcReferences') r:AddRefEntry(target, 1) "
                  "r:AddRefEntry(sense2:GetParent():GetParent():GetChild(2):GetID(), 2)"),
              "ok");
    EXPECT_EQ(example->GetParent(), sense1);
    EXPECT_EQ(example->GetID(), exampleID);
    EXPECT_EQ(doc.FindNodeByID(exampleID), example);
    EXPECT_EQ(sense1->GetNumChildrenOfElementType(ELEMID_EXAMPLE), examplesBefore + 1);
    auto* r = static_cast<zcReferences*>(entry->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->HasRefEntry(target->GetID()));
    zcNode* third = entry->GetParent()->GetChild(2);
    EXPECT_TRUE(r->HasRefEntry(third->GetID()));  // the ID form
    EXPECT_EQ(r->GetRefTypeByEntry(third->GetID()), 2u);
    EXPECT_TRUE(entry->HasChanged());
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_EQ(zGetScriptGateCounts().nEntriesAnnounced, announced + 1);
}

// MoveNode into another entry changes both entries: each is announced once.
TEST_F(NodeBindings, MoveNodeIntoAnotherEntryMarksBothEntries)
{
    zcNode* into = target->GetNthChildOfElementType(ELEMID_SENSE, 0);
    ASSERT_NE(into, nullptr);
    {
        zcLuaLock lock;
        Global("into", into, "zcNode");
    }
    const long long announced = zGetScriptGateCounts().nEntriesAnnounced;
    ASSERT_EQ(Run("example:MoveNode(into)"), "ok");
    EXPECT_EQ(example->GetParent(), into);
    EXPECT_TRUE(entry->HasChanged());
    EXPECT_TRUE(target->HasChanged());
    EXPECT_EQ(zGetScriptGateCounts().nEntriesAnnounced, announced + 2);
}

// A script duplicates an entry as the section window does: a copy equal but for its IDs, no ID
// twice, and with bRefsAtEnd the listed cross-references in pairs.
TEST_F(NodeBindings, AnEntryDuplicatedWithCloneTreeEqualsItsSourceButForItsIDs)
{
    zcEntry* source = refs ? static_cast<zcEntry*>(refs->GetParent()) : entry;
    auto* copy = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    source->GetParent()->AddChildLast(copy);
    {
        zcLuaLock lock;
        Global("source", source, "zcNode");
        Global("copy", copy, "zcNode");
    }
    ASSERT_EQ(Run("local c = zcCloneContext() c.pTargetDoc = doc c.pSourceDoc = doc c.bSkipDuplicates = false "
                  "c.bRefsAtEnd = true copy:CloneTree(source, c) "
                  "assert(c.apRefL:size() == c.apRefR:size() and c.apRefL:size() > 0) "
                  "for i = 0, c.apRefL:size() - 1 do assert(c.apRefL[i]:IsDescendantOf(copy) and "
                  "c.apRefR[i]:IsDescendantOf(source)) end "
                  "for i = 0, c.apRefL:size() - 1 do local k = zcCloneContext() k.pTargetDoc = doc k.pSourceDoc = doc "
                  "c.apRefL[i]:Clone(c.apRefR[i], k) end "
                  "assert(copy:GenerateXML(true, false, true) == source:GenerateXML(true, false, true))"),
              "ok");
    std::vector<zcNode*> duplicates;
    zFindDuplicateIDs(&doc, duplicates);
    EXPECT_TRUE(duplicates.empty());
    EXPECT_NE(copy->GetID(), source->GetID());
}

// An entry a script takes out of its section through the node methods (its own or the
// section's) and leaves outside the dictionary goes back when the run ends, with a warning: it
// would otherwise be lost on the next save.
TEST_F(NodeBindings, AnEntryTakenOutThroughTheNodeMethodsIsPutBack)
{
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    zcLanguage* section = doc.GetSection(0);
    const int count = section->GetNumEntries();
    // Each script leaves what it made in `scratch` (freed after the run; the entry is back by then).
    for (const char* script : {"entry:RemoveNode()", "scratch = zcNode:new() entry:MoveNode(scratch)",
                               "entry:GetParent():RemoveChildByIndex(entry:FindOurIndex())",
                               "local s = entry:GetParent() local i = entry:FindOurIndex() entry:RemoveNode() "
                               "scratch = zcText:new('x', 1) s:InsertChild(i, scratch) s:RemoveChildByIndex(i)"}) {
        SCOPED_TRACE(script);
        warnings.clear();
        EXPECT_EQ(Run(script), "ok");
        EXPECT_EQ(Run("if scratch then scratch:delete() scratch = nil end"), "ok");
        EXPECT_EQ(entry->GetParent(), section);
        EXPECT_EQ(section->GetNumEntries(), count);
        EXPECT_EQ(doc.FindNodeByID(entry->GetID()), entry);
        EXPECT_EQ(warnings.size(), 1u);
    }
    zSetVisibleWarningHandler(nullptr);
}

// Deleting a sense or an entry from the document takes the references to it along, as the
// entry window's deletion does: the holders are marked changed and a references node left
// empty goes with its last reference.
TEST_F(NodeBindings, DeleteTreeFromDocTakesTheReferencesToTheNodeAlong)
{
    auto* holder = static_cast<zcEntry*>(refs->GetParent());
    ASSERT_NE(holder, entry);
    ASSERT_GT(refs->GetNumRefEntries(), 0);
    const moID entryID = entry->GetID(), senseID = sense1->GetID();
    refs->AddRefSense(entryID, senseID, 1);
    ASSERT_TRUE(refs->HasRefSense(entryID, senseID));
    holder->SetChanged(false, false);
    EXPECT_EQ(Run("doc:DeleteTreeFromDoc(sense1) doc:DeleteTreeFromMem(sense1)"), "ok");
    std::vector<zcReferences*> left;
    doc.GetReferrers(senseID, left);
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(refs->HasRefSense(entryID, senseID));
    EXPECT_TRUE(holder->HasChanged());

    // A references node whose only reference names the deleted entry goes too.
    ASSERT_NE(target, holder);
    const int held = entry->GetNumChildrenOfClassType(NODE_REFERENCES);
    auto* alone = static_cast<zcReferences*>(doc.AllocateElementByID(ELEMID_REFERENCES));
    entry->AddChildLast(alone);
    alone->AddRefEntry(target->GetID(), 1);
    ASSERT_EQ(entry->GetNumChildrenOfClassType(NODE_REFERENCES), held + 1);
    entry->SetChanged(false, false);
    const moID targetID = target->GetID();
    EXPECT_EQ(Run("doc:DeleteTreeFromDoc(target) doc:DeleteTreeFromMem(target)"), "ok");
    EXPECT_EQ(entry->GetNumChildrenOfClassType(NODE_REFERENCES), held);
    EXPECT_TRUE(entry->HasChanged());
    std::vector<zcReferences*> toEntry;
    doc.GetReferrers(targetID, toEntry);
    for (zcReferences* r : toEntry)
        EXPECT_FALSE(r->HasRefEntry(targetID)) << "a reference to the deleted entry stayed";
}

// Values of a node the document freed are dead: the deleted error, no crash (also under the
// address sanitizer).
TEST_F(NodeBindings, ASenseAndItsChildrenViewDieWithTheirEntry)
{
    ASSERT_EQ(Run("keptSense = sense1 keptKids = sense1:GetChildren() assert(keptKids:size() > 0)"), "ok");
    zcNode* section = entry->GetParent();
    ASSERT_NE(section, nullptr);
    doc.DeleteTreeFromDoc(entry);
    doc.DeleteTreeFromMem(entry);
    // The deleted entry waits for the next save, alive: reading it is safe.
    EXPECT_EQ(Run("assert(keptSense:GetParent() ~= nil and keptKids:size() == keptSense:GetNumChildren())"), "ok");
    doc.ClearDeleted();  // what a save does: now it is freed
    const std::string a = Run("return keptSense:GetNumChildren()");
    EXPECT_NE(a.find("(the object was deleted)"), std::string::npos) << a;
    EXPECT_NE(a.find("GetNumChildren"), std::string::npos) << a;
    const std::string b = Run("return keptKids:size()");
    EXPECT_NE(b.find("(the object was deleted)"), std::string::npos) << b;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The XML a script generates of every entry is well-formed for an outside reader; senses written
// by Python's ElementTree parse into an entry as new senses; a malformed text leaves the entry as
// it was and the log says why.
TEST_F(NodeBindings, GeneratedXMLIsWellFormedAndOutsideSenseXMLParsesIn)
{
    if (std::system("command -v xmllint >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint or python3 missing";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("nodebindings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_EQ(Run("local parts = {'<entries>'} for s = 0, 1 do local sec = entry:GetParent():GetParent():GetChild(s) "
                  "for i = 0, sec:GetNumChildren() - 1 do parts[#parts + 1] = sec:GetChild(i):GenerateXML() end end "
                  "parts[#parts + 1] = '</entries>' local f = assert(io.open('" + (dir / "entries.xml").string() +
                  "', 'w')) f:write(table.concat(parts, '\\n')) f:close()"),
              "ok");
    EXPECT_EQ(std::system(("xmllint --noout '" + (dir / "entries.xml").string() + "'").c_str()), 0);

    // Two senses as ElementTree writes them: a list value, a Greek translation, an empty element.
    const std::string senseXml = Narrow(sense1->GenerateXML(true, false, true));
    std::ofstream(dir / "make.py")
        << "import sys, xml.etree.ElementTree as ET\n"
           "src = ET.fromstring(open(sys.argv[1], encoding='utf-8').read())\n"
           "first = ET.Element(src.tag, dict(src.attrib))\n"
           "te = ET.SubElement(first, 'TE'); te.text = 'λέξη & <τύπος>'\n"
           "second = ET.Element(src.tag, dict(src.attrib))\n"
           "ET.SubElement(second, 'TE')\n"
           "sys.stdout.write(ET.tostring(first, encoding='unicode') + ET.tostring(second, encoding='unicode'))\n";
    std::ofstream(dir / "sense.xml") << senseXml;
    ASSERT_EQ(std::system(("python3 '" + (dir / "make.py").string() + "' '" + (dir / "sense.xml").string() + "' > '" +
                           (dir / "senses.xml").string() + "'")
                              .c_str()),
              0);
    const std::string senses = ReadFile(dir / "senses.xml");
    ASSERT_NE(senses.find("&lt;"), std::string::npos);
    {
        zcLuaLock lock;
        lua_pushlstring(g_pLua, senses.data(), senses.size());
        lua_setglobal(g_pLua, "senses");
    }
    const int before = entry->GetNumChildrenOfElementType(ELEMID_SENSE);
    ASSERT_EQ(Run("local n = entry:GetNumChildren() local ok, text = entry:ParseXML(senses, doc, n) "
                  "assert(ok and text == senses, 'parsed')"),
              "ok");
    EXPECT_EQ(entry->GetNumChildrenOfElementType(ELEMID_SENSE), before + 2);
    EXPECT_NE(Narrow(entry->GenerateXML()).find("λέξη &amp; &lt;τύπος&gt;"), std::string::npos);

    // A malformed text: false, the entry unchanged, the reason in the log.
    ASSERT_TRUE(moLogInit((dir / "log.txt").wstring()));
    const std::wstring kept = entry->GenerateXML();
    ASSERT_EQ(Run("local ok, text = entry:ParseXML('<Sense><TE>open</Sense>', doc, 0) assert(ok == false)"), "ok");
    moLogDone();
    EXPECT_EQ(entry->GenerateXML(), kept);
    EXPECT_NE(ReadFile(dir / "log.txt").find("ParseXML: the text was not taken ("), std::string::npos);
    std::filesystem::remove_all(dir);
}
}  // namespace
