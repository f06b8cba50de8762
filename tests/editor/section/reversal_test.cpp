// Reversing one entry into the other section: the candidates the dialog offers, the user's
// exclusions through the page's links, the reversal itself with its refusals and early stops, and
// the document's OnReverse hook.
#include "editor/section/reversal.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "Shared/htmlview/entryhtml.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/appcontext.h"
#include "tests/quendle/model/model_fixture.h"

namespace
{
// Checks how the equivalents of one entry become entries, or additions to entries, in the other
// section. A zcReverseCandidates is built from the source entry and sorts its equivalents into
// existing, attachable and new ones; links can exclude some; zReverseEntryCandidates then carries
// out the rest and reports through the callbacks of a zsReversalHost. Document and callbacks may
// change between these steps, so several tests delete or refuse something midway. The derived
// fixture adds a Lua state for the document's own hook. Both fixtures set global state, which
// TearDown must undo.
struct Reversal : ::testing::Test
{
    zsBilingual b;
    void SetUp() override
    {
        // The edit rights are asked of the current document.
        zApp()->AppSetDoc(b.doc.get());
        // Both sections need the field: the source's says where equivalents are read, the target's
        // where a translation back is looked for and written.
        b.en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        b.af->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
    }
    // Runs before the member document is destroyed, so the application is not left pointing at a
    // dead one.
    void TearDown() override { zApp()->AppSetDoc(nullptr); }
    /// An entry with one sense per equivalent.
    zcEntry* AddWithTEs(zcLanguage* lang, const wchar_t* lemma, std::vector<const wchar_t*> tes)
    {
        // The first equivalent is passed to Add, so the list must hold at least one.
        zcEntry* e = b.Add(lang, lemma, tes.front());
        for (size_t i = 1; i < tes.size(); ++i) {
            zcNode* sense = b.doc->AllocateElementByID(ELEMID_SENSE);
            zcNode* te = b.doc->AllocateElementByID(ELEMID_TE);
            te->AddChildLast(b.doc->AllocateTextNodeWithValue(tes[i]));
            sense->AddChildLast(te);
            e->AddChildLast(sense);
        }
        return e;
    }
    static std::vector<std::wstring> TEsOf(zcEntry* e)
    {
        std::vector<zcNode*> nodes;
        e->FindDescendantsOfElementType(ELEMID_TE, nodes);
        std::vector<std::wstring> out;
        // Attribute 0 stands for the node's own text, as in the descriptors above.
        for (zcNode* n : nodes)
            out.push_back(zGetReverseNodeText(n, 0));
        return out;
    }
    zcEntry* Find(zcLanguage* lang, const wchar_t* lemma)
    {
        const auto found = lang->FindEntries(lemma);
        return found.empty() ? nullptr : found.front();
    }
};

TEST_F(Reversal, ReverseTextIsTheAttributeOrTheTrimmedTextOfTheNode)
{
    zcNode* te = b.doc->AllocateElementByID(ELEMID_TE);
    te->AddChildLast(b.doc->AllocateTextNodeWithValue(L"  hond"));
    te->AddChildLast(b.doc->AllocateTextNodeWithValue(L"je "));
    // The pieces are joined first and trimmed afterwards, so only the outer spaces go.
    EXPECT_EQ(zGetReverseNodeText(te, 0), L"hondje");
    zcNode* ex = b.doc->AllocateElementByID(ELEMID_EXAMPLE);
    ex->SetAttributeSByID(2, L"vertaling");
    EXPECT_EQ(zGetReverseNodeText(ex, 2), L"vertaling");
    EXPECT_EQ(zGetReverseNodeText(ex, 77), L"");  // no such attribute
    EXPECT_EQ(zGetReverseNodeText(ex, 0), L"");   // no text allowed
    EXPECT_EQ(zGetReverseNodeText(nullptr, 0), L"");
    // These nodes were never put into the document, so the test has to delete them itself.
    delete te;
    delete ex;
}

TEST_F(Reversal, CandidatesSplitIntoExistingAttachAndNew)
{
    zcEntry* dog = AddWithTEs(b.en, L"dog", {L"hond", L"brak", L"kuns"});
    b.Add(b.af, L"hond", L"dog");     // already translates back: nothing to do
    zcEntry* brak = b.Add(b.af, L"brak", L"mutt");  // same lemma, other equivalent: attach
    zcReverseCandidates c(b.doc.get(), dog);
    ASSERT_EQ(c.GetNumCandidates(), 3u);
    EXPECT_NE(c.GetExistingTarget(0), nullptr);
    EXPECT_EQ(c.GetAttachTarget(1), brak);
    EXPECT_EQ(c.GetAttachTarget(2), nullptr);
    EXPECT_EQ(c.GetHeadword(2), L"dog");
    // "hond" already translates back and does not count, which leaves "brak" to attach and "kuns"
    // to create.
    EXPECT_EQ(c.GetNumToReverse(), 2);
    zcNode* te = nullptr;
    // Starts at a value the call should not give back, so the later check for 0 proves it was
    // written.
    moID attr = 9;
    std::wstring headword;
    zcEntry* attach = nullptr;
    // The index counts only what is still to be reversed. Position 0 is therefore candidate 1,
    // "brak", and with two left position 2 is out of range.
    ASSERT_TRUE(c.GetNthToReverse(0, te, attr, headword, attach));
    EXPECT_EQ(attach, brak);
    EXPECT_EQ(attr, 0u);
    EXPECT_FALSE(c.GetNthToReverse(2, te, attr, headword, attach));

    const std::string page = c.BuildPage(zsFormatSettings());
    // The number in a link is the candidate's own index, not its position among those to reverse,
    // so it stays the same when others are excluded.
    EXPECT_NE(page.find("zedra://EX:1/"), std::string::npos);
    EXPECT_NE(page.find("zedra://EX:2/"), std::string::npos);
    EXPECT_EQ(page.find("zedra://EX:0/"), std::string::npos);  // the existing one is listed apart
    EXPECT_NE(page.find("<b>2</b>"), std::string::npos);       // the total
}

TEST_F(Reversal, LinksIncludeAndExcludeAndUnusableNumbersChangeNothing)
{
    zcEntry* dog = AddWithTEs(b.en, L"dog", {L"hond", L"brak"});
    zcReverseCandidates c(b.doc.get(), dog);
    ASSERT_EQ(c.GetNumToReverse(), 2);
    EXPECT_TRUE(c.OnLink(L"zedra://EX:1/"));
    EXPECT_TRUE(c.IsExcluded(1));
    EXPECT_EQ(c.GetNumToReverse(), 1);
    EXPECT_NE(c.BuildPage(zsFormatSettings()).find("zedra://IN:1/"), std::string::npos);
    // True means the link was recognised and needs no further handling, even if its number is out
    // of range, negative, not a number or absent. Only an address of another kind returns false.
    for (const wchar_t* url : {L"zedra://EX:99/", L"zedra://EX:-1/", L"zedra://EX:x/", L"zedra://EX:/"})
        EXPECT_TRUE(c.OnLink(url)) << url;
    EXPECT_EQ(c.GetNumToReverse(), 1);
    EXPECT_FALSE(c.OnLink(L"https://example.org/"));
    // The closing slash is optional.
    EXPECT_TRUE(c.OnLink(L"zedra://IN:1"));
    EXPECT_EQ(c.GetNumToReverse(), 2);
}

TEST_F(Reversal, CreatesNewEntriesAndAttachesTheHeadwordToExistingOnes)
{
    zcEntry* dog = AddWithTEs(b.en, L"dog", {L"hond", L"brak"});
    zcEntry* brak = b.Add(b.af, L"brak", L"mutt");
    // Resets the flags first, so that the changed state checked below can only come from the
    // reversal.
    brak->ClearEditedFlags();
    zcReverseCandidates c(b.doc.get(), dog);
    std::vector<zcEntry*> hooked;
    zsReversalHost host;
    // Called for created and attached entries alike. The field must lie inside the target and the
    // equivalent inside the source, which would catch swapped arguments.
    host.fnAfterEach = [&](zcEntry* target, zcNode* field, zcEntry* source, zcNode* te) {
        hooked.push_back(target);
        EXPECT_EQ(source, dog);
        EXPECT_TRUE(field && field->IsDescendantOf(target));
        EXPECT_TRUE(te && te->IsDescendantOf(dog));
    };
    const zsReversalResult r = zReverseEntryCandidates(c, host);
    EXPECT_EQ(r.eEnd, zeReversalEnd::Completed);
    EXPECT_EQ(r.nCreated, 1);
    EXPECT_EQ(r.nAttached, 1);
    zcEntry* hond = Find(b.af, L"hond");
    ASSERT_NE(hond, nullptr);
    // The results follow the order of the candidates, not created before attached.
    EXPECT_EQ(r.apEntries, (std::vector<zcEntry*>{hond, brak}));
    EXPECT_EQ(hooked, r.apEntries);
    EXPECT_EQ(TEsOf(hond), std::vector<std::wstring>{L"dog"});
    EXPECT_TRUE(hond->IsNew() && hond->HasChanged() && hond->IsIncomplete());
    // The headword is added behind the existing equivalent, which is kept.
    EXPECT_EQ(TEsOf(brak), (std::vector<std::wstring>{L"mutt", L"dog"}));
    EXPECT_TRUE(brak->HasChanged() && brak->IsIncomplete() && !brak->IsNew());
    EXPECT_TRUE(b.doc->IsDirty());

    // A second reversal finds both translating back: nothing more to do.
    zcReverseCandidates again(b.doc.get(), dog);
    // Both targets now carry "dog" as an equivalent, so they count as existing. Repeating a
    // reversal therefore adds no duplicates.
    EXPECT_EQ(again.GetNumToReverse(), 0);
}

TEST_F(Reversal, RefusedCheckOutSkipsThatEntryOnly)
{
    zcEntry* dog = AddWithTEs(b.en, L"dog", {L"brak", L"kuns"});
    zcEntry* brak = b.Add(b.af, L"brak", L"mutt");
    zcReverseCandidates c(b.doc.get(), dog);
    std::vector<std::wstring> warnings;
    zsReversalHost host;
    // Refuses just "brak", so creating "kuns" must still go through.
    host.fnRequestModify = [&](zcEntry* e) { return e != brak; };
    host.fnWarn = [&](const std::wstring& w) { warnings.push_back(w); };
    const zsReversalResult r = zReverseEntryCandidates(c, host);
    EXPECT_EQ(r.nSkipped, 1);
    EXPECT_EQ(r.nCreated, 1);
    EXPECT_EQ(TEsOf(brak), std::vector<std::wstring>{L"mutt"});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"Skipping attaching"), std::wstring::npos);
}

