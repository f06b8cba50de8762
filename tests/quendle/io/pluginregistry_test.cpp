// The tool plug-in registry, its events, and the loader of plug-in modules.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "quendle/io/pluginregistry.h"
#include "quendle/runtime/coreevents.h"

namespace {

// Tests the plug-in registry at two levels. The first tests register plain functions in a local
// registry and check order, refusals, events and invocation. The PluginModules tests copy built
// modules into a private temporary folder, load them through the module loader and look for their
// effects in the global registry, which zPluginsInit must have created first. File and folder
// modes matter there, because the loader refuses modules that other users could write to.
zGUID G(uint32_t n)
{
    zGUID g;
    g.Data1 = n;
    return g;
}

int g_toolCalls = 0;
void Tool() { ++g_toolCalls; }
// Throws an int, so a handler limited to std::exception would let it through.
void ThrowingTool() { throw 1; }

// Records the GUIDs the registry's events carry.
struct EventLog
{
    // The object's address serves as the handler key, so the destructor can remove exactly these
    // two. The lambdas use the object's vectors and must not stay registered after it is gone.
    EventLog()
    {
        Evt_PluginRegistered.AddHandler(this, [this](zcEvent*, void*, void* b) {
            registered.push_back(*static_cast<zGUID*>(b));
        });
        Evt_PluginUnregistered.AddHandler(this, [this](zcEvent*, void*, void* b) {
            unregistered.push_back(*static_cast<zGUID*>(b));
        });
    }
    ~EventLog()
    {
        Evt_PluginRegistered.RemoveHandler(this);
        Evt_PluginUnregistered.RemoveHandler(this);
    }
    std::vector<zGUID> registered, unregistered;
};

TEST(PluginRegistry, RegistersInOrderAndRefusesDuplicatesAndNullFunctions)
{
    EventLog events;
    zcPluginRegistry reg;
    EXPECT_TRUE(reg.RegisterToolPlugin(G(1), L"First", L"-", Tool));
    EXPECT_TRUE(reg.RegisterToolPlugin(G(2), L"Second", L"", Tool));
    EXPECT_FALSE(reg.RegisterToolPlugin(G(1), L"Again", L"", Tool));
    EXPECT_FALSE(reg.RegisterToolPlugin(G(3), L"No function", L"", nullptr));
    // Four registrations were tried and two succeeded; the refused ones raise no event.
    EXPECT_EQ(events.registered, (std::vector<zGUID>{G(1), G(2)}));

    ASSERT_EQ(reg.GetNumPlugins(), 2);
    zsPlugin p;
    ASSERT_TRUE(reg.GetPlugin(0, p));
    EXPECT_EQ(p.sName, L"First");
    EXPECT_EQ(p.nKind, zPLUGIN_KIND_TOOL);
    EXPECT_EQ(p.sKey, zGUIDToString2(G(1)));
    EXPECT_FALSE(p.bExcludeFromToolsMenu);
    EXPECT_FALSE(reg.GetPlugin(2, p));
    EXPECT_FALSE(reg.FindPlugin(G(3), p));

    EXPECT_TRUE(reg.SetExcludeFromToolsMenu(G(2), true));
    // The record is fetched again because p is a separate object that does not follow later
    // changes in the registry.
    ASSERT_TRUE(reg.FindPlugin(G(2), p));
    EXPECT_TRUE(p.bExcludeFromToolsMenu);

    EXPECT_TRUE(reg.UnregisterPlugin(G(1)));
    EXPECT_FALSE(reg.UnregisterPlugin(G(1)));
    EXPECT_EQ(events.unregistered, (std::vector<zGUID>{G(1)}));
    // Removing the first plug-in moves the second from index 1 to 0, so an index is not a lasting
    // handle while the GUID is.
    ASSERT_TRUE(reg.GetPlugin(0, p));
    EXPECT_EQ(p.sName, L"Second");
}

TEST(PluginRegistry, InvokeCallsTheFunctionOnlyForKnownPlugins)
{
    zcPluginRegistry reg;
    ASSERT_TRUE(reg.RegisterToolPlugin(G(1), L"Tool", L"-", Tool));
    ASSERT_TRUE(reg.RegisterToolPlugin(G(2), L"Throws", L"-", ThrowingTool));
    g_toolCalls = 0;
    EXPECT_TRUE(reg.InvokePlugin(G(1)));
    zsPlugin p;
    ASSERT_TRUE(reg.GetPlugin(0, p));
    EXPECT_TRUE(reg.InvokePlugin(p, nullptr));
    EXPECT_EQ(g_toolCalls, 2);
    EXPECT_FALSE(reg.InvokePlugin(G(9)));
    EXPECT_FALSE(reg.InvokePlugin(zsPlugin{}));
    EXPECT_FALSE(reg.InvokePlugin(G(2)));  // the exception does not escape
}

// ---- modules ----------------------------------------------------------------------------------

namespace fs = std::filesystem;

class PluginModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zPluginsInit();
        // The process ID keeps test processes that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("zdplugins-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Sets the mode explicitly, whatever the umask, so the folder passes the loader's check
        // and a refusal can be blamed on the case under test.
        fs::permissions(dir, fs::perms::owner_all);
    }
    void TearDown() override
    {
        // Modules are unloaded before their files are deleted. This may be the second call, as one
        // test makes the first itself, so repeating it must be harmless.
        zPluginsDone();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    // A copy of a built module with the given file mode, in `folder`.
    std::wstring Copy(const char* built, const fs::path& folder, fs::perms mode)
    {
        const fs::path target = folder / fs::path(built).filename();
        fs::copy_file(built, target, fs::copy_options::overwrite_existing);
        // Set after the copy because the new file does not start with the wanted mode, and setting
        // it this way is not subject to the umask.
        fs::permissions(target, mode);
        return target.wstring();
    }
    fs::path dir;
};

