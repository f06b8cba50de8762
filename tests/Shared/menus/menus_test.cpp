#include "Shared/menus/commandnode.h"
#include "Shared/menus/commandtable.h"
#include "Shared/menus/menuimage.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A command interface that records every call it receives.
struct RecordingInterface : zcInterfaceLambda
{
    struct Call
    {
        std::string method;
        std::vector<zcVariant> args;
    };
    std::vector<Call> calls;

    explicit RecordingInterface(std::vector<std::string> methods)
    {
        for (const std::string& m : methods)
            AddFunction(m, [this, m](const std::vector<zcVariant>& args) { calls.push_back({m, args}); });
    }
};

std::vector<std::wstring> Texts(const std::vector<zcVariant>& args)
{
    std::vector<std::wstring> out;
    for (const zcVariant& v : args)
        out.push_back(v.GetString());
    return out;
}

TEST(MenusCommandNode, SeparatorsSubmenusAndProperties)
{
    zsCommandNode empty;
    EXPECT_TRUE(empty.IsSeparator());
    zsCommandNode labelOnly;
    labelOnly.m_sLabel = L"Label";
    EXPECT_TRUE(labelOnly.IsSeparator());

    RecordingInterface target({"Go"});
    zsCommandNode item(L"Go", &target, "Go");
    EXPECT_FALSE(item.IsSeparator());
    zsCommandNode withCallback;
    withCallback.m_pfnCallback = [] {};
    EXPECT_FALSE(withCallback.IsSeparator());
    zsCommandNode parent;
    parent.m_aChildren.push_back(item);
    EXPECT_TRUE(parent.IsSubmenu());
    EXPECT_FALSE(parent.IsSeparator());

    item.SetDescription(L"Runs it");
    EXPECT_EQ(item.GetProperty(L"description"), L"Runs it");
    EXPECT_EQ(item.GetProperty(L"icon"), L"");
}

TEST(MenusCommandNode, ConstructorsAndAddChildFormsSetOnlyWhatTheyName)
{
    RecordingInterface target({"Go"});
    const zsCommandNode bare(&target);
    EXPECT_EQ(bare.m_pInterface, &target);
    EXPECT_TRUE(bare.m_sLabel.empty());
    EXPECT_TRUE(bare.m_sMethod.empty());
    EXPECT_FALSE(bare.m_bVariantCall);
    EXPECT_FALSE(bare.m_pfnCallback);
    EXPECT_FALSE(bare.IsSeparator());  // a target alone is enough to be an item

    const zsCommandNode method(&target, "Go");
    EXPECT_EQ(method.m_sMethod, "Go");
    EXPECT_TRUE(method.m_sLabel.empty());
    const zsCommandNode labelled(&target, "Go", L"Go there");
    EXPECT_EQ(labelled.m_sLabel, L"Go there");
    EXPECT_TRUE(labelled.m_asArgs.empty());
    EXPECT_TRUE(labelled.m_Properties.empty());

    int runs = 0;
    const zsCommandNode callback(L"Count", [&] { ++runs; }, L"/data/Images/Menu/Info.png");
    EXPECT_EQ(callback.GetProperty(L"icon"), L"/data/Images/Menu/Info.png");
    EXPECT_EQ(callback.m_pInterface, nullptr);
    EXPECT_TRUE(callback.m_sMethod.empty());
    callback.m_pfnCallback();
    EXPECT_EQ(runs, 1);

    zsCommandNode root;
    zsCommandNode& first = root.AddChild();
    EXPECT_TRUE(first.IsSeparator());
    root.AddChild(L"Only a label");
    zsCommandNode& withCallback = root.AddChild(L"Count", [&] { ++runs; });
    EXPECT_TRUE(withCallback.GetProperty(L"icon").empty());
    root.AddChildCopy(labelled).SetChecked(false);
    ASSERT_EQ(root.m_aChildren.size(), 4u);
    EXPECT_EQ(root.m_aChildren[1].m_sLabel, L"Only a label");
    EXPECT_TRUE(root.m_aChildren[1].IsSeparator());
    root.m_aChildren[2].m_pfnCallback();
    EXPECT_EQ(runs, 2);
    // The copy is independent of the node it was made from.
    EXPECT_EQ(root.m_aChildren[3].GetProperty(L"checked"), L"f");
    EXPECT_TRUE(labelled.GetProperty(L"checked").empty());
}

