// A section window's filters without its windows, over a real document and entry list: applying
// ticked include and exclude conditions, unapplying with the ticks kept, stepping through matches,
// a stopped or unloadable apply keeping the previous filter, a catalogue rebuild dropping
// everything that pointed into the old catalogue, and the real-time check's error lines.
#include "editor/section/sectionfilters.h"

#include <gtest/gtest.h>

#include "editor/section/sectionentries.h"
#include "quendle/export/exportformatted.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"
#include "tests/editor/section/listview_fake.h"

namespace
{
// Only the address is used, as the owner pointer given to zcSectionEntries; the value is never
// read here.
int g_owner;

class SectionFilters : public EditingTest
{
protected:
    // The order matters. The base fixture comes first, as the entries are added to its section.
    // The list view gets its logic pointer before the lemma list is rebuilt, and the filters come
    // last because they take a pointer to the entries. RebuildAllFilters then fills the catalogue
    // that Condition() searches.
    void SetUp() override
    {
        EditingTest::SetUp();
        // apple, cloud and fire have a translation; cloud and door a definition.
        EntryWithTEs(en, L"apple", {L"appel"});
        zcEntry* cloud = EntryWithTEs(en, L"cloud", {L"wolk"});
        Text(Child(cloud->GetChild(0), ELEMID_DEFINITION), L"water in the sky");
        Entry(en, L"bread");
        zcEntry* door = Entry(en, L"door");
        Text(Child(Child(door, ELEMID_SENSE), ELEMID_DEFINITION), L"a way in");
        EntryWithTEs(en, L"fire", {L"vuur", L"brand"});
        entries = std::make_unique<zcSectionEntries>(doc.get(), en, &g_owner, &view);
        view.logic = entries.get();
        entries->RebuildLemmaList();
        filters = std::make_unique<zcSectionFilters>(doc.get(), en, entries.get());
        filters->RebuildAllFilters();
    }
    void TearDown() override
    {
        // Torn down in reverse order: the filters hold a raw pointer to the entries, and both hold
        // one to the document of the base fixture.
        filters.reset();
        entries.reset();
        EditingTest::TearDown();
    }
    /// The catalogue's condition with this text.
    zcFilter* Condition(const std::wstring& text)
    {
        // The pointer returned belongs to the catalogue, so it has to be fetched again after a
        // rebuild. A missing text is recorded as a failure and gives null, since ASSERT can't be
        // used in a function with a return value.
        const zcFilterCatalogue& c = filters->GetCatalogue();
        for (size_t i = 0; i < c.GetNumConditions(); ++i)
            if (c.GetFilter(i)->GetFilterString() == text)
                return c.GetFilter(i);
        ADD_FAILURE() << "no condition " << zToUTF8(text);
        return nullptr;
    }
    // Headwords in the order of the list model, so comparing with a vector checks the order of the
    // rows as well as which ones are shown.
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < entries->GetModel().GetCount(); ++i)
            out.push_back(entries->GetModel().GetEntry(static_cast<long>(i))->GetLemmaSignL());
        return out;
    }
    ListView view;
    std::unique_ptr<zcSectionEntries> entries;
    std::unique_ptr<zcSectionFilters> filters;
};
} // namespace

TEST_F(SectionFilters, IncludeExcludeAndUnapplyWithTicksKept)
{
    zcFilterTool& tool = filters->GetFilterTool();
    tool.SelectFilterConditionI(Condition(L"Element: TE"), true);
    tool.m_nModeI = 1;
    ASSERT_TRUE(filters->ApplyFilter());
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"apple", L"cloud", L"fire"}));
    EXPECT_EQ(doc->GetCurrentFilter(0), filters->GetCurrentFilter());
    // Counts nodes, not rows: apple and cloud give one each and fire two, so three rows make 4.
    EXPECT_EQ(entries->GetFilterMatches(), 4);  // one highlight per translation node

    // One exclude condition hides its entries even with exclude mode 0.
    tool.SelectFilterConditionE(Condition(L"Element: Definition"), true);
    ASSERT_TRUE(filters->ApplyFilter());
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"apple", L"fire"}));

    // Only the exclusion: every entry without a definition.
    tool.SelectFilterConditionI(Condition(L"Element: TE"), false);
    tool.m_nModeI = 0;
    ASSERT_TRUE(filters->ApplyFilter());
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"apple", L"bread", L"fire"}));

    filters->RemoveCurrentFilter();
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_EQ(doc->GetCurrentFilter(0), nullptr);
    // Unapplying brings back all five rows but leaves the exclude condition ticked, ready to be
    // applied again.
    EXPECT_EQ(tool.m_apFilterConditionsE.size(), 1u);
}

