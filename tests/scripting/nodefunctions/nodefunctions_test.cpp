// The global functions for nodes, entries, references, loading, check-out and sort-method files
// as scripts call them through the generated package, on the open fixture dictionary with the
// scripts' gate and run sequence installed: the answers for nil and missing arguments, the
// variants overloads pick, the copies Lua owns, and the changes that go through the gate.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Shared/editing/entryanalysis.h"
#include "editor/control/entrydelete.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// Calls the global script functions from short Lua bodies and compares their answers with the C++
// model they work on. The fixture builds a new dictionary for a test, puts its objects into Lua
// globals and collects warnings; Run wraps a body in main and runs it as an action or as a run
// that may only read. Tests then look at the entries, the document's dirty flag, the event
// counters and the warnings, and they clear the dirty flag after their own preparations so that it
// shows the script's work alone. The check-out controller can refuse chosen entries to show that a
// refused change leaves nothing half done. The last tests use xmllint as an independent reader of
// the same data.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

/// Refuses the entries it is given.
struct SController : zcCheckoutController
{
    // Compared by pointer and not owned. A test assigns the entries to refuse and clears the set
    // to let the same call through.
    std::set<zcNode*> refused;
    int nAsked = 0;
    // A refused request is counted too, so nAsked is the number of requests, not of check-outs
    // granted.
    bool RequestModify(zcNode* node, zeChangedStatus& status, bool, void*, void*) override
    {
        status = CHANGEDSTATUS_NONE;
        ++nAsked;
        return refused.count(node) == 0;
    }
};

/// Counts its comparisons.
struct SCountingSort : zcSort
{
    // One call of Cmp adds one, so after a fuzz test this equals the number of pairs compared.
    int nCompared = 0;
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        ++nCompared;
        return std::wcscmp(a, b);
    }
};

/// A storage driver that only counts the entries it is asked to load.
struct SCountingIO : zcIO
{
    int nLoads = 0;
    // Reports success without touching the node, so the entry keeps the content the fixture gave
    // it and a value read afterwards is still the same.
    bool LoadEntry(zcNode*, bool& invalidated, bool) override
    {
        ++nLoads;
        invalidated = false;
        return true;
    }
};

// A global because the event takes a plain function, which cannot capture a test's state. The test
// that uses it sets it to 0 first.
int g_nHomNumChanged = 0;
void CountHomNumChanged(zcEvent*, void*, void*, void*)
{
    ++g_nHomNumChanged;
}

int g_nEntryChanged = 0;
void CountEntryChanged(zcEvent*, void*, void*, void*)
{
    ++g_nEntryChanged;
}

class NodeFunctions : public ::testing::Test
{
protected:
    zcDocument doc;
    SController ctrl;
    std::vector<std::wstring> warnings;

    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 40, 3, zeFixtureShape::Rich);
        // Building the dictionary counts as changing it; without this the IsDirty checks could not
        // tell a script's change from the fixture's.
        doc.ClearDirty();
        zApp()->AppSetDoc(&doc);
        // Registered for this document only, and removed in TearDown before ctrl is destroyed.
        g_CheckoutControllers.Set(&doc, &ctrl);
        ASSERT_TRUE(zLuaInit());
        {
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
        }
        Global("doc", &doc, "zcDocument");
        Global("dict", doc.GetDictionary(), "zcDictionary");
        Global("section", Section(), "zcLanguage");
        // Makes e0 to e3, the first four entries of the first section. The globals keep pointing
        // at these objects even when a test sorts the section again.
        for (int i = 0; i < 4; ++i)
            Global(("e" + std::to_string(i)).c_str(), Entry(i), "zcEntry");
        zInstallScriptRuns();
        zSetScriptFailureReporter([](const std::wstring&) {});
        // The handler captures this, so TearDown has to take it off before the fixture and its
        // warnings list are gone.
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
        g_nEntryChanged = 0;
        Evt_EntryChanged.AddHandler(this, &CountEntryChanged);
    }
    // Takes off what points into the fixture first, then ends Lua, whose globals refer to the
    // document's objects, and only then lets go of the controller and the document.
    void TearDown() override
    {
        Evt_EntryChanged.RemoveHandler(this);
        zSetVisibleWarningHandler(nullptr);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        g_CheckoutControllers.Remove(&doc);
        zApp()->AppDeleteDoc();
    }

    zcLanguage* Section() { return doc.GetDictionary()->GetLanguage(0); }
    zcEntry* Entry(int i) { return Section()->GetEntry(i); }

    // The object arrives as a void pointer, so the compiler cannot check it against type. The name
    // must match the real class, because the bindings go by it when they accept or refuse an
    // argument.
    void Global(const char* name, void* object, const char* type)
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, object, type);
        lua_setglobal(g_pLua, name);
    }

    /// Runs `main` (body given) in a run of `kind`; its result, or "error: " and the error.
    std::wstring Run(const std::wstring& body, zeScriptRunKind kind = zeScriptRunKind::Action,
                     const char* operation = "a sort")
    {
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"test.lua";
        // Worked into the refusal messages: the default gives "documents cannot be changed while a
        // sort runs", and a test that passes "an event handler" finds those words there instead.
        run.sOperation = operation;
        // The first entry is the node of the run, which is why zCurrentElement() equals e0 inside
        // a script.
        run.pNode = Entry(0);
        run.pEntry = Entry(0);
        run.bInteractive = false;
        std::wstring out;
        // The body is closed with " end" on the same line, so a Lua comment at its end would
        // swallow the end, and a return has to be its last statement.
        const int rc = zRunScriptText(run, L"function main() " + body + L" end", out);
        return rc == zLUA_OK ? out : L"error: " + out;
    }

    /// An entry of the first section that no entry refers to and that refers to none.
    std::vector<zcEntry*> Unreferenced(size_t n)
    {
        std::vector<zcEntry*> out;
        for (int i = 0; i < Section()->GetNumEntries() && out.size() < n; ++i) {
            zcEntry* e = Entry(i);
            std::vector<zcEntry*> outgoing, incoming;
            zGetRelatedReferences(e, outgoing, incoming);
            // Entries without children are passed over as well, since callers compare or move the
            // children.
            if (outgoing.empty() && incoming.empty() && e->GetNumChildren() > 0)
                out.push_back(e);
        }
        // Can hold fewer than n entries, in section order; callers assert the size before they
        // index it.
        return out;
    }
};

bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// Runs a table of one-line bodies in one Lua state on one document. The rows only read, ask for
// loads or check-outs, or fail, so the document must still be unchanged at the end.
TEST_F(NodeFunctions, TheEdgeCasesOfNilMissingArgumentsAndNoBackEnd)
{
    const struct
    {
        const wchar_t* body;
        const wchar_t* expected;  // the result; for an error ("error: ..."), a part of it
    } cases[] = {
        // Without arguments: a nil section, a false flag, a nil node; the status and the flag.
        {L"local s, f = zRequestLoadAll() return tostring(s) .. ',' .. tostring(f)", L"1,false"},
        {L"local s, f = zRequestLoadAll(section, true, e0, true) return tostring(s) .. ',' .. tostring(f)", L"1,true"},
        // No storage back end: loading and check-out answer true at once; nil answers false.
        {L"return tostring(zRequestLoad(e0)) .. tostring(zRequestLoadSafe(e0)) .. tostring(zRequestModify(e0, false))",
         L"truetruetrue"},
        {L"return tostring(zRequestLoad(nil)) .. tostring(zRequestLoadSafe(nil)) .. tostring(zRequestModify(nil, false))",
         L"falsefalsefalse"},
        // nil as the second argument takes the variant without status.
        {L"return tostring(zRequestModify(e0, nil))", L"true"},
        // The variant with status is reached only when the other one rejects an argument, and
        // refuses a nil status (no binding makes one).
        {L"return zRequestModify(e0, nil, false)", L"error: argument #2 is 'nil'; 'zeChangedStatus' expected"},
        {L"return zRequestModify(e0, false, 1, 2)", L"error: zRequestModify"},
        // Values by name: "" for a missing name and for nil.
        {L"return '[' .. zGetAttributeAsStringByName(e0, 'NoSuchName') .. '][' .. zGetAttributeAsStringByName(nil, 'LemmaSign') .. ']'",
         L"[][]"},
        {L"return zGetAttributeAsStringByName(e0, 'LemmaSign') == e0_lemma and 'same' or 'differs'", L"same"},
        {L"return tostring(zIsHeadword(nil, nil))", L"false"},
        // The lists are filled in place and may not be nil.
        {L"zEntryFindReferred(e0, nil)", L"error: zEntryFindReferred"},
        {L"zGetRelatedReferences(e0, nil, vector_zcEntry__:new_local())", L"error: zGetRelatedReferences"},
        {L"zGetRelatedReferencesOutgoing(e0, nil)", L"error: zGetRelatedReferencesOutgoing"},
        // A nil entry or node: the lists end up empty.
        {L"local a, b = vector_zcEntry__:new_local(), vector_zcEntry__:new_local() a:push_back(e1) b:push_back(e2) "
         L"zGetRelatedReferences(nil, a, b) return a:size() .. ',' .. b:size()",
         L"0,0"},
        // A sort-method file that does not load: nil and the path as passed.
        {L"local m, p = zLoadSortPlugin('/nonexistent/folder/x.zdsort', doc) return tostring(m) .. '|' .. p",
         L"nil|/nonexistent/folder/x.zdsort"},
        {L"local ok, p = zSaveSortPlugin('/nonexistent/folder/x.zdsort', nil) return tostring(ok) .. '|' .. p",
         L"false|/nonexistent/folder/x.zdsort"},
        // The node of the run.
        {L"return tostring(zCurrentElement() == e0)", L"true"},
        // A surplus argument is refused.
        {L"return zGetNodeEntry(e0, e1)", L"error: zGetNodeEntry"},
    };
    {
        // The lemma sign is put into Lua from the C++ side, so the row that compares it with
        // zGetAttributeAsStringByName checks the script's value against the model's and not
        // against itself.
        zcLuaLock lock;
        zLuaPushWide(g_pLua, Entry(0)->GetLemmaSignL());
        lua_setglobal(g_pLua, "e0_lemma");
    }
    for (const auto& c : cases) {
        const std::wstring got = Run(c.body);
        const std::wstring want = c.expected;
        // An expected error is only a part of the real one. The prefix is 7 characters long, so
        // substr(7) leaves "zEntryFindReferred" of "error: zEntryFindReferred", and the message
        // has to contain that name.
        if (want.rfind(L"error: ", 0) == 0) {
            EXPECT_EQ(got.rfind(L"error: ", 0), 0u) << c.body << " gave " << got;
            EXPECT_TRUE(Contains(got, want.substr(7))) << c.body << " gave " << got;
        } else {
            EXPECT_EQ(got, want) << c.body;
        }
    }
    // The node of the run must not outlive it: the same function that gave e0 inside a script
    // gives null here.
    EXPECT_EQ(zCurrentElement(), nullptr) << "outside a run";
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(NodeFunctions, FixAutoNumberingTakesTheEntryVariantForAnEntryAndNilAndTheDictionaryVariantForADictionary)
{
    doc.SetupDefaultAutonumbering();
    zcAttribute* number = doc.GetDTD()->GetElementByID(ELEMID_SENSE)->FindAttributeByName(L"Number");
    ASSERT_NE(number, nullptr);
    // Two entries whose first sense carries a wrong number.
    std::vector<zcNode*> firstSenses;
    std::vector<zcEntry*> entries;
    for (int i = 0; i < Section()->GetNumEntries() && entries.size() < 2; ++i) {
        std::vector<zcNode*> senses;
        Entry(i)->FindDescendantsOfElementType(ELEMID_SENSE, senses);
        if (senses.empty())
            continue;
        entries.push_back(Entry(i));
        firstSenses.push_back(senses[0]);
        // The first sense of an entry should have number 1, so 9 is surely wrong and any
        // renumbering shows.
        senses[0]->SetAttributeI(number, 9);
    }
    ASSERT_EQ(entries.size(), 2u);
    doc.ClearDirty();
    Global("a", entries[0], "zcEntry");
    Global("b", entries[1], "zcEntry");

    EXPECT_EQ(Run(L"zFixAutoNumbering(nil) return 'ok'"), L"ok");
    // The call with nil raises no error and renumbers nothing, so the wrong number is still there
    // for the next call to repair.
    EXPECT_EQ(firstSenses[0]->GetAttributeI(number), 9);
    EXPECT_EQ(Run(L"zFixAutoNumbering(a) return 'ok'"), L"ok");
    EXPECT_EQ(firstSenses[0]->GetAttributeI(number), 1);
    EXPECT_EQ(firstSenses[1]->GetAttributeI(number), 9) << "the entry variant renumbers its entry only";
    EXPECT_TRUE(entries[0]->HasChanged());
    // The second entry still has its 9 at this point, so its repair can only come from the
    // dictionary variant.
    EXPECT_EQ(Run(L"zFixAutoNumbering(dict) return 'ok'"), L"ok");
    EXPECT_EQ(firstSenses[1]->GetAttributeI(number), 1);
    EXPECT_TRUE(entries[1]->HasChanged());
    EXPECT_TRUE(doc.IsDirty());
}

TEST_F(NodeFunctions, TimestampCopiesAreOwnedByLuaAndIndependentOfTheNodeAndOfEachOther)
{
    // Gives entries an attribute whose default type marks it as the date of change.
    // zGetChangedTimestamp is passed no attribute and has to find this one itself, while the Attr
    // variant is handed it.
    zcElement* entryElem = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    auto* changed = new zcAttribute(entryElem);
    changed->SetName(L"DateChanged");
    changed->SetType(ATTR_CDATA);
    changed->SetDefaultType(ATTRDEF_DATECHANGED);
    // The ID is assigned before the attribute joins the element.
    changed->SetID(doc.GetDTD()->AssignTypeID());
    entryElem->AddAttribute(changed);
    // The entries were built before the attribute existed, so they have to be told of it one by
    // one before a value can be set.
    for (int i = 0; i < Section()->GetNumEntries(); ++i)
        Entry(i)->AttributeAdded(changed);
    Entry(0)->SetAttributeS(changed, L"2020-05-06 07:08:09");
    Global("changed", changed, "zcAttribute");
    doc.ClearDirty();
    // The gate's counts run on across runs, so the test works with the difference from here.
    const auto before = zGetScriptGateCounts();

    // Two calls must give two objects. The script drops t1 and collects twice, as Lua can finalize
    // an object in one cycle and free it only in the next, and then writes t3 and t2 to other
    // entries. If the copies shared storage, the times written would be wrong.
    EXPECT_EQ(Run(L"local t1, t2 = zGetChangedTimestamp(e0), zGetChangedTimestampAttr(e0, changed) "
                  L"local t3 = zGetChangedTimestamp(e0) "
                  L"if rawequal(t1, t3) then return 'one object' end "
                  L"t1 = nil collectgarbage() collectgarbage() "
                  L"zSetChangedTimestamp(e1, t3) zSetChangedTimestampAttr(e2, changed, t2) return 'ok'"),
              L"ok");
    EXPECT_EQ(std::wstring(Entry(1)->GetAttributeS(changed)), L"2020-05-06 07:08:09");
    EXPECT_EQ(std::wstring(Entry(2)->GetAttributeS(changed)), L"2020-05-06 07:08:09");
    // The source entry keeps its own time although copies of it were collected and handed on.
    EXPECT_EQ(std::wstring(Entry(0)->GetAttributeS(changed)), L"2020-05-06 07:08:09");
    // Both changes went through the gate: announced once each at the run's end, keeping the
    // times the script set.
    EXPECT_EQ(zGetScriptGateCounts().nEntriesAnnounced - before.nEntriesAnnounced, 2);
    EXPECT_TRUE(doc.IsDirty());

    // A run that may only read changes no time stamp.
    const std::wstring e3 = Entry(3)->GetAttributeS(changed) ? Entry(3)->GetAttributeS(changed) : L"";
    EXPECT_TRUE(Contains(Run(L"zSetChangedTimestamp(e3, zGetChangedTimestamp(e0))", zeScriptRunKind::ReadOnly),
                         L"zSetChangedTimestamp: documents cannot be changed while a sort runs"));
    // GetAttributeS can give null for an entry without a value. Null is turned into an empty
    // string on both sides, since a wstring must not be made from a null pointer.
    EXPECT_EQ(Entry(3)->GetAttributeS(changed) ? Entry(3)->GetAttributeS(changed) : L"", e3);
}

// Covers two ways a script can announce a change itself, zEntryHasChanged and zNodeModified. In
// both the gate has to notice it and leave the entry out of what it announces at the run's end.
TEST_F(NodeFunctions, AnEntryTheScriptAnnouncedItselfIsNotAnnouncedAgain)
{
    const auto before = zGetScriptGateCounts();
    EXPECT_EQ(Run(L"zEntryHasChanged(e1) return 'ok'"), L"ok");
    EXPECT_TRUE(Entry(1)->HasChanged());
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_EQ(g_nEntryChanged, 1) << "announced once, by the script";
    // The gate's own count stays the same, which shows that the single event above came from the
    // script's call and not from the end of the run.
    EXPECT_EQ(zGetScriptGateCounts().nEntriesAnnounced, before.nEntriesAnnounced);

    // zNodeModified of a node of an entry announces that entry: not again at the run's end.
    std::vector<zcNode*> senses;
    Entry(2)->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    ASSERT_FALSE(senses.empty());
    Global("sense", senses[0], "zcNode");
    EXPECT_EQ(Run(L"zNodeModified(doc, sense, true, true) return 'ok'"), L"ok");
    EXPECT_EQ(zGetScriptGateCounts().nEntriesAnnounced, before.nEntriesAnnounced);
    // One request for e1 in the first run and one for e2 in the second, as nAsked is not reset
    // between them. A second request for either entry would make it 3.
    EXPECT_EQ(ctrl.nAsked, 2) << "each entry checked out once";
    EXPECT_TRUE(Contains(Run(L"zNodeModified(doc, sense, true, true)", zeScriptRunKind::ReadOnly),
                         L"zNodeModified: documents cannot be changed while a sort runs"));
}

int g_nLemmaSignChanged = 0;
void CountLemmaSignChanged(zcEntry*, const std::vector<zcEntry*>&, bool)
{
    ++g_nLemmaSignChanged;
}

TEST_F(NodeFunctions, ALemmaSignChangeTheScriptAnnouncedItselfIsNotAnnouncedAgain)
{
    // The lemma sign attribute is passed to the time stamp functions below as a way to write it
    // from a script.
    zcAttribute* lemma = doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    Global("lemma", lemma, "zcAttribute");
    g_nLemmaSignChanged = 0;
    zSetLemmaSignChangedListener(&CountLemmaSignChanged);
    // The lemma sign written (emptied, as an invalid time writes it), then announced by the script.
    EXPECT_EQ(Run(L"zSetChangedTimestampAttr(e1, lemma, zGetChangedTimestampAttr(e1, lemma)) "
                  L"zLemmaSignHasChanged(e1) return 'ok'"),
              L"ok");
    // A second announcement at the run's end would have made this 2.
    EXPECT_EQ(g_nLemmaSignChanged, 1);
    // Not announced by the script: the run's end does it.
    EXPECT_EQ(Run(L"zSetChangedTimestampAttr(e2, lemma, zGetChangedTimestampAttr(e2, lemma)) return 'ok'"), L"ok");
    // The counter goes on from 1, so this run added exactly one announcement although its script
    // made none.
    EXPECT_EQ(g_nLemmaSignChanged, 2);
    // TearDown does not know about this listener, so the test takes it off itself; otherwise it
    // would go on counting in later tests.
    zSetLemmaSignChangedListener(nullptr);
}

TEST_F(NodeFunctions, LemmaSignHasChangedOutsideASectionLogsItsWarningAndChangesNothing)
{
    // Allocated by the document but never added to a section, so it has no parent and the test has
    // to delete it.
    auto* loose = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    loose->SetLemmaSign(L"loose");
    Global("loose", loose, "zcEntry");
    EXPECT_EQ(Run(L"zLemmaSignHasChanged(loose) return 'ok'"), L"ok");
    const std::string log = zcLog::GetRecentLines(50);
    EXPECT_NE(log.find("Warning: zLemmaSignHasChanged called on Entry that is not part of a Section."), std::string::npos)
        << log;
    // A warning alone is not enough: the call must neither mark the document as changed nor attach
    // the entry to anything.
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(loose->GetParent(), nullptr);
    delete loose;
}

TEST_F(NodeFunctions, SortFuzzTestComparesCountPairsAndWithCountZeroOnlyLogsItsStart)
{
    SCountingSort sort;
    Global("sort", &sort, "zcSort");
    EXPECT_EQ(Run(L"zSortFuzzTest(sort, 0, true) return 'ok'"), L"ok");
    EXPECT_EQ(sort.nCompared, 0);
    EXPECT_NE(zcLog::GetRecentLines(5).find("zSortFuzzTest"), std::string::npos);
    // The call with a nil sort raises no error and adds nothing, so the count below comes from the
    // first call alone.
    EXPECT_EQ(Run(L"zSortFuzzTest(sort, 7, false) zSortFuzzTest(nil, 3, true) return 'ok'"), L"ok");
    EXPECT_EQ(sort.nCompared, 7);
    // A negative count wraps to billions of pairs: refused, nothing compared.
    EXPECT_EQ(Run(L"zSortFuzzTest(sort, -1, false) return 'ok'"), L"ok");
    EXPECT_EQ(sort.nCompared, 7);
    // The count is read as an unsigned 32-bit number: -1 becomes 4294967296 - 1 = 4294967295, the
    // number the log names.
    EXPECT_NE(zcLog::GetRecentLines(5).find("zSortFuzzTest: the count 4294967295 is out of range"), std::string::npos);
}

TEST_F(NodeFunctions, SortMethodFilesRoundTripTheLoadedMethodIsTheScriptsAndDocumentScriptsMayNotUseThem)
{
    ASSERT_GT(doc.GetNumSortMethods(), 0u);
    Global("method", doc.GetSortMethod(0), "zcSortMethod");
    const std::string path = (std::filesystem::temp_directory_path() / "nodefunctions-test.zdsort").string();
    // A file left by an earlier run would make the later check that the file exists meaningless.
    std::filesystem::remove(path);
    {
        zcLuaLock lock;
        lua_pushstring(g_pLua, path.c_str());
        lua_setglobal(g_pLua, "path");
    }
    // Taken before the script loads a method, to show that loading does not add it to the
    // document.
    const unsigned methods = doc.GetNumSortMethods();
    // Both functions return the path as a second value, and the script compares it with what it
    // passed. Setting m to nil and collecting destroys the loaded method while Lua still runs, so
    // an object that Lua did not own would show up here.
    EXPECT_EQ(Run(L"local ok, p = zSaveSortPlugin(path, method) if not ok or p ~= path then return 'not saved' end "
                  L"local m, q = zLoadSortPlugin(path, doc) if not m or q ~= path then return 'not loaded' end "
                  L"m = nil collectgarbage() collectgarbage() return 'ok'"),
              L"ok");
    EXPECT_EQ(doc.GetNumSortMethods(), methods) << "the document does not take a loaded method by itself";
    EXPECT_TRUE(std::filesystem::exists(path));

    std::wstring result;
    // The file saved above still exists, so a failure here is a refusal of the function and not of
    // a missing file. The result has to name the function.
    const int rc = zLuaRunTrustedDocumentScript(L"function main() zLoadSortPlugin('" + std::wstring(path.begin(), path.end()) +
                                                    L"', nil) end",
                                                result, "main", {});
    EXPECT_NE(rc, zLUA_OK);
    EXPECT_TRUE(Contains(result, L"zLoadSortPlugin")) << result;
    std::filesystem::remove(path);
}

TEST_F(NodeFunctions, ALoadRequestedFromARunThatMayOnlyReadAnswersFalseWithItsWarning)
{
    // The three answers are joined into one string. In a concatenation zRequestLoadAll gives only
    // its first value, the status, which is -1 here, whereas with no arguments in an action run it
    // is 1.
    EXPECT_EQ(Run(L"return tostring(zRequestLoad(e0)) .. tostring(zRequestLoadSafe(e0)) .. zRequestLoadAll()",
                  zeScriptRunKind::ReadOnly, "an event handler"),
              L"falsefalse-1");
    ASSERT_FALSE(warnings.empty());
    // The first warning belongs to the first call, and the run's operation is part of its text.
    EXPECT_EQ(warnings[0], L"zRequestLoad: entries cannot be loaded while an event handler runs");

    // A value by name loads its entry through the driver in a user's run only.
    SCountingIO io;
    // Loads are answered true at once when there is no driver, so one is installed to make them
    // countable. It is a local object and must be taken out again before the test returns.
    zApp()->AppSetIO(&io);
    const std::wstring lemma = Entry(0)->GetLemmaSignL();
    // The value is still answered, from what the entry holds in memory. Only the load is left out,
    // with a warning in its place.
    EXPECT_EQ(Run(L"return zGetAttributeAsStringByName(e0, 'LemmaSign')", zeScriptRunKind::ReadOnly, "a sort"), lemma);
    EXPECT_EQ(io.nLoads, 0);
    EXPECT_EQ(warnings.back(), L"zGetAttributeAsStringByName: entries cannot be loaded while a sort runs");
    EXPECT_EQ(Run(L"return zGetAttributeAsStringByName(e0, 'LemmaSign')"), lemma);
    // The same call in an action run reaches the driver exactly once.
    EXPECT_EQ(io.nLoads, 1);
    zApp()->AppSetIO(nullptr);
}

TEST_F(NodeFunctions, RelatedReferencesEmptyTheListsThenFillThemAsTheEntrysReferencesSay)
{
    // An entry with two outgoing references and one incoming.
    std::vector<zcEntry*> four = Unreferenced(4);
    ASSERT_EQ(four.size(), 4u);
    zcEntry* found = four[0];
    const moID see = doc.GetDTD()->GetCrossRefTypeByName(L"see")->GetID();
    // Gives the from entry a new references node and adds one "see" reference to it for each
    // target.
    auto refer = [&](zcEntry* from, std::vector<zcEntry*> to) {
        zcNode* refs = doc.AllocateElementByID(ELEMID_REFERENCES);
        from->AddChildOrdered(refs);
        for (zcEntry* t : to)
            static_cast<zcReferences*>(refs)->AddRefEntry(t, see);
    };
    // The first entry refers to the second and third, and the fourth refers to the first: two
    // outgoing references and one incoming.
    refer(found, {four[1], four[2]});
    refer(four[3], {found});
    // The references were added directly to the model, so both the section's cache and the
    // document's state are marked as out of date. Otherwise the lookups could answer from before
    // the change.
    Section()->m_bRebuildRefCache = true;
    doc.MarkReferencesStale();
    std::vector<zcEntry*> outgoing, incoming;
    // The C++ functions are asked first. If these sizes are wrong the preparation has failed, and
    // the script's result would say nothing about the bindings.
    zGetRelatedReferences(found, outgoing, incoming);
    ASSERT_EQ(outgoing.size(), 2u);
    ASSERT_EQ(incoming.size(), 1u);
    std::vector<zcEntry*> referred;
    zEntryFindReferred(found, referred);
    Global("x", found, "zcEntry");
    ASSERT_EQ(referred.size(), 2u);
    // The sizes in the order the script joins them: outgoing, incoming, referred, and outgoing
    // from the function that gives only those.
    const std::wstring expected = L"2,1,2,2";
    // Lists a, b and o start with five copies of x. If they were added to and not emptied first,
    // the sizes would be 7, 6 and 7 in place of 2, 1 and 2. A leftover x in a is reported as
    // "self".
    EXPECT_EQ(Run(L"local a, b, r, o = vector_zcEntry__:new_local(), vector_zcEntry__:new_local(), "
                  L"vector_zcEntry__:new_local(), vector_zcEntry__:new_local() "
                  L"for i = 1, 5 do a:push_back(x) b:push_back(x) o:push_back(x) end "
                  L"zGetRelatedReferences(x, a, b, nil, nil) zEntryFindReferred(x, r) zGetRelatedReferencesOutgoing(x, o) "
                  L"for i = 0, a:size() - 1 do if a[i] == x then return 'self' end end "
                  L"return a:size() .. ',' .. b:size() .. ',' .. r:size() .. ',' .. o:size()"),
              expected);
}

TEST_F(NodeFunctions, EscapedTextReadsBackAndTheDocumentsOwnEntitiesAreResolved)
{
    {
        zcLuaLock lock;
        // Mixes a tag with a quoted attribute, both kinds of quote, a bare ampersand and text
        // outside ASCII, so a round trip fails if any one of them is escaped without being read
        // back.
        lua_pushstring(g_pLua, "<b class=\"x\">\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82 & \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d</b> 'q' > 1");
        lua_setglobal(g_pLua, "text");
    }
    // Reading back is a single pass: "&amp;ndash;" becomes the text "&ndash;" and is not resolved
    // a second time, and an unknown entity stays as written. Without a document, "&ndash;" stays
    // too, but "&amp;" is still resolved.
    const struct
    {
        const wchar_t* body;
        const wchar_t* expected;
    } cases[] = {
        {L"return tostring(zUnescapeXMLCharacters(doc, zEscapeXMLCharacters(doc, text)) == text)", L"true"},
        {L"return tostring(zUnescapeXMLCharacters(doc, zEscapeXMLCharacters_PCDATA(doc, text)) == text)", L"true"},
        {L"return tostring(zUnescapeHTMLCharacters(doc, zEscapeHTMLCharacters(doc, text)) == text)", L"true"},
        {L"return zEscapeXMLCharacters(doc, 'a<b & \"c\"')", L"a&lt;b &amp; &quot;c&quot;"},
        // The document's entities read back; an escaped reference stays a reference's text.
        {L"return zUnescapeXMLCharacters(doc, 'a&ndash;b &amp;ndash; &unknown; &#x3bb;')", L"a\u2013b &ndash; &unknown; \u03bb"},
        {L"return zUnescapeHTMLCharacters(doc, '&hellip;&lt;')", L"\u2026<"},
        {L"return zUnescapeXMLCharacters(nil, 'a&ndash;b&amp;')", L"a&ndash;b&"},
        // "~" in a copy of the text becomes the lemma sign of the node's entry.
        {L"local t = 'a ~ b ~' local r = zExpandTilde(doc, t, e0, false) return t .. '|' .. r", nullptr},
    };
    for (const auto& c : cases) {
        // The row for zExpandTilde has no fixed answer, because it depends on the lemma sign of
        // e0; it is checked after the loop.
        if (!c.expected)
            continue;
        EXPECT_EQ(Run(c.body), c.expected) << c.body;
    }
    const std::wstring lemma = Entry(0)->GetLemmaSignL();
    // Index 7 is the place of the zExpandTilde row, so a row added before it moves the index. The
    // part before the bar shows that the script's own string keeps its tildes.
    EXPECT_EQ(Run(cases[7].body), L"a ~ b ~|a " + lemma + L" b " + lemma);
}

// Follows one pair of entries through a refused attempt, a combination, a repeated call, and a
// save and reopening.
TEST_F(NodeFunctions, CombineHomonymsLeavesOneEntryHoldingBothEntriesSensesInOrder)
{
    std::vector<zcEntry*> two = Unreferenced(2);
    ASSERT_EQ(two.size(), 2u);
    zcElement* entryElem = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    const zcAttribute* pron = entryElem->FindAttributeByID(ATTRID_ENTRY_PRONUNCIATION);
    const zcAttribute* etym = entryElem->FindAttributeByName(L"Etymology");
    ASSERT_TRUE(pron && etym);
    // The two entries are made alike in lemma sign, number and pronunciation, with an empty
    // etymology, so that no field stands in the way of combining them.
    for (zcEntry* e : two) {
        e->SetLemmaSign(L"lime");
        e->SetHomNum(0);
        e->SetAttributeRawByString(pron, L"/la\u026am/", false);
        e->SetAttributeRawByString(etym, L"", false);
    }
    Section()->ResortEntries(false, false, true);
    std::vector<zcNode*> children;
    // Looked up after the sort, because their order in the section decides which entry is kept and
    // whose children come first.
    zcEntry* first = Section()->FindEntries(L"lime")[0];
    zcEntry* second = Section()->FindEntries(L"lime")[1];
    // The later entry's etymology goes over to the first; equal pronunciations are one.
    second->SetAttributeRawByString(etym, L"From Latin", false);
    // Collects the children of the first entry and then those of the second, which is the order
    // the kept entry has to show.
    for (zcEntry* e : {first, second})
        for (int i = 0; i < e->GetNumChildren(); ++i)
            children.push_back(e->GetChild(i));
    const int entries = Section()->GetNumEntries();
    doc.ClearDirty();

    // A refused check-out of the second changes nothing, and the warning names it.
    ctrl.refused = {second};
    // Only the second entry is refused, yet the first must stay untouched as well: the call
    // changes both or neither.
    EXPECT_EQ(Run(L"return tostring(zCombineHomonyms(section, doc))"), L"false");
    EXPECT_EQ(Section()->GetNumEntries(), entries);
    EXPECT_EQ(Section()->FindEntries(L"lime").size(), 2u);
    EXPECT_FALSE(doc.IsDirty());
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), L"zCombineHomonyms: the entry \"lime\" could not be checked out; nothing was changed.");

    ctrl.refused.clear();
    EXPECT_EQ(Run(L"return tostring(zCombineHomonyms(section, doc))"), L"true");
    ASSERT_EQ(Section()->FindEntries(L"lime").size(), 1u);
    zcEntry* kept = Section()->FindEntries(L"lime")[0];
    EXPECT_EQ(kept, first);
    ASSERT_EQ(static_cast<size_t>(kept->GetNumChildren()), children.size());
    // Compares pointers, so the nodes themselves have to move to the kept entry; equal copies
    // would not pass.
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(kept->GetChild(static_cast<int>(i)), children[i]) << i;
    EXPECT_EQ(Section()->GetNumEntries(), entries - 1);
    // The kept entry had no etymology, so taking over the other's value loses nothing.
    EXPECT_EQ(kept->GetAttributeRawAsString(etym), L"From Latin");
    EXPECT_EQ(kept->GetAttributeRawAsString(pron), L"/la\u026am/");
    EXPECT_EQ(doc.GetNumDeleted(), 1u) << "the emptied entry is recorded for the next save";
    EXPECT_TRUE(kept->HasChanged());
    EXPECT_TRUE(doc.IsDirty());
    // Nothing left to combine.
    EXPECT_EQ(Run(L"return tostring(zCombineHomonyms(section, doc))"), L"false");

    // Saved and opened again: one "lime" holding both entries' content in order.
    std::vector<std::wstring> xml;
    // After reopening, the nodes are different objects and pointers are of no use, so their XML is
    // kept for the comparison.
    for (zcNode* c : children)
        xml.push_back(c->GenerateXML(true, true));
    // The process ID in the name keeps test processes that run at the same time from using one
    // file.
    const std::string file = (std::filesystem::temp_directory_path() / ("combine-" + std::to_string(getpid()) + ".zddict")).string();
    std::filesystem::remove(file);
    {
        zcZedraFile io;
        io.SetDoc(&doc);
        ASSERT_EQ(io.SaveAs(zFromUTF8(file)), 0);
        // Parts the driver from the fixture's document before the driver is destroyed at the end
        // of this block.
        io.SetDoc(nullptr);
    }
    zcDocument reopened;
    zcZedraFile io;
    io.AttachDoc(&reopened);
    ASSERT_GT(io.OpenDatasource(zFromUTF8(file)), 0);
    int progress = 0;
    std::wstring status;
    // Reads on while the result is positive. The entries are looked up only after the loop has
    // finished and the driver is detached.
    while (io.LoadDictionary(progress, status) > 0) {
    }
    io.DetachDoc();
    const std::vector<zcEntry*> limes = reopened.GetDictionary()->GetLanguage(0)->FindEntries(L"lime");
    ASSERT_EQ(limes.size(), 1u);
    ASSERT_EQ(static_cast<size_t>(limes[0]->GetNumChildren()), xml.size());
    for (size_t i = 0; i < xml.size(); ++i)
        EXPECT_EQ(limes[0]->GetChild(static_cast<int>(i))->GenerateXML(true, true), xml[i]) << i;
    // One entry fewer than before the combination: the emptied entry did not come back through the
    // file.
    EXPECT_EQ(reopened.GetDictionary()->GetLanguage(0)->GetNumEntries(), entries - 1);
    std::filesystem::remove(file);
}

