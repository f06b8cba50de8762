// The document, data block, dictionary, section and entry bindings as scripts reach them: on the
// program's document through the edit gate (refusals, insert handling once, change flags, the
// run end's follow-ups) and on documents and objects a script builds itself.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// Runs short Lua scripts against a document built in C++ and then checks, from the C++ side, what
// the scripts did or were refused. SetUp makes the document the application's current one, opens
// Lua and puts the document and one headword into the globals doc and hw. Run wraps a script body
// into main, executes it and gives back "ok" or the error text, which the tests compare or search.
// File-level counters, raised by event handlers, show how often a follow-up ran, and the change
// flags show what a save would still have to write. ClearState must come before a step whose flags
// are to be judged, because building and editing the document can set them too.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

// The program's insert handling as a script reaches it (its binding is the global functions'):
// a whole command, tagged so that the gate sees it run.
int InsertHandling(lua_State* L, zsLuaFailure& f)
{
    // The checks stop at the first one that fails. The entry must be given and not be nil, the
    // boolean may be left out, and a third argument is an error.
    if (!zLuaCheckObject(L, 1, "zcEntry", f, zLUA_NIL_REFUSED) || !zLuaCheckBoolean(L, 2, f, zLUA_OPTIONAL) ||
        !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "Helper_OnInsertNewLemma");
    auto* entry = static_cast<zcEntry*>(zLuaToObject(L, 1));
    // A missing second argument counts as true, so Helper_OnInsertNewLemma(e) does the same as
    // Helper_OnInsertNewLemma(e, true).
    const bool dirty = zLuaToBoolean(L, 2, true);
    // The scope object has to be made before the handling is called and lives until the function
    // returns, so the whole command runs inside it. When the gate does not allow the call, the
    // function returns before it has touched the entry.
    zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_COMMAND, "Helper_OnInsertNewLemma", 1));
    if (!gate.Allowed())
        return 0;
    Helper_OnInsertNewLemma(entry, dirty);
    return 0;
}

// Plain globals, because the handlers that raise them are lambdas without captures and cannot
// reach the fixture's members. SetUp zeroes the first three; the count of changed entries is
// zeroed by the test that listens for it.
int g_nInserted = 0, g_nResorted = 0, g_nStylesChanged = 0, g_nEntriesChanged = 0;

// What a save of the document sees: the homonym numbers of the `hw` group, whether the last entry
// of it is flagged new, and the dirty flag, which it then clears as a save does.
std::vector<int> g_aSavedNumbers;
// Both are overwritten on each call of SaveLike that the gate allows, so they describe the latest
// save and need no reset between runs.
bool g_bSavedNew = false, g_bSavedDirty = false;
int SaveLike(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcDocument", f, zLUA_NIL_REFUSED) || !zLuaCheckString(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "SaveLike");
    auto* doc = static_cast<zcDocument*>(zLuaToObject(L, 1));
    const std::wstring lemma = zLuaToWide(L, 2);
    // The gate is opened before the entries are read. A run that has inserted an entry still owes
    // its insert handling at this point, and the tests expect the homonym numbers below to be
    // those given by that handling.
    zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_DOCUMENT_LIFE, "Save", 1));
    if (!gate.Allowed())
        return 0;
    // One test saves in two runs; without clearing, the numbers of the first save would stand
    // before those of the second.
    g_aSavedNumbers.clear();
    const std::vector<zcEntry*> group = doc->GetSection(0)->FindEntries(lemma.c_str());
    for (zcEntry* e : group)
        g_aSavedNumbers.push_back(e->GetHomNum());
    // The empty check comes first because back() on an empty vector is undefined. For a lemma sign
    // that is not in the section the answer is false.
    g_bSavedNew = !group.empty() && group.back()->IsNew();
    // Read before ClearDirty below; the other way round the flag would be false whatever the
    // script had changed.
    g_bSavedDirty = doc->IsDirty();
    doc->ClearDirty();
    return 0;
}

// GoogleTest makes a new fixture object for each test, so no test sees another's document, GUID or
// Lua globals. Members that scripts need are reached through Lua globals set in SetUp.
class DocumentBindings : public ::testing::Test
{
protected:
    // The fixture owns the document, while the application context is handed the bare pointer.
    // AppDeleteDoc is therefore called before this member lets the document go.
    std::unique_ptr<zcDocument> held = std::make_unique<zcDocument>();
    // Borrowed from held: section 0, valid as long as that document lives.
    zcLanguage* section = nullptr;
    // Made anew for each test and used as the key of the one data block; scripts do not know its
    // value and get it through GetID.
    zGUID guid{};
    std::wstring headword;  // of an entry alone of its lemma sign

    void SetUp() override
    {
        // The short fixture dictionary has two sections, which is why the refusal texts for
        // section and language indexes name the range 0..1.
        zBuildFixtureDictionary(*held, 12, 3, zeFixtureShape::Short);
        section = held->GetSection(0);
        // Takes the first entry whose lemma sign is found just once. Tests that insert one more
        // entry with this sign can then count on a group of exactly two, numbered 1 and 2.
        for (int i = 0; headword.empty() && i < section->GetNumEntries(); ++i)
            if (section->FindEntries(section->GetEntry(i)->GetLemmaSign()).size() == 1)
                headword = section->GetEntry(i)->GetLemmaSignL();
        ASSERT_FALSE(headword.empty());
        // Tops the style sets up to three, so that 2 is the last valid index. The refused calls
        // with index 3 expect the range 0..2 in their text.
        while (held->GetNumStyleSets() < 3)
            held->AddStyleSet(new zcStyles(L"extra"));
        zCreateGUID(guid);
        // The size 4 is passed on its own because the data has a zero byte inside; measured as a C
        // string it would end after "ab".
        held->SetBlock(guid, 0, L"Ruler tool", "ab\0c", 4);
        // Building the dictionary, the style sets and the block may have set change flags. They
        // are cleared here so that Clean() holds when a test starts.
        ClearState();
        // This makes held the program's document. The refusals of life calls depend on it; a
        // document that is not the current one accepts the same calls.
        zApp()->AppSetDoc(held.get());
        ASSERT_TRUE(zLuaInit());
        {
            // Held while g_pLua is used directly and released at the closing brace, before a
            // script is run.
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            // With nullptr in place of a table name the function becomes a global, which is how
            // the scripts call it.
            zLuaAddFunction(g_pLua, nullptr, "Helper_OnInsertNewLemma", zLuaEntry<InsertHandling>);
            zLuaAddFunction(g_pLua, nullptr, "SaveLike", zLuaEntry<SaveLike>);
            zLuaPushObject(g_pLua, held.get(), "zcDocument");
            lua_setglobal(g_pLua, "doc");
            // Lua strings are bytes, so the wide headword is handed over as UTF-8; the bindings
            // turn it back to wide text when a script passes it on.
            lua_pushstring(g_pLua, zToUTF8(headword).c_str());
            lua_setglobal(g_pLua, "hw");
        }
        zInstallScriptRuns();
        // Many tests provoke failures on purpose. They read the text from what Run returns, so the
        // reporter has nothing to do.
        zSetScriptFailureReporter([](const std::wstring&) {});
        g_nInserted = g_nResorted = g_nStylesChanged = 0;
        // The fixture's address is the key under which TearDown removes the handlers. They are
        // added last, so events raised while the document was being built are not counted.
        Evt_LemmaInserted.AddHandler(this, [](zcEvent*, void*, void*, void*) { ++g_nInserted; });
        Evt_LemmasResorted.AddHandler(this, [](zcEvent*, void*, void*, void*) { ++g_nResorted; });
        Evt_StylesChanged.AddHandler(this, [](zcEvent*, void*, void*, void*) { ++g_nStylesChanged; });
    }
    // Goes from the outside in: the handlers first, since their key is an object about to be
    // destroyed, then the reporter, run sequence and gate, then Lua itself. The document leaves
    // the application context last, so it is still there while the Lua state closes.
    void TearDown() override
    {
        Evt_LemmaInserted.RemoveHandler(this);
        Evt_LemmasResorted.RemoveHandler(this);
        Evt_StylesChanged.RemoveHandler(this);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        zApp()->AppDeleteDoc();
    }

