// Tagging in a section window without its windows: the tag set over the entry list's rows and
// selection (a real zcSectionEntries on a real document), the tagged-entries filter, the
// section's current filter, the tagged page and the collectors.
#include "editor/section/sectiontagging.h"

#include <gtest/gtest.h>

#include "Shared/htmlview/entryhtml.h"
#include "editor/control/tagcommands.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectionfilters.h"
#include "editor/shell/formattedexports.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "tests/Shared/editing/editing_fixture.h"
#include "tests/editor/section/listview_fake.h"

namespace
{
// Its address alone matters, as the owner handed to zcSectionEntries; the value is never read
// here.
int g_owner;

// Builds the window's logic without the window: one entry list, with the tag set and the filters
// both working on it, and a fake view that shows how many rows the list has.
class SectionTagging : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // Five headwords already in alphabetical order, so the row order is known and an
        // unfiltered list has 5 rows.
        for (const wchar_t* w : {L"apple", L"bread", L"cloud", L"door", L"fire"})
            Entry(en, w);
        // List and view point at each other: the list gets the view here and the view gets its
        // logic on the next line. Both links must be there before the first rebuild.
        entries = std::make_unique<zcSectionEntries>(doc.get(), en, &g_owner, &view);
        view.logic = entries.get();
        // With the handlers registered the list follows changes to the document by itself; the
        // deletion test counts its rows without asking for a rebuild.
        entries->RegisterEventHandlers();
        entries->RebuildLemmaList();
        tagging = std::make_unique<zcSectionTagging>(doc.get(), en, entries.get());
        filters = std::make_unique<zcSectionFilters>(doc.get(), en, entries.get());
    }
    void TearDown() override
    {
        // The tag set and the filters hold a plain pointer to the entry list and take their filter
        // off the document as they go, so they must be destroyed before the list and before the
        // base class lets the document go.
        filters.reset();
        tagging.reset();
        entries.reset();
        EditingTest::TearDown();
    }
    // at() throws when no entry has this headword, so a mistake in a test ends it at once instead
    // of going on with a bad pointer.
    zcEntry* E(const wchar_t* lemma) { return en->FindEntries(lemma).at(0); }
    void Select(const wchar_t* lemma) { entries->SetSelectedEntry(E(lemma)->GetID(), true); }
    // The tagged entries as headwords, in the order the collector gives them, which lets a test
    // compare set and order in one step.
    std::vector<std::wstring> Tagged()
    {
        std::vector<zcEntry*> out;
        tagging->CollectTaggedEntries(out);
        std::vector<std::wstring> lemmas;
        for (zcEntry* e : out)
            lemmas.push_back(e->GetLemmaSignL());
        return lemmas;
    }

    // Declared before the entry list, so it is destroyed after it and the list's pointer to it
    // stays valid.
    ListView view;
    std::unique_ptr<zcSectionEntries> entries;
    std::unique_ptr<zcSectionTagging> tagging;
    std::unique_ptr<zcSectionFilters> filters;
};
} // namespace

TEST_F(SectionTagging, TagRangeRunsUpToTheNearestTaggedRow)
{
    Select(L"cloud");
    EXPECT_TRUE(tagging->TagRangeToSelectedEntry());  // nothing tagged above: from the top
    EXPECT_EQ(Tagged(), (std::vector<std::wstring>{L"apple", L"bread", L"cloud"}));
    // A false result means that nothing was tagged. The selected row must be checked before the
    // walk upwards starts.
    EXPECT_FALSE(tagging->TagRangeToSelectedEntry());  // the selected entry is tagged already
    tagging->ClearAllTags();
    // "bread" is row 2 and "fire" row 5. The range stops at row 2, so "apple" above it stays
    // untagged.
    tagging->Tag(E(L"bread"));
    Select(L"fire");
    EXPECT_TRUE(tagging->TagRangeToSelectedEntry());
    EXPECT_EQ(Tagged(), (std::vector<std::wstring>{L"bread", L"cloud", L"door", L"fire"}));
    // Entry ID 0 clears the selection.
    entries->SetSelectedEntry(0, true);  // no selection: nothing
    tagging->ClearAllTags();
    EXPECT_FALSE(tagging->TagRangeToSelectedEntry());
    EXPECT_EQ(tagging->GetNumTagged(), 0u);
}

