// The section's condition catalogue built from a real structure definition: the order of the
// categories and conditions, groups that contain each other, users, list items, Lua scripts,
// rebuilding, condition paths, the error checks, and the cap on temporary user filters.
#include "editor/filtering/filtercatalogue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "editor/filtering/filterconditions.h"
#include "editor/filtering/markupcheck.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// A zcElement whose IsGroup answers true. That makes the catalogue look through it to its children
// when it lists what another element may contain.
struct GroupElement : zcElement
{
    using zcElement::zcElement;
    bool IsGroup() const override { return true; }
};

// The helpers turn the two views of a catalogue into plain strings: the flat condition list with
// its levels, and the tree of items. In the tree, node type 0 is a category and node type 1 a
// condition. The static casts are valid only because that type is tested first or the position in
// the tree is known.
class FilterCatalogue : public EditingTest
{
protected:
    /// Texts of the catalogue's conditions in list order, level-1 ones indented.
    std::vector<std::wstring> Texts(const zcFilterCatalogue& c)
    {
        std::vector<std::wstring> out;
        // Four blanks for each level make a change of level show up when two lists of texts are
        // compared.
        for (size_t i = 0; i < c.GetNumConditions(); ++i)
            out.push_back(std::wstring(c.GetLevel(i) * 4, L' ') + c.GetFilter(i)->GetFilterString());
        return out;
    }
    /// Names of the categories directly below an item, in order.
    std::vector<std::wstring> Categories(const zcTreeItem* item)
    {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < item->GetNumChildren(); ++i)
            if (item->GetChild(i)->GetNodeType() == 0)
                out.push_back(static_cast<const zcTreeItem_Category*>(item->GetChild(i))->GetName());
        return out;
    }
    // Looks only at the direct children and returns the first with that name, or null. A nested
    // category needs a second call on its parent, as for the occurrences below the
    // cross-references.
    const zcTreeItem_Category* Category(const zcTreeItem* item, const std::wstring& name)
    {
        for (size_t i = 0; i < item->GetNumChildren(); ++i)
            if (item->GetChild(i)->GetNodeType() == 0 &&
                static_cast<const zcTreeItem_Category*>(item->GetChild(i))->GetName() == name)
                return static_cast<const zcTreeItem_Category*>(item->GetChild(i));
        return nullptr;
    }
    // Accepts null, so a category that was not found gives an empty list. Child categories are
    // left out, and so are conditions further down the tree.
    std::vector<std::wstring> Below(const zcTreeItem* item)
    {
        std::vector<std::wstring> out;
        for (size_t i = 0; item && i < item->GetNumChildren(); ++i)
            if (item->GetChild(i)->GetNodeType() == 1)
                out.push_back(static_cast<const zcTreeItem_FilterCondition*>(item->GetChild(i))->GetFilter()->GetFilterString());
        return out;
    }
    // The group is known to the structure definition when this returns, but no element permits it
    // yet. The caller links it with AddChildElement.
    zcElement* NewGroup(const wchar_t* name)
    {
        auto* g = new GroupElement(doc->GetDTD());
        g->SetName(name);
        g->SetID(doc->GetDTD()->AssignTypeID());
        doc->GetDTD()->AddElement(g);
        return g;
    }
    zcFilterAlwaysMatch tagged;  // stands for the window's tagged-entries filter (not owned)
};
} // namespace

