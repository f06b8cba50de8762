// Hexadecimal command lists as page links carry them: targets by registered name or checked
// handle only, malformed parts skipped, every well-formed command run in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Shared/menus/commandtable.h"
#include "Shared/options/options.h"
#include "Shared/text/hextext.h"
#include "editor/control/commandmenus.h"
#include "editor/control/hexcommands.h"
#include "editor/control/linkallowlist.h"
#include "interfaces_fixture.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/handles.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"

namespace {

// Turns readable commands into the hex text that DoHexCommands takes: UTF-8 bytes first, then two
// digits per byte. The link prefix is not added.
std::wstring Hex(const std::wstring& commands)
{
    const std::string utf8 = zToUTF8(commands);
    return zBinToHexUW(utf8.data(), utf8.size());
}

}  // namespace

TEST(HexCommands, CopyThroughTheClipboardInterfaceByNameOrHandle)
{
    SInterfaces s;
    const std::wstring link = zFromUTF8(zMakeCommandsHexLink(L"call,Clipboard,Copy,abc"));
    ASSERT_EQ(link.rfind(L"zedra://COMMANDS_HEX/", 0), 0u);
    EXPECT_EQ(s.controller.DoHexCommands(link.substr(21)), 1);
    const std::wstring handle = zHandleToString(s.Find("Clipboard")->GetHandle());
    // Three parsing rules in one command: spaces around fields are dropped, "Call" matches in any
    // case, and a quoted comma does not split the argument, so "d,e" arrives whole.
    EXPECT_EQ(s.controller.DoHexCommands(Hex(L" Call , " + handle + L" ,Copy,\"d,e\"")), 1);
    EXPECT_EQ(s.clipboard, (std::vector<std::wstring>{L"abc", L"d,e"}));
}

TEST(HexCommands, AddressesNumbersAndUnknownNamesAreRefused)
{
    SInterfaces s;
    zcInterface* clip = s.Find("Clipboard");
    // The decimal address of a live interface. It must find nothing, since a target is looked up
    // by name or handle and never turned into a pointer.
    const std::wstring address = std::to_wstring(reinterpret_cast<uintptr_t>(clip));
    EXPECT_EQ(s.controller.DoHexCommands(Hex(L"call," + address + L",Copy,x")), 0);
    // One list with three bad targets: zero, an empty field and an unregistered name. None of them
    // counts as run.
    EXPECT_EQ(s.controller.DoHexCommands(Hex(L"call,0,Copy,x;call,,Copy,x;call,NoSuchInterface,Copy,x")), 0);
    EXPECT_NE(zcLog::GetRecentLines(20).find("names no interface"), std::string::npos);
    // A handle that is not an interface's.
    int other = 0;
    // This handle is valid but registered under another type, so the lookup has to check the type
    // as well as whether the handle exists.
    const zHANDLE h = zGetHandleMap().Add(&other, "int");
    EXPECT_EQ(s.controller.DoHexCommands(Hex(L"call," + zHandleToString(h) + L",Copy,x")), 0);
    // The map holds the address of a local variable, so the handle is removed before that variable
    // goes out of scope.
    zGetHandleMap().Remove(h);
    EXPECT_TRUE(s.clipboard.empty());
}

TEST(HexCommands, ListsRunEveryCommandInOrderAndSkipMalformedOnes)
{
    SInterfaces s;
    // The second command has too few fields; ';' inside quotes still splits the list.
    const std::wstring list = L"call,Clipboard,Copy,one; call,Clipboard ;call,Clipboard,Copy,\"two;call,Clipboard,Copy,three\"";
    std::vector<zsHexCommand> parsed;
    ASSERT_TRUE(zParseHexCommands(Hex(list), parsed));
    // Splitting at ';' gives four parts and the second is dropped for its missing method. A
    // skipped part does not end the parsing of those after it.
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_TRUE(parsed[0].bVariantCall);
    EXPECT_EQ(parsed[0].sMethod, "Copy");
    EXPECT_EQ(s.controller.DoHexCommands(Hex(list)), 3);
    // The split cuts the quoted text in two. The opening quote of "two" is removed although it is
    // never closed, while the quote after "three" stays, because it does not begin the field.
    EXPECT_EQ(s.clipboard, (std::vector<std::wstring>{L"one", L"two", L"three\""}));
}

