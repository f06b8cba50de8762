// The command menus of nodes and the quick-settings menu: node commands name their node by
// reference and run through the command table; settings items show and store their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Shared/menus/commandtable.h"
#include "Shared/options/options.h"
#include "editor/control/commandmenus.h"
#include "interfaces_fixture.h"
#include "quendle/base/globals.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/handles.h"
#include "quendle/text/utf.h"

TEST(CommandMenus, NodeCommandsNameTheNodeByReferenceAndRunThroughTheTable)
{
    SInterfaces s;
    std::vector<zsCommandNode> nodes;
    zGenerateCommandsNode(nullptr, nodes);
    EXPECT_TRUE(nodes.empty());
    zGenerateCommandsNode(s.entry, nodes);
    // An assertion that ends the test, because nodes[0] and nodes[1] are read below.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].m_sMethod, "ShowNodeInfo");
    EXPECT_EQ(nodes[0].GetProperty(L"description"), L"Show technical information about node");
    for (const zsCommandNode& n : nodes) {
        EXPECT_EQ(n.m_pInterface, s.Find("NodeCommand"));
        // The one argument is the text form of the reference, so the command has to find its node
        // again when it runs and holds no pointer to it.
        EXPECT_EQ(n.m_asArgs, std::vector<std::wstring>{zNodeToReference(s.entry)});
    }
    zcCommandTable table;
    // Binds the second command to id 1; the dispatch below uses the same id. Its effect is seen on
    // the fixture's clipboard, which must hold exactly one entry, the XML of the node.
    ASSERT_EQ(table.SetCommandNode(1, nodes[1]), zcCommandTable::NODE_COMMAND);
    EXPECT_TRUE(table.DispatchCommand(1));
    EXPECT_EQ(s.clipboard, std::vector<std::wstring>{s.entry->GenerateXML(true, false)});
}

TEST(CommandMenus, HamburgerItemsShowAndStoreTheirSettings)
{
    SInterfaces s;
    // Stored before the menu is built, since the check marks are properties of the finished nodes.
    zGetOptions()->SetInt(L"/UserInterface", L"MainToolbarIconSize", 24);
    std::vector<zsCommandNode> nodes = zBuildHamburgerMenuNodes(&s.controller);
    // Searches the menu tree with a stack of child lists instead of recursion. The list pushed
    // last is searched first, so with two equal labels the hit needn't be the upper one. The
    // result points into nodes, which must stay unchanged while it is used; an unknown label gives
    // null.
    auto find = [&](const std::wstring& label) -> const zsCommandNode* {
        std::vector<const std::vector<zsCommandNode>*> todo = {&nodes};
        while (!todo.empty()) {
            const auto* list = todo.back();
            todo.pop_back();
            for (const zsCommandNode& n : *list) {
                if (n.m_sLabel == label)
                    return &n;
                todo.push_back(&n.m_aChildren);
            }
        }
        return nullptr;
    };
    const zsCommandNode* mainIcons = find(L"Main toolbar icon size");
    ASSERT_NE(mainIcons, nullptr);
    ASSERT_EQ(mainIcons->m_aChildren.size(), 3u);
    EXPECT_EQ(mainIcons->m_aChildren[0].GetProperty(L"checked"), L"t");  // 24 counts as automatic
    EXPECT_EQ(mainIcons->m_aChildren[1].GetProperty(L"checked"), L"f");
    // Runs the third size choice as a click would: it has to store 32 and ask the frame for one
    // rebuild, with true for the main toolbar.
    mainIcons->m_aChildren[2].m_pfnCallback();
    EXPECT_EQ(zGetOptions()->GetInt(L"/UserInterface", L"MainToolbarIconSize", 0), 32);
    EXPECT_EQ(s.frame.toolbarRebuilds, std::vector<bool>{true});

    const zsCommandNode* reduced = find(L"Snapshots Toolbar: Use reduced toolbar");
    ASSERT_NE(reduced, nullptr);
    reduced->m_pfnCallback();
    // The fallback 0 differs from the expected 3, so a value that was never stored fails the
    // check.
    EXPECT_EQ(zGetOptions()->GetInt(L"/UserInterface", L"Snapshots", 0), 3);

    // This flag belongs to the whole process, so its value is kept here and put back after the
    // toggle; later tests would otherwise start with it flipped.
    const bool all = zcSettings::bAllSections;
    find(L"All section windows mode")->m_pfnCallback();
    EXPECT_EQ(zcSettings::bAllSections, !all);
    zcSettings::bAllSections = all;
    find(L"Low-power mode (this may help extend battery life if running on battery)")->m_pfnCallback();
    // The flag is the fixture frame's own, so this shows that the menu item reaches the frame.
    EXPECT_TRUE(s.frame.lowPower);
    // Without a selected section window the preview items are left out.
    EXPECT_EQ(find(L"Preview Area print"), nullptr);
}

// A stress run never picks the items that open something outside the program's windows or wait
// for a person; every other item of the menu it may pick.
TEST(CommandMenus, StressRunsLeaveOutTheItemsThatReachOutside)
{
    struct Case
    {
        const wchar_t* label;
        bool picked;
    };
    // The decision is made from the label alone, so the Preview Area labels can be tested here
    // without a section window. "Start server" and "Stop server" show that the two directions are
    // treated differently.
    const Case cases[] = {{L"[AI] Open integrated ChatGPT browser window", false},
                          {L"Start server", false},
                          {L"Quick-Start server", false},
                          {L"Preview Area print", false},
                          {L"Preview Area dev tools", false},
                          {L"Stop server", true},
                          {L"Preview Area copy", true},
                          {L"All section windows mode", true},
                          {L"Cancel", true}};
    for (const Case& k : cases)
        EXPECT_EQ(zHamburgerItemForStressRuns(k.label), k.picked) << zToUTF8(k.label);
    // Every label left out is one the menu has.
    SInterfaces s;
    std::vector<std::wstring> labels;
    std::vector<const std::vector<zsCommandNode>*> todo;
    const std::vector<zsCommandNode> nodes = zBuildHamburgerMenuNodes(&s.controller);
    todo.push_back(&nodes);
    while (!todo.empty()) {
        // Gathers the labels of all levels; their order follows the stack and doesn't matter to
        // the search below.
        const auto* list = todo.back();
        todo.pop_back();
        for (const zsCommandNode& n : *list) {
            labels.push_back(n.m_sLabel);
            todo.push_back(&n.m_aChildren);
        }
    }
    // Guards against a label renamed in the menu but not in the exclusion. The two Preview Area
    // labels aren't looked up, because the menu built here has no selected section window.
    for (const wchar_t* out : {L"[AI] Open integrated ChatGPT browser window", L"Start server", L"Quick-Start server"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), out), labels.end()) << zToUTF8(out);
}