    // Brings the document to the state a save would leave: the dirty flag, the flags of its parts
    // and the edited flags of the entries in each section are taken back. It works on the C++
    // objects directly, because a script is refused these calls on the program's document.
    void ClearState()
    {
        held->ClearDirty();
        held->m_bUsersChanged = held->m_bStylesChanged = held->m_bDTDChanged = held->m_bPluginsChanged = false;
        held->m_bSortingChanged = held->m_bRootNodeChanged = held->m_bReferencesChanged = false;
        for (int s = 0; s < held->GetNumSections(); ++s)
            for (int i = 0; i < held->GetSection(s)->GetNumEntries(); ++i)
                held->GetSection(s)->GetEntry(i)->ClearEditedFlags();
    }

    // Looks at the dirty flag and at the flags for data blocks, root node, sorting and styles. The
    // flags for users, DTD and references, and those on the entries themselves, are not part of
    // the answer, so a test that depends on one of them has to check it separately.
    bool Clean() const
    {
        return !held->IsDirty() && !held->m_bPluginsChanged && !held->m_bRootNodeChanged && !held->m_bSortingChanged &&
               !held->m_bStylesChanged;
    }

    // Returns "ok" or "error: " and the message. A failed assert inside a script comes back in the
    // same way, so its second argument, such as 'two' or 'copy', shows up in the test output and
    // tells which step failed. The body is joined with the closing end on one line, so a Lua line
    // comment in it would swallow that end.
    static std::wstring Run(const std::wstring& body, zeScriptRunKind kind = zeScriptRunKind::Action)
    {
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"test.lua";
        // This wording goes into the refusals of a read-only run: with "a sort" they say that
        // documents cannot be changed while a sort runs. Tests compare that sentence, so both have
        // to change together.
        run.sOperation = "a sort";
        std::wstring out;
        const int rc = zRunScriptText(run, L"function main() " + body + L" end", out);
        // What a successful run leaves in out is dropped; a test that wants a value from a script
        // asserts it inside the script.
        return rc == zLUA_OK ? L"ok" : L"error: " + out;
    }

    // GoogleTest messages are narrow streams, so wide text is turned into UTF-8 before it is
    // printed.
    static std::string N(const std::wstring& w) { return zToUTF8(w); }
};

// Searches for a part of the error text and does not compare the whole. A case can therefore stop
// where the text depends on the fixture, as "index -1 out of range 0.." does before the number of
// entries.
#define EXPECT_REFUSED(out, text) \
    EXPECT_NE((out).find(text), std::wstring::npos) << N(out)

TEST_F(DocumentBindings, LifeCallsAndBadIndexesOnTheProgramsDocumentAreRefusedAndChangeNothing)
{
    // The count and the dictionary pointer are taken before the first script, and each refused
    // call is measured against them.
    const int entries = section->GetNumEntries();
    const zcDictionary* dict = held->GetDictionary();
    // Each row pairs a script with a part of its refusal. The index cases mostly ask for the first
    // value past the end: with three style sets GetStyleSet(3) is refused, and
    // GetEntry(GetNumEntries()) is one past the last entry.
    const struct
    {
        const wchar_t* script;
        const wchar_t* refusal;
    } cases[] = {
        {L"doc:DeleteDoc()", L"DeleteDoc: the program holds this document"},
        {L"doc:Destroy()", L"Destroy: the program holds this document"},
        {L"doc:CreateDoc('Zedra')", L"CreateDoc: the program holds this document"},
        {L"doc:OnLoaded()", L"OnLoaded: the program holds this document"},
        {L"doc:SetDictionary(doc:GetDictionary())", L"SetDictionary: the program holds this document"},
        {L"doc:SetDictionary(zcDictionary:new())", L"SetDictionary: the program holds this document"},
        {L"doc:GetDictionary():Destroy()", L"Destroy: the program holds this document"},
        {L"doc:GetDictionary():SetDoc(nil)", L"SetDoc: the program holds this document"},
        {L"zcDictionary:new():SetDoc(doc)", L"SetDoc: the program holds this document"},
        // a new structure in place of the one the entries use
        {L"doc:CreateDefaultZedraDTD()", L"CreateDefaultZedraDTD: the document's structure cannot be replaced"},
        {L"doc:CreateEmptyZedraDTD()", L"CreateEmptyZedraDTD: the document's structure cannot be replaced"},
        {L"doc:CreateEmptyTermDTD()", L"CreateEmptyTermDTD: the document's structure cannot be replaced"},
        {L"doc:GetSection(99)", L"index 99 out of range 0..1 in function 'GetSection'"},
        {L"doc:GetDictionary():GetLanguage(2)", L"index 2 out of range 0..1 in function 'GetLanguage'"},
        {L"local s = doc:GetSection(0) s:GetEntry(s:GetNumEntries())", L"in function 'GetEntry'"},
        {L"doc:GetSection(0):GetEntry(-1)", L"index -1 out of range 0.."},
        {L"doc:GetStyleSet(3)", L"index 3 out of range 0..2 in function 'GetStyleSet'"},
        {L"doc:GetOrderByIndex(3)", L"in function 'GetOrderByIndex'"},
        {L"doc:GetSortMethod(doc:GetNumSortMethods())", L"in function 'GetSortMethod'"},
        {L"doc:GetBlock(1)", L"index 1 out of range 0..0 in function 'GetBlock'"},
        {L"doc:SetFilter(2, nil)", L"index 2 out of range 0..1 in function 'SetFilter'"},
        {L"doc:GetCurrentFilter(5)", L"in function 'GetCurrentFilter'"},
        {L"doc:SetCurrentStyleSet(3)", L"index 3 out of range 0..2 in function 'SetCurrentStyleSet'"},
        {L"doc:DeleteStyleSet(7)", L"in function 'DeleteStyleSet'"},
        {L"doc:ClearDirty()", L"ClearDirty: only saving the document clears what it has still to write"},
        {L"doc:ClearDeleted()", L"ClearDeleted: only saving the document clears"},
        {L"doc:GetSection(0):GetEntry(0):ClearEditedFlags()", L"ClearEditedFlags: only saving the document clears"},
        {L"doc:GetSection(0):GetEntry(0):SetChanged(false, false)", L"SetChanged: only saving the document clears"},
        {L"doc:GetSection(0):GetEntry(0):SetNew(false, false)", L"SetNew: only saving the document clears"},
    };
    // The rows share one document with no reset between them. That works because a refused call
    // must leave nothing behind; a row that did change something would fail here and could also
    // upset the rows after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.script));
        EXPECT_REFUSED(Run(c.script), c.refusal);
        EXPECT_TRUE(Clean());
        // Pointers are compared, so a dictionary or section replaced by an equal one would be
        // noticed as well.
        EXPECT_EQ(held->GetDictionary(), dict);
        EXPECT_EQ(held->GetSection(0), section);
        EXPECT_EQ(section->GetNumEntries(), entries);
        EXPECT_EQ(held->GetDocumentType(), L"Zedra");
    }
}