TEST_F(FilterCatalogue, FixedConditionsAndCategoriesComeInOrder)
{
    zcFilterCatalogue c;
    // The empty third argument means no Lua scripts; their category is expected all the same.
    c.Recreate(doc.get(), &tagged, {});
    const std::vector<std::wstring> texts = Texts(c);
    const std::vector<std::wstring> first = {L"[All entries]",
                                             L"[No entries]",
                                             L"[All entries]",
                                             L"[true][match every node]",
                                             L"[match node if it has no children]",
                                             L"[match node if it has 1 child]",
                                             L"[match node if 'is-empty']",
                                             L"[match node if it has just 1 text child]",
                                             L"[match node it is an element type node]",
                                             L"[empty text node]",
                                             L"Node is first child",
                                             L"Node is last child",
                                             L"Node has no siblings",
                                             L"Text"};
    // Guards the next comparison: on a shorter list, begin() plus 14 would point past the end.
    ASSERT_GE(texts.size(), first.size());
    EXPECT_EQ(std::vector<std::wstring>(texts.begin(), texts.begin() + first.size()), first);
    // No users in this document: no user category.
    EXPECT_EQ(Categories(c.GetRootItem()),
              (std::vector<std::wstring>{L"Has/is element:", L"Is-not-element:", L"Attribute-is-empty:",
                                         L"Attribute-has-value:", L"Cross-references:", L"Lists:",
                                         L"Element->HasChildOfType:", L"Element->HasParentOfType:", L"Error checks:",
                                         L"Lua script filters:", L"User filters:"}));
    EXPECT_EQ(Category(c.GetRootItem(), L"Is-not-element:")->GetFlag(), 1u);
    EXPECT_EQ(Category(c.GetRootItem(), L"Attribute-is-empty:")->GetFlag(), 1u);
    EXPECT_EQ(Category(c.GetRootItem(), L"Has/is element:")->GetFlag(), 0u);
    // Every condition's item records its number.
    const auto* refs = Category(c.GetRootItem(), L"Cross-references:");
    // The child at index 2 is the condition for empty references, as the path below confirms. The
    // cast needs a condition there and not a category.
    const auto* emptyRef = static_cast<const zcTreeItem_FilterCondition*>(refs->GetChild(2));
    // The number stored in the tree item is the index into the flat list, so both views must lead
    // to the same filter object.
    EXPECT_EQ(c.GetFilter(static_cast<size_t>(emptyRef->GetNumber())), emptyRef->GetFilter());
    std::wstring path;
    ASSERT_TRUE(zBuildFilterConditionPath(c.GetRootItem(), emptyRef->GetFilter(), path));
    // A path starts with "Root" and joins the category names and the condition text with slashes.
    EXPECT_EQ(path, L"Root/Cross-references:/[Empty reference]");
    EXPECT_EQ(Below(Category(refs, L"Cross-reference type occurrences:")).at(0), L"Reference type: x->y : -");
}