// Three reasons not to combine, tried in turn on the same entries. Each step sets the numbers so
// that only the reason it is about can apply.
TEST_F(NodeFunctions, CombineHomonymsLeavesEntriesOthersReferToAndNumberedHomonymsApart)
{
    // Holds three entries; the third stays out of it until the last step.
    std::vector<zcEntry*> two = Unreferenced(3);
    ASSERT_EQ(two.size(), 3u);
    two[0]->SetLemmaSign(L"lime");
    two[0]->SetHomNum(1);
    two[1]->SetLemmaSign(L"lime");
    two[1]->SetHomNum(2);
    Section()->ResortEntries(false, false, true);
    EXPECT_EQ(Run(L"return tostring(zCombineHomonyms(section, doc))"), L"false") << "1 and 2 are homonyms";
    EXPECT_EQ(Section()->FindEntries(L"lime").size(), 2u);

    // Without numbers but with two pronunciations: one would be lost, nothing is combined.
    const zcAttribute* pron = doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_PRONUNCIATION);
    // 0 stands for no number, which removes the reason that applied in the first step and leaves
    // the pronunciations as the only obstacle.
    two[0]->SetHomNum(0);
    two[1]->SetHomNum(0);
    two[0]->SetAttributeRawByString(pron, L"/one/", false);
    two[1]->SetAttributeRawByString(pron, L"/two/", false);
    Section()->ResortEntries(false, false, true);
    doc.ClearDirty();
    EXPECT_EQ(Run(L"return tostring(zCombineHomonyms(section, doc))"), L"false");
    EXPECT_EQ(Section()->FindEntries(L"lime").size(), 2u);
    EXPECT_FALSE(doc.IsDirty());
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), L"zCombineHomonyms: the entries \"lime\" hold different values of one field; nothing was combined.");
    // Numbers the pair again, so that their different pronunciations do not decide the outcome of
    // the next step.
    two[0]->SetHomNum(1);
    two[1]->SetHomNum(2);
    Section()->ResortEntries(false, false, true);

    // A third "lime" without number that another entry refers to.
    two[2]->SetLemmaSign(L"lime");
    two[2]->SetHomNum(0);
    Section()->ResortEntries(false, false, true);
    zcNode* refs = doc.AllocateElementByID(ELEMID_REFERENCES);
    two[0]->AddChildOrdered(refs);
    // The referring entry is one of the homonyms itself, which counts as another entry all the
    // same.
    static_cast<zcReferences*>(refs)->AddRefEntry(two[2], doc.GetDTD()->GetCrossRefTypeByName(L"see")->GetID());
    Section()->m_bRebuildRefCache = true;
    doc.MarkReferencesStale();
    doc.ClearDirty();
    EXPECT_EQ(Run(L"return tostring(zCombineHomonyms(section, doc))"), L"false");
    // All three are still there: a reference to one of them stops the whole combination.
    EXPECT_EQ(Section()->FindEntries(L"lime").size(), 3u);
    EXPECT_FALSE(doc.IsDirty());
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(Contains(warnings.back(), L"other entries refer to the entry \"lime\""));
}

