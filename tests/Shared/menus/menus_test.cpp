#include "Shared/menus/commandnode.h"
#include "Shared/menus/menuhelper.h"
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

// True when the event was consumed by some handler of the chain starting at `handler`.
bool Send(wxEvtHandler& handler, const wxEventType& type, int id, int checked = 0)
{
    wxCommandEvent event(type, id);
    event.SetInt(checked);
    return handler.ProcessEvent(event);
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
    withCallback.m_fnCallback = [] {};
    EXPECT_FALSE(withCallback.IsSeparator());
    zsCommandNode parent;
    parent.m_aChildren.push_back(item);
    EXPECT_TRUE(parent.IsSubmenu());
    EXPECT_FALSE(parent.IsSeparator());

    item.SetDescription(L"Runs it");
    EXPECT_EQ(item.zGetCommandProperty(L"description"), L"Runs it");
    EXPECT_EQ(item.zGetCommandProperty(L"icon"), L"");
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
            node.m_mProperties[L"checked"] = c.checked;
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
    zcMenuHelper helper;
    helper.LinkIDToInterfaceCall(&target, nullptr, 100, "Open", {L"a.zddict", L"ro"});
    helper.LinkIDToVariantCall(&target, nullptr, 101, "Zoom", {zcVariant(150), zcVariant(true)});

    EXPECT_TRUE(Send(helper, wxEVT_MENU, 100));
    EXPECT_TRUE(Send(helper, wxEVT_MENU, 101));
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].method, "Open");
    EXPECT_EQ(Texts(target.calls[0].args), (std::vector<std::wstring>{L"a.zddict", L"ro"}));
    EXPECT_EQ(target.calls[1].method, "Zoom");
    ASSERT_EQ(target.calls[1].args.size(), 2u);
    EXPECT_EQ(target.calls[1].args[0].GetInt(), 150);
    EXPECT_TRUE(target.calls[1].args[1].IsBool());
}

TEST(MenusDispatch, CheckBoxPassesItsStateFirst)
{
    RecordingInterface target({"Toggle"});
    zcMenuHelper helper;
    helper.LinkIDToCheckBox(&target, nullptr, 7, "Toggle", {zcVariant(L"Preview")});
    for (int state : {1, 0})
        EXPECT_TRUE(Send(helper, wxEVT_CHECKBOX, 7, state));
    ASSERT_EQ(target.calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(target.calls[i].args.size(), 2u);
        EXPECT_TRUE(target.calls[i].args[0].IsBool());
        EXPECT_EQ(target.calls[i].args[0].GetBool(), i == 0);
        EXPECT_EQ(target.calls[i].args[1].GetString(), L"Preview");
    }
}

TEST(MenusDispatch, UnknownOrTargetlessIdentifiersTravelOn)
{
    RecordingInterface target({"Open"});
    zcMenuHelper helper;
    helper.LinkIDToInterfaceCall(&target, nullptr, 1, "Open", {});
    helper.LinkIDToInterfaceCall(nullptr, nullptr, 2, "Open", {});

    int reachedNext = 0;
    wxEvtHandler next;
    next.Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++reachedNext; });
    next.Bind(wxEVT_CHECKBOX, [&](wxCommandEvent&) { ++reachedNext; });
    helper.SetNextHandler(&next);

    Send(helper, wxEVT_MENU, 3);      // no entry
    Send(helper, wxEVT_MENU, 2);      // entry without target
    Send(helper, wxEVT_CHECKBOX, 3);  // no entry for the check box either
    EXPECT_EQ(reachedNext, 3);
    EXPECT_TRUE(target.calls.empty());

    Send(helper, wxEVT_MENU, 1);
    EXPECT_EQ(reachedNext, 3);  // consumed here
    EXPECT_EQ(target.calls.size(), 1u);
    helper.SetNextHandler(nullptr);
}

TEST(MenusDispatch, CallbacksAndRelinkingCallOnce)
{
    int first = 0, second = 0;
    zcMenuHelper helper;
    helper.LinkIDToCallback(nullptr, 5, [&] { ++first; });
    helper.LinkIDToCallback(nullptr, 5, [&] { ++second; });  // replaces the first
    EXPECT_TRUE(Send(helper, wxEVT_MENU, 5));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    RecordingInterface target({"A", "B"});
    helper.LinkIDToInterfaceCall(&target, nullptr, 6, "A", {});
    helper.LinkIDToInterfaceCall(&target, nullptr, 6, "B", {L"x"});
    Send(helper, wxEVT_MENU, 6);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].method, "B");
}

TEST(MenusDispatch, EventsOfAnotherSourceAndItsLifetime)
{
    RecordingInterface target({"Next"});
    wxEvtHandler window;
    {
        zcMenuHelper helper;
        helper.LinkIDToInterfaceCall(&target, &window, 40, "Next", {});
        EXPECT_TRUE(Send(window, wxEVT_MENU, 40));
        EXPECT_EQ(target.calls.size(), 1u);
    }
    // The helper is gone: its connections went with it.
    EXPECT_FALSE(Send(window, wxEVT_MENU, 40));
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
    callbackWins.m_fnCallback = [&] { ++callbackRuns; };
    zsCommandNode noMethod(L"Empty", &target, "");

    zcMenuHelper helper;
    EXPECT_TRUE(helper.BindCommandNode(10, plain));
    EXPECT_TRUE(helper.BindCommandNode(11, sameMethod));
    EXPECT_TRUE(helper.BindCommandNode(12, variantFlag));
    EXPECT_TRUE(helper.BindCommandNode(13, callbackWins));
    EXPECT_FALSE(helper.BindCommandNode(14, noMethod));
    EXPECT_NE(zcLog::GetRecentLines(5).find("menu addhandler warning, empty method"), std::string::npos);

    for (int id : {10, 11, 12, 13, 14})
        Send(helper, wxEVT_MENU, id);
    ASSERT_EQ(target.calls.size(), 3u);
    EXPECT_EQ(Texts(target.calls[0].args), std::vector<std::wstring>{L"up"});
    EXPECT_EQ(Texts(target.calls[1].args), std::vector<std::wstring>{L"down"});
    EXPECT_EQ(target.calls[2].method, "Mark");
    EXPECT_TRUE(target.calls[2].args.empty());
    EXPECT_TRUE(helper.m_mCommands.at(12).m_bVariantArgs);
    EXPECT_EQ(callbackRuns, 1);
    EXPECT_EQ(helper.m_mCommands.count(14), 0u);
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
