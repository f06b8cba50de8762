// The full reversal of a section: one TE at a time and whole runs over small two-section
// documents, with the word limit, filters, sub-entries, fields that hold one value only, refused
// check-outs and Cancel.
#include "editor/compare/fullreversal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "Shared/editing/reversetext.h"
#include "Shared/testdata/fixture.h"
#include "quendle/base/log.h"
#include "quendle/base/globals.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/quendle/model/model_fixture.h"

namespace
{
// Passes the entries whose lemma sign is in the list.
struct zsLemmaFilter : zcFilter
{
    // The match is on the whole string and exact in case, and an empty list passes no entry at
    // all.
    std::vector<std::wstring> lemmas;
    zGUID guid{};
    const zGUID& GetGUID() const override { return guid; }
    std::wstring GetFilterString() override { return L"lemmas"; }
    // The cast holds because the filter is put to entries only here; the highlight list is left
    // untouched, so a pass marks no text.
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        const std::wstring l = static_cast<zcEntry*>(node)->GetLemmaSignL();
        return std::find(lemmas.begin(), lemmas.end(), l) != lemmas.end();
    }
};

// Cancels at the first update at or past `at`.
struct zsCancelAt : zcProgress
{
    // Returning false from Update is what cancels. With 2, positions 0 and 1 go on and position 2
    // stops the run; with the default 0 the first update does.
    int at = 0;
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int pos, const std::wstring&) override { return pos < at; }
    // Answers yes each time, so a caller that asks before it updates skips no position and the
    // stop comes exactly at `at`.
    bool ShouldUpdate() override { return true; }
};

// The shared ground of the tests: the English section is the source, the Afrikaans one the target.
// The helpers fill either one, run the reversal over the fixture's document and read back what the
// target holds. Tests that need several documents build their own and use the static helpers,
// which take the document as a parameter.
struct FullReversal : ::testing::Test
{
    zsBilingual b;
    // Counts the announcements of new entries for the fixture's own target section. Other
    // documents' sections are passed over, so tests that build more documents do not disturb it.
    int announced = 0;
    void SetUp() override
    {
        zApp()->AppSetDoc(b.doc.get());
        // A field is named by its element type and an attribute ID, where 0 stands for the
        // element's own text. Both sections start with the text of the TE element, and tests that
        // need another field overwrite this before they run.
        b.en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        b.af->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        // The fixture's address is the key under which the handler is registered, and TearDown
        // removes it by the same key. The lambda captures the fixture, so it must not stay
        // registered after the test.
        Evt_LemmasInserted.AddHandler(this, [this](zcEvent*, void*, void* section) {
            if (section == b.af)
                ++announced;
        });
    }
    void TearDown() override
    {
        Evt_LemmasInserted.RemoveHandler(this);
        // The document is a member and is destroyed after TearDown, so the application has to let
        // go of it here first.
        zApp()->AppSetDoc(nullptr);
    }
    /// An entry with one sense per equivalent.
    zcEntry* Add(zcLanguage* lang, const wchar_t* lemma, std::vector<const wchar_t*> tes)
    {
        return AddTo(b, lang, lemma, tes);
    }
    // The first equivalent goes in through the document helper, which makes the entry; each
    // further one gets a sense and a TE element of its own. The list must hold at least one
    // equivalent, since its front is read unchecked.
    static zcEntry* AddTo(zsBilingual& b, zcLanguage* lang, const wchar_t* lemma, std::vector<const wchar_t*> tes)
    {
        zcEntry* e = b.Add(lang, lemma, tes.front());
        for (size_t i = 1; i < tes.size(); ++i) {
            zcNode* sense = b.doc->AllocateElementByID(ELEMID_SENSE);
            zcNode* te = b.doc->AllocateElementByID(ELEMID_TE);
            te->AddChildLast(b.doc->AllocateTextNodeWithValue(tes[i]));
            sense->AddChildLast(te);
            e->AddChildLast(sense);
        }
        // Building an entry may mark it as edited. With the marks cleared, whatever a test finds
        // afterwards was set by the reversal.
        e->ClearEditedFlags();
        return e;
    }
    // Reads the texts with the reversal's own text function, so they compare with what a run
    // compares. A null entry gives an empty list, so a target entry that was not made shows up as
    // a failed comparison and not as a crash.
    static std::vector<std::wstring> TEsOf(zcEntry* e, moID elemID = ELEMID_TE, moID attrID = 0)
    {
        std::vector<zcNode*> nodes;
        if (e)
            e->FindDescendantsOfElementType(elemID, nodes);
        std::vector<std::wstring> out;
        for (zcNode* n : nodes)
            out.push_back(zGetReverseNodeText(n, attrID));
        return out;
    }
    // Returns the first entry found when there are homonyms, and null when there is none.
    zcEntry* Find(zcLanguage* lang, const wchar_t* lemma)
    {
        const auto found = lang->FindEntries(lemma);
        return found.empty() ? nullptr : found.front();
    }
    // Makes a new reversal object per call, so a second call in a test starts without the first
    // one's tables and counts and has to find earlier work in the document itself. The usable
    // check is an EXPECT, so the run still goes ahead after it fails.
    zsFullReversalResult Run(const zsFullReversalOptions& options = {}, zsFullReversalHost host = {})
    {
        zcFullReversal run(b.doc.get(), b.en, options, std::move(host));
        EXPECT_TRUE(run.IsUsable());
        return run.Run();
    }
    // The whole document as XML text, for tests that must show that nothing at all differs,
    // including what no helper here reads.
    std::string Export()
    {
        std::string out;
        EXPECT_TRUE(zWriteNativeXML(b.doc.get(), out));
        return out;
    }
    void ClearFlags() { ClearFlagsOf(b); }
    static void ClearFlagsOf(zsBilingual& b)
    {
        for (zcLanguage* l : {b.en, b.af})
            for (int i = 0; i < l->GetNumEntries(); ++i)
                l->GetEntry(i)->ClearEditedFlags();
    }
    // True if an entry of the section is marked as new or as changed. It says something about a
    // run only if the marks were cleared before it.
    bool AnyChanged(zcLanguage* l)
    {
        for (int i = 0; i < l->GetNumEntries(); ++i)
            if (l->GetEntry(i)->HasChanged() || l->GetEntry(i)->IsNew())
                return true;
        return false;
    }
    /// A new element type below `parent` with the relation `c`.
    zcElement* NewElement(zcElement* parent, const wchar_t* name, zeChildRelationConstraint c, bool text)
    {
        // The new type takes its ID from the document's structure before it is added, because
        // callers name the field by that ID afterwards. The structure gets a raw pointer and
        // nothing here deletes it.
        zcDTD* dtd = b.doc->GetDTD();
        auto* e = new zcElement(dtd);
        e->SetID(dtd->AssignTypeID());
        e->SetName(name);
        e->SetAllowPCDATA(text);
        dtd->AddElementLoad(e);
        parent->AddChildElement(e, c, 0);
        return e;
    }
    // The caller chooses the ID. It must be the one used in the field description and in
    // SetAttributeSByID, or the reversal looks at another attribute than the test fills.
    zcAttribute* NewAttribute(zcElement* e, moID id, const wchar_t* name)
    {
        auto* a = new zcAttribute(e);
        a->SetID(id);
        a->SetName(name);
        a->SetType(ATTR_CDATA);
        e->AddAttribute(a);
        return a;
    }
};