// Both variants of zFixAutoNumbering are in the list, because each is a function of its own behind
// the binding and has to be stopped separately.
TEST_F(NodeFunctions, TheChangesAreRefusedInARunThatMayOnlyRead)
{
    const wchar_t* calls[] = {L"zCombineHomonyms(section, doc)", L"zFixLangHomonymNumbers(section, true)",
                              L"zFixAutoNumbering(e0)", L"zFixAutoNumbering(dict)", L"zEntryHasChanged(e0)",
                              L"zExpandNumericEntities(e0, nil)"};
    for (const wchar_t* call : calls) {
        // No row returns a value, so the text looked for can only come from the error that Run
        // passes on.
        const std::wstring got = Run(call, zeScriptRunKind::ReadOnly);
        EXPECT_TRUE(Contains(got, L"documents cannot be changed while a sort runs")) << call << ": " << got;
    }
    EXPECT_FALSE(doc.IsDirty());
}

}  // namespace

namespace {

// Checks first the functions that only answer questions about nodes and lists, then the homonym
// numbers, both as a calculation and as a repair.
TEST_F(NodeFunctions, ListItemsInlineNodesAndHomonymNumbers)
{
    // A sense with its part of speech; the list gets a second item of the same text.
    std::vector<zcNode*> senses;
    Entry(0)->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    ASSERT_FALSE(senses.empty());
    zcNode* sense = senses[0];
    zcAttribute* pos = sense->GetElement()->FindAttributeByName(L"POS");
    zcAttrList* list = pos->GetList();
    ASSERT_TRUE(list && sense->AttributeHasValue(pos));
    const int held = static_cast<int>(sense->GetAttributeListID(pos));
    int twin = 1000;
    // Item 1000 has the same text as the item the sense holds but another ID. With the last
    // argument false only the ID counts and 1000 is not found; with true the equal text is enough.
    // ID 999999 is not in the list and is found neither way.
    list->AddListItem(twin, list->GetTextFromID(held));
    zcNode* text = nullptr;
    std::vector<zcNode*> tes;
    Entry(0)->FindDescendantsOfElementType(ELEMID_TE, tes);
    ASSERT_FALSE(tes.empty());
    for (zcNode* c : tes[0]->GetChildren())
        if (c->IsClass(NODE_TEXTNODE))
            text = c;
    ASSERT_NE(text, nullptr);
    Global("sense", sense, "zcNode");
    Global("list", list, "zcAttrList");
    Global("text", text, "zcNode");
    {
        // The ID is only known at run time, so the table's bodies refer to it by a global name.
        zcLuaLock lock;
        lua_pushinteger(g_pLua, held);
        lua_setglobal(g_pLua, "held");
    }
    const struct
    {
        const wchar_t* body;
        const wchar_t* expected;
    } cases[] = {
        {L"return tostring(zHasListItem(sense, list, held, false))", L"true"},
        {L"return tostring(zHasListItem(sense, list, 1000, false))", L"false"},
        {L"return tostring(zHasListItem(sense, list, 1000, true))", L"true"},
        {L"return tostring(zHasListItem(sense, list, 999999, true))", L"false"},
        {L"return tostring(zHasListItem(nil, list, held, false))", L"false"},
        {L"return tostring(zIsInlineNode(text)) .. tostring(zIsInlineNode(sense)) .. tostring(zIsInlineNode(e0))",
         L"truefalsefalse"},
        {L"return tostring(zIsEntryNode(e0)) .. tostring(zGetNodeEntry(text) == e0) .. tostring(zGetNodeSection(text) == section)",
         L"truetruetrue"},
        {L"return tostring(zGetNodeDoc(text) == doc) .. tostring(zGetNodeDictionary(text) == dict)", L"truetrue"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.body), c.expected) << c.body;

    // Two entries of one lemma sign with wrong numbers: the numbers they get, then the repair.
    std::vector<zcEntry*> two = Unreferenced(2);
    ASSERT_EQ(two.size(), 2u);
    // Both get 5, so neither number is right and both have to change.
    for (zcEntry* e : two) {
        e->SetLemmaSign(L"lime");
        e->SetHomNum(5);
    }
    Section()->ResortEntries(false, false, true);
    zcEntry* first = Section()->FindEntries(L"lime")[0];
    zcEntry* second = Section()->FindEntries(L"lime")[1];
    Global("first", first, "zcEntry");
    Global("second", second, "zcEntry");
    doc.ClearDirty();
    // The numbers are only calculated here: 1 for the first, 2 for the second, and 0 for the entry
    // the last call picks, e0 or, if that is the first, e1. Joined they read "120".
    EXPECT_EQ(Run(L"return zGetRecalculatedHomNum(section, first, nil, nil) .. zGetRecalculatedHomNum(section, second, nil, nil) "
                  L".. zGetRecalculatedHomNum(section, e0 == first and e1 or e0, nil, nil)"),
              L"120");
    // The first entry could be checked out, but since the second cannot, both have to keep their
    // 5. The dirty check below also covers the calculation above.
    ctrl.refused = {second};
    EXPECT_EQ(Run(L"zFixLangHomonymNumbers(section, false) return 'ok'"), L"ok");
    EXPECT_EQ(first->GetHomNum(), 5);
    EXPECT_EQ(second->GetHomNum(), 5);
    EXPECT_FALSE(doc.IsDirty());
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), L"zFixLangHomonymNumbers: the entry \"lime\" could not be checked out; nothing was changed.");
    ctrl.refused.clear();
    g_nHomNumChanged = 0;
    Evt_LemmaHomNumChanged.AddHandler(this, &CountHomNumChanged);
    EXPECT_EQ(Run(L"zFixLangHomonymNumbers(section, false) return 'ok'"), L"ok");
    // TearDown removes only the handler for Evt_EntryChanged, so this one is taken off here.
    Evt_LemmaHomNumChanged.RemoveHandler(this);
    EXPECT_EQ(g_nHomNumChanged, 2) << "the lists follow the new numbers";
    EXPECT_EQ(first->GetHomNum(), 1);
    EXPECT_EQ(second->GetHomNum(), 2);
    EXPECT_TRUE(first->HasChanged() && second->HasChanged());
    EXPECT_TRUE(doc.IsDirty());
}

