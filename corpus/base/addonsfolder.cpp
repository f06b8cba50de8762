/*
 * Builds the path of the "Add-ons" folder and makes missing folders on the way, parent first,
 * since create_directory adds only one level.
 */
#include "corpus/base/addonsfolder.h"

#include <filesystem>
#include <system_error>

#include "Shared/options/appoptions.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"

std::wstring zGetAddOnsFolderIn(const std::wstring& documentsFolder, bool create)
{
    // Passing an error code keeps a failed creation from throwing; the last zFolderExists check
    // decides whether an error is logged.
    std::error_code ec;
    if (!zFolderExists(documentsFolder))
        std::filesystem::create_directories(documentsFolder, ec);
    const std::wstring folder = (std::filesystem::path(documentsFolder) / L"Add-ons").wstring();
    if (create && !zFolderExists(folder))
        std::filesystem::create_directory(folder, ec);
    if (!zFolderExists(folder))
        zcLog::LogStr("ERROR: Add-ons folder not found, and/or could not be created");
    return folder;
}

std::wstring zGetAddOnsFolder(bool create)
{
    return zGetAddOnsFolderIn(GetDefaultAppDocumentsFolderStd(), create);
}