TEST_F(FullReversal, TwoSourcesOfOneEquivalentMakeOneEntryWithBothHeadwords)
{
    Add(b.en, L"dog", {L"hond"});
    Add(b.en, L"hound", {L"hond", L"jagthond"});
    const zsFullReversalResult r = Run();
    // "hond" and "jagthond" are the two created entries. The added count covers headwords put into
    // new entries as well: "dog" and "hound" in "hond" and "hound" in "jagthond" make 3.
    EXPECT_EQ(r.nCreated, 2);
    EXPECT_EQ(r.nAdded, 3);
    EXPECT_FALSE(r.bCancelled);
    zcEntry* hond = Find(b.af, L"hond");
    ASSERT_NE(hond, nullptr);
    EXPECT_EQ(TEsOf(hond), (std::vector<std::wstring>{L"dog", L"hound"}));
    // A text field: each headword in a sense of its own.
    EXPECT_EQ(hond->GetNumChildrenOfElementType(ELEMID_SENSE), 2);
    // The default options mark a new entry as incomplete on top of new and changed.
    EXPECT_TRUE(hond->IsNew() && hond->HasChanged() && hond->IsIncomplete());
    EXPECT_EQ(TEsOf(Find(b.af, L"jagthond")), std::vector<std::wstring>{L"hound"});
    EXPECT_TRUE(b.doc->IsDirty());
    // One announcement for the section, although the run made two entries.
    EXPECT_EQ(announced, 1);
}

TEST_F(FullReversal, TheDogAndHoundCaseCountsOneCreatedTwoAdded)
{
    Add(b.en, L"dog", {L"hond"});
    Add(b.en, L"hound", {L"hond"});
    const zsFullReversalResult r = Run();
    EXPECT_EQ(r.nCreated, 1);
    EXPECT_EQ(r.nAdded, 2);
    EXPECT_EQ(b.Lemmas(b.af), std::vector<std::wstring>{L"hond"});
}

TEST_F(FullReversal, ASecondRunChangesNothingAndStampsNothing)
{
    Add(b.en, L"dog", {L"hond", L"brak"});
    Add(b.en, L"hound", {L"hond"});
    zcEntry* brak = Add(b.af, L"brak", {L"mutt"});
    Run();
    EXPECT_TRUE(brak->HasChanged());
    // The first run's marks, dirty state and announcement are wiped before the second run, or the
    // checks below would see the first run's work and not the second's.
    ClearFlags();
    b.doc->ClearDirty();
    const std::string before = Export();
    announced = 0;
    const zsFullReversalResult again = Run();
    EXPECT_EQ(again.nCreated, 0);
    EXPECT_EQ(again.nAdded, 0);
    // The pairs are dog with "hond", dog with "brak" and hound with "hond". The first run put each
    // headword in place, so all 3 are counted as already there.
    EXPECT_EQ(again.nAlreadyThere, 3);
    EXPECT_FALSE(AnyChanged(b.af));
    EXPECT_FALSE(b.doc->IsDirty());
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(Export(), before);
}

TEST_F(FullReversal, AHeadwordAddedEarlierInTheRunIsAlreadyThereForALaterSource)
{
    // "hound" twice (homonyms): its second source finds the headword its first put there, in an
    // entry the run made ("hond", after "dog") and in one that was there before ("brak", after
    // "mutt").
    Add(b.af, L"brak", {L"mutt"});
    Add(b.en, L"dog", {L"hond"});
    Add(b.en, L"hound", {L"hond", L"brak"});
    Add(b.en, L"hound", {L"hond", L"brak"});
    const zsFullReversalResult r = Run();
    // "dog" creates "hond" (1 added), the first "hound" goes into "hond" and "brak" (3 added), and
    // the second "hound" finds itself in both (2 already there).
    EXPECT_EQ(r.nCreated, 1);
    EXPECT_EQ(r.nAdded, 3);
    EXPECT_EQ(r.nAlreadyThere, 2);
    EXPECT_EQ(TEsOf(Find(b.af, L"hond")), (std::vector<std::wstring>{L"dog", L"hound"}));
    EXPECT_EQ(TEsOf(Find(b.af, L"brak")), (std::vector<std::wstring>{L"mutt", L"hound"}));
}