TEST_F(DocumentBindings, BlocksCrossAsByteStringsAndAreASettingsChange)
{
    // The block's bytes, the zero inside included, and the copy sequence into the same pair.
    EXPECT_EQ(Run(L"local b = doc:GetBlock(0) "
                  L"assert(b:GetData() == 'ab\\0c' and b:GetSize() == 4 and b:GetName() == 'Ruler tool', 'read') "
                  L"assert(doc:GetBlockByID(b:GetID(), 1) == nil, 'absent pair') "
                  L"doc:SetBlock(b:GetID(), 1, b:GetName(), b:GetData(), b:GetSize()) "
                  L"local c = doc:GetBlockByID(b:GetID(), 1) "
                  L"assert(c:GetData() == b:GetData() and c:GetBlockNum() == 1, 'copy')"),
              L"ok");
    // An ASSERT, since the next line reads block 1 and must not run if the copy was not stored.
    ASSERT_EQ(held->GetNumBlocks(), 2u);
    // The expected string is given its length; built from the bare literal it would hold two bytes
    // and not four.
    EXPECT_EQ(held->GetBlock(1)->GetBytes(), std::string("ab\0c", 4));
    EXPECT_TRUE(held->IsDirty());
    EXPECT_TRUE(held->m_bPluginsChanged);

    // The same pair replaces; a shorter size keeps that many bytes.
    ClearState();
    // The pair of this GUID and number 0 exists since SetUp, so its data is replaced and no third
    // block appears. Of the three bytes in 'xyz' the size 2 keeps "xy".
    EXPECT_EQ(Run(L"local b = doc:GetBlock(0) doc:SetBlock(b:GetID(), 0, 'Ruler tool', 'xyz', 2)"), L"ok");
    EXPECT_EQ(held->GetNumBlocks(), 2u);
    EXPECT_EQ(held->GetBlockByID(guid, 0)->GetBytes(), "xy");

    // A size beyond the data: refused, nothing stored, nothing marked.
    ClearState();
    // The size is measured against the length of the Lua string. For 'abc' that is 3, so even 4 is
    // refused: the zero that ends the string in memory does not count as data.
    const struct
    {
        const wchar_t* script;
        const wchar_t* refusal;
    } refused[] = {
        {L"local b = doc:GetBlock(0) doc:SetBlock(b:GetID(), 5, 'big', 'abc', 10)",
         L"the size 10 is larger than the data (3 bytes); nothing was stored"},
        {L"local b = doc:GetBlock(0) doc:SetBlockLoad(b:GetID(), 0, 'big', 'abc', 4)", L"the size 4 is larger"},
        // A block the document holds is const: its changing methods refuse it.
        {L"doc:GetBlock(0):Set('x', 'abc', 3)", L"'Set'"},
        {L"doc:GetBlock(0):Destroy()", L"'Destroy'"},
        {L"local b = doc:GetBlock(0) doc:GetBlock(0):Create(b:GetID(), 0, 'x', 'abc', 3)", L"'Create'"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(N(c.script));
        EXPECT_REFUSED(Run(c.script), c.refusal);
        EXPECT_TRUE(Clean());
    }
    // Still the block from SetUp and its copy. Had the call with number 5 stored anything, there
    // would be three.
    EXPECT_EQ(held->GetNumBlocks(), 2u);
    EXPECT_EQ(held->GetBlockByID(guid, 0)->GetBytes(), "xy");
}

TEST_F(DocumentBindings, AnInsertedEntryAndAHomonymGetTheInsertHandlingOnceAtTheRunEnd)
{
    const int before = section->GetNumEntries();
    // One word is new to the section, the other already has an entry. AllocateElementByID returns
    // a more general type, so the cast is needed before SetLemmaSign can be called. Inside the run
    // the number is still 0, because the handling waits for the run's end.
    EXPECT_EQ(Run(L"local s = doc:GetSection(0) "
                  L"for _, w in ipairs({'ñandú', hw}) do "
                  L"  local e = tolua.cast(doc:AllocateElementByID(4), 'zcEntry') e:SetLemmaSign(w) s:InsertEntry(e) "
                  L"  assert(e:GetHomNum() == 0, 'not numbered yet') end"),
              L"ok");
    ASSERT_EQ(section->GetNumEntries(), before + 2);
    // One event for each inserted entry, although both were inserted in a single run.
    EXPECT_EQ(g_nInserted, 2);
    const std::vector<zcEntry*> homonyms = section->FindEntries(headword.c_str());
    // Must hold before the two elements are read by index.
    ASSERT_EQ(homonyms.size(), 2u);
    // The entry that was there before takes number 1, though the script did not touch it, and the
    // inserted one follows as 2.
    EXPECT_EQ(homonyms[0]->GetHomNum(), 1);
    EXPECT_EQ(homonyms[1]->GetHomNum(), 2);
    EXPECT_TRUE(homonyms[1]->IsNew());
    const std::vector<zcEntry*> nandu = section->FindEntries(L"ñandú");
    ASSERT_EQ(nandu.size(), 1u);
    EXPECT_TRUE(nandu[0]->IsNew());
    EXPECT_TRUE(held->IsDirty());
    // Comparing neighbours is enough to show that the whole section is in order. The condition i +
    // 1 < count keeps the second index inside and skips the loop for a section with fewer than two
    // entries; equal neighbours are accepted.
    for (int i = 0; i + 1 < section->GetNumEntries(); ++i)
        EXPECT_LE(section->CmpLemmaSignsAndHomNum(section->GetEntry(i), section->GetEntry(i + 1)), 0) << i;
}

TEST_F(DocumentBindings, AScriptRunningTheInsertHandlingItselfReadsTheNumbersAtOnceAndTheRunEndDoesNotRepeatIt)
{
    // Calling the handling in the script brings it forward: the new entry reads as number 2 in the
    // same run, where an insert alone would still show 0.
    EXPECT_EQ(Run(L"local s = doc:GetSection(0) "
                  L"local e = tolua.cast(doc:AllocateElementByID(4), 'zcEntry') e:SetLemmaSign(hw) s:InsertEntry(e) "
                  L"Helper_OnInsertNewLemma(e, true) "
                  L"local all = s:FindEntries(hw) "
                  L"assert(all:size() == 2, 'two') "
                  L"assert(e:GetHomNum() == 2, 'numbered at once: ' .. e:GetHomNum())"),
              L"ok");
    // One event and not two. The explicit call has settled what the insert left for the run's end.
    EXPECT_EQ(g_nInserted, 1);
    EXPECT_TRUE(held->IsDirty());
}

TEST_F(DocumentBindings, ASaveInTheRunWritesTheInsertedEntryHandledAndLeavesTheDocumentClean)
{
    // The script does not call the insert handling itself. The number 2 that it reads after
    // SaveLike comes from the handling being brought forward when the save is let through the
    // gate.
    EXPECT_EQ(Run(L"local e = tolua.cast(doc:AllocateElementByID(4), 'zcEntry') e:SetLemmaSign(hw) "
                  L"doc:GetSection(0):InsertEntry(e) SaveLike(doc, hw) "
                  L"assert(e:GetHomNum() == 2, 'numbered before the save')"),
              L"ok");
    // The existing entry and the inserted one, as they stood when the save read them.
    EXPECT_EQ(g_aSavedNumbers, (std::vector<int>{1, 2}));
    EXPECT_TRUE(g_bSavedNew);
    // The document was still marked changed when the save began; the flag went down only with the
    // save itself.
    EXPECT_TRUE(g_bSavedDirty);
    EXPECT_EQ(g_nInserted, 1);
    // Nothing was left for the run end: the saved document stays clean.
    EXPECT_FALSE(held->IsDirty());
    // A change after the save is still announced at the run end.
    EXPECT_EQ(Run(L"local e = doc:GetSection(0):GetEntry(0) SaveLike(doc, hw) e:SetHomNum(e:GetHomNum())"), L"ok");
    // The script set the homonym number to the value it already had, and that still counts as a
    // change. SaveLike cleared the flag earlier in the same run, so it can only have been set
    // afterwards.
    EXPECT_TRUE(held->IsDirty());
}

TEST_F(DocumentBindings, ANodeMadeWithNewLocalJoinsNoTree)
{
    const int before = section->GetNumEntries();
    // An object made with the call form or new_local is freed by Lua's collector. In a tree it
    // would have a second owner, and the document would be left with a pointer to a freed node.
    EXPECT_REFUSED(Run(L"local e = zcEntry() e:SetLemmaSign('x') doc:GetSection(0):InsertEntry(e)"),
                   L"InsertEntry: a node made with new_local joins no tree");
    // The same rule at the general tree call, so that going round InsertEntry does not get past
    // it.
    EXPECT_REFUSED(Run(L"local e = zcEntry:new_local() doc:GetSection(0):AddChildLast(e)"),
                   L"AddChildLast: a node made with new_local joins no tree");
    // Also in a section the script made.
    EXPECT_REFUSED(Run(L"local s = zcLanguage:new() s:InsertEntry(zcEntry:new_local())"),
                   L"a node made with new_local joins no tree");
    // Neither attempt has added an entry, and the document has nothing new to save.
    EXPECT_EQ(section->GetNumEntries(), before);
    EXPECT_TRUE(Clean());
}

TEST_F(DocumentBindings, ALemmaSignSetOnTheProgramsDocumentIsResortedAtTheRunEnd)
{
    // The script reads its new lemma sign at once, while the entry keeps its place until the run
    // ends.
    EXPECT_EQ(Run(L"local e = doc:GetSection(0):GetEntry(0) e:SetLemmaSign('zzzz-last') "
                  L"assert(e:GetLemmaSign() == 'zzzz-last')"),
              L"ok");
    // Looked up by its sign, because after the resort the entry is no longer expected at index 0.
    const std::vector<zcEntry*> moved = section->FindEntries(L"zzzz-last");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0]->HasChanged());
    for (int i = 0; i + 1 < section->GetNumEntries(); ++i)
        EXPECT_LE(section->CmpLemmaSignsAndHomNum(section->GetEntry(i), section->GetEntry(i + 1)), 0) << i;
}