TEST_F(Reversal, VanishedSourceStopsEarlyAndReportsWhatWasDone)
{
    zcEntry* dog = AddWithTEs(b.en, L"dog", {L"hond", L"kuns"});
    zcReverseCandidates c(b.doc.get(), dog);
    zsReversalHost host;
    // A script deletes the source entry after the first new entry.
    host.fnInserted = [&](zcEntry*) {
        // The callback could run again for a second entry. Clearing the pointer keeps the deletion
        // to one time.
        if (dog) {
            b.doc->DeleteTreeFromDoc(dog);
            dog = nullptr;
        }
    };
    const zsReversalResult r = zReverseEntryCandidates(c, host);
    EXPECT_EQ(r.eEnd, zeReversalEnd::SourceGone);
    // "hond" was finished before the source went away and is still reported, while "kuns" must not
    // be created.
    ASSERT_EQ(r.apEntries.size(), 1u);
    EXPECT_EQ(r.apEntries[0], Find(b.af, L"hond"));
    EXPECT_EQ(Find(b.af, L"kuns"), nullptr);
}

TEST_F(Reversal, DeletedCandidateIsSkippedWithAWarning)
{
    zcEntry* dog = AddWithTEs(b.en, L"dog", {L"hond", L"kuns"});
    zcReverseCandidates c(b.doc.get(), dog);
    zcNode* gone = c.GetCandidate(0);
    // The candidates were collected before this, so the list still counts the deleted node. It
    // leaves the document first and is freed only then.
    b.doc->DeleteTreeFromDoc(gone);
    b.doc->DeleteTreeFromMem(gone);
    std::vector<std::wstring> warnings;
    zsReversalHost host;
    host.fnWarn = [&](const std::wstring& w) { warnings.push_back(w); };
    const zsReversalResult r = zReverseEntryCandidates(c, host);
    EXPECT_EQ(r.nSkipped, 1);
    EXPECT_EQ(r.nCreated, 1);
    EXPECT_NE(Find(b.af, L"kuns"), nullptr);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(Reversal, WithoutTEFieldsElementEightCarriesTheHeadword)
{
    b.en->m_aTEDesc.clear();
    b.af->m_aTEDesc.clear();
    zcEntry* dog = b.Add(b.en, L"dog", L"hond");
    zcReverseCandidates c(b.doc.get(), dog);
    ASSERT_EQ(c.GetNumToReverse(), 1);
    // A host with no callbacks set is enough to run a reversal.
    zReverseEntryCandidates(c, zsReversalHost());
    zcEntry* hond = Find(b.af, L"hond");
    ASSERT_NE(hond, nullptr);
    EXPECT_EQ(TEsOf(hond), std::vector<std::wstring>{L"dog"});
}

TEST_F(Reversal, ThirdSectionReversesIntoTheFirst)
{
    zcLanguage* third = b.dict->AddLanguage(L"Xhosa", 0);
    ASSERT_NE(third, nullptr);
    // The first section pairs with the second in both directions, and a further section goes to
    // the first.
    EXPECT_EQ(zGetReversalTargetSection(b.doc.get(), third), b.en);
    EXPECT_EQ(zGetReversalTargetSection(b.doc.get(), b.en), b.af);
    EXPECT_EQ(zGetReversalTargetSection(b.doc.get(), b.af), b.en);
}

TEST_F(Reversal, SubentryHeadwordHasItsTildeExpanded)
{
    zcEntry* run = b.Add(b.en, L"run", L"hardloop");
    // The cast relies on the document creating subentries as zcEntry objects, which SetLemmaSign
    // needs.
    auto* sub = static_cast<zcEntry*>(b.doc->AllocateElementByID(ELEMID_SUBENTRY));
    sub->SetLemmaSign(L"~ away");
    zcNode* sense = b.doc->AllocateElementByID(ELEMID_SENSE);
    zcNode* te = b.doc->AllocateElementByID(ELEMID_TE);
    te->AddChildLast(b.doc->AllocateTextNodeWithValue(L"weghardloop"));
    sense->AddChildLast(te);
    sub->AddChildLast(sense);
    run->AddChildLast(sub);
    zcReverseCandidates c(b.doc.get(), run);
    ASSERT_EQ(c.GetNumCandidates(), 2u);
    EXPECT_EQ(c.GetHeadword(0), L"run");
    // The tilde stands for the headword of the enclosing entry, so "~ away" under "run" becomes
    // "run away".
    EXPECT_EQ(c.GetHeadword(1), L"run away");
}

// ---- the document's hook

struct ReverseHook : Reversal
{
    void SetUp() override
    {
        // The base fixture supplies the document, and its own SetUp does not run unless it is
        // called here.
        Reversal::SetUp();
        ASSERT_TRUE(zLuaInit());
        // Objects arrive as their class names, so the script can check the argument order.
        zSetLuaObjectPusher([](lua_State* L, const char* type, void* object) {
            // A null object becomes nil, so the script can tell a missing argument from one of the
            // wrong type.
            if (object)
                lua_pushstring(L, type);
            else
                lua_pushnil(L);
            return true;
        });
    }
    void TearDown() override
    {
        Reversal::TearDown();
        // Trust callback and pusher are global. Left in place, they would reach into later tests,
        // and the pusher is dropped before Lua itself is shut down.
        zSetDocumentTrustCallback(nullptr);
        zSetLuaObjectPusher(nullptr);
        zLuaDone();
    }
};

TEST_F(ReverseHook, RunsForTrustedDocumentsWithTheArgumentsInOrder)
{
    zcEntry* dog = b.Add(b.en, L"dog", L"hond");
    zcNode* te = dog->GetNthDescendantOfElementType(ELEMID_TE, 0);
    EXPECT_EQ(zRunReverseHook(b.doc.get(), dog, te, dog, te), L"");  // no hook at all
    b.doc->GetProperties()->SetString(L"Lua", L"OnReverse",
                                      L"function OnReverse(d, t, f, s, te)\n"
                                      L"  assert(d == 'zcDocument' and t == 'zcEntry' and f == 'zcNode' and\n"
                                      L"         s == 'zcEntry' and te == 'zcNode', 'arguments out of order')\n"
                                      L"end");
    // No trust callback is installed yet, so the script is refused rather than run. Its presence
    // matters: without a hook the same call returned an empty string.
    EXPECT_EQ(zRunReverseHook(b.doc.get(), dog, te, dog, te), L"not trusted");
    zSetDocumentTrustCallback([](zcDocument*) { return true; });
    EXPECT_EQ(zRunReverseHook(b.doc.get(), dog, te, dog, te), L"");
    // Its errors come back to be shown.
    const std::wstring error = zRunReverseHook(b.doc.get(), dog, nullptr, dog, te);
    // The null field arrives as nil, so the comparison with 'zcNode' fails and the assert message
    // is returned.
    EXPECT_NE(error.find(L"arguments out of order"), std::wstring::npos);
}
} // namespace