TEST_F(FullReversal, TheWordLimitCountsRunsOfNonBlankCharacters)
{
    struct Case
    {
        const wchar_t* te;
        int limit;
        // Whether the equivalent is within the limit. If it is, one entry is created; if not,
        // nothing is created and it is counted as too long.
        bool reversed;
    };
    // The tab case shows that a tab separates words like a space: "hot\tdog" has two runs and
    // fails a limit of 1. A limit of -1 means no limit, so five words pass.
    const Case cases[] = {
        {L"  hot dog  ", 2, true},  // blanks at the ends are no words
        {L"hot dog stand", 2, false},
        {L"hot dog stand", 3, true},
        {L"hot\tdog", 1, false},
        {L"hot-dog,", 1, true},  // punctuation does not split
        {L"a b c d e", -1, true},
    };
    for (const Case& c : cases) {
        // A new document per case, so that an entry made by one case is not found as already there
        // by the next and the counts start from nothing.
        zsBilingual fresh;
        fresh.en->m_aTEDesc = fresh.af->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        zApp()->AppSetDoc(fresh.doc.get());
        fresh.Add(fresh.en, L"source", c.te);
        zsFullReversalOptions options;
        options.nWordLimit = c.limit;
        zcFullReversal run(fresh.doc.get(), fresh.en, options);
        const zsFullReversalResult r = run.Run();
        EXPECT_EQ(r.nCreated, c.reversed ? 1 : 0) << zToUTF8(c.te) << " limit " << c.limit;
        EXPECT_EQ(r.nTooLong, c.reversed ? 0 : 1) << zToUTF8(c.te);
        if (c.reversed) {  // the lemma sign is the trimmed text
            EXPECT_EQ(fresh.af->GetEntry(0)->GetLemmaSignL(), zStrTrimmed(c.te));
        }
    }
    // The loop leaves the application pointing at the last case's document, which ended with its
    // iteration, so the fixture's document is made current again.
    zApp()->AppSetDoc(b.doc.get());
}

TEST_F(FullReversal, OtherCapitalisationIsAnotherHeadword)
{
    zcEntry* hond = Add(b.af, L"hond", {L"Dog"});
    Add(b.en, L"dog", {L"hond", L"Hond"});
    const zsFullReversalResult r = Run();
    // "hond" holds "Dog", which does not count as "dog", so "dog" is added there (1). The new
    // entry "Hond" gets it too (2).
    EXPECT_EQ(r.nAdded, 2);
    EXPECT_EQ(r.nCreated, 1);  // "Hond" is not "hond"
    EXPECT_EQ(TEsOf(hond), (std::vector<std::wstring>{L"Dog", L"dog"}));
    EXPECT_FALSE(hond->IsNew());
    EXPECT_TRUE(hond->HasChanged());
    EXPECT_EQ(TEsOf(Find(b.af, L"Hond")), std::vector<std::wstring>{L"dog"});
}

TEST_F(FullReversal, AnAppliedFilterRestrictsTheRunUnlessFiltersAreOff)
{
    // Three of the four combinations. The run is restricted only when a filter is applied and the
    // option is on: then "cat" is left out and "kat" is not made.
    struct Case
    {
        bool applied;
        bool useFilters;
        std::vector<std::wstring> lemmas;
    };
    const Case cases[] = {
        {true, true, {L"hond"}},
        {true, false, {L"hond", L"kat"}},
        {false, true, {L"hond", L"kat"}},
    };
    for (const Case& c : cases) {
        zsBilingual fresh;
        fresh.en->m_aTEDesc = fresh.af->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        zApp()->AppSetDoc(fresh.doc.get());
        fresh.Add(fresh.en, L"dog", L"hond");
        fresh.Add(fresh.en, L"cat", L"kat");
        zsLemmaFilter filter;
        filter.lemmas = {L"dog"};
        if (c.applied)
            fresh.doc->SetFilter(0, &filter);
        zsFullReversalOptions options;
        options.bUseFilters = c.useFilters;
        zcFullReversal run(fresh.doc.get(), fresh.en, options);
        const zsFullReversalResult r = run.Run();
        EXPECT_EQ(fresh.Lemmas(fresh.af), c.lemmas) << c.applied << c.useFilters;
        // The result reports a filtered run only when the filter really took part, not merely
        // because one is applied to the document.
        EXPECT_EQ(r.bFiltered, c.applied && c.useFilters);
        // The filter is a local declared after the document, so it is destroyed first. It is taken
        // off here so that the document is not left with a pointer to it.
        fresh.doc->SetFilter(0, nullptr);
    }
    zApp()->AppSetDoc(b.doc.get());
}

TEST_F(FullReversal, ASubentryGivesItsLemmaWithTheTildeExpanded)
{
    zcEntry* dog = Add(b.en, L"dog", {L"hond"});
    // A sub-entry is an entry too, which is why the allocated node can be cast and given a lemma
    // sign of its own.
    auto* sub = static_cast<zcEntry*>(b.doc->AllocateElementByID(ELEMID_SUBENTRY));
    sub->SetLemmaSign(L"~ house");
    zcNode* sense = b.doc->AllocateElementByID(ELEMID_SENSE);
    zcNode* te = b.doc->AllocateElementByID(ELEMID_TE);
    te->AddChildLast(b.doc->AllocateTextNodeWithValue(L"hondehok"));
    sense->AddChildLast(te);
    sub->AddChildLast(sense);
    dog->AddChildOrdered(sub);
    Run();
    // The tilde stands for the main entry's lemma sign, so "~ house" under "dog" arrives as "dog
    // house". The main entry's own equivalent still gets plain "dog".
    EXPECT_EQ(TEsOf(Find(b.af, L"hondehok")), std::vector<std::wstring>{L"dog house"});
    EXPECT_EQ(TEsOf(Find(b.af, L"hond")), std::vector<std::wstring>{L"dog"});
}