TEST(MenusCommandNode, CheckedPropertyBecomesStateWordInLabel)
{
    const struct
    {
        const wchar_t* checked;  // null: no "checked" property
        const wchar_t* label;
        bool checkItem;
        bool state;
    } cases[] = {
        {nullptr, L"Wrap", false, false},
        {L"t", L"[\u2714 ON] Wrap", true, true},   // this system draws the heavy check mark
        {L"f", L"[OFF] Wrap", true, false},
        {L"true", L"[\u2714 ON] Wrap", true, true},
        {L"1", L"[\u2714 ON] Wrap", true, true},
        {L"", L"[OFF] Wrap", true, false},
    };
    for (const auto& c : cases)
    {
        zsCommandNode node(L"Wrap", nullptr, "Wrap");
        node.SetDescription(L"Wraps lines");
        if (c.checked)
            node.m_Properties[L"checked"] = c.checked;
        const zsCommandItemLook look = zGetCommandItemLook(node);
        EXPECT_EQ(look.sLabel, c.label);
        EXPECT_EQ(look.bCheckItem, c.checkItem);
        EXPECT_EQ(look.bChecked, c.state);
        EXPECT_EQ(look.sHelp, L"Wraps lines");
    }
}

TEST(MenusDispatch, StringAndVariantCallsReachTheNamedMethod)
{
    RecordingInterface target({"Open", "Zoom"});
    zcCommandTable table;
    table.SetInterfaceCall(100, &target, "Open", {L"a.zddict", L"ro"});
    table.SetVariantCall(101, &target, "Zoom", {zcVariant(150), zcVariant(true)});

    EXPECT_TRUE(table.DispatchCommand(100));
    EXPECT_TRUE(table.DispatchCommand(101));
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].method, "Open");
    EXPECT_EQ(Texts(target.calls[0].args), (std::vector<std::wstring>{L"a.zddict", L"ro"}));
    EXPECT_EQ(target.calls[1].method, "Zoom");
    ASSERT_EQ(target.calls[1].args.size(), 2u);
    EXPECT_EQ(target.calls[1].args[0].GetInt(), 150);
    EXPECT_TRUE(target.calls[1].args[1].IsBool());
}

TEST(MenusDispatch, StringCallKeepsStoredVariantArgumentsUnused)
{
    RecordingInterface target({"Go"});
    zcCommandTable table;
    table.SetVariantCall(1, &target, "Go", {zcVariant(7)});
    table.SetInterfaceCall(1, &target, "Go", {L"text"});
    EXPECT_FALSE(table.m_mCommands.at(1).m_bVariantArgs);
    EXPECT_EQ(table.m_mCommands.at(1).m_aVariantArgs.size(), 1u);
    table.DispatchCommand(1);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(Texts(target.calls[0].args), std::vector<std::wstring>{L"text"});
}

TEST(MenusDispatch, CheckBoxPassesItsStateFirst)
{
    RecordingInterface target({"Toggle"});
    zcCommandTable table;
    // The check-box form is variant whatever the entry's flag says.
    table.SetInterfaceCall(7, &target, "Toggle", {L"ignored"});
    table.m_mCommands[7].m_aVariantArgs = {zcVariant(L"Preview")};
    for (bool state : {true, false})
        EXPECT_TRUE(table.DispatchCheckBox(7, state));
    ASSERT_EQ(target.calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(target.calls[i].args.size(), 2u);
        EXPECT_TRUE(target.calls[i].args[0].IsBool());
        EXPECT_EQ(target.calls[i].args[0].GetBool(), i == 0);
        EXPECT_EQ(target.calls[i].args[1].GetString(), L"Preview");
    }
}

TEST(MenusDispatch, NothingRunsWithoutEntryOrTarget)
{
    zcCommandTable table;
    table.SetInterfaceCall(2, nullptr, "Open", {});
    table.SetCallback(4, nullptr);
    EXPECT_FALSE(table.DispatchCommand(3));
    EXPECT_FALSE(table.DispatchCommand(2));
    EXPECT_FALSE(table.DispatchCheckBox(3, true));
    EXPECT_FALSE(table.DispatchCheckBox(2, true));
    EXPECT_FALSE(table.DispatchCallback(3));
    EXPECT_FALSE(table.DispatchCallback(4));
}

TEST(MenusDispatch, ReplacedEntriesRunOnlyTheLatest)
{
    int first = 0, second = 0;
    zcCommandTable table;
    table.SetCallback(5, [&] { ++first; });
    table.SetCallback(5, [&] { ++second; });
    EXPECT_TRUE(table.DispatchCallback(5));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    RecordingInterface target({"A", "B"});
    table.SetInterfaceCall(6, &target, "A", {});
    table.SetInterfaceCall(6, &target, "B", {L"x"});
    table.DispatchCommand(6);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].method, "B");
}