// Calls the deletion from C++ and not through a script. The refusals come first and must leave the
// entry count and the dirty flag alone; the same entry is deleted only at the end.
TEST_F(NodeFunctions, ADeletionAsAScriptAsksForItRefusesWhatItMayNotDeleteAndChangesNothingThen)
{
    std::vector<zcEntry*> three = Unreferenced(3);
    ASSERT_EQ(three.size(), 3u);
    zcEntry* target = three[0];
    zcEntry* referrer = three[1];
    zcNode* refs = doc.AllocateElementByID(ELEMID_REFERENCES);
    referrer->AddChildOrdered(refs);
    static_cast<zcReferences*>(refs)->AddRefEntry(target, doc.GetDTD()->GetCrossRefTypeByName(L"see")->GetID());
    Section()->m_bRebuildRefCache = true;
    doc.MarkReferencesStale();
    doc.ClearDirty();
    const int entries = Section()->GetNumEntries();

    // The last argument decides about references: with false an entry that others refer to is
    // kept, with true it is deleted together with the references to it.
    EXPECT_FALSE(zDeleteEntryUnattended(Section(), target, false)) << "another entry refers to it";
    EXPECT_EQ(Section()->GetNumEntries(), entries);
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(Contains(warnings.back(), L"is referred to by other entries; nothing was deleted."));
    // The target belongs to the first section and the second is passed, so even the call that
    // would accept references is refused.
    EXPECT_FALSE(zDeleteEntryUnattended(doc.GetDictionary()->GetLanguage(1), target, true)) << "not of that section";
    ctrl.refused = {target};
    EXPECT_FALSE(zDeleteEntryUnattended(Section(), target, true));
    EXPECT_TRUE(Contains(warnings.back(), L"could not be checked out; nothing was deleted."));
    EXPECT_EQ(Section()->GetNumEntries(), entries);
    EXPECT_FALSE(doc.IsDirty());

    ctrl.refused.clear();
    EXPECT_TRUE(zDeleteEntryUnattended(Section(), target, true));
    EXPECT_EQ(Section()->GetNumEntries(), entries - 1);
    // The deletion is recorded in the document, as the stored entry has to go at the next save.
    EXPECT_EQ(doc.GetNumDeleted(), 1u);
    std::vector<zcEntry*> out, in;
    zGetRelatedReferences(referrer, out, in);
    EXPECT_TRUE(out.empty()) << "the reference went with the entry";
    // The referring entry lost a reference, so it has changed as well and must be saved too.
    EXPECT_TRUE(referrer->HasChanged());
    EXPECT_TRUE(doc.IsDirty());
}

}  // namespace