TEST_F(FullReversal, MarkIncompleteOffLeavesNewEntriesNewAndChangedOnly)
{
    Add(b.en, L"dog", {L"hond"});
    zsFullReversalOptions options;
    options.bMarkIncomplete = false;
    Run(options);
    zcEntry* hond = Find(b.af, L"hond");
    ASSERT_NE(hond, nullptr);
    EXPECT_TRUE(hond->IsNew() && hond->HasChanged());
    // The option takes away just the incomplete mark. The other two marks tell that the run made
    // the entry and are set either way.
    EXPECT_FALSE(hond->IsIncomplete());
}

TEST_F(FullReversal, AFilledAttributeAllowedOnceIsNeverWrittenOver)
{
    // The target's equivalents are the Text attribute of the definition, one per sense.
    b.af->m_aTEDesc = {zcAttributeDesc(ELEMID_DEFINITION, 1)};
    // The empty equivalent gives the entry a sense to hang the definition on, without a text that
    // could be taken for a headword.
    zcEntry* hond = b.Add(b.af, L"hond", L"");
    zcNode* def = b.doc->AllocateElementByID(ELEMID_DEFINITION);
    def->SetAttributeSByID(1, L"cur");
    hond->GetNthChildOfElementType(ELEMID_SENSE, 0)->AddChildOrdered(def);
    hond->ClearEditedFlags();
    Add(b.en, L"dog", {L"hond"});
    const zsFullReversalResult r = Run();
    EXPECT_EQ(r.nAdded, 1);
    // The one definition already holds "cur". The run does not overwrite it or append to it but
    // makes a second sense with its own definition, hence two senses below.
    EXPECT_EQ(TEsOf(hond, ELEMID_DEFINITION, 1), (std::vector<std::wstring>{L"cur", L"dog"}));
    EXPECT_EQ(hond->GetNumChildrenOfElementType(ELEMID_SENSE), 2);

    // With room for one gloss only in the whole entry, the headword is skipped and counted.
    zcElement* gloss = NewElement(b.doc->GetDTD()->GetElementByID(ELEMID_ENTRY), L"Gloss", CHILD_ZEROORONE, false);
    NewAttribute(gloss, 1, L"Text");
    b.af->m_aTEDesc = {zcAttributeDesc(gloss->GetID(), 1)};
    zcEntry* kat = b.Add(b.af, L"kat", L"");
    zcNode* g = b.doc->AllocateElementByID(gloss->GetID());
    g->SetAttributeSByID(1, L"moggy");
    kat->AddChildOrdered(g);
    kat->ClearEditedFlags();
    Add(b.en, L"cat", {L"kat"});
    // The run above marked "hond", and the new entries must not look edited either, since "kat" is
    // checked below for having stayed unchanged.
    ClearFlags();
    const zsFullReversalResult again = Run();
    // The entry allows one gloss and "kat" has it filled, so "cat" finds no place. "dog" is
    // reversed again in this run, but "hond" has no gloss yet, so it does not add to the count.
    EXPECT_EQ(again.nNoRoom, 1);
    EXPECT_EQ(TEsOf(kat, gloss->GetID(), 1), std::vector<std::wstring>{L"moggy"});
    EXPECT_FALSE(kat->HasChanged());
}

TEST_F(FullReversal, ATextFieldGetsANewBranchWhereTheStructureAllowsOne)
{
    // Entry > Meaning (at most one) > Equivalent (text; several or one).
    struct Case
    {
        zeChildRelationConstraint equivalents;
        std::vector<std::wstring> tes;
        int noRoom;
    };
    // Both sources give "hond". The second headword cannot open a second Meaning, so it must go as
    // another Equivalent into the existing one. Where that may occur only once, too, there is no
    // room: one text stays and one is counted.
    const Case cases[] = {
        {CHILD_ZEROORMORE, {L"dog", L"hound"}, 0},  // one meaning, two equivalents
        {CHILD_ZEROORONE, {L"dog"}, 1},             // no room for the second
    };
    for (const Case& c : cases) {
        zsBilingual fresh;
        zApp()->AppSetDoc(fresh.doc.get());
        zcDTD* dtd = fresh.doc->GetDTD();
        // Does what NewElement does, but for the structure of this case's document; NewElement
        // works on the fixture's.
        auto make = [&](zcElement* parent, const wchar_t* name, zeChildRelationConstraint rel, bool text) {
            auto* e = new zcElement(dtd);
            e->SetID(dtd->AssignTypeID());
            e->SetName(name);
            e->SetAllowPCDATA(text);
            dtd->AddElementLoad(e);
            parent->AddChildElement(e, rel, 0);
            return e;
        };
        zcElement* meaning = make(dtd->GetElementByID(ELEMID_ENTRY), L"Meaning", CHILD_ZEROORONE, false);
        zcElement* equivalent = make(meaning, L"Equivalent", c.equivalents, true);
        // The two sections need not use the same field: equivalents are read from TE elements and
        // headwords are written into the new type.
        fresh.en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        fresh.af->m_aTEDesc = {zcAttributeDesc(equivalent->GetID(), 0)};
        fresh.Add(fresh.en, L"dog", L"hond");
        fresh.Add(fresh.en, L"hound", L"hond");
        zcFullReversal run(fresh.doc.get(), fresh.en, {});
        const zsFullReversalResult r = run.Run();
        // Both sources share one equivalent, so the target's sole entry is at index 0.
        zcEntry* hond = fresh.af->GetEntry(0);
        ASSERT_NE(hond, nullptr);
        EXPECT_EQ(TEsOf(hond, equivalent->GetID()), c.tes);
        // One Meaning in both cases shows that the limit on it was kept, also where a second
        // headword went in.
        EXPECT_EQ(hond->GetNumChildrenOfElementType(meaning->GetID()), 1);
        EXPECT_EQ(r.nNoRoom, c.noRoom);
    }
    zApp()->AppSetDoc(b.doc.get());
}