TEST_F(FilterCatalogue, GeneratedStructureGroupsInACycleUsersAndListItems)
{
    // P holds group G1; G1 holds X and G2; G2 holds Y and G1 again.
    zcElement* p = NewElem(L"P", ELEMENTFLAG_PCDATA);
    zcElement* x = NewElem(L"X");
    zcElement* y = NewElem(L"Y");
    zcElement* g1 = NewGroup(L"G1");
    zcElement* g2 = NewGroup(L"G2");
    p->AddChildElement(g1, CHILD_ZEROORMORE, 0);
    g1->AddChildElement(x, CHILD_ZEROORMORE, 0);
    g1->AddChildElement(g2, CHILD_ZEROORMORE, 0);
    g2->AddChildElement(y, CHILD_ZEROORMORE, 0);
    // This closes the cycle. Expansion has to remember the groups it has entered, or it would go
    // from G1 to G2 and back without end.
    g2->AddChildElement(g1, CHILD_ZEROORMORE, 0);
    // X can now be reached from P both through G1 alone and through G1 and G2, yet it may be
    // listed for P only once.
    g2->AddChildElement(x, CHILD_ZEROORMORE, 0);
    NewAttr(p, L"colour");
    // The slash in the name is there for the path check below, where it must not read as a
    // separator.
    auto* list = new zcAttrList(L"kind/sort");
    list->SetID(doc->GetDTD()->AssignTypeID());
    list->AddListItem(doc->GetDTD()->AssignTypeID(), L"one");
    list->AddListItem(doc->GetDTD()->AssignTypeID(), L"two");
    doc->GetDTD()->AddAttrList(list);
    doc->GetUserManager()->SetHashIterations(1000);
    ASSERT_NE(doc->GetUserManager()->AddUser(L"ann", L"pw", L"", L""), nullptr);
    ASSERT_NE(doc->GetUserManager()->AddUser(L"bob", L"pw", L"", L""), nullptr);

    zcFilterCatalogue c;
    c.Recreate(doc.get(), &tagged, {});
    zcTreeItem* root = c.GetRootItem();

    const std::vector<std::wstring> hasChild = Below(Category(root, L"Element->HasChildOfType:"));
    std::vector<std::wstring> ofP;
    for (const std::wstring& t : hasChild)
        if (t.rfind(L"P has child", 0) == 0)
            ofP.push_back(t);
    // Pass 0: text, then X and Y through the groups (once each); pass 1: the group itself.
    EXPECT_EQ(ofP, (std::vector<std::wstring>{L"P has child #text", L"P has child X", L"P has child Y",
                                              L"P has child G1"}));
    std::vector<std::wstring> ofG2;
    for (const std::wstring& t : hasChild)
        if (t.rfind(L"G2 has child", 0) == 0)
            ofG2.push_back(t);
    // G2 is itself a group, and its conditions keep the order in which the children were added,
    // with G1 between Y and X. For P, an ordinary element, the group comes after the elements
    // found through it.
    EXPECT_EQ(ofG2, (std::vector<std::wstring>{L"G2 has child Y", L"G2 has child G1", L"G2 has child X"}));

    // Groups come after the other elements; groups have no "is not" condition.
    const std::vector<std::wstring> has = Below(Category(root, L"Has/is element:"));
    // Gives the position of a text in the list; a text that is not in it gets has.size(), one past
    // the last position.
    const auto at = [&](const wchar_t* t) { return std::find(has.begin(), has.end(), t) - has.begin(); };
    EXPECT_LT(at(L"Element: Y"), at(L"Element: G1"));
    EXPECT_LT(at(L"Element: G1"), at(L"Element: G2"));
    const std::vector<std::wstring> notElement = Below(Category(root, L"Is-not-element:"));
    // The first list has one more condition, "Text", and also the two groups, which the second
    // leaves out. With ten elements, two of them groups, has would hold 11 texts and notElement 8,
    // and 8 + 2 equals 11 - 1.
    EXPECT_EQ(notElement.size() + 2, has.size() - 1);

    // Two users: two kinds, each with one sub-condition per user at level 1.
    const auto* users = Category(root, L"User-management:");
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->GetNumChildren(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const auto* any = static_cast<const zcTreeItem_FilterCondition*>(users->GetChild(k));
        EXPECT_EQ(any->GetNumChildren(), 2u);
        // The condition for any user is at level 0 and the ones for a single user at level 1. The
        // item's number leads back to its place in the flat list, where the level is kept.
        EXPECT_EQ(c.GetLevel(static_cast<size_t>(any->GetNumber())), 0);
        const auto* one = static_cast<const zcTreeItem_FilterCondition*>(any->GetChild(1));
        EXPECT_EQ(c.GetLevel(static_cast<size_t>(one->GetNumber())), 1);
    }

    // List items below their list, level 1; the list name's slash is escaped in paths.
    const auto* lists = Category(root, L"Lists:");
    // The list made above was added last, so its condition is the last child of the category.
    const auto* listItem = static_cast<const zcTreeItem_FilterCondition*>(lists->GetChild(lists->GetNumChildren() - 1));
    ASSERT_EQ(listItem->GetNumChildren(), 2u);
    zcFilter* two = static_cast<const zcTreeItem_FilterCondition*>(listItem->GetChild(1))->GetFilter();
    std::wstring path;
    ASSERT_TRUE(zBuildFilterConditionPath(root, two, path));
    // The list name appears twice, in the condition of the list and in that of its item, and its
    // slash is escaped in both.
    EXPECT_EQ(path, L"Root/Lists:/List: kind\\/sort/List: kind\\/sort = two");
    std::wstring hasPath;
    const auto* hasCategory = Category(root, L"Has/is element:");
    ASSERT_TRUE(zBuildFilterConditionPath(
        root, static_cast<const zcTreeItem_FilterCondition*>(hasCategory->GetChild(0))->GetFilter(), hasPath));
    // Category names are escaped by the same rule as condition texts.
    EXPECT_EQ(hasPath, L"Root/Has\\/is element:/Text");
    zcFilterTrue stranger;
    std::wstring untouched = L"x";
    // A filter that is not in the tree gives false, and the output string keeps its old value.
    EXPECT_FALSE(zBuildFilterConditionPath(root, &stranger, untouched));
    EXPECT_EQ(untouched, L"x");

    // A second rebuild gives the same list.
    const std::vector<std::wstring> before = Texts(c);
    // Empties the flat list and drops the tree, so root, two and the category pointers fetched
    // above must not be used from here on.
    c.Delete();
    EXPECT_EQ(c.GetNumConditions(), 0u);
    EXPECT_EQ(c.GetRootItem(), nullptr);
    c.Recreate(doc.get(), &tagged, {});
    EXPECT_EQ(Texts(c), before);
}

