// Command-ID tables and generic dispatch without windows: a bound command reaches its interface's
// method; a command whose interface was destroyed calls nothing and says so in the log; the
// search over the global tables stops at the first table that knows the ID.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Shared/menus/commandtable.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"

namespace {

/// Records every call it receives.
class CRecorder : public zcInterface
{
public:
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override
    {
        calls.push_back(method);
        lastArgs = args;
        return true;
    }
    std::vector<std::string> calls;
    std::vector<std::wstring> lastArgs;
};

/// Keeps g_CommandIDTables and g_CommandIDTable as a test found them.
struct SGlobalTables
{
    SGlobalTables() { g_CommandIDTables = {&g_CommandIDTable}; }
    ~SGlobalTables()
    {
        g_CommandIDTables.clear();
        g_CommandIDTable.m_mCommands.clear();
    }
};

bool LogHas(const std::string& text)
{
    return zcLog::GetRecentLines(200).find(text) != std::string::npos;
}

}  // namespace

TEST(GenericCommand, ABoundCommandReachesItsMethodWithItsArguments)
{
    SGlobalTables tables;
    CRecorder target;
    zAddHandler3(&target, 26500, "ToggleUserSetting", {L"/TreeView", L"ShowIcons"});
    EXPECT_TRUE(zGenericCommand1(26500));
    ASSERT_EQ(target.calls, std::vector<std::string>{"ToggleUserSetting"});
    EXPECT_EQ(target.lastArgs, (std::vector<std::wstring>{L"/TreeView", L"ShowIcons"}));
    // Registering the ID again keeps only the second call.
    zAddHandler3(&target, 26500, "PostUICommand", {L"26059"});
    EXPECT_TRUE(zGenericCommand1(26500));
    EXPECT_EQ(target.calls.back(), "PostUICommand");
    EXPECT_EQ(target.lastArgs, std::vector<std::wstring>{L"26059"});
    EXPECT_EQ(g_CommandIDTable.m_mCommands.size(), 1u);
}

TEST(GenericCommand, ACommandForADestroyedInterfaceDoesNothingAndIsLogged)
{
    SGlobalTables tables;
    auto target = std::make_unique<CRecorder>();
    zAddHandler3(target.get(), 26501, "ShowHelp", {L"index"});
    target.reset();  // the interface goes; its handle resolves to nothing from now on
    // A new interface (possibly at the same address) is never reached through the old binding.
    CRecorder other;
    EXPECT_FALSE(zGenericCommand1(26501));
    EXPECT_TRUE(other.calls.empty());
    EXPECT_TRUE(LogHas("Command ShowHelp: its interface no longer exists, nothing called"));
}

TEST(GenericCommand, TablesAreSearchedInOrderAndRemovalForgets)
{
    SGlobalTables tables;
    CRecorder first, second;
    zcCommandTable dialogTable;
    zMapCommandIDToInterfaceCall(dialogTable, &second, 7, "Second", {});
    zAddHandler3(&first, 7, "First", {});
    g_CommandIDTables.push_back(&dialogTable);
    EXPECT_TRUE(zGenericCommand1(7));
    EXPECT_EQ(first.calls, std::vector<std::string>{"First"});
    EXPECT_TRUE(second.calls.empty());
    zRemoveHandler(7);
    zRemoveHandler(8);  // absent: nothing
    EXPECT_TRUE(zGenericCommand1(7));
    EXPECT_EQ(second.calls, std::vector<std::string>{"Second"});
    // A null interface stops the search without a call.
    zAddHandler3(nullptr, 7, "Nobody", {});
    EXPECT_FALSE(zGenericCommand1(7));
    EXPECT_EQ(second.calls.size(), 1u);
}

TEST(GenericCommand, NothingRunsBeforeTheFrameAddsTheGlobalTable)
{
    g_CommandIDTables.clear();
    CRecorder target;
    zAddHandler3(&target, 9, "Anything", {});
    EXPECT_FALSE(zGenericCommand1(9));
    EXPECT_TRUE(target.calls.empty());
    g_CommandIDTable.m_mCommands.clear();
}

TEST(CommandTable, VariantAndCheckBoxCallsOfADestroyedInterfaceCallNothing)
{
    zcCommandTable table;
    auto target = std::make_unique<CRecorder>();
    table.SetVariantCall(1, target.get(), "AttributeToggleFlag", {zcVariant(4)});
    table.SetVariantCall(2, target.get(), "SetOptionShowAllFieldsDuringFind", {});
    target.reset();
    EXPECT_FALSE(table.DispatchCommand(1));
    EXPECT_FALSE(table.DispatchCheckBox(2, true));
}