TEST_F(FullReversal, ARefusedCheckOutSkipsThatEquivalentAndIsCounted)
{
    zcEntry* brak = Add(b.af, L"brak", {L"mutt"});
    zcEntry* hond = Add(b.af, L"hond", {L"dog"});
    Add(b.en, L"dog", {L"brak", L"hond"});
    std::vector<zcEntry*> asked;
    zsFullReversalHost host;
    // Stands in for the check-out: it notes who was asked and refuses each time, so not one target
    // entry may be changed in this run.
    host.fnRequestModify = [&](zcEntry* e) {
        asked.push_back(e);
        return false;
    };
    const zsFullReversalResult r = Run({}, host);
    EXPECT_EQ(r.nRefused, 1);
    // "hond" already holds "dog", and this is found out before any permission is asked, so no
    // check-out is spent on an entry that needs no change.
    EXPECT_EQ(r.nAlreadyThere, 1);
    EXPECT_EQ(asked, std::vector<zcEntry*>{brak});  // nothing to add to hond: not asked
    EXPECT_EQ(TEsOf(brak), std::vector<std::wstring>{L"mutt"});
    EXPECT_FALSE(brak->HasChanged() || hond->HasChanged());
    EXPECT_EQ(announced, 0);
}

// The check-out source of a shared document where another user (ID 77, not among the document's
// accounts) holds one entry; the others are checked out.
struct zsOneHeldElsewhere : zcCheckoutSource
{
    // The entry that cannot be had. Left null, it matches no real entry and each request is
    // granted.
    const zcNode* held = nullptr;
    // A refusal is the false result together with the state and user ID written into the
    // check-out, from which the message gets its holder. On a grant the check-out is left as it
    // came.
    bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus*) override
    {
        if (node != held)
            return true;
        checkout->state = CHECKOUT_CHECKEDOUT;
        checkout->userID = 77;
        return false;
    }
};

// As Dictionary > Full reversal runs it, through the edit gate, inside a batch run's collector:
// the target entry another user holds is named once with its holder and no visible warning is
// shown; the free target gets its headword.
TEST_F(FullReversal, ATargetEntryAnotherUserHoldsIsCollectedForTheSummaryInsteadOfABox)
{
    zcEntry* brak = Add(b.af, L"brak", {L"mutt"});
    zcEntry* hond = Add(b.af, L"hond", {L"hound"});
    Add(b.en, L"dog", {L"brak", L"hond"});
    zcZedraFile io;
    io.AttachDoc(b.doc.get());
    zApp()->AppSetIO(&io);
    zsOneHeldElsewhere source;
    source.held = brak;
    // The gate asks the source above, so the test decides who holds what. It must be registered
    // for the document, since the edit gate finds it there and not through the reversal's options.
    zcCheckoutControllerIO gate(b.doc.get(), &source);
    g_CheckoutControllers.Set(b.doc.get(), &gate);
    std::vector<std::wstring> warnings;
    // Takes the place of the message box, so that a test can count the warnings and read them.
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    zsFullReversalResult r;
    std::vector<zcCheckoutRefusals::Refusal> held;
    {
        // While this object lives, refusals are collected and not shown. The block limits it to
        // the run, and the list is copied out before the collector ends.
        zcCheckoutRefusals refusals;
        r = Run();
        held = refusals.Get();
    }
    // A snapshot of what was shown during the run, taken before the request below adds a warning
    // of its own.
    const std::vector<std::wstring> shown = warnings;
    // Outside a run the same refusal is told at once.
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(zRequestModify(brak, status, true));
    // The handler, gate and storage all refer to locals of this test. They are undone before the
    // checks, because a failing ASSERT returns at once and would leave them registered.
    zSetVisibleWarningHandler(nullptr);
    g_CheckoutControllers.Remove(b.doc.get());
    zApp()->AppSetIO(nullptr);
    io.DetachDoc();

    EXPECT_EQ(r.nRefused, 1);
    EXPECT_EQ(r.nAdded, 1);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].entryID, brak->GetID());
    EXPECT_EQ(held[0].lemma, L"brak");
    EXPECT_EQ(held[0].holder, L"user 77");
    // The message is built only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(shown.empty()) << zToUTF8(shown.front());
    // The one warning comes from the request made outside the collector.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"\"brak\" is checked out by user 77"), std::wstring::npos) << zToUTF8(warnings[0]);
    EXPECT_EQ(TEsOf(brak), std::vector<std::wstring>{L"mutt"});
    EXPECT_FALSE(brak->HasChanged());
    EXPECT_EQ(TEsOf(hond), (std::vector<std::wstring>{L"hound", L"dog"}));
}