TEST_F(FilterCatalogue, LuaScriptsOfBothFoldersAreListed)
{
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    const std::wstring base = zPathCombineW(std::filesystem::temp_directory_path().wstring(),
                                          L"zd-filter-scripts-" + std::to_wstring(::getpid()));
    const std::wstring program = zPathCombineW(base, L"prog");
    // The two bases differ in layout: the program folder holds Plugins directly, while the
    // documents folder has a level named after the application above it.
    const std::wstring docs = zPathCombineW(base, L"docs");
    ASSERT_TRUE(zEnsureFolderTreeExists(zPathCombineW(program, L"Plugins/Filters")));
    ASSERT_TRUE(zEnsureFolderTreeExists(zPathCombineW(docs, L"Zedra/Plugins/ElementQueries")));
    std::ofstream(zToUTF8(zPathCombineW(program, L"Plugins/Filters/a.lua"))) << "function main(n) return true end\n";
    // Only .lua files count as scripts, so this one must not raise the number found.
    std::ofstream(zToUTF8(zPathCombineW(program, L"Plugins/Filters/notes.txt"))) << "x";
    std::ofstream(zToUTF8(zPathCombineW(docs, L"Zedra/Plugins/ElementQueries/b.lua"))) << "function main(n) return false end\n";
    const std::vector<zsLuaFilterScript> scripts = zFindLuaFilterScripts(program, docs, L"Zedra");
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_FALSE(scripts[0].bElementQuery);
    EXPECT_EQ(zFilenameGetNameWithoutPath(scripts[0].sPath), L"a.lua");
    // The flag follows from the folder: a script from ElementQueries gets true, one from Filters
    // gets false.
    EXPECT_TRUE(scripts[1].bElementQuery);
    // A missing program folder together with an empty documents path is no failure and simply
    // gives no scripts.
    EXPECT_TRUE(zFindLuaFilterScripts(zPathCombineW(base, L"none"), L"", L"Zedra").empty());

    zcFilterCatalogue c;
    // A null tagged-entries filter is accepted here.
    c.Recreate(doc.get(), nullptr, scripts);
    EXPECT_EQ(Category(c.GetRootItem(), L"Lua script filters:")->GetNumChildren(), 2u);
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::filesystem::remove_all(zToUTF8(base), ec);
}