namespace {

/// What xmllint's --xpath prints for an attribute set: one ` Name="value"` line each, the value
/// as XML writes it.
std::vector<std::wstring> XmllintAttributeValues(const std::string& file, const std::string& xpath)
{
    std::vector<std::wstring> out;
    // The shell gets the path expression and the file in single quotes, so neither may contain
    // one; expressions that need quotes use double ones. Messages from xmllint are dropped, and a
    // failed query shows only as an empty result.
    const std::string command = "xmllint --xpath '" + xpath + "' '" + file + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    std::string text;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        text.append(buf, n);
    pclose(p);
    size_t at = 0;
    // Takes the text between =" and the next quote. For LemmaSign="a&amp;b" it starts 2 characters
    // after the equals sign, stops at the closing quote and yields a&b. A quote inside the value
    // is written as an entity, so it cannot end the value early, and the search goes on after the
    // closing quote.
    while ((at = text.find("=\"", at)) != std::string::npos) {
        const size_t end = text.find('"', at + 2);
        out.push_back(zUnescapeXMLCharacters(zFromUTF8(text.substr(at + 2, end - at - 2))));
        at = end + 1;
    }
    return out;
}

// Returns the output as it is, with its final line break, so a caller comparing a count has to add
// one. If the command cannot be started the text is empty.
std::string XmllintText(const std::string& file, const std::string& xpath)
{
    const std::string command = "xmllint --xpath '" + xpath + "' '" + file + "' 2>/dev/null";
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            text.append(buf, n);
        pclose(p);
    }
    return text;
}