TEST_F(DocumentBindings, SettingsCallsSetTheChangeFlagsTheSaveReads)
{
    // Each row names the flag that its call must set. Dictionary and section settings count
    // towards the root node, sort methods have a flag of their own.
    const struct
    {
        const wchar_t* script;
        // A pointer to member, so one loop can check a different flag of the document for each
        // row.
        bool zcDocument::*flag;
    } cases[] = {
        {L"doc:GetDictionary():SetCopyright('© 2026')", &zcDocument::m_bRootNodeChanged},
        {L"doc:GetDictionary():SetDatabaseName('Renamed')", &zcDocument::m_bRootNodeChanged},
        {L"doc:GetDictionary():SetSoundPath('/tmp/sounds')", &zcDocument::m_bRootNodeChanged},
        {L"doc:GetSection(1):SetName('Kölsch')", &zcDocument::m_bRootNodeChanged},
        {L"doc:GetSection(1):SetOptions(LANG_NOUNCLASSES + LANG_RTL)", &zcDocument::m_bRootNodeChanged},
        {L"doc:GetSection(1):SetAlphabetQuicklinks('A=a|B=b')", &zcDocument::m_bRootNodeChanged},
        {L"assert(doc:GetSection(1):SetClickScript('print(1)') == 'print(1)')", &zcDocument::m_bRootNodeChanged},
        {L"assert(doc:GetSection(1):SetSearchScript('return 1') == 'return 1')", &zcDocument::m_bRootNodeChanged},
        {L"local m = zcSortMethod:new() doc:AddSortMethod(m)", &zcDocument::m_bSortingChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.script));
        // Needed for each row, as most rows expect the same flag and one left by the row before
        // would hide a call that sets nothing.
        ClearState();
        EXPECT_EQ(Run(c.script), L"ok");
        // unique_ptr has no ->* operator, so the document is dereferenced before the member
        // pointer is applied.
        EXPECT_TRUE((*held).*(c.flag));
        EXPECT_TRUE(held->IsDirty());
    }
    // A second run reads back what the rows stored, which shows that the values outlast the run
    // that set them. The option value 6 is the sum of the two flags passed above.
    EXPECT_EQ(Run(L"local d = doc:GetDictionary() "
                  L"assert(d:GetCopyright() == '© 2026' and d:GetDatabaseName() == 'Renamed', 'metadata') "
                  L"assert(d:GetURL() == '' or type(d:GetURL()) == 'string', 'url') "
                  L"assert(doc:GetSection(1):GetOptions() == 6, 'options') "
                  L"assert(doc:GetSection(1):GetName() == 'Kölsch', 'name') "
                  L"assert(doc:GetSection(1):GetClickScript() == 'print(1)', 'click')"),
              L"ok");
    // Read in C++ as well, so the sign outside ASCII has been converted properly and has not just
    // come back to Lua as the same bytes.
    EXPECT_EQ(std::wstring(held->GetDictionary()->GetCopyright()), L"© 2026");
}