TEST_F(FilterCatalogue, InstalledLuaFiltersAreListedByTheNextRebuild)
{
    const std::wstring base = zPathCombineW(std::filesystem::temp_directory_path().wstring(),
                                          L"zd-filter-install-" + std::to_wstring(::getpid()));
    const std::wstring docs = zPathCombineW(base, L"docs");
    ASSERT_TRUE(zEnsureFolderTreeExists(docs));
    const std::wstring script = zPathCombineW(base, L"long entries.lua");
    std::ofstream(zToUTF8(script)) << "function main(n) return true end\n";

    // No documents folder: nowhere to install.
    EXPECT_EQ(zLuaFilterInstallFolder(L"", L"Zedra", zeLuaFilterKind::Filter), L"");
    // A documents folder that does not exist is not created; the answer is an empty path, the same
    // as for no folder at all.
    EXPECT_EQ(zLuaFilterInstallFolder(zPathCombineW(base, L"missing"), L"Zedra", zeLuaFilterKind::Filter), L"");
    EXPECT_EQ(zInstallLuaFilter(script, L""), L"");

    // Only docs itself was created above, so the folders below it have to come from the calls
    // under test.
    const std::wstring queries = zLuaFilterInstallFolder(docs, L"Zedra", zeLuaFilterKind::ElementQuery);
    const std::wstring filters = zLuaFilterInstallFolder(docs, L"Zedra", zeLuaFilterKind::Filter);
    const std::wstring installed = zInstallLuaFilter(script, queries);
    // The copy keeps the script's file name, blank included, and the returned path is that of the
    // copy.
    EXPECT_EQ(installed, zPathCombineW(queries, L"long entries.lua"));
    EXPECT_NE(zInstallLuaFilter(script, filters), L"");
    // Installing again replaces the copy; a missing script installs nothing.
    EXPECT_EQ(zInstallLuaFilter(script, queries), installed);
    EXPECT_EQ(zInstallLuaFilter(zPathCombineW(base, L"none.lua"), filters), L"");

    const std::vector<zsLuaFilterScript> scripts = zFindLuaFilterScripts(zPathCombineW(base, L"prog"), docs, L"Zedra");
    // The script was installed three times in all, but twice into the same folder, so two files
    // remain.
    ASSERT_EQ(scripts.size(), 2u);
    // The plain filter comes first although the element query was installed before it, so the list
    // does not follow the order of installation.
    EXPECT_FALSE(scripts[0].bElementQuery);
    EXPECT_TRUE(scripts[1].bElementQuery);
    EXPECT_EQ(scripts[1].sPath, installed);
    std::error_code ec;
    std::filesystem::remove_all(zToUTF8(base), ec);
}