TEST_F(SectionFilters, AStoppedApplyKeepsThePreviousFilter)
{
    // With the five entries from SetUp this makes the 2505 that the progress callback expects as
    // its total. The section has to be this large for the callback to see 2000 entries done before
    // the end.
    for (int i = 0; i < 2500; ++i)
        Entry(en, (L"extra" + std::to_wstring(i)).c_str());
    zcFilterTool& tool = filters->GetFilterTool();
    tool.SelectFilterConditionI(Condition(L"Element: TE"), true);
    ASSERT_TRUE(filters->ApplyFilter());
    zcFilter* first = filters->GetCurrentFilter();
    EXPECT_EQ(Rows().size(), 3u);

    tool.SelectFilterConditionI(Condition(L"Element: TE"), false);
    tool.SelectFilterConditionI(Condition(L"Element: Definition"), true);
    int calls = 0;
    // Returning false from the callback stops the apply. Two calls are expected: the first reports
    // fewer than 2000 done and lets it go on, the second reports 2000 or more and ends it.
    EXPECT_FALSE(filters->ApplyFilter([&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 2505);
        return done < 2000;
    }));
    EXPECT_EQ(calls, 2);
    // The ticks have changed by now, but the filter in force hasn't: the section, the document and
    // the rows must all still agree on the first one.
    EXPECT_EQ(filters->GetCurrentFilter(), first);
    EXPECT_EQ(doc->GetCurrentFilter(0), first);
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(SectionFilters, EntriesThatCannotBeLoadedKeepThePreviousFilter)
{
    zcFilterTool& tool = filters->GetFilterTool();
    tool.SelectFilterConditionI(Condition(L"Element: TE"), true);
    ASSERT_TRUE(filters->ApplyFilter());
    zcFilter* first = filters->GetCurrentFilter();
    int loads = 0;
    // The comma expression counts the call and then returns 0, which stands for a load that
    // failed.
    filters->SetLoadAll([&] { return ++loads, 0; });
    tool.SelectFilterConditionI(Condition(L"Element: Definition"), true);
    tool.m_nModeI = 2;
    EXPECT_FALSE(filters->ApplyFilter());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(filters->GetCurrentFilter(), first);
    // Stepping through matches needs the entries loaded too, so it asks once more, fails the same
    // way and raises loads to 2.
    EXPECT_FALSE(filters->FilterGoto());
    // The tagged entries need nothing loaded.
    filters->SetLoadAll([&] { return ++loads, 0; });
    // Drops the translation and definition ticks, which would make the apply ask for a load again.
    tool.Clear();
    tool.SelectFilterConditionI(Condition(L"[All entries]"), true);
    EXPECT_TRUE(filters->ApplyFilter());
    EXPECT_EQ(loads, 2);  // only the Goto above asked again
}

TEST_F(SectionFilters, GotoWalksTheMatchesOfTheTickedConditions)
{
    zcFilterTool& tool = filters->GetFilterTool();
    tool.SelectFilterConditionI(Condition(L"Element: Definition"), true);
    // Not applied: Go to next still walks the matches.
    std::vector<std::wstring> visited;
    // Three steps over two matches, so the last one has to wrap round from door to cloud. The
    // definitions lie at different depths, under a translation in cloud and under a sense in door,
    // and the selected node must be the definition itself each time.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(filters->FilterGoto());
        ASSERT_NE(entries->GetSelectedEntry(), nullptr);
        visited.push_back(entries->GetSelectedEntry()->GetLemmaSignL());
        EXPECT_EQ(entries->GetSelectedNode()->GetElement(), Elem(L"Definition"));
    }
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"cloud", L"door", L"cloud"}));
}