TEST_F(FullReversal, CancelStopsBetweenEntriesAndASecondRunCompletesTheWork)
{
    const wchar_t* words[][2] = {{L"ant", L"mier"}, {L"bee", L"by"}, {L"cat", L"kat"}, {L"dog", L"hond"}};
    for (auto& w : words)
        Add(b.en, w[0], {w[1]});
    zsCancelAt cancel;
    // "ant" and "bee" are worked through at positions 0 and 1; the update at 2 cancels before
    // "cat".
    cancel.at = 2;
    zsFullReversalHost host;
    host.pProgress = &cancel;
    const zsFullReversalResult r = Run({}, host);
    EXPECT_TRUE(r.bCancelled);
    EXPECT_EQ(r.nCreated, 2);
    EXPECT_EQ(b.Lemmas(b.af), (std::vector<std::wstring>{L"by", L"mier"}));
    // A cancelled run keeps its finished entries and puts them in their places, so the section is
    // announced as after a full run.
    EXPECT_EQ(announced, 1);
    const zsFullReversalResult rest = Run();
    EXPECT_EQ(rest.nCreated, 2);
    // No memory of the first run is needed: "mier" and "by" are recognised by the headwords they
    // hold, and just "kat" and "hond" are made.
    EXPECT_EQ(rest.nAlreadyThere, 2);
    EXPECT_EQ(b.Lemmas(b.af), (std::vector<std::wstring>{L"by", L"hond", L"kat", L"mier"}));
}

