// The cache reset: the folders it removes with the "CachePath" setting empty and set, and their
// removal (a linked cache folder loses only the link, a missing one is skipped).
#include "editor/tools/cachereset.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace
{
// Points the user's folders into a private tree for the test.
struct zsPrivateHome
{
    fs::path root;
    std::string oldHome, oldCache, oldConfig;
    zsPrivateHome()
    {
        root = fs::path(testing::TempDir()) / ("zdcachereset-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
        Save("HOME", oldHome, root / "home");
        Save("XDG_CACHE_HOME", oldCache, root / "cache");
        Save("XDG_CONFIG_HOME", oldConfig, root / "config");
    }
    ~zsPrivateHome()
    {
        Restore("HOME", oldHome);
        Restore("XDG_CACHE_HOME", oldCache);
        Restore("XDG_CONFIG_HOME", oldConfig);
        fs::remove_all(root);
    }
    static void Save(const char* name, std::string& old, const fs::path& value)
    {
        const char* v = getenv(name);
        old = v ? v : std::string("\x01");
        setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::string& old)
    {
        if (old == "\x01")
            unsetenv(name);
        else
            setenv(name, old.c_str(), 1);
    }
};

TEST(CacheResetFolders, TheSettingAddsItsRootBeforeTheUsersOwn)
{
    zsPrivateHome home;
    const fs::path data = home.root / "data";
    const std::vector<fs::path> empty = zCacheResetFolders(L"", data);
    ASSERT_GE(empty.size(), 3u);
    EXPECT_EQ(empty[0], data / "_ODBCCache_");
    EXPECT_EQ(empty[1], home.root / "cache" / "Zedra" / "ODBCCache__");
    EXPECT_NE(std::find(empty.begin(), empty.end(), home.root / "home" / "ZedraCache" / "ODBCCache__"), empty.end());

    const std::vector<fs::path> set = zCacheResetFolders((home.root / "elsewhere").wstring(), data);
    ASSERT_EQ(set.size(), empty.size() + 1);
    EXPECT_EQ(set[0], data / "_ODBCCache_");
    EXPECT_EQ(set[1], home.root / "elsewhere" / "ODBCCache__");
    EXPECT_EQ(set[2], home.root / "cache" / "Zedra" / "ODBCCache__");
    // Each folder once, the setting naming the user's own root included.
    const std::vector<fs::path> same = zCacheResetFolders((home.root / "cache" / "Zedra").wstring(), data);
    EXPECT_EQ(same.size(), empty.size());
    // No user data folder: only the back end's folders.
    EXPECT_EQ(zCacheResetFolders(L"", fs::path()).size(), empty.size() - 1);
}

TEST(CacheResetRemoval, FoldersGoLinksLoseOnlyThemselves)
{
    zsPrivateHome home;
    const fs::path real = home.root / "cache" / "Zedra" / "ODBCCache__" / "dsn";
    fs::create_directories(real);
    std::ofstream(real / "prefix") << "cache";
    // A configured cache folder that is a link to a folder holding the user's files.
    const fs::path outside = home.root / "keep";
    fs::create_directories(outside);
    std::ofstream(outside / "precious.txt") << "mine";
    fs::create_directories(home.root / "linked");
    fs::create_directory_symlink(outside, home.root / "linked" / "ODBCCache__");
    const std::vector<fs::path> folders = zCacheResetFolders((home.root / "linked").wstring(), home.root / "data");
    const zsCacheResetResult result = zRemoveCacheFolders(folders);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(result.removed, (std::vector<fs::path>{home.root / "linked" / "ODBCCache__",
                                                     home.root / "cache" / "Zedra" / "ODBCCache__"}));
    EXPECT_FALSE(fs::exists(home.root / "cache" / "Zedra" / "ODBCCache__"));
    EXPECT_TRUE(fs::exists(home.root / "cache" / "Zedra"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.root / "linked" / "ODBCCache__")));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    // A second reset finds nothing to remove.
    const zsCacheResetResult again = zRemoveCacheFolders(folders);
    EXPECT_TRUE(again.removed.empty() && again.failed.empty());
}
} // namespace