TEST_F(SectionFilters, SpecialFiltersAndRecreateDropEverythingThatPointedIn)
{
    // Ownership moves into the filters here, and user is just a pointer to what they hold. It
    // isn't used again after RecreateFilter below.
    zcFilter* user = filters->AddTemporaryUserFilter(std::make_unique<zcFilterElement>(Elem(L"Definition")));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(filters->GetNumTemporaryFilters(), 1u);
    // Ticked so that there is something to clear: applying a special filter replaces all ticks
    // with that one include condition and sets the include mode to 1.
    filters->GetFilterTool().SelectFilterConditionE(Condition(L"Element: TE"), true);
    filters->ApplySpecialFilter(user);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"cloud", L"door"}));
    EXPECT_EQ(filters->GetFilterTool().m_apFilterConditionsI, std::vector<zcFilter*>{user});
    EXPECT_TRUE(filters->GetFilterTool().m_apFilterConditionsE.empty());
    EXPECT_EQ(filters->GetFilterTool().m_nModeI, 1);

    // Taken while the temporary filter is still in the catalogue, so the rebuilt one must have
    // exactly one condition fewer.
    const size_t conditions = filters->GetCatalogue().GetNumConditions();
    filters->RecreateFilter();
    EXPECT_EQ(filters->GetCurrentFilter(), nullptr);
    EXPECT_EQ(doc->GetCurrentFilter(0), nullptr);
    EXPECT_TRUE(filters->GetFilterTool().m_apFilterConditionsI.empty());
    EXPECT_EQ(filters->GetFilterTool().m_nModeI, 0);
    EXPECT_EQ(filters->GetNumTemporaryFilters(), 0u);
    EXPECT_EQ(filters->GetCatalogue().GetNumConditions(), conditions - 1);
    EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(SectionFilters, TheRealtimeCheckListsOneErrorPerMarkedPlaceOfAMatchingEntry)
{
    auto entry = [&](const wchar_t* lemma) -> zcNode* {
        for (int i = 0; i < en->GetNumEntries(); ++i)
            if (en->GetEntry(i)->GetLemmaSignL() == lemma)
                return en->GetEntry(i);
        ADD_FAILURE() << "no entry " << zToUTF8(lemma);
        return nullptr;
    };
    struct Case
    {
        const char* what;
        bool on;
        const wchar_t* include;  // ticked include condition, or none
        const wchar_t* exclude;  // ticked exclude condition, or none
        const wchar_t* lemma;
        size_t errors;
        bool onEntry;  // the one error lies on the entry itself
    };
    // fire has the translations vuur and brand, hence two errors. apple has no definition, so it
    // passes the exclusion without a node to point at, and its single error lies on the entry.
    // cloud has a definition and so gives none.
    const Case cases[] = {
        {"check off", false, L"Element: TE", nullptr, L"fire", 0, false},
        {"nothing ticked", true, nullptr, nullptr, L"fire", 0, false},
        {"two marked translations", true, L"Element: TE", nullptr, L"fire", 2, false},
        {"an entry that does not pass", true, L"Element: TE", nullptr, L"door", 0, false},
        {"a pass that marks nothing", true, nullptr, L"Element: Definition", L"apple", 1, true},
        {"excluded", true, nullptr, L"Element: Definition", L"cloud", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zcFilterTool& tool = filters->GetFilterTool();
        // The cases share one tool, so ticks from the case before have to go first.
        tool.Clear();
        if (c.include)
            tool.SelectFilterConditionI(Condition(c.include), true);
        if (c.exclude)
            tool.SelectFilterConditionE(Condition(c.exclude), true);
        filters->SetRealtimeFilterCheck(c.on);
        zcNode* e = entry(c.lemma);
        // Starts with one element already there, so the new errors begin at index 1 and the size
        // must be c.errors + 1. A call that cleared the vector would be caught by this.
        std::vector<zcError> errors(1);  // appended after what is there
        filters->AddRealtimeCheckErrors(e, errors);
        ASSERT_EQ(errors.size(), c.errors + 1);
        for (size_t i = 1; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].sText, L"Filter auto-check condition match");
            ASSERT_NE(errors[i].pNode, nullptr);
            if (c.onEntry)
                EXPECT_EQ(errors[i].pNode, e);
            else
                EXPECT_EQ(errors[i].pNode->GetElement(), Elem(L"TE"));
        }
        // Two errors on the same translation would pass the element check above, so the nodes must
        // also differ.
        if (c.errors == 2)
            EXPECT_NE(errors[1].pNode, errors[2].pNode);
    }
    std::vector<zcError> none;
    // The check is still on and the last case's exclude condition still ticked, so it is the null
    // entry alone that leads to no errors.
    filters->AddRealtimeCheckErrors(nullptr, none);
    EXPECT_TRUE(none.empty());
}