TEST_F(SectionTagging, InvertTwiceRestoresAndKeepsIDsOfEntriesNoLongerThere)
{
    tagging->Tag(E(L"apple"));
    zcEntry* leaving = E(L"door");
    tagging->Tag(leaving);
    // Kept now because the checks below ask for the tag of an entry that is no longer in the
    // section.
    const moID leftID = leaving->GetID();
    en->RemoveLemma(leaving);  // taken out of the section without deletion
    // Four rows are left and "apple" is tagged among them, so inverting tags the other three.
    // "door" has no row, so inverting leaves its tag as it is, both times.
    tagging->InvertTagged();
    EXPECT_EQ(Tagged(), (std::vector<std::wstring>{L"bread", L"cloud", L"fire"}));
    EXPECT_TRUE(tagging->GetTags().IsTagged(leftID));
    tagging->InvertTagged();
    EXPECT_EQ(Tagged(), (std::vector<std::wstring>{L"apple"}));
    EXPECT_TRUE(tagging->GetTags().IsTagged(leftID));
    // Once out of the section the entry has no other owner in this test.
    delete leaving;
}

TEST_F(SectionTagging, TheTaggedFilterFollowsTagsMadeAfterItWasApplied)
{
    tagging->Tag(E(L"bread"));
    // The filter is a live view of the tag set and not a copy: it is applied while one entry is
    // tagged, so one row shows.
    filters->ApplySpecialFilter(tagging->GetTaggedFilter());
    EXPECT_EQ(view.rows, 1u);
    EXPECT_EQ(doc->GetCurrentFilter(0), tagging->GetTaggedFilter());
    EXPECT_EQ(tagging->GetTaggedFilter()->GetFilterString(), L"[Tagged entries]");
    // The filter can be used without loading the entries first, which matters where entries are
    // read on demand.
    EXPECT_FALSE(tagging->GetTaggedFilter()->RequiresLoadedEntries());
    tagging->Tag(E(L"fire"));
    // Pass sees the new tag at once, but the list keeps its old rows until it is rebuilt below.
    EXPECT_TRUE(tagging->GetTaggedFilter()->Pass(E(L"fire")));
    EXPECT_FALSE(tagging->GetTaggedFilter()->Pass(E(L"door")));
    entries->RebuildLemmaList();
    EXPECT_EQ(view.rows, 2u);
    // Tag all then tags only what the filtered list shows.
    tagging->TagAllRows();
    // Two and not five: rows hidden by the filter are not tagged.
    EXPECT_EQ(tagging->GetNumTagged(), 2u);
    EXPECT_TRUE(tagging->IsEntryVisible(E(L"fire")));
    EXPECT_FALSE(tagging->IsEntryVisible(E(L"apple")));
    std::vector<zcEntry*> filtered;
    tagging->CollectFilteredEntries(filtered);
    EXPECT_EQ(filtered.size(), 2u);
    // This refreshes the list itself; all five rows are back without a rebuild here.
    filters->RemoveCurrentFilter();
    EXPECT_EQ(view.rows, 5u);
    EXPECT_EQ(doc->GetCurrentFilter(0), nullptr);
    // A window that goes while its tagged filter is current leaves no filter behind.
    filters->ApplySpecialFilter(tagging->GetTaggedFilter());
    // The tag set owns its filter. If the document kept it as the current filter, that pointer
    // would lead to freed memory.
    tagging.reset();
    EXPECT_EQ(doc->GetCurrentFilter(0), nullptr);
}

TEST_F(SectionTagging, TemporaryFiltersStayOwnedByTheWindowUntilItGoes)
{
    // A filter that lets exactly one of the five entries through, so that its effect shows in the
    // row count.
    struct OnlyApple : zcFilter
    {
        const zGUID& GetGUID() const override
        {
            static zGUID g;
            return g;
        }
        // The class is checked first because a filter can be given any node and the cast is valid
        // for entries alone. The highlight list is left untouched.
        bool Pass(zcNode* n, std::vector<zsHighlight>*) override
        {
            return n->IsKindOfClass(NODE_ENTRY) && static_cast<zcEntry*>(n)->GetLemmaSignL() == L"apple";
        }
        std::wstring GetFilterString() override { return L"apple"; }
    };
    // AddTemporaryUserFilter takes over the filter and returns the pointer to apply, so the filter
    // outlives this statement.
    filters->ApplySpecialFilter(filters->AddTemporaryUserFilter(std::make_unique<OnlyApple>()));
    EXPECT_EQ(view.rows, 1u);
    EXPECT_EQ(filters->GetNumTemporaryFilters(), 1u);
    filters.reset();  // the window goes: the document forgets the filter it owned
    EXPECT_EQ(doc->GetCurrentFilter(0), nullptr);
}