TEST(HexCommands, UndecodableTextIsIgnored)
{
    SInterfaces s;
    std::vector<zsHexCommand> parsed;
    // Every byte needs two digits, so dropping the first one leaves an odd number of them.
    EXPECT_FALSE(zParseHexCommands(Hex(L"call,Clipboard,Copy,abc").substr(1), parsed));  // odd length
    EXPECT_FALSE(zParseHexCommands(L"ZZ", parsed));
    // C3 begins a two-byte UTF-8 sequence, but 28 cannot continue one. The digits decode to bytes
    // and only the step from bytes to text fails.
    EXPECT_FALSE(zParseHexCommands(L"C328", parsed));  // not UTF-8
    EXPECT_FALSE(zParseHexCommands(L"", parsed));
    // A failed parse must leave no commands behind in the output list.
    EXPECT_TRUE(parsed.empty());
    EXPECT_EQ(s.controller.DoHexCommands(L"4"), 0);
    EXPECT_TRUE(s.clipboard.empty());
}

TEST(HexCommands, TheFilterDecidesPerInterfaceAndMethod)
{
    SInterfaces s;
    // The filter sees the target as the list names it, together with the method, and is asked for
    // each command separately.
    const zHexCommandFilter onlyCopy = [](const std::wstring& target, const std::string& method) {
        return target == L"Clipboard" && method == "Copy";
    };
    // The second command has an empty first field, the other form a command can take. It is
    // refused without stopping the list, so the count is 1 and the frame receives no posted
    // command.
    EXPECT_EQ(s.controller.DoHexCommands(Hex(L"call,Clipboard,Copy,ok;,controller,PostUICommand,26059"), onlyCopy), 1);
    EXPECT_TRUE(s.frame.posted.empty());
    EXPECT_EQ(s.clipboard, std::vector<std::wstring>{L"ok"});
}

TEST(CommandMenus, NodeCommandsNameTheNodeByReferenceAndRunThroughTheTable)
{
    SInterfaces s;
    std::vector<zsCommandNode> nodes;
    // A null node gives an empty menu instead of a crash.
    zGenerateCommandsNode(nullptr, nodes);
    EXPECT_TRUE(nodes.empty());
    zGenerateCommandsNode(s.entry, nodes);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].m_sMethod, "ShowNodeInfo");
    EXPECT_EQ(nodes[0].GetProperty(L"description"), L"Show technical information about node");
    for (const zsCommandNode& n : nodes) {
        EXPECT_EQ(n.m_pInterface, s.Find("NodeCommand"));
        // The argument is the node's reference text and not a pointer, so the node is looked up
        // when the command runs.
        EXPECT_EQ(n.m_asArgs, std::vector<std::wstring>{zNodeToReference(s.entry)});
    }
    zcCommandTable table;
    // The return value tells which kind of binding was stored. Dispatching the ID then has to
    // reach the clipboard through the NodeCommand interface.
    ASSERT_EQ(table.SetCommandNode(1, nodes[1]), zcCommandTable::NODE_COMMAND);
    EXPECT_TRUE(table.DispatchCommand(1));
    EXPECT_EQ(s.clipboard, std::vector<std::wstring>{s.entry->GenerateXML(true, false)});
}