TEST_F(DocumentBindings, ANewSortMethodResortsTheSectionOnceAtTheRunEnd)
{
    // The method is set twice in one run. Each call asks for a resort, and the requests are merged
    // into one at the run's end.
    EXPECT_EQ(Run(L"local m = zcSortMethod:new() doc:AddSortMethod(m) "
                  L"local s = doc:GetSection(0) s:SetSortMethod(m) s:SetSortMethod(m) "
                  L"assert(s:GetSectionSortMethod() == m)"),
              L"ok");
    EXPECT_EQ(g_nResorted, 1);
    EXPECT_TRUE(held->m_bSortingChanged);
    // The document takes over a method the script made with new (one Lua frees, made with
    // new_local or the call form, is refused): Lua can no longer take it back or free it.
    EXPECT_NE(Run(L"doc:AddSortMethod(zcSortMethod())").find(L"AddSortMethod: the object was made with new_local"),
              std::wstring::npos);
    // The refused method is garbage but may not have been collected yet. It has to go before the
    // baseline is read, or its collection would later raise the count and look like a freed
    // document method.
    Run(L"collectgarbage() collectgarbage()");  // the refused one goes
    const long long collected = zLuaCollectedCount(g_pLua);
    // Serves twice: as the count before the addition and, after it, as the index of the added
    // method.
    const unsigned methods = held->GetNumSortMethods();
    // The script tries to take the method back, drops its last reference and forces the collector.
    // If Lua still owned the object, it would be freed here while the document holds it.
    EXPECT_EQ(Run(L"local m = zcSortMethod:new() doc:AddSortMethod(m) "
                  L"assert(not tolua.takeownership(m), 'taken back') m = nil collectgarbage() collectgarbage()"),
              L"ok");
    ASSERT_EQ(held->GetNumSortMethods(), methods + 1);
    // An unchanged count means that the collector has freed no object since the baseline.
    EXPECT_EQ(zLuaCollectedCount(g_pLua), collected);
    EXPECT_EQ(held->GetSortMethod(methods)->GetDocument(), held.get());
}

TEST_F(DocumentBindings, DeletingTheSectionsSortMethodFallsBackToCodePointsAndKillsTheMethodsValue)
{
    // Handed to the document below, and deleted by the script through DeleteSortMethod. The
    // pointer must not be used after that run.
    zcSortMethod* method = new zcSortMethod;
    held->AddSortMethod(method);
    section->SetSortMethod(method);
    // Adding and assigning the method can set the sorting flag, so it is taken back to make sure
    // that the deletion sets it.
    ClearState();
    // The name kept is global on purpose: a local would end with the run, and the next script
    // needs the old value.
    EXPECT_EQ(Run(L"kept = doc:GetSection(0):GetSectionSortMethod() "
                  L"doc:DeleteSortMethod(doc:GetSortMethodIndex(kept))"),
              L"ok");
    // The section must let go of the method as well, or it would go on sorting through a deleted
    // object.
    EXPECT_EQ(section->GetSectionSortMethod(), nullptr);
    EXPECT_TRUE(held->m_bSortingChanged);
    EXPECT_TRUE(held->IsDirty());
    // The entries have to be in the order that holds without a method, so the deletion must also
    // have led to a resort.
    for (int i = 0; i + 1 < section->GetNumEntries(); ++i)
        EXPECT_LE(section->CmpLemmaSignsAndHomNum(section->GetEntry(i), section->GetEntry(i + 1)), 0) << i;
    // Stored because two checks look at the same text: it must name the called function and say
    // that the object was deleted.
    const std::wstring out = Run(L"doc:GetSortMethodIndex(kept)");
    EXPECT_REFUSED(out, L"GetSortMethodIndex");
    EXPECT_REFUSED(out, L"deleted");
}

TEST_F(DocumentBindings, TheCurrentStyleSetIsCheckedTruncatedAndAnnouncedWithoutTheDirtyFlag)
{
    // The fraction is cut off and not rounded: 2.7 selects set 2. Rounded it would be 3, which is
    // out of range here.
    EXPECT_EQ(Run(L"doc:SetCurrentStyleSet(2.7) assert(doc:GetCurrentStyleSet() == 2)"), L"ok");
    EXPECT_EQ(held->GetCurrentStyleSet(), 2);
    EXPECT_EQ(g_nStylesChanged, 1);
    // The event was raised, yet the document has nothing to save: choosing a style set is not an
    // edit.
    EXPECT_TRUE(Clean());
    // Two changes in one run raise a single event, so the counter goes from 1 to 2 and not to 3.
    EXPECT_EQ(Run(L"doc:SetCurrentStyleSet(1) doc:SetCurrentStyleSet(0)"), L"ok");
    EXPECT_EQ(g_nStylesChanged, 2);
    EXPECT_REFUSED(Run(L"doc:SetCurrentStyleSet(-1)"), L"out of range");
    // The refused -1 leaves the selection from the run before.
    EXPECT_EQ(held->GetCurrentStyleSet(), 0);
}

TEST_F(DocumentBindings, KeptSectionAndEntryValuesDieWithTheirDocument)
{
    // Globals again, so that the three values outlive both the run and the document they point
    // into.
    EXPECT_EQ(Run(L"keptSection = doc:GetSection(0) keptEntry = keptSection:GetEntry(0) keptDict = doc:GetDictionary()"),
              L"ok");
    // The context drops its pointer before the document is destroyed in the next line.
    zApp()->AppDeleteDoc();
    held.reset();
    // A section, an entry and the dictionary are tried, since the deletion has to reach values at
    // each level of the tree and not just the document's own.
    for (const wchar_t* script : {L"keptSection:GetNumEntries()", L"keptEntry:GetLemmaSign()", L"keptDict:GetCopyright()"}) {
        SCOPED_TRACE(N(script));
        EXPECT_REFUSED(Run(script), L"(the object was deleted)");
    }
    held = std::make_unique<zcDocument>();
}