// Every entry's headword per section, and the headword of each sense's entry, as a script reads
// them, equal what xmllint reads from the native XML of the same 10,000-entry fixture (Greek and
// Hebrew headwords among them).
TEST_F(NodeFunctions, HeadwordsAScriptListsEqualXmllintsOverTheNativeXML)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nodefunctions-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string base = (dir / "fixture").string();
    ASSERT_TRUE(zWriteFixtureFiles(10000, base));
    zcDocument fixture;
    zBuildFixtureDictionary(fixture, 10000);  // the files' dictionary: the same seed
    const std::string xml = base + ".xml";
    bool greek = false, hebrew = false;
    // A section is finished completely in each round: its lists are built, read by a script and
    // compared.
    for (int s = 0; s < fixture.GetDictionary()->GetNumLanguages(); ++s) {
        zcLanguage* section = fixture.GetDictionary()->GetLanguage(s);
        std::vector<zcEntry*> entries;
        std::vector<zcNode*> senses;
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            entries.push_back(section->GetEntry(i));
            // Takes only senses that are direct children of the entry, as the path Lemma/Sense
            // does in the count below.
            for (zcNode* c : section->GetEntry(i)->GetChildren())
                if (c->GetElementTypeID() == ELEMID_SENSE)
                    senses.push_back(c);
        }
        // Lua gets pointers to these two local vectors, not copies. They are replaced with null at
        // the end of the round, before the vectors are destroyed.
        Global("entries", &entries, "vector<zcEntry*>");
        Global("senses", &senses, "vector<zcNode*>");
        // Run returns a single string, so both lists go into one, a headword per line, with "--"
        // between them. This relies on no headword being "--" or containing a line break.
        const std::wstring listed = Run(
            L"local out = {} for i = 0, entries:size() - 1 do out[#out + 1] = zGetAttributeAsStringByName(entries[i], 'LemmaSign') end "
            L"out[#out + 1] = '--' "
            L"for i = 0, senses:size() - 1 do out[#out + 1] = zGetAttributeAsStringByName(zGetNodeEntry(senses[i]), 'LemmaSign') end "
            L"return table.concat(out, '\\n')");
        std::vector<std::wstring> lines;
        // The text "a\nb\n--\nc" gives the lines a, b, -- and c. The last piece has no line break
        // after it and ends the loop, and an empty headword stays an empty line, so the positions
        // still match.
        for (size_t from = 0;;) {
            const size_t nl = listed.find(L'\n', from);
            lines.push_back(listed.substr(from, nl == std::wstring::npos ? std::wstring::npos : nl - from));
            if (nl == std::wstring::npos)
                break;
            from = nl + 1;
        }
        const auto split = std::find(lines.begin(), lines.end(), L"--");
        ASSERT_NE(split, lines.end()) << listed.substr(0, 200);
        const std::vector<std::wstring> headwords(lines.begin(), split), senseHeadwords(split + 1, lines.end());
        // XPath counts from 1 and the loop from 0, so section 0 is Section[1].
        const std::string section_ = "/zedralexicon/Database/Section[" + std::to_string(s + 1) + "]";
        // Compares whole lists, so a wrong order fails as well as a wrong or missing headword.
        EXPECT_EQ(headwords, XmllintAttributeValues(xml, section_ + "/Lemma/@LemmaSign")) << "section " << s;
        // Each sense's entry: as many as xmllint counts senses, in the entries' order.
        EXPECT_EQ(std::to_string(senseHeadwords.size()) + "\n", XmllintText(xml, "count(" + section_ + "/Lemma/Sense)"));
        std::vector<std::wstring> expanded;
        // The expected list is built in C++ from the same nodes, which tests the way through the
        // script and its bindings.
        for (zcNode* sense : senses)
            expanded.push_back(zGetNodeEntry(sense)->GetLemmaSignL());
        EXPECT_EQ(senseHeadwords, expanded) << "section " << s;
        for (const std::wstring& h : headwords) {
            // These are the Unicode blocks for Greek and Hebrew. One character from each, in any
            // section, is enough; without them the comparison would say nothing about such text.
            greek = greek || std::any_of(h.begin(), h.end(), [](wchar_t c) { return c >= 0x370 && c <= 0x3FF; });
            hebrew = hebrew || std::any_of(h.begin(), h.end(), [](wchar_t c) { return c >= 0x590 && c <= 0x5FF; });
        }
        Global("entries", nullptr, "vector<zcEntry*>");
        Global("senses", nullptr, "vector<zcNode*>");
    }
    EXPECT_TRUE(greek && hebrew) << "the fixture's headwords include Greek and Hebrew";
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The entries a script finds an entry referring to are those its references name in the native
// XML of the fixture, as xmllint reads them.
TEST_F(NodeFunctions, TheEntriesAnEntryRefersToAreThoseXmllintReadsFromTheNativeXML)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("referred-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string base = (dir / "fixture").string();
    ASSERT_TRUE(zWriteFixtureFiles(300, base));
    const std::string xml = base + ".xml";
    zcDocument fixture;
    zBuildFixtureDictionary(fixture, 300);
    // Both queries go over the same Lemma elements in document order, so the same index in the two
    // lists means the same entry. The size check guards that pairing.
    const std::vector<std::wstring> ids = XmllintAttributeValues(xml, "//Lemma/@id");
    const std::vector<std::wstring> signs = XmllintAttributeValues(xml, "//Lemma/@LemmaSign");
    ASSERT_EQ(ids.size(), signs.size());
    std::map<std::wstring, std::wstring> signOf;
    for (size_t i = 0; i < ids.size(); ++i)
        signOf[ids[i]] = signs[i];

    std::vector<zcEntry*> referring;
    for (int s = 0; s < fixture.GetDictionary()->GetNumLanguages(); ++s)
        for (int i = 0; i < fixture.GetDictionary()->GetLanguage(s)->GetNumEntries(); ++i) {
            zcEntry* e = fixture.GetDictionary()->GetLanguage(s)->GetEntry(i);
            for (zcNode* c : e->GetChildren())
                if (c->IsKindOfClass(NODE_REFERENCES) && referring.size() < 12) {
                    referring.push_back(e);
                    break;
                }
        }
    // With too few entries the loop below would pass having checked almost nothing.
    ASSERT_GE(referring.size(), 5u);
    for (zcEntry* e : referring) {
        Global("x", e, "zcEntry");
        // The headwords are joined in the order of the list, so the references have to come in the
        // same order as in the XML.
        const std::wstring got = Run(L"local r = vector_zcEntry__:new_local() zEntryFindReferred(x, r) local out = {} "
                                     L"for i = 0, r:size() - 1 do out[#out + 1] = zGetAttributeAsStringByName(r[i], 'LemmaSign') end "
                                     L"return table.concat(out, '|')");
        std::wstring want;
        // The ID stands in double quotes because the whole expression is put into single quotes
        // for the shell.
        for (const std::wstring& id : XmllintAttributeValues(
                 xml, "//Lemma[@id=\"" + std::to_string(e->GetID()) + "\"]/References/reflemma/@lemmaid")) {
            if (!want.empty())
                want += L"|";
            // An ID without a Lemma gives an empty sign here, so such a reference shows up as an
            // empty piece in the expected text.
            want += signOf[id];
        }
        EXPECT_EQ(got, want) << e->GetLemmaSignL();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
