// Installing the spelling dictionaries a user placed in the extensions folder, and the report.
#include "Shared/extensions/extensions.h"
#include "Shared/spelling/checkermanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallExtensions, RegistersNewDictionariesOfTheFolderAndItsSpellFolderOnce)
{
    // The process id keeps test runs going on at the same time out of each other's folder;
    // remove_all clears what an earlier run with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("zd_ext_install_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Spell");
    // A dictionary is a pair of files with one base name; the first line of the .dic file is its
    // word count.
    auto dict = [](const fs::path& folder, const char* name) {
        std::ofstream(folder / (std::string(name) + ".aff")) << "SET UTF-8\n";
        std::ofstream(folder / (std::string(name) + ".dic")) << "1\nword\n";
    };
    dict(root / "Spell", "cy_GB");
    dict(root, "ga_IE");
    zcCheckerManager manager;
    const std::wstring folder = zFromUTF8(root.string());
    // The vectors are compared in order: cy_GB from the Spell subfolder comes before ga_IE from
    // the folder itself.
    EXPECT_EQ(zInstallExtensions(folder, manager),
              (std::vector<std::wstring>{L"Spell checker: cy_GB", L"Spell checker: ga_IE"}));
    EXPECT_TRUE(zInstallExtensions(folder, manager).empty());  // nothing new the second time
    EXPECT_TRUE(zInstallExtensions(L"", manager).empty());
    // The bare language cy is enough to find cy_GB. The summary then maps the dictionary's name to
    // the language, and ga_IE counts as installed but not as loaded.
    ASSERT_NE(manager.LoadSpellchecker(L"cy"), nullptr);
    const zsSpellCheckerSummary summary = zGetSpellCheckerSummary(manager);
    EXPECT_EQ(summary.mapLoaded, (std::map<std::wstring, std::wstring>{{L"cy_GB", L"cy"}}));
    EXPECT_EQ(summary.mapInstalled.size(), 2u);
    fs::remove_all(root);
}

TEST(InstallExtensions, FolderAndMessage)
{
    EXPECT_EQ(zGetExtensionsFolder(L"/home/u/Documents", L"Zedra"), L"/home/u/Documents/Zedra/Plugins");
    // Without a documents folder the result is empty, not a path such as /Zedra/Plugins at the
    // root.
    EXPECT_EQ(zGetExtensionsFolder(L"", L"Zedra"), L"");
    // Each name gets its own CRLF line, and a blank line separates the list from the request to
    // restart.
    EXPECT_EQ(zInstalledExtensionsMessage({L"a", L"b"}),
              L"Successfully installed the following:\r\n\r\na\r\nb\r\n\r\n"
              L"Please restart the application for the changes to take effect.");
}

}  // namespace