TEST_F(SectionTagging, ADeletedEntryIsUntaggedAndTheRestStay)
{
    tagging->Tag(E(L"apple"));
    tagging->Tag(E(L"cloud"));
    // Nothing here tells the tag set or the list about the deletion. Both must follow on their
    // own: one tag left of two, four rows left of five.
    ASSERT_TRUE(zDeleteEntryInBatch(doc.get(), E(L"apple"), nullptr));
    EXPECT_EQ(tagging->GetNumTagged(), 1u);
    EXPECT_EQ(view.rows, 4u);
    std::vector<zcEntry*> tagged;
    tagging->GetTaggedEntries(tagged);
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0]->GetLemmaSignL(), L"cloud");
    // The set is filled from the tags that remain, so the deleted entry's ID must not be in it.
    std::set<uint32_t> ids;
    tagging->AddTaggedIDsToSet(ids);
    EXPECT_EQ(ids.size(), 1u);
}

TEST_F(SectionTagging, TheTaggedPageShowsTheTaggedEntriesInLemmaOrderAndStopsOnCancel)
{
    zRegisterFormattedExporters();  // the program's formatted walk renders the entries
    EXPECT_TRUE(tagging->BuildTaggedPage(zsFormatSettings(), false, nullptr).empty());  // no tags
    // Tagged out of order on purpose, so the order on the page cannot come from the order of
    // tagging.
    tagging->Tag(E(L"fire"));
    tagging->Tag(E(L"bread"));
    tagging->Tag(E(L"door"));
    const std::string page = tagging->BuildTaggedPage(zsFormatSettings(), false, nullptr);
    const size_t bread = page.find("bread"), door = page.find("door"), fire = page.find("fire");
    ASSERT_NE(bread, std::string::npos);
    ASSERT_NE(fire, std::string::npos);
    EXPECT_LT(bread, door);
    // "door" needs no npos check of its own: npos is the largest size_t, so a position below that
    // of "fire" proves it was found.
    EXPECT_LT(door, fire);
    EXPECT_EQ(page.find("apple"), std::string::npos);
    EXPECT_NE(page.find("<p style=\"font-size:6px;margin:0;padding:0\">&nbsp;</p>"), std::string::npos);
    // The closing tags are 14 characters. They must be the very end of the page, with nothing
    // written after them.
    EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");

    struct StopAtTwo : zcProgress
    {
        std::vector<std::wstring> texts;
        void Init(const std::wstring&, const std::wstring&, int, int) override {}
        // Returns false from the second step on, which is how a progress window says that the user
        // cancelled.
        bool Update(int pos, const std::wstring& text) override
        {
            texts.push_back(text);
            return pos < 2;
        }
        // Every step is reported, so the walk cannot skip the one that cancels.
        bool ShouldUpdate() override { return true; }
    } progress;
    // Update(1) lets "bread" through and Update(2) stops the walk before "door" is rendered. What
    // was built so far is still returned.
    const std::string cut = tagging->BuildTaggedPage(zsFormatSettings(), false, &progress);
    EXPECT_NE(cut.find("bread"), std::string::npos);
    EXPECT_EQ(cut.find("door"), std::string::npos);
    EXPECT_EQ(progress.texts.front(), L"1/3");
}

TEST_F(SectionTagging, CollectorsByScope)
{
    std::vector<zcEntry*> all, selected, none;
    tagging->CollectAllEntries(all);
    EXPECT_EQ(all.size(), 5u);
    // Without a selection the list stays empty and gets no null pointer.
    tagging->CollectSelectedEntry(none);
    EXPECT_TRUE(none.empty());
    Select(L"door");
    tagging->CollectSelectedEntry(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], E(L"door"));
    // Outside a language section the collectors add nothing.
    zcSectionTagging rootTagging(doc.get(), doc->GetDictionary(), entries.get());
    std::vector<zcEntry*> out;
    // The entry list still has its five rows, so the empty result comes from the dictionary node
    // this tag set was made for.
    rootTagging.CollectAllEntries(out);
    EXPECT_TRUE(out.empty());
}
