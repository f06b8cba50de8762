// The converter's name decides the mode; the add-ons folder is made on request.
#include "corpus/base/addonsfolder.h"
#include "corpus/base/convertermode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

TEST(ConverterMode, OnlyTheConverterFileName)
{
    // Only the last part of the path counts, and it must match exactly. A folder called zdconvert,
    // a capital letter, an extension or a prefix all give false.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"/usr/bin/zdconvert", true},
        {L"zdconvert", true},
        {L"./build/bin/zdconvert", true},
        {L"/usr/bin/zdcorpus", false},
        {L"/opt/zdconvert/zdcorpus", false},
        {L"/usr/bin/zdConvert", false},
        {L"/usr/bin/zdconvert.exe", false},
        {L"/usr/bin/my-zdconvert", false},
        {L"", false},
    };
    for (const auto& [path, converter] : cases) {
        EXPECT_EQ(zIsConverterProgram(path), converter) << std::filesystem::path(path).string();
    }
    EXPECT_STREQ(zCorpusAppName(true), L"zdConvert");
    EXPECT_STREQ(zCorpusAppName(false), L"zdCorpus");
}

TEST(AddOnsFolder, CreatedOnlyWhenAsked)
{
    // The process ID keeps parallel runs apart, as the random seed can be the same in each.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zd_addons_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    const std::filesystem::path docs = root / "Documents" / "zdCorpus";

    // Without the request the full path is still returned and the parent folder is made, but
    // Add-ons itself is not.
    const std::wstring notMade = zGetAddOnsFolderIn(docs.wstring(), false);
    EXPECT_EQ(std::filesystem::path(notMade), docs / "Add-ons");
    EXPECT_TRUE(std::filesystem::is_directory(docs));
    EXPECT_FALSE(std::filesystem::exists(docs / "Add-ons"));

    // The flag changes only what is created; the returned path stays the same.
    const std::wstring made = zGetAddOnsFolderIn(docs.wstring(), true);
    EXPECT_EQ(made, notMade);
    EXPECT_TRUE(std::filesystem::is_directory(docs / "Add-ons"));
    std::filesystem::remove_all(root);
}

}  // namespace