TEST(MenusDispatch, ACallMayReplaceItsOwnEntry)
{
    zcCommandTable table;
    RecordingInterface target({"Next"});
    zcInterfaceLambda rebinding;
    rebinding.AddFunction0("Rebind", [&] { table.SetInterfaceCall(9, &target, "Next", {}); });
    table.SetInterfaceCall(9, &rebinding, "Rebind", {});
    EXPECT_TRUE(table.DispatchCommand(9));
    EXPECT_TRUE(table.DispatchCommand(9));
    EXPECT_EQ(target.calls.size(), 1u);
}

TEST(MenusDispatch, CommandNodesBindTheirCallbackOrMethod)
{
    RecordingInterface target({"Sort", "Mark"});
    int callbackRuns = 0;

    zsCommandNode plain(L"Sort", &target, "Sort", {L"up"});
    zsCommandNode sameMethod(L"Sort again", &target, "Sort", {L"down"});
    zsCommandNode variantFlag(L"Mark", &target, "Mark");
    variantFlag.m_bVariantCall = true;
    zsCommandNode callbackWins(L"Both", &target, "Sort");
    callbackWins.m_pfnCallback = [&] { ++callbackRuns; };
    zsCommandNode noMethod(L"Empty", &target, "");

    zcCommandTable table;
    EXPECT_EQ(table.SetCommandNode(10, plain), zcCommandTable::NODE_COMMAND);
    EXPECT_EQ(table.SetCommandNode(11, sameMethod), zcCommandTable::NODE_COMMAND);
    EXPECT_EQ(table.SetCommandNode(12, variantFlag), zcCommandTable::NODE_COMMAND);
    EXPECT_EQ(table.SetCommandNode(13, callbackWins), zcCommandTable::NODE_CALLBACK);
    EXPECT_EQ(table.SetCommandNode(14, noMethod), zcCommandTable::NODE_NONE);
    EXPECT_NE(zcLog::GetRecentLines(5).find("menu addhandler warning, empty method"), std::string::npos);

    for (int id : {10, 11, 12, 13, 14})
        table.DispatchCommand(id) || table.DispatchCallback(id);
    ASSERT_EQ(target.calls.size(), 3u);
    EXPECT_EQ(Texts(target.calls[0].args), std::vector<std::wstring>{L"up"});
    EXPECT_EQ(Texts(target.calls[1].args), std::vector<std::wstring>{L"down"});
    EXPECT_EQ(target.calls[2].method, "Mark");
    EXPECT_TRUE(target.calls[2].args.empty());
    EXPECT_TRUE(table.m_mCommands.at(12).m_bVariantArgs);
    EXPECT_EQ(callbackRuns, 1);
    EXPECT_EQ(table.m_mCommands.count(13), 0u);
    EXPECT_EQ(table.m_mCommands.count(14), 0u);
}

class MenusImages : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = std::filesystem::temp_directory_path() / ("zd_menus_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Root / "appdata/Images/Menu");
        std::filesystem::create_directories(m_Root / "data/Images/Menu");
        m_sOldAppData = g_sAppDataPath;
        m_sOldData = g_sDataPath;
        g_sAppDataPath = (m_Root / "appdata").wstring();
        g_sDataPath = (m_Root / "data").wstring();
        Touch(m_Root / "appdata/Images/Menu/Own.png");
        Touch(m_Root / "appdata/Images/Menu/Both.png");
        Touch(m_Root / "data/Images/Menu/Both.png");
        Touch(m_Root / "data/Images/Menu/Shipped.png");
    }
    void TearDown() override
    {
        g_sAppDataPath = m_sOldAppData;
        g_sDataPath = m_sOldData;
        std::filesystem::remove_all(m_Root);
    }
    static void Touch(const std::filesystem::path& p) { std::fclose(std::fopen(p.c_str(), "wb")); }

    std::filesystem::path m_Root;
    std::wstring m_sOldAppData, m_sOldData;
};

TEST_F(MenusImages, LookupPrefersTheApplicationDataFolder)
{
    const std::wstring app = (m_Root / "appdata/Images/Menu").wstring();
    const std::wstring data = (m_Root / "data/Images/Menu").wstring();
    EXPECT_EQ(zFindMenuImagePath(L"Own.png"), app + L"/Own.png");
    EXPECT_EQ(zFindMenuImagePath(L"Both.png"), app + L"/Both.png");
    EXPECT_EQ(zFindMenuImagePath(L"Shipped.png"), data + L"/Shipped.png");
    EXPECT_EQ(zFindMenuImagePath(L"Missing.png"), data + L"/Missing.png");
    EXPECT_EQ(zFindMenuImagePath(L"sub/x.png"), L"sub/x.png");  // a path as it stands
    EXPECT_EQ(zFindMenuImagePath(L""), L"");
}
} // namespace