TEST_F(FullReversal, AttributeTEsOfTheSourceAreReadAsText)
{
    // A section may have several equivalent fields. Here attribute 2 of the example and the text
    // of the TE are both reversed in one run.
    b.en->m_aTEDesc = {zcAttributeDesc(ELEMID_EXAMPLE, 2), zcAttributeDesc(ELEMID_TE, 0)};
    zcEntry* dog = Add(b.en, L"dog", {L"hond"});
    zcNode* ex = b.doc->AllocateElementByID(ELEMID_EXAMPLE);
    // The blanks show that attribute values are trimmed like element text: the new lemma sign is
    // "woef".
    ex->SetAttributeSByID(2, L"  woef  ");
    dog->GetNthChildOfElementType(ELEMID_SENSE, 0)->AddChildOrdered(ex);
    Run();
    EXPECT_EQ(b.Lemmas(b.af), (std::vector<std::wstring>{L"hond", L"woef"}));
}
// A run keeps what it made in tables of its own and puts the new entries in their places once, at
// its end; reversing the same TEs one at a time (each entry inserted at its place, each change
// through its post-edit steps at once) must end in the same document: entries, order, homonym
// numbers, marks, counts and announcement.
TEST_F(FullReversal, ARunEndsAsTheSameTEsReversedOneAtATime)
{
    // A homonym pair, capitalisations the sort method may put together, a field already holding
    // another headword, sources sharing equivalents, a repeated source, a sub-entry and
    // non-Latin text.
    const auto fill = [](zsBilingual& d) {
        zApp()->AppSetDoc(d.doc.get());
        d.en->m_aTEDesc = d.af->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        AddTo(d, d.af, L"bank", {L"bench"});
        AddTo(d, d.af, L"bank", {L"couch"});
        AddTo(d, d.af, L"Hond", {L"Dog"});
        AddTo(d, d.af, L"brak", {L"mutt"});
        AddTo(d, d.af, L"zee", {L"sea"});
        // Chosen for clashes: "dog" names "hond" twice, so the second is already there; "
        // windhond " has to be trimmed; "bank" meets two homonyms in the target; "Hond" and "hond"
        // must stay two entries.
        const std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>> source = {
            {L"dog", {L"hond", L"brak", L"hond"}},
            {L"Dog", {L"Hond", L"hond"}},
            {L"hound", {L"hond", L"jagthond", L"  windhond "}},
            {L"hound", {L"jagthond", L"bank"}},
            {L"settee", {L"bank", L"sofa"}},
            {L"bench", {L"bank"}},
            {L"cur", {L"brak", L"straathond"}},
            {L"sea", {L"zee", L"Zee", L"meer"}},
            {L"собака", {L"hond", L"собака"}},
            {L"犬", {L"hond", L"犬"}},
            {L"aardvark", {L"aardvarken", L"erdvark"}},
        };
        zcEntry* dog = nullptr;
        // The comparison is exact, so "Dog" does not replace the entry kept for the sub-entry
        // below.
        for (const auto& [lemma, tes] : source)
            if (zcEntry* e = AddTo(d, d.en, lemma, tes); std::wstring(lemma) == L"dog")
                dog = e;
        // More sources of one equivalent than an entry's texts are read one by one for, two of
        // them twice, and one again far later (a sub-entry of "zoo").
        for (int k = 0; k < 12; ++k)
            AddTo(d, d.en, (L"breed" + std::to_wstring(k % 10)).c_str(), {L"hond", L"jachthond"});
        // The same for two entries that were there before the run, one holding a headword a
        // source gives again.
        for (int k = 0; k < 12; ++k)
            AddTo(d, d.en, (L"mongrel" + std::to_wstring(k % 10)).c_str(), {L"brak", L"zee"});
        // "brak" held "mutt" before the run, so this source must be found as already there and not
        // added a second time.
        AddTo(d, d.en, L"mutt", {L"brak"});
        AddTo(d, d.en, L"дворняга", {L"brak", L"дворняжка"});
        zcEntry* zoo = AddTo(d, d.en, L"zoo", {L"dierentuin"});
        const auto addSub = [&d](zcEntry* to, const wchar_t* lemma, const wchar_t* equivalent) {
            auto* sub = static_cast<zcEntry*>(d.doc->AllocateElementByID(ELEMID_SUBENTRY));
            sub->SetLemmaSign(lemma);
            zcNode* sense = d.doc->AllocateElementByID(ELEMID_SENSE);
            zcNode* te = d.doc->AllocateElementByID(ELEMID_TE);
            te->AddChildLast(d.doc->AllocateTextNodeWithValue(equivalent));
            sense->AddChildLast(te);
            sub->AddChildLast(sense);
            to->AddChildOrdered(sub);
        };
        addSub(dog, L"~ house", L"hondehok");
        // "breed1" is also a main entry that gives "hond", so the sub-entry repeats a headword the
        // run has long put there. "mongrel4" does the same for "brak", which was there before the
        // run.
        addSub(zoo, L"breed1", L"hond");
        addSub(zoo, L"mongrel4", L"brak");
        // Marks from the filling would show up in the state lists below as if the reversal had set
        // them.
        ClearFlagsOf(d);
        d.doc->ClearDirty();
    };
    // What a section is after the reversal, entry by entry in its order.
    const auto state = [](zcLanguage* l) {
        // Gives one readable line per entry, such as "hond#0 new changed [dog]", so a failed
        // comparison shows which entry differs and in what.
        std::vector<std::wstring> out;
        for (int i = 0; i < l->GetNumEntries(); ++i) {
            zcEntry* e = l->GetEntry(i);
            std::wstring s = e->GetLemmaSignL() + L"#" + std::to_wstring(e->GetHomNum());
            s += e->IsNew() ? L" new" : L"";
            s += e->HasChanged() ? L" changed" : L"";
            s += e->IsIncomplete() ? L" incomplete" : L"";
            for (const std::wstring& t : TEsOf(e))
                s += L" [" + t + L"]";
            out.push_back(s);
        }
        return out;
    };
    // A global setting: kept here and put back at the end. The two ways run at different moments,
    // so their exports would differ in the time stamps if these were written.
    const bool stamps = g_bAdminNoUpdateTimestamps;
    g_bAdminNoUpdateTimestamps = true;  // the clock aside
    // Also with a structure that gives every new entry a homonym number, which a lone entry must
    // lose.
    const auto numberNewEntries = [](zsBilingual& d) {
        zcAttribute* hom = d.doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_HOMNUM);
        // An ASSERT works in this lambda because it returns nothing. On failure it leaves the
        // lambda alone, and the test goes on.
        ASSERT_NE(hom, nullptr);
        hom->SetDefaultType(ATTRDEF_VALUE);
        // New entries now start out with homonym number 2, which is wrong for one that has no
        // homonyms.
        hom->SetDefault(L"2");
    };
    for (const auto& [markIncomplete, numbered] : {std::pair{true, false}, {false, false}, {true, true}}) {
        SCOPED_TRACE(markIncomplete ? "marked incomplete" : "not marked");
        SCOPED_TRACE(numbered ? "new entries numbered" : "new entries without a number");
        zsFullReversalOptions options;
        options.bMarkIncomplete = markIncomplete;

        zsBilingual whole;
        fill(whole);
        if (numbered)
            numberNewEntries(whole);
        int announcedWhole = 0, announcedSingly = 0;
        // One handler serves both documents: the first target adds to one counter, any other
        // section to the second. That is enough because just these two documents are reversed
        // while it is registered.
        Evt_LemmasInserted.AddHandler(&whole, [&](zcEvent*, void*, void* section) {
            announcedWhole += section == whole.af;
            announcedSingly += section != whole.af;
        });
        zApp()->AppSetDoc(whole.doc.get());
        zcFullReversal run(whole.doc.get(), whole.en, options);
        const zsFullReversalResult r = run.Run();

        zsBilingual singly;
        fill(singly);
        if (numbered)
            numberNewEntries(singly);
        zApp()->AppSetDoc(singly.doc.get());
        zcFullReversal one(singly.doc.get(), singly.en, options);
        for (int i = 0; i < singly.en->GetNumEntries(); ++i) {
            zcEntry* entry = singly.en->GetEntry(i);
            std::vector<zcNode*> tes;
            entry->FindDescendantsOfElementType(ELEMID_TE, tes);
            // The main entry is passed along even for an equivalent inside a sub-entry; the
            // headword still has to be the sub-entry's own.
            for (zcNode* te : tes)
                one.ReverseTE(te, 0, entry);
        }
        // Comes after the last equivalent and before the counts are read. The section is expected
        // to be announced once for the whole series, not once per equivalent.
        one.Finish();
        const zsFullReversalResult s = one.GetResult();
        Evt_LemmasInserted.RemoveHandler(&whole);

        EXPECT_EQ(state(whole.af), state(singly.af));
        EXPECT_EQ(r.nCreated, s.nCreated);
        EXPECT_EQ(r.nAdded, s.nAdded);
        EXPECT_EQ(r.nAlreadyThere, s.nAlreadyThere);
        EXPECT_EQ(r.nNoRoom, s.nNoRoom);
        EXPECT_EQ(announcedWhole, 1);
        EXPECT_EQ(announcedSingly, 1);
        std::string a, c;
        EXPECT_TRUE(zWriteNativeXML(whole.doc.get(), a));
        EXPECT_TRUE(zWriteNativeXML(singly.doc.get(), c));
        // The strictest check: it also covers what the state lists leave out, such as the source
        // section and the structure inside the entries.
        EXPECT_EQ(a, c);
        // The case is not empty: entries made, given several headwords, and added to ones there.
        EXPECT_GT(r.nCreated, 10);
        EXPECT_GT(r.nAlreadyThere, 3);
        std::vector<std::wstring> hond{L"Dog"};
        // Twelve sources were named with k % 10, so "breed0" and "breed1" occur twice and ten
        // different headwords remain. The order counts here.
        for (int k = 0; k < 10; ++k)
            hond.push_back(L"breed" + std::to_wstring(k));
        hond.insert(hond.end(), {L"dog", L"hound", L"собака", L"犬"});
        EXPECT_EQ(TEsOf(Find(whole.af, L"hond")), hond);
        EXPECT_EQ(TEsOf(Find(whole.af, L"jachthond")).size(), 10u);
        // Sorted on both sides, so this checks that no headword is missing or doubled but not
        // where it stands; the comparison of the two ways above covers the order.
        std::vector<std::wstring> brak = TEsOf(Find(whole.af, L"brak"));
        std::sort(brak.begin(), brak.end());
        std::vector<std::wstring> brakWanted{L"cur", L"dog", L"mutt", L"дворняга"};
        for (int k = 0; k < 10; ++k)
            brakWanted.push_back(L"mongrel" + std::to_wstring(k));
        std::sort(brakWanted.begin(), brakWanted.end());
        EXPECT_EQ(brak, brakWanted);
    }
    g_bAdminNoUpdateTimestamps = stamps;
    zApp()->AppSetDoc(b.doc.get());
}
// The same at size, where a run's tables outgrow the room they were given at its start and the
// sort method puts new entries among thousands that were there: a generated dictionary whose
// second section keeps its entries (many source equivalents are their lemma signs), in both
// shapes.
TEST_F(FullReversal, ALargeGeneratedRunEndsAsItsTEsReversedOneAtATime)
{
    const bool stamps = g_bAdminNoUpdateTimestamps;
    g_bAdminNoUpdateTimestamps = true;  // the clock aside
    for (const zeFixtureShape shape : {zeFixtureShape::Short, zeFixtureShape::Rich}) {
        SCOPED_TRACE(zFixtureShapeName(shape));
        // Called twice with the same arguments. The comparison rests on the generator giving the
        // same dictionary each time; the returned sections belong to the document passed in and
        // live no longer than it does.
        const auto build = [shape](zcDocument& doc) {
            zBuildFixtureDictionary(doc, 7000, 5, shape);
            zcLanguage* source = doc.GetDictionary()->GetLanguage(0);
            zcLanguage* target = doc.GetDictionary()->GetLanguage(1);
            source->m_aTEDesc = target->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
            // Clears the marks in both sections, so that an entry that is changed but not new can
            // later be told as an old one the run added to.
            for (zcLanguage* l : {source, target})
                for (int i = 0; i < l->GetNumEntries(); ++i)
                    l->GetEntry(i)->ClearEditedFlags();
            return std::pair{source, target};
        };
        zcDocument whole;
        const auto [wholeSource, wholeTarget] = build(whole);
        // Taken before the run, which inserts its new entries into this same section.
        const int before = wholeTarget->GetNumEntries();
        zApp()->AppSetDoc(&whole);
        zcFullReversal run(&whole, wholeSource, {});
        const zsFullReversalResult r = run.Run();

        zcDocument singly;
        const auto [singlySource, singlyTarget] = build(singly);
        zApp()->AppSetDoc(&singly);
        zcFullReversal one(&singly, singlySource, {});
        std::vector<zcNode*> tes;
        for (int i = 0; i < singlySource->GetNumEntries(); ++i) {
            zcEntry* entry = singlySource->GetEntry(i);
            // The list is reused across thousands of entries and emptied first, so that it holds
            // this entry's equivalents alone.
            tes.clear();
            entry->FindDescendantsOfElementType(ELEMID_TE, tes);
            for (zcNode* te : tes)
                one.ReverseTE(te, 0, entry);
        }
        one.Finish();
        const zsFullReversalResult s = one.GetResult();

        EXPECT_EQ(r.nCreated, s.nCreated);
        EXPECT_EQ(r.nAdded, s.nAdded);
        EXPECT_EQ(r.nAlreadyThere, s.nAlreadyThere);
        EXPECT_EQ(r.nNoRoom, s.nNoRoom);
        // An ASSERT, because the loop below reads both sections with one index and must not run
        // past the shorter one.
        ASSERT_EQ(wholeTarget->GetNumEntries(), singlyTarget->GetNumEntries());
        // Stops at the first entry that differs and reports its index; -1 means none did. One
        // early difference can shift thousands of entries after it, and listing them would tell no
        // more.
        int firstDifferent = -1;
        for (int i = 0; i < wholeTarget->GetNumEntries() && firstDifferent < 0; ++i) {
            zcEntry* a = wholeTarget->GetEntry(i);
            zcEntry* c = singlyTarget->GetEntry(i);
            if (a->GetLemmaSignL() != c->GetLemmaSignL() || a->GetHomNum() != c->GetHomNum() ||
                a->IsNew() != c->IsNew() || a->HasChanged() != c->HasChanged() || TEsOf(a) != TEsOf(c))
                firstDifferent = i;
        }
        EXPECT_EQ(firstDifferent, -1);
        std::string a, c;
        EXPECT_TRUE(zWriteNativeXML(&whole, a));
        EXPECT_TRUE(zWriteNativeXML(&singly, c));
        // Compared as a plain truth value, so a failure does not print two whole exports.
        EXPECT_TRUE(a == c);
        // The case is not empty: thousands of entries made, and entries that were there given
        // further headwords.
        EXPECT_GT(r.nCreated, 3000);
        // A created entry gets a headword, so a higher added count means that some entries got
        // more than that, or that older ones were filled.
        EXPECT_GT(r.nAdded, r.nCreated);
        int changedBefore = 0;
        // Not new but changed: an entry that was there before and was given a headword. The marks
        // were cleared in the build, so nothing else can count here.
        for (int i = 0; i < wholeTarget->GetNumEntries(); ++i)
            changedBefore += !wholeTarget->GetEntry(i)->IsNew() && wholeTarget->GetEntry(i)->HasChanged();
        EXPECT_GT(changedBefore, 0);
        EXPECT_GT(before, 1000);
    }
    g_bAdminNoUpdateTimestamps = stamps;
    // The generated documents ended with their iteration, so the fixture's document is made
    // current again before TearDown.
    zApp()->AppSetDoc(b.doc.get());
}

} // namespace