TEST(CommandMenus, HamburgerItemsShowAndStoreTheirSettings)
{
    SInterfaces s;
    zGetOptions()->SetInt(L"/UserInterface", L"MainToolbarIconSize", 24);
    std::vector<zsCommandNode> nodes = zBuildHamburgerMenuNodes(&s.controller);
    // Searches the menu tree with its own stack of child lists and returns the first item with
    // that label, or null. The pointers lead into nodes, which must not be changed while they are
    // in use. Lists pushed last are searched first, so a label should occur only once.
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
    // The third choice stores 32 and asks the frame to rebuild; the recorded true says that the
    // main toolbar was meant.
    mainIcons->m_aChildren[2].m_pfnCallback();
    EXPECT_EQ(zGetOptions()->GetInt(L"/UserInterface", L"MainToolbarIconSize", 0), 32);
    EXPECT_EQ(s.frame.toolbarRebuilds, std::vector<bool>{true});

    const zsCommandNode* reduced = find(L"Snapshots Toolbar: Use reduced toolbar");
    ASSERT_NE(reduced, nullptr);
    reduced->m_pfnCallback();
    EXPECT_EQ(zGetOptions()->GetInt(L"/UserInterface", L"Snapshots", 0), 3);

    // The setting is static and shared by all tests in the process, so its value is saved here and
    // put back after the check.
    const bool all = zcSettings::bAllSections;
    find(L"All section windows mode")->m_pfnCallback();
    EXPECT_EQ(zcSettings::bAllSections, !all);
    zcSettings::bAllSections = all;
    find(L"Low-power mode (this may help extend battery life if running on battery)")->m_pfnCallback();
    // The menu item works through the frame, whose test version only flips a flag.
    EXPECT_TRUE(s.frame.lowPower);
    // Without a selected section window the preview items are left out.
    EXPECT_EQ(find(L"Preview Area print"), nullptr);
}

TEST(LinkAllowList, PagesRunOnlyTheirDisplayCommands)
{
    SInterfaces s;
    // The handle stands for the same interface as the name "Clipboard", so both must get the same
    // answer.
    const std::wstring clipHandle = zHandleToString(s.Find("Clipboard")->GetHandle());
    struct SCase
    {
        zeLinkPage page;
        std::wstring iface;
        std::string method;
        bool allowed;
    };
    // Permission depends on page, interface and method together. The preview may call
    // websearch/wiktionary and the statistics page may not; multidoc may show all documents'
    // results but not add from them. Refusals are listed beside permissions so that a list grown
    // too wide fails too.
    for (const SCase& c : {SCase{LINKPAGE_PREVIEW, L"Clipboard", "Copy", true},
                           SCase{LINKPAGE_PREVIEW, clipHandle, "Copy", true},
                           SCase{LINKPAGE_PREVIEW, L"controller", "ToggleUserSetting", false},
                           SCase{LINKPAGE_PREVIEW, L"controller", "PostUICommand", false},
                           SCase{LINKPAGE_PREVIEW, L"TmpWasFrm", "linkedmode_corpus/search", false},
                           SCase{LINKPAGE_PREVIEW, L"TmpWasFrm", "excel/inserttext", false},
                           SCase{LINKPAGE_PREVIEW, L"websearch", "wiktionary", true},
                           SCase{LINKPAGE_STATISTICS, L"ElementCommand", "ChildValuesFiltered", true},
                           SCase{LINKPAGE_STATISTICS, L"websearch", "wiktionary", false},
                           SCase{LINKPAGE_SEARCHRESULTS, L"NodeCommand", "DoNodeAction", false},
                           SCase{LINKPAGE_MULTIDOCRESULTS, L"multidoc", "show_all", true},
                           SCase{LINKPAGE_MULTIDOCRESULTS, L"multidoc", "auto_add_all_from_all_documents", false},
                           SCase{LINKPAGE_PREVIEW, L"140737488355328", "Copy", false}})
        EXPECT_EQ(zIsLinkCallAllowed(c.page, c.iface, c.method), c.allowed)
            << std::string(c.iface.begin(), c.iface.end()) << "/" << c.method;
    // Through a hex list from a preview link: the copy runs, the settings change does not.
    EXPECT_EQ(s.controller.DoHexCommands(Hex(L"call,Clipboard,Copy,x;,controller,ToggleUserSetting,/TreeView,ShowIcons"),
                                         zLinkCallFilter(LINKPAGE_PREVIEW)),
              1);
    // Only the copy left a trace. Together with the count of 1 this shows that the refused
    // settings change did not hold up the list.
    EXPECT_EQ(s.clipboard, std::vector<std::wstring>{L"x"});
}