// The edge cases of the bindings, on objects and documents the script builds itself.
TEST_F(DocumentBindings, EdgeCasesOnTheScriptsOwnObjects)
{
    // A document that is not the application's current one. The calls refused on doc, such as
    // CreateDoc, SetDictionary and DeleteDoc, go through on this one.
    auto fresh = std::make_unique<zcDocument>();
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, fresh.get(), "zcDocument");
        lua_setglobal(g_pLua, "fresh");
    }
    zcEntry* incomplete = section->GetEntry(1);
    // Any value but 0 need not be 1: entry 1 gets 2 and must read as incomplete, entry 2 gets 0
    // and must not.
    incomplete->SetAttributeIByID(ATTRID_ENTRY_INCOMPLETE, 2);
    section->GetEntry(2)->SetAttributeIByID(ATTRID_ENTRY_INCOMPLETE, 0);
    // The order of the rows matters, because they share fresh: the first builds its dictionary and
    // sections, a later one inserts entries there, the last empties it. In the homonym row three
    // entries end up with the sign 'x'. OnLemmaSignChanged numbers the first two 1 and 2, while
    // the third, passed with false, stays at 0 but is still counted among the three exact
    // homonyms.
    const struct
    {
        const wchar_t* script;
        const wchar_t* expected;  // "ok", or a part of the error
    } cases[] = {
        // A new document built in the program's order; Create gives back its five texts.
        {L"assert(fresh:CreateDoc('Zedra') == 'Zedra') fresh:CreateDefaultZedraDTD() fresh:CreateDefaultEntities() "
         L"fresh:SetupDefaultSorting() "
         L"local d = tolua.cast(fresh:AllocateElementByID(1, true, false), 'zcDictionary') d:SetDoc(fresh) "
         L"fresh:SetDictionary(d) "
         L"local a, b, c, e, g = d:Create('Test', 'English', 0, 'Deutsch', LANG_NOUNCLASSES, 'two ways', '') "
         L"assert(a == 'Test' and b == 'English' and c == 'Deutsch' and e == 'two ways' and g == '', 'five texts') "
         L"assert(d:GetDoc() == fresh and fresh:GetDictionary() == d and fresh:GetNumSections() == 2, 'installed') "
         L"assert(d:GetLanguage(1):GetName() == 'Deutsch' and d:GetLanguage(1):GetOptions() == LANG_NOUNCLASSES) "
         L"assert(select('#', d:Create('T', 'E', 0, 'D', 0, 'x', 'y')) == 5, 'count') "
         L"local s, name = d:AddLanguage('Français', 0) assert(name == 'Français' and s:GetName() == 'Français') "
         L"assert(s:GetAlphabetQuicklinks() == '' or #s:GetAlphabetQuicklinks() > 0) "
         L"s:SetOptions(LANG_NOUNCLASSES + LANG_RTL) assert(s:GetOptions() == 6) s:SetOptions(2.9) "
         L"assert(s:GetOptions() == 2) "
         L"d:SetCopyright('CC') assert(d:GetCopyright() == 'CC')",
         L"ok"},
        // One argument allocates as the two defaults do.
        {L"local a = tolua.cast(doc:AllocateElementByID(4), 'zcEntry') "
         L"local b = tolua.cast(doc:AllocateElementByID(4, true, false), 'zcEntry') "
         L"assert(a and b and a ~= b, 'two new entries') "
         L"assert(a:GetLemmaSign() == '' and b:GetLemmaSign() == '', 'no lemma sign reads as empty') "
         L"a:SetLemmaSign('α') b:SetLemmaSign('β') assert(a:GetLemmaSign() == 'α')",
         L"ok"},
        {L"assert(zcDictionary:new():GetDoc() == nil)", L"ok"},
        {L"local d = zcDictionary() assert(d:GetDatabaseName() == '' and d:GetURL() == '' and d:GetSoundPath() == '')",
         L"ok"},
        {L"local s = zcLanguage() assert(s:GetName() == '' and s:GetAlphabetQuicklinks() == '')", L"ok"},
        // The flags of an entry of the script's own.
        {L"local e = zcEntry() e:SetChanged(true, false) e:SetNew(true, false) "
         L"assert(e:HasChanged() and e:IsNew()) e:ClearEditedFlags() assert(not e:HasChanged() and not e:IsNew())",
         L"ok"},
        {L"zcEntry():SetChanged(true)", L"SetChanged"},
        {L"assert(doc:GetSection(0):GetEntry(1):IsIncomplete() == true and "
         L"doc:GetSection(0):GetEntry(2):IsIncomplete() == false)",
         L"ok"},
        // Both forms of FindEntries.
        {L"local s = doc:GetSection(0) local v = s:FindEntries(hw) assert(tolua.type(v) == 'vector<zcEntry*>' and "
         L"v:size() == 1, tolua.type(v)) local w = vector_zcEntry__() assert(select('#', s:FindEntries(hw, w)) == 0) "
         L"assert(w:size() == 1 and s:FindEntries('no such headword'):size() == 0)",
         L"ok"},
        // Rows of an entry list.
        {L"local e = doc:GetSection(0):GetEntry(0) local r0 = zcSortedEntry() local r1 = zcSortedEntry(e) "
         L"local r2 = zcSortedEntry(e, 'value') assert(r0:GetEntry() == nil and r1:GetEntry() == e and r2:GetEntry() == e) "
         L"local ok, text = r2:GetVal('anything') assert(type(ok) == 'boolean' and type(text) == 'string') "
         L"assert(select('#', r0:GetVal('')) == 2) assert(r0.szCachedVal == '') "
         L"r2.pValNode = e r2.idValNode = 7 assert(r2.idValNode == 7 and r2.pValNode == e)",
         L"ok"},
        {L"local r = zcSortedEntry() r.szCachedVal = 'x'", L"szCachedVal"},
        // Scratch sections: the reference cache, the lemma-sign defaults.
        {L"local s = zcLanguage:new() s:RebuildRefCache() s:RebuildRefCache(false) s:delete()", L"ok"},
        {L"local function new() return tolua.cast(fresh:AllocateElementByID(4), 'zcEntry') end "
         L"local s = fresh:GetSection(0) local a = new() a:SetLemmaSign('x') s:InsertEntry(a) "
         L"local b = new() b:SetLemmaSign('y') s:InsertEntry(b) "
         L"b:SetLemmaSign('x') local v = vector_zcEntry__() s:OnLemmaSignChanged(b, v) "
         L"assert(a:GetHomNum() == 1 and b:GetHomNum() == 2, 'fixed by default: ' .. a:GetHomNum() .. b:GetHomNum()) "
         L"local c = new() c:SetLemmaSign('y') s:InsertEntry(c) c:SetLemmaSign('x') "
         L"s:OnLemmaSignChanged(c, v, false) assert(c:GetHomNum() == 0, 'not fixed') "
         L"assert(s:CmpLemmaSignsAndHomNumInsert(a, b) < 0 and s:CmpLemmaSignsAndHomNumInsert(b, a) > 0) "
         L"assert(s:CmpLemmaSignsSS('a', 'b') < 0 and s:GetNumExactHomonyms(a) == 3)",
         L"ok"},
        // On the script's own document the life calls work.
        {L"fresh:DeleteDoc() assert(fresh:GetDictionary() == nil and fresh:GetNumSections() == 0)", L"ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.script));
        const std::wstring out = Run(c.script);
        // Converted to wstring so that the characters are compared; two const wchar_t pointers
        // would be compared by address.
        if (std::wstring(c.expected) == L"ok")
            EXPECT_EQ(out, L"ok");
        else
            EXPECT_REFUSED(out, c.expected);
    }
    // Several rows read the program's document or allocate entries from it. A node that joins no
    // tree does not mark it as changed.
    EXPECT_TRUE(Clean());
}