TEST_F(FilterCatalogue, UserFiltersMakeRoomByDroppingTheOldestUnused)
{
    zcFilterCatalogue c;
    c.Recreate(doc.get(), &tagged, {});
    // The number of conditions made by the rebuild. User filters are added on top, and only they
    // may be dropped to make room.
    const size_t built = c.GetNumConditions();
    // The catalogue takes over the filter through the unique_ptr. The raw pointer it returns
    // serves the test for finding the filter again.
    zcFilter* first = c.AddTemporaryUserFilter(std::make_unique<zcFilterTrue>(), nullptr);
    zcFilter* second = c.AddTemporaryUserFilter(std::make_unique<zcFilterTrue>(), nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(c.GetNumUserFilters(), 2u);
    EXPECT_EQ(c.GetUserFiltersCategory()->GetNumChildren(), 2u);
    // A null filter is refused with a null result and leaves the list as it was.
    EXPECT_EQ(c.AddTemporaryUserFilter(nullptr, nullptr), nullptr);
    // Fills the list up to exactly the cap; the assertion also ends the loop if an addition is
    // refused before that.
    while (c.GetNumConditions() < kMaxFilterConditions)
        ASSERT_NE(c.AddTemporaryUserFilter(std::make_unique<zcFilterTrue>(), nullptr), nullptr);
    // Full: the first is in use, so the second goes.
    bool dropped = false;
    // The callback tells which filters are in use. Removal looks for the oldest one that is not,
    // which is second here. That filter is gone after this call, and its pointer must not be used
    // again.
    zcFilter* next = c.AddTemporaryUserFilter(std::make_unique<zcFilterTrue>(),
                                              [&](zcFilter* f) { return f == first; }, &dropped);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(dropped);
    EXPECT_GE(c.FindFilter(first), 0);
    // The new filter goes to the end of the full list, so its index is the cap minus one.
    EXPECT_EQ(c.FindFilter(next), static_cast<int>(kMaxFilterConditions) - 1);
    EXPECT_EQ(c.GetNumConditions(), kMaxFilterConditions);
    // One filter went and one came, so the number of user filters is still the cap less the
    // conditions made by the rebuild.
    EXPECT_EQ(c.GetNumUserFilters(), kMaxFilterConditions - built);
    // Item numbers follow the list after the removal.
    const auto* last = static_cast<const zcTreeItem_FilterCondition*>(
        c.GetUserFiltersCategory()->GetChild(c.GetUserFiltersCategory()->GetNumChildren() - 1));
    EXPECT_EQ(last->GetFilter(), next);
    // Removing second moved the filters behind it down by one. An item that kept its old number
    // would now lead to the wrong filter.
    EXPECT_EQ(last->GetNumber(), c.FindFilter(next));
    // Everything in use: refused (and deleted, not leaked).
    EXPECT_EQ(c.AddTemporaryUserFilter(std::make_unique<zcFilterTrue>(), [](zcFilter*) { return true; }), nullptr);
}

TEST_F(FilterCatalogue, ErrorChecksListTheErrorCheckFiltersWithTheStructureKindsBelow)
{
    zcFilterCatalogue c;
    c.Recreate(doc.get(), &tagged, {});
    const auto* checks = Category(c.GetRootItem(), L"Error checks:");
    ASSERT_NE(checks, nullptr);
    std::unique_ptr<zcFilter> adjacent(zNewFilterAdjacentTextNodes());
    zcFilterMarkupOrBracketError markup;
    zcFilterRedundantWhitespace whitespace;
    const std::vector<std::wstring> below = Below(checks);
    ASSERT_EQ(below.size(), 6u);
    // Compared with the text of a filter made here and not with a literal, so the check stays
    // valid when the wording of a filter changes.
    EXPECT_EQ(below[1], adjacent->GetFilterString());
    EXPECT_EQ(below[3], markup.GetFilterString());
    EXPECT_EQ(below[4], whitespace.GetFilterString());
    EXPECT_EQ(below[5], L"Structure errors");
    // The four kinds of structure error one by one, at level 1 below the condition for all four.
    const auto* all = static_cast<const zcTreeItem_FilterCondition*>(checks->GetChild(5));
    // The order of the kinds matters to the code below, which takes index 0 for child relations
    // and index 1 for the order.
    EXPECT_EQ(Below(all), (std::vector<std::wstring>{L"Structure errors (child relations)", L"Structure errors (order)",
                                                     L"Structure errors (missing required attributes)",
                                                     L"Structure errors (parse errors)"}));
    ASSERT_EQ(all->GetNumChildren(), 4u);
    // All four kinds together form a level-0 condition, and each single kind is a level-1
    // condition below it.
    EXPECT_EQ(c.GetLevel(static_cast<size_t>(all->GetNumber())), 0);
    const auto* order = static_cast<const zcTreeItem_FilterCondition*>(all->GetChild(1));
    EXPECT_EQ(c.GetLevel(static_cast<size_t>(order->GetNumber())), 1);
    std::wstring path;
    ASSERT_TRUE(zBuildFilterConditionPath(c.GetRootItem(), order->GetFilter(), path));
    // The parent condition is a step of the path too, not just the category.
    EXPECT_EQ(path, L"Root/Error checks:/Structure errors/Structure errors (order)");

    // The listed conditions find what they name: an entry with doubled spaces, one with a
    // translation straight below the entry (not allowed there), and a sound one.
    zcEntry* spaced = Entry(en, L"two  spaces");
    zcEntry* misplaced = Entry(en, L"misplaced");
    Text(Child(misplaced, ELEMID_TE), L"x");
    zcEntry* sound = Entry(en, L"sound");
    // Index 4 is the whitespace condition, as the texts compared above show.
    zcFilter* spaces = static_cast<const zcTreeItem_FilterCondition*>(checks->GetChild(4))->GetFilter();
    zcFilter* children = static_cast<const zcTreeItem_FilterCondition*>(all->GetChild(0))->GetFilter();
    EXPECT_TRUE(spaces->Pass(spaced, nullptr));
    EXPECT_FALSE(spaces->Pass(sound, nullptr));
    EXPECT_TRUE(children->Pass(misplaced, nullptr));
    EXPECT_FALSE(children->Pass(sound, nullptr));
    // The sound entry passes none of the three conditions tried, so a hit on the other two entries
    // comes from their fault and not from a filter that passes everything.
    EXPECT_FALSE(order->GetFilter()->Pass(sound, nullptr));
}
