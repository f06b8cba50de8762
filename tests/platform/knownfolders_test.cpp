/*
 * Checks how the config, data and documents folders of a user are derived from environment
 * variables and from user-dirs.dirs. Both tests walk a table: a temporary folder serves as HOME,
 * each row sets variables or files, and the folder returned is compared with the row's path. The
 * rows of a test share one environment and one folder, so each round first clears or overwrites
 * what the row before it left.
 */
#include "platform/knownfolders.h"

#include "envguard.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

TEST(KnownFolders, XdgVariablesAndTheirFallbacks)
{
    TempFolder tmp;
    ScopedEnv env;
    env.Set("HOME", tmp.Path().string());

    struct Case {
        const char* name;
        const char* config; // value of XDG_CONFIG_HOME, null for unset
        const char* data;   // value of XDG_DATA_HOME, null for unset
        fs::path expectConfig;
        fs::path expectData;
    };
    const fs::path h = tmp.Path();
    const Case cases[] = {
        {"unset", nullptr, nullptr, h / ".config", h / ".local/share"},
        {"absolute", "/srv/cfg", "/srv/data", "/srv/cfg", "/srv/data"},
        {"relative values are ignored", "cfg", "data", h / ".config", h / ".local/share"},
        {"empty values are ignored", "", "", h / ".config", h / ".local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null and "" are different cases: null unsets the variable, "" sets it to an empty value,
        // and both must give the fallback under HOME.
        if (c.config)
            env.Set("XDG_CONFIG_HOME", c.config);
        else
            env.Unset("XDG_CONFIG_HOME");
        if (c.data)
            env.Set("XDG_DATA_HOME", c.data);
        else
            env.Unset("XDG_DATA_HOME");
        EXPECT_EQ(zGetUserConfigFolder(), c.expectConfig);
        EXPECT_EQ(zGetLocalAppDataFolder(), c.expectData);
    }
}

TEST(KnownFolders, DocumentsFolderFromUserDirs)
{
    TempFolder tmp;
    ScopedEnv env;
    const fs::path h = tmp.Path();
    env.Set("HOME", h.string());
    // With this unset the config folder is HOME/.config, where the rows write user-dirs.dirs; a
    // value from the surrounding session would point elsewhere.
    env.Unset("XDG_CONFIG_HOME");
    fs::create_directories(h / ".config");

    struct Case {
        const char* name;
        const char* userDirs; // null: no file
        bool documentsExists;
        fs::path expect;
    };
    const Case cases[] = {
        {"no file, no Documents folder", nullptr, false, h},
        {"no file, Documents folder", nullptr, true, h / "Documents"},
        {"relative to home", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", false, h / "Dokumente"},
        {"absolute", "# comment\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n", false, "/data/docs"},
        {"disabled means home", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", true, h},
        {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", true, h / "Documents"},
        {"malformed value ignored", "XDG_DOCUMENTS_DIR=$HOME/x\n", false, h},
        {"escaped quote and space", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", false,
         h / "My \"Docs\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither removal throws when there is nothing to remove, so the first row needs no
        // special case.
        fs::remove(h / ".config" / "user-dirs.dirs");
        fs::remove_all(h / "Documents");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the lookup reads it.
        if (c.userDirs)
            std::ofstream(h / ".config" / "user-dirs.dirs") << c.userDirs;
        if (c.documentsExists)
            fs::create_directories(h / "Documents");
        EXPECT_EQ(zGetDocumentsFolder(), c.expect);
    }
}