// The application's context as scripts reach it through zApp(): its document and driver are the
// program's, its section list is checked, a context the script made is the script's own; what a
// script leaves switched off is switched on again at the run's end.
TEST_F(DocumentBindings, TheApplicationContextGivesTheProgramsDocumentAndKeepsItsOwnState)
{
    // The rows on zApp() are held to the program's rules, while those that make a context with
    // new_local may set and drop a document or select section 3 freely.
    const struct
    {
        const wchar_t* script;
        const wchar_t* expected;
    } cases[] = {
        {L"assert(zApp():GetCurrentDoc() == doc and zApp():GetDoc() == doc and zApp():GetActiveDocument() == doc)",
         L"ok"},
        {L"zApp():AppSetDoc(nil)", L"AppSetDoc: the program sets the current document"},
        {L"zApp():AppDeleteDoc()", L"AppDeleteDoc: the program sets the current document"},
        {L"zApp():AppSetIO(nil)", L"AppSetIO: the program sets the current document"},
        {L"tolua.cast(zApp(), 'zcZedraAppContext'):AppDeleteDoc()", L"AppDeleteDoc: the program sets the current document"},
        // A context the script made: its own document.
        {L"local c = zcAppContext:new_local() assert(c:GetCurrentDoc() == nil) c:AppSetDoc(doc) "
         L"assert(c:GetCurrentDoc() == doc) c:AppDeleteDoc() assert(c:GetCurrentDoc() == nil)",
         L"ok"},
        // The section list on screen: none here, so only -1 may be selected.
        {L"local z = tolua.cast(zApp(), 'zcZedraAppContext') z:SetSelectedSection(-1) assert(z.nSelectedSection == -1)",
         L"ok"},
        {L"tolua.cast(zApp(), 'zcZedraAppContext'):SetSelectedSection(2)", L"nSelectedSection must be -1 or an index"},
        {L"tolua.cast(zApp(), 'zcZedraAppContext').nSelectedSection = 0", L"nSelectedSection must be -1 or an index"},
        {L"local z = zcZedraAppContext:new_local() z:SetSelectedSection(3) assert(z.nSelectedSection == 3)", L"ok"},
        // Switched off and left so: the run's end switches it on again.
        {L"zApp():PreventBackgroundProcess() assert(not zApp():CanBackgroundProcess())", L"ok"},
        {L"local before = zApp():GetNoUserInteraction() zApp():SetNoUserInteraction(not before) "
         L"assert(zApp():GetNoUserInteraction() ~= before)",
         L"ok"},
        {L"zApp():SetLastActivity() assert(zApp():GetLastActivity() ~= nil)", L"ok"},
    };
    // One row flips this setting and leaves it so. The value is remembered here instead of being
    // taken to be false.
    const bool unattended = zApp()->GetNoUserInteraction();
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.script));
        const std::wstring out = Run(c.script);
        if (std::wstring(c.expected) == L"ok")
            EXPECT_EQ(out, L"ok");
        else
            EXPECT_REFUSED(out, c.expected);
        // Checked after each row, and it matters most for the script's own context: its
        // AppDeleteDoc lets go of the document there but not in the application.
        EXPECT_EQ(zApp()->GetCurrentDoc(), held.get());
        // The script that calls PreventBackgroundProcess sees it switched off within its own run;
        // here, after the run has ended, it must be on again.
        EXPECT_TRUE(zApp()->CanBackgroundProcess());
        EXPECT_EQ(zApp()->GetNoUserInteraction(), unattended);
    }
    EXPECT_TRUE(Clean());
}

// The program's structure helpers: a new node comes with the children its type requires; the
// required children added below an entry of the program's document change that entry once.
TEST_F(DocumentBindings, AllocatedNodesHaveTheirRequiredChildrenAndAddingThemChangesTheEntry)
{
    zcElement* lemma = held->GetDTD()->GetElementByID(ELEMID_ENTRY);
    ASSERT_TRUE(lemma);
    // The position of the sense among the child types that an entry may have. It must be 0 or
    // more, as it is used as an index in the next step.
    const int sense = lemma->GetChildIndexByID(ELEMID_SENSE);
    ASSERT_GE(sense, 0);
    // Makes one sense a required child of an entry. The rest of the test depends on this rule:
    // without it the helpers would have no reason to add one.
    lemma->SetChildRelationship(sense, CHILD_ONE);
    // Both helpers, by ID and by element, must deliver an entry with its sense in place. The two
    // trees join no section, so the script deletes them itself. An unknown ID gives nil and not an
    // error.
    EXPECT_EQ(Run(L"local n = AllocateElementByIDHelper(4, doc) "
                  L"assert(n and n:GetNumChildrenOfElementType(5) == 1, 'a sense below the new entry') "
                  L"local m = AllocateElementHelper(doc:GetDTD():GetElementByID(4), doc) "
                  L"assert(m:GetNumChildrenOfElementType(5) == 1) doc:DeleteTreeFromMem(n) doc:DeleteTreeFromMem(m) "
                  L"assert(AllocateElementByIDHelper(999999, doc) == nil)"),
              L"ok");
    // An entry of the program's document without its sense: AutoAddRequiredChildren adds it.
    zcEntry* entry = nullptr;
    // An entry without a sense is needed, since the helper adds only what is missing.
    for (int i = 0; !entry && i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->GetNumChildrenOfElementType(ELEMID_SENSE) == 0)
            entry = section->GetEntry(i);
    // If no entry lacks a sense, the first one is stripped of its senses.
    if (!entry) {
        entry = section->GetEntry(0);
        // Asks for sense number 0 each time, because removing one moves the next into its place.
        // The loop ends when none is found.
        while (zcNode* s = entry->GetNthChildOfElementType(ELEMID_SENSE, 0)) {
            // Taken out of the parent before it is deleted, so the entry does not keep a pointer
            // to freed memory.
            entry->RemoveChild(s);
            zDeleteTree(s);
        }
    }
    // Stripping the entry may have marked it; the flags checked below have to come from the
    // script.
    ClearState();
    // The script cannot be given the C++ pointer, so it finds the same entry by its index.
    const int index = section->FindLemmaIndex(entry);
    ASSERT_GE(index, 0);
    g_nEntriesChanged = 0;
    // Added for this test alone and removed after the run, since TearDown does not know about it.
    Evt_EntryChanged.AddHandler(this, [](zcEvent*, void*, void*, void*) { ++g_nEntriesChanged; });
    // The second call finds the sense that the first has added and must not add another.
    EXPECT_EQ(Run(L"local e = doc:GetSection(0):GetEntry(" + std::to_wstring(index) + L") AutoAddRequiredChildren(e) "
                  L"AutoAddRequiredChild(e, doc:GetDTD():GetElementByID(5))"),
              L"ok");
    Evt_EntryChanged.RemoveHandler(this);
    EXPECT_EQ(entry->GetNumChildrenOfElementType(ELEMID_SENSE), 1);
    EXPECT_TRUE(entry->HasChanged());
    EXPECT_TRUE(held->IsDirty());
    // Two helper calls on one entry are announced as a single change.
    EXPECT_EQ(g_nEntriesChanged, 1);
    // In a read-only run nothing is added.
    zcNode* added = entry->GetNthChildOfElementType(ELEMID_SENSE, 0);
    // The sense is removed again so that the read-only run has something it would add. With the
    // sense in place, the unchanged count would prove nothing.
    entry->RemoveChild(added);
    zDeleteTree(added);
    EXPECT_REFUSED(Run(L"AutoAddRequiredChildren(doc:GetSection(0):GetEntry(" + std::to_wstring(index) + L"))",
                       zeScriptRunKind::ReadOnly),
                   L"documents cannot be changed while a sort runs");
    // The refusal came before the helper changed the tree, so the entry is still without a sense.
    EXPECT_EQ(entry->GetNumChildrenOfElementType(ELEMID_SENSE), 0);
    EXPECT_EQ(Run(L"assert(AutoNumberHelper_GetString(3, AUTONUMBER_NUMBERS) == '3')"), L"ok");
}