TEST_F(PluginModules, AModuleRegistersItsToolAndRemovesItOnUnload)
{
    std::wstring error;
    void* module = zLoadPluginModule(Copy(ZD_TEST_PLUGIN1, dir, fs::perms::owner_all), error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(zGetLoadedPluginModules(), std::vector<void*>{module});

    zGUID tool;
    tool.Data1 = 0x7E57;
    zsPlugin p;
    ASSERT_TRUE(g_pPluginRegistry->FindPlugin(tool, p));
    EXPECT_EQ(p.sName, L"Test tool");
    // The counter lives inside the module, so the pointer is valid only until the module is
    // unloaded.
    auto* calls = static_cast<int*>(::dlsym(module, "zdTestPluginCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_TRUE(g_pPluginRegistry->InvokePlugin(tool));
    EXPECT_EQ(*calls, 1);

    EXPECT_TRUE(zUnloadPluginModule(module));
    EXPECT_FALSE(zUnloadPluginModule(module));
    // The module's zdPluginDone removes the tool during unloading; otherwise the registry would
    // keep a pointer to unloaded code.
    EXPECT_FALSE(g_pPluginRegistry->FindPlugin(tool, p));
    EXPECT_TRUE(zGetLoadedPluginModules().empty());
}

TEST_F(PluginModules, UnsafeOrBrokenModulesAreRefused)
{
    const fs::path open = dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);  // writable by others, not sticky

    struct Case
    {
        const char* name;
        std::wstring path;
        const wchar_t* reason;
    };
    // The copies are all made here, before the first load. The last two have acceptable modes, so
    // they get past the file checks and fail on their entry point.
    const Case cases[] = {
        {"missing file", (dir / "none.zdplugin").wstring(), L"does not exist"},
        {"folder", dir.wstring(), L"not a regular file"},
        {"group-writable", Copy(ZD_TEST_PLUGIN1, dir, fs::perms::owner_all | fs::perms::group_write),
         L"writable by other users"},
        {"open folder", Copy(ZD_TEST_PLUGIN1, open, fs::perms::owner_all), L"folder is writable"},
        {"initialisation fails", Copy(ZD_TEST_PLUGIN2, dir, fs::perms::owner_all),
         L"initialisation failed"},
        {"no entry point", Copy(ZD_TEST_PLUGIN3, dir, fs::perms::owner_all), L"no zdPluginInit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring error;
        EXPECT_EQ(zLoadPluginModule(c.path, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::wstring::npos) << std::string(error.begin(), error.end());
    }
    EXPECT_TRUE(zGetLoadedPluginModules().empty());
    // The refused modules leave nothing behind, neither a loaded module nor a registered tool.
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), 0);
}

TEST_F(PluginModules, DoneUnloadsEveryModule)
{
    std::wstring error;
    ASSERT_NE(zLoadPluginModule(Copy(ZD_TEST_PLUGIN1, dir, fs::perms::owner_all), error), nullptr);
    zPluginsDone();
    EXPECT_TRUE(zGetLoadedPluginModules().empty());
    EXPECT_EQ(g_pPluginRegistry, nullptr);
}

}  // namespace
