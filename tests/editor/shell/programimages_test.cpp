// Every image the programs' menus and toolbars name resolves through the image table to a shipped
// icon in the real data folder (and to the desktop theme's art where the table names one).
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "Shared/menus/menuimage.h"
#include "editor/shell/menulayout.h"
#include "editor/shell/toolbarlayout.h"
#include "quendle/base/globals.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"

namespace
{
zcIO* NoDriver()
{
    return nullptr;
}

void CollectItems(const std::vector<zsMenuItemSpec>& items, std::set<std::wstring>& names)
{
    for (const zsMenuItemSpec& item : items)
    {
        for (const std::wstring* name : {&item.sIcon, &item.sIconPath, &item.sCheckedIcon})
            if (!name->empty())
                names.insert(*name);
        CollectItems(item.aChildren, names);
    }
}

/// The image names of both programs' menu bars and toolbars, over the inputs that add or drop
/// items with images.
std::set<std::wstring> ProgramImageNames()
{
    zcIORegistry registry;
    zGUID guid;
    EXPECT_TRUE(zCreateGUID(guid));
    registry.RegisterIO(guid, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_IMPORT | IOFLAG_EXPORT, L"N",
                        L"Native file", &NoDriver);
    std::set<std::wstring> names;
    for (zeMenuBuild build : {BUILD_EDITOR, BUILD_READER})
    {
        for (bool on : {false, true})
        {
            zsMenuLayoutInputs in;
            in.pRegistry = &registry;
            in.sAppName = L"Zedra";
            in.bWordIntegration = on;
            in.bAutoUpdate = on;
            in.bWindowCommands = on;
            in.bTabbedView = on;
            for (const zsMenuSpec& menu : zBuildMenuLayout(in, build).aMenus)
                CollectItems(menu.aItems, names);
        }
        for (const zsMainToolbarInputs& in :
             {zsMainToolbarInputs{false, false, 0}, zsMainToolbarInputs{true, false, 1},
              zsMainToolbarInputs{true, true, 2}})
            for (const zsToolSpec& tool : zMainToolbarTools(in, build))
                if (!tool.sImage.empty())
                    names.insert(tool.sImage);
    }
    for (const zsToolSpec& tool : zPreviewToolbarTools())
        if (!tool.sImage.empty())
            names.insert(tool.sImage);
    return names;
}

TEST(ProgramImages, EveryMenuAndToolImageIsInTheTableWithItsShippedIcon)
{
    const std::wstring old = g_sDataPath;
    const std::string source = ZD_SOURCE_DIR;
    g_sDataPath = std::wstring(source.begin(), source.end()) + L"/data";

    const std::set<std::wstring> names = ProgramImageNames();
    // The gathering reaches the menus, the main toolbar and the preview toolbar.
    for (const wchar_t* expected :
         {L"OpenDocument.png", L"MicrosoftWordOn.png", L"Hamburger.png", L"Reverse.png",
          L"PreviewEditTags.png"})
        EXPECT_TRUE(names.count(expected)) << std::string(expected, expected + wcslen(expected));

    for (const std::wstring& name : names)
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const zsImageSource* entry = zFindImageSource(name);
        ASSERT_NE(entry, nullptr) << "not in the image table";
        for (int size : {16, 24, 32})
            EXPECT_TRUE(zFileExists(zShippedImagePath(*entry, size))) << "size " << size;
    }
    g_sDataPath = old;
}
}  // namespace
