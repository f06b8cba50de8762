/*
 * Checks loading, installing and unloading plug-in modules, and registering tool functions
 * directly. The fixture puts copies of a small test module into temporary folders, and the tests
 * then watch two pieces of shared state: g_aPluginModules for the loaded modules and
 * g_pPluginRegistry for what has been registered. Each test runs between zPluginsInit and
 * zPluginsDone, and modules are released before the latter.
 */
#include "Shared/plugins/plugins.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Must give the same id as ToolGUID() in the test module, which uses the same two numbers; if they
// differ, the lookups and calls below find nothing.
zGUID PluginToolGUID()
{
    zGUID g;
    g.Data1 = 0x5EED;
    g.Data2 = 0x7001;
    return g;
}

class Plugins : public ::testing::Test {
protected:
    void SetUp() override
    {
        zPluginsInit();
        // Moves the per-user data folder into the temporary one, so that installing does not touch
        // the plug-ins of whoever runs the tests.
        m_Env.Set("XDG_DATA_HOME", (m_Tmp.Path() / "data").string());
        ::chmod(m_Tmp.Path().c_str(), 0700);
        m_SavedAppPath = g_sAppPath;
        g_sAppPath = (m_Tmp.Path() / "app").wstring();
        fs::create_directories(m_Tmp.Path() / "app" / "Plugins");
    }
    void TearDown() override
    {
        // Modules go first: when unloaded, the test module calls UnregisterPlugin through the
        // registry pointer it was given at the start, so the registry must still exist. This also
        // cleans up after a test that stopped at a failed ASSERT.
        Plugins_Unload();
        zUnregisterToolPluginsGeneric();
        zPluginsDone();
        g_sAppPath = m_SavedAppPath;
    }
    // The mode is set after copying, so it does not depend on that of the built module. Read and
    // write for the owner is enough to load it; no execute permission is needed.
    fs::path Place(const fs::path& folder, const char* name, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write)
    {
        fs::create_directories(folder);
        const fs::path to = folder / name;
        fs::copy_file(ZD_SHARED_TEST_TOOLPLUGIN, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, perms);
        return to;
    }
    TempFolder m_Tmp;
    ScopedEnv m_Env;
    std::wstring m_SavedAppPath;
};

TEST_F(Plugins, LoadsRegistersAToolAndUnloadsCleanly)
{
    Place(m_Tmp.Path() / "app" / "Plugins", "tool.zdplugin");
    // This is the same working module, so a count of 1 shows that the file extension decides what
    // gets loaded.
    Place(m_Tmp.Path() / "app" / "Plugins", "ignored.so");
    EXPECT_EQ(Plugins_LoadAll(), 1);
    ASSERT_EQ(g_aPluginModules.size(), 1u);
    zsPlugin plugin;
    ASSERT_TRUE(g_pPluginRegistry->FindPlugin(PluginToolGUID(), plugin));
    EXPECT_EQ(plugin.sName, L"Shared test tool");
    EXPECT_TRUE(g_pPluginRegistry->InvokePlugin(PluginToolGUID()));
    Plugins_Unload();
    EXPECT_TRUE(g_aPluginModules.empty());
    EXPECT_FALSE(g_pPluginRegistry->FindPlugin(PluginToolGUID(), plugin));
}

TEST_F(Plugins, RefusesAModuleOthersCanWrite)
{
    // The same module loads in the test above, so the write permission for others is what makes
    // the difference here.
    Place(m_Tmp.Path() / "app" / "Plugins", "open.zdplugin", fs::perms::owner_all | fs::perms::others_write);
    EXPECT_EQ(Plugins_Load(g_sAppPath), 0);
    EXPECT_TRUE(g_aPluginModules.empty());
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), 0);
}

