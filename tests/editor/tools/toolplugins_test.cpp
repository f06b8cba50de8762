// The built-in tools' registration: rows in order under their conditions, groups at their
// places, icons below the data folder; the user's ODBC file from unixODBC's report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shared/plugins/plugins.h"
#include "editor/shell/toolsmenu.h"
#include "editor/tools/toolplugins.h"
#include "quendle/loc/locengine.h"

namespace
{

// The bodies are empty because these functions are never run here: their addresses tell the rows
// apart and are the keys for looking up icons.
void ToolA() {}
void ToolB() {}
void ToolC() {}
void ToolD() {}
void ToolE() {}
void ToolF() {}
void ToolG() {}
void GroupEntry() {}
// A group row names a function that registers entries by itself, so its entry has no line of its
// own in the table.
void Group() { zRegisterToolPlugin(&GroupEntry, L"group entry", L"-"); }

// Reads the names back from the registry in its own order, which is what the order checks rely on.
std::vector<std::wstring> RegisteredNames()
{
    std::vector<std::wstring> names;
    for (int i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
    {
        zsPlugin p;
        if (g_pPluginRegistry->GetPlugin(i, p))
            names.push_back(p.sName);
    }
    return names;
}

class ToolRows : public ::testing::Test
{
protected:
    void SetUp() override { zPluginsInit(); }
    void TearDown() override
    {
        // The plugins are unregistered while the registry still exists. The icon map is global, so
        // it is emptied too, or the next test would find this one's paths.
        zUnregisterToolPluginsGeneric();
        zPluginsDone();
        g_mapToolIcons.clear();
    }
    using C = zeToolCondition;
    const std::vector<zsToolRow> m_Rows = {
        {L"always", L"", &ToolA, nullptr, C::Always, L"Images/Menu/A.png"},
        {L"stress", L"-", &ToolB, nullptr, C::StressTests},
        {L"", L"", nullptr, &Group, C::StressTests},
        {L"experimental", L"-", &ToolC, nullptr, C::Experimental},
        {L"developer", L"", &ToolD, nullptr, C::Developer},
        {L"developer or tree", L"", &ToolE, nullptr, C::DeveloperOrSourceTree, L"Images/Menu/Add.png", true},
        {L"tree or stress", L"", &ToolF, nullptr, C::SourceTreeOrStressTests},
        {L"last", L"", &ToolG, nullptr, C::Always, L"Images/G.png"},
    };
};

TEST_F(ToolRows, EachConditionRegistersItsRowsInTableOrder)
{
    struct Case
    {
        zsToolConditions state;
        std::vector<std::wstring> names;
    };
    // The four flags are stress tests, experimental, developer and source tree, in this order.
    // Each is set alone once, which shows that the rows with two conditions need just one of them:
    // "tree or stress" appears in the second and in the fifth case.
    const std::vector<Case> cases = {
        {{false, false, false, false}, {L"always", L"last"}},
        {{true, false, false, false}, {L"always", L"stress", L"group entry", L"tree or stress", L"last"}},
        {{false, true, false, false}, {L"always", L"experimental", L"last"}},
        {{false, false, true, false}, {L"always", L"developer", L"developer or tree", L"last"}},
        {{false, false, false, true}, {L"always", L"developer or tree", L"tree or stress", L"last"}},
        {{true, true, true, true},
         {L"always", L"stress", L"group entry", L"experimental", L"developer", L"developer or tree",
          L"tree or stress", L"last"}},
    };
    for (const Case& c : cases)
    {
        const std::vector<zGUID> guids = zRegisterToolRows(m_Rows, c.state, L"/data");
        EXPECT_EQ(RegisteredNames(), c.names);
        // The group keeps its own entry: the table answers only for its rows.
        const bool group = c.state.bStressTests;
        // With stress tests on, 5 names are registered but 4 GUIDs come back, because the group's
        // entry is not among them.
        EXPECT_EQ(guids.size(), c.names.size() - (group ? 1 : 0));
        // Each case has to start from an empty registry, or its names would be added to those of
        // the case before.
        zUnregisterToolPluginsGeneric();
        EXPECT_TRUE(RegisteredNames().empty());
    }
}

TEST_F(ToolRows, AKeyedCaptionIsTheCatalogueTextAtRegistration)
{
    ASSERT_TRUE(g_LocEngine.SetLocString("TOOLROWS_CHECK_CAPTION", L"Run a script"));
    // The caption field is empty and the key stands last in the row; the name registered is the
    // text stored under that key just above.
    const std::vector<zsToolRow> rows = {
        {L"", L"-", &ToolA, nullptr, C::Always, L"", false, "TOOLROWS_CHECK_CAPTION"},
        {L"plain", L"", &ToolB, nullptr, C::Always},
    };
    zRegisterToolRows(rows, {}, L"/data");
    EXPECT_EQ(RegisteredNames(), (std::vector<std::wstring>{L"Run a script", L"plain"}));
}

TEST_F(ToolRows, IconsAreStoredBelowTheDataFolderForRegisteredRowsOnly)
{
    zRegisterToolRows(m_Rows, {false, false, false, false}, L"/opt/z/Data");
    EXPECT_EQ(zToolIconPath(&ToolA), L"/opt/z/Data/Images/Menu/A.png");
    EXPECT_EQ(zToolIconPath(&ToolG), L"/opt/z/Data/Images/G.png");
    EXPECT_EQ(zToolIconPath(&ToolE), L"");  // its condition did not hold
    EXPECT_EQ(zToolIconPath(&ToolB), L"");  // no icon
    zUnregisterToolPluginsGeneric();
    // The folder now ends in a slash, and the path must still have only one at the joint.
    zRegisterToolRows(m_Rows, {false, false, true, false}, L"/opt/z/Data/");
    EXPECT_EQ(zToolIconPath(&ToolE), L"/opt/z/Data/Images/Menu/Add.png");  // joined by the path combiner
}

TEST(UserODBCFile, ReadFromUnixODBCsReportOrTheHomeFolder)
{
    const std::string report = "unixODBC 2.3.11\n"
                               "DRIVERS............: /etc/odbcinst.ini\n"
                               "SYSTEM DATA SOURCES: /etc/odbc.ini\n"
                               "FILE DATA SOURCES..: /etc/ODBCDataSources\n"
                               "USER DATA SOURCES..: /home/ann/.odbc.ini  \n"
                               "SQLULEN Size.......: 8\n";
    // The report wins over the home folder passed in, and the blanks after its path are cut off.
    EXPECT_EQ(zUserODBCFileFromOdbcinst(report, L"/home/other"), L"/home/ann/.odbc.ini");
    EXPECT_EQ(zUserODBCFileFromOdbcinst("", L"/home/ann"), L"/home/ann/.odbc.ini");
    // A line without a path counts as no answer, so the home folder is used, as with an empty
    // report. With neither, the result is empty.
    EXPECT_EQ(zUserODBCFileFromOdbcinst("USER DATA SOURCES..:\n", L"/home/ann"), L"/home/ann/.odbc.ini");
    EXPECT_EQ(zUserODBCFileFromOdbcinst("", L""), L"");
}

}  // namespace