TEST_F(DocumentBindings, UpdatePropertiesBlockHasTheNextSaveWriteThePropertySetAndTemplatesAreNotAvailable)
{
    // A value the program put into the set without marking the document.
    held->GetProperties()->SetString(L"Format", L"Kept", L"by the block");
    // Confirms that SetString alone leaves the document unmarked, so the dirty flag after the
    // script is the script's doing.
    ASSERT_TRUE(Clean());
    EXPECT_EQ(Run(L"doc:UpdatePropertiesBlock()"), L"ok");
    EXPECT_TRUE(held->IsDirty());
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "properties-block.zddict").string();
    // A file left by an earlier run could otherwise be mistaken for the result; removing one that
    // does not exist is not an error.
    std::filesystem::remove(path);
    {
        // The block ends the life of the writing driver before another one opens the file.
        zcZedraFile io;
        io.SetDoc(held.get());
        ASSERT_GE(io.SaveAs(zFromUTF8(path)), 0);
    }
    // An empty document of its own, so the value can have come only from the file. It is declared
    // before its driver and thus destroyed after it.
    zcDocument reopened;
    zcZedraFile io;
    io.AttachDoc(&reopened);
    ASSERT_GE(io.OpenDatasource(zFromUTF8(path)), 0);
    int progress = 0;
    std::wstring status;
    ASSERT_GE(io.LoadDictionary(progress, status), 0);
    // The default is empty, so a property that was not saved fails the comparison.
    EXPECT_EQ(reopened.GetProperties()->GetString(L"Format", L"Kept", L""), L"by the block");
    // Closed before the file is removed.
    io.Close();
    std::filesystem::remove(path);

    // The program's documents keep no templates: said, nothing changed.
    ClearState();
    EXPECT_REFUSED(Run(L"doc:UpdateTemplatesBlock()"), L"UpdateTemplatesBlock: not available in this version");
    EXPECT_TRUE(Clean());
}

TEST_F(DocumentBindings, TheDocumentSoundPathIsTheMediaFolderThePreviewReadsFrom)
{
    const std::string folder = (std::filesystem::path(::testing::TempDir()) / "soundpath").string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/dict.zddict";
    zcZedraFile io;
    io.SetDoc(held.get());
    ASSERT_GE(io.SaveAs(zFromUTF8(path)), 0);
    // Saved and then opened by the same driver, so that it has a file and with it the root folder
    // that relative sound paths start from.
    ASSERT_GE(io.OpenDatasource(zFromUTF8(path)), 0);
    zcDictionary* dict = held->GetDictionary();
    const std::wstring root = io.GetRelativeRoot();
    ASSERT_FALSE(root.empty());
    // An empty path gives the root itself, a relative one is joined to it, and ".." is resolved:
    // "../shared" ends up beside the test folder. An absolute path stays as it is. Without a
    // driver there is no root, so the stored text comes back unchanged.
    const struct
    {
        const wchar_t* stored;
        bool driver;            // the document is the program's, with its file's driver
        std::wstring expected;
    } cases[] = {
        {L"", true, root},
        {L"media/sounds", true, root + L"/media/sounds"},
        {L"../shared", true, zFromUTF8(std::filesystem::path(folder).parent_path().string()) + L"/shared"},
        {L"/srv/sounds", true, L"/srv/sounds"},
        {L"media/sounds", false, L"media/sounds"},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.stored) + (c.driver ? " with the driver" : " without"));
        dict->SetSoundPath(c.stored);
        // The driver is what links the document to its folder. It is set or taken away for each
        // row, so the rows do not depend on their order.
        zApp()->AppSetIO(c.driver ? &io : nullptr);
        // The path is used as the assert message too, so a failure shows what the script really
        // got.
        EXPECT_EQ(Run(L"assert(doc:GetDictionary():GetDocumentSoundPath() == '" + c.expected + L"', doc:GetDictionary():GetDocumentSoundPath())"),
                  L"ok");
    }
    // The context must drop the driver before it is closed here and destroyed at the end of the
    // test.
    zApp()->AppSetIO(nullptr);
    io.Close();
    std::filesystem::remove_all(folder);
}

TEST_F(DocumentBindings, MemberVectorsOfTheProgramsDocumentChangeOnlyWhereAssigningTheMemberWould)
{
    // Scripts below read element 0 of the specials and of the sense descriptors, so both lists
    // need an element before they run.
    held->FindSpecial(SPECIAL_TE, true);
    section->m_aSenseDesc.push_back(zcAttributeDesc(ELEMID_SENSE, 0));
    ClearState();
    const size_t specials = held->m_aSpecial.size();
    // The rows try different ways to the same vectors: a method call, an index assignment, and a
    // vector first kept in a local. The refusal names the member in each case, so a kept vector
    // must still know which member it belongs to.
    const struct
    {
        const char* what;
        std::wstring script;
        std::wstring refusal;
    } changes[] = {
        {"push_back on the specials", L"doc.m_aSpecial:push_back(zcSpecialType())", L"m_aSpecial: documents cannot be changed while a sort runs"},
        {"clear on the specials", L"doc.m_aSpecial:clear()", L"m_aSpecial: documents cannot be changed while a sort runs"},
        {".seti on the specials", L"doc.m_aSpecial[0] = zcSpecialType()", L"m_aSpecial: documents cannot be changed while a sort runs"},
        {"a specials vector kept in a local", L"local v = doc.m_aSpecial v:push_back(zcSpecialType())", L"m_aSpecial: documents cannot be changed while a sort runs"},
        {"push_back on a descriptor list", L"local d = doc:GetSection(0).m_aSenseDesc d:push_back(d[0])", L"m_aSenseDesc: documents cannot be changed while a sort runs"},
        {"clear on the reference cache", L"doc:GetSection(0).m_apRefCache:clear()", L"m_apRefCache: documents cannot be changed while a sort runs"},
    };
    // These runs are read-only, so even a change to the reference cache, which is not dictionary
    // content, is refused.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        EXPECT_REFUSED(Run(c.script, zeScriptRunKind::ReadOnly), c.refusal);
    }
    EXPECT_EQ(held->m_aSpecial.size(), specials);
    // The one descriptor pushed at the start of the test.
    EXPECT_EQ(section->m_aSenseDesc.size(), 1u);
    EXPECT_TRUE(Clean());
    // In an action the same change runs and marks the document changed as assigning the member does.
    EXPECT_EQ(Run(L"doc.m_aSpecial:push_back(zcSpecialType())"), L"ok");
    EXPECT_EQ(held->m_aSpecial.size(), specials + 1);
    EXPECT_TRUE(held->IsDirty());
    // A descriptor list changes as the structure does: not without the structure right.
    zcUserManager* users = held->GetUserManager();
    // Set before the user is added, so that the password is hashed with a single round and the
    // test stays quick.
    users->SetHashIterations(1);
    zcUser* user = users->AddUser(L"editor", L"pw", L"", L"");
    // Just this one privilege is removed, so the refusal can be traced to the structure right and
    // not to a user who may do nothing.
    user->RemovePrivilege(PRIVILEGE_EDITDTD);
    // User management is switched on and the user logged on before the script runs, so the script
    // works with this user's rights.
    users->SetEnabled(true);
    users->ForceLogon(user);
    EXPECT_REFUSED(Run(L"local d = doc:GetSection(0).m_aSenseDesc d:push_back(d[0])"),
                   L"m_aSenseDesc: you may not change the structure of this document; nothing was changed");
    // Logged off and switched off again, so the last script does not run under the restricted
    // user.
    users->Logoff(false);
    users->SetEnabled(false);
    EXPECT_EQ(section->m_aSenseDesc.size(), 1u);
    // A vector the script made is its own in any run.
    EXPECT_EQ(Run(L"local v = vector_zcSpecialType_() v:push_back(zcSpecialType()) v:clear()", zeScriptRunKind::ReadOnly),
              L"ok");
}

}  // namespace