TEST_F(Plugins, InstallAsksAndCopiesIntoTheUserFolder)
{
    const fs::path source = Place(m_Tmp.Path() / "downloads", "new.zdplugin");
    EXPECT_FALSE(Plugin_Install(source.wstring()));  // nobody to answer: refused
    EXPECT_FALSE(Plugin_Install(source.wstring(), [](const std::wstring&) { return false; }));
    EXPECT_FALSE(fs::exists(fs::path(zGetUserPluginFolder()) / "new.zdplugin"));
    EXPECT_TRUE(g_aPluginModules.empty());

    ASSERT_TRUE(Plugin_Install(source.wstring(), [](const std::wstring&) { return true; }));
    const fs::path installed = fs::path(zGetUserPluginFolder()) / "new.zdplugin";
    ASSERT_TRUE(fs::exists(installed));
    EXPECT_EQ(fs::status(installed).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Installing also loads the module, so its tool can be found straight away.
    EXPECT_EQ(g_aPluginModules.size(), 1u);
    zsPlugin plugin;
    EXPECT_TRUE(g_pPluginRegistry->FindPlugin(PluginToolGUID(), plugin));
    // Installing again replaces the file; the old module is released first, so it loads once.
    ASSERT_TRUE(Plugin_Install(source.wstring(), [](const std::wstring&) { return true; }));
    EXPECT_EQ(g_aPluginModules.size(), 1u);
}

// The installed-message text comes from the catalogue, so a translation decides its "%" signs:
// they are shown as written and only "%s" takes the program's name (a printf format would read
// arguments that were never passed).
TEST_F(Plugins, InstalledMessageTakesTheCatalogueTextAsText)
{
    const std::wstring savedText = g_LocEngine.FindTranslation("PLUGIN_INSTALLED");
    const std::wstring savedName = g_sAppName;
    g_sAppName = L"Zedra";
    // Both %s become the program's name, while %d, %n, %ls and %% must reach the log unchanged;
    // even %% is not reduced to a single sign.
    ASSERT_TRUE(g_LocEngine.SetLocString("PLUGIN_INSTALLED", L"Restart %s (%s): 100%d %n %ls %%"));
    const fs::path source = Place(m_Tmp.Path() / "downloads", "fmt.zdplugin");
    EXPECT_TRUE(Plugin_Install(source.wstring(), [](const std::wstring&) { return true; }));
    const std::string log = zcLog::GetRecentLines(50);
    EXPECT_NE(log.find("Restart Zedra (Zedra): 100%d %n %ls %%"), std::string::npos) << log;
    g_LocEngine.SetLocString("PLUGIN_INSTALLED", savedText);
    g_sAppName = savedName;
}

int g_ToolCalls = 0;
void CountingTool() { ++g_ToolCalls; }

TEST_F(Plugins, ToolPluginsRegisterAndUnregisterInReverse)
{
    // A given id is used and returned as it is, and without one a new id is made. A null function
    // yields a null id and leaves no entry in g_aToolPluginGUIDs.
    zGUID fixed;
    fixed.Data1 = 42;
    EXPECT_EQ(zRegisterToolPlugin(&CountingTool, L"Fixed", L"-", fixed), fixed);
    const zGUID fresh1 = zRegisterToolPlugin(&CountingTool, L"Fresh", L"");
    EXPECT_FALSE(fresh1.IsNull());
    EXPECT_TRUE(zRegisterToolPlugin(nullptr, L"No function", L"").IsNull());
    EXPECT_EQ(g_aToolPluginGUIDs, (std::vector<zGUID>{fixed, fresh1}));
    EXPECT_TRUE(g_pPluginRegistry->InvokePlugin(fixed));
    EXPECT_EQ(g_ToolCalls, 1);
    zUnregisterToolPluginsGeneric();
    EXPECT_TRUE(g_aToolPluginGUIDs.empty());
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), 0);
    zUnregisterToolPluginsGeneric();  // nothing left: no effect
    // The same function and name get a different id the second time, so a generated id is not
    // derived from these two. The registration is left for TearDown to remove.
    const zGUID fresh2 = zRegisterToolPlugin(&CountingTool, L"Fresh", L"");
    EXPECT_NE(fresh2, fresh1);
}

}  // namespace
