// The image table: every entry's shipped icon exists in the real data folder at each size with
// those pixel dimensions, and names and paths find their entries by the rules the header states.
#include "Shared/menus/menuimage.h"

#include "quendle/base/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace
{
/// Width and height from a PNG file's header; {0, 0} when the file is missing or no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::wstring& path)
{
    std::ifstream in(std::string(path.begin(), path.end()), std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return {0, 0};
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(head, head + 8, kSignature) || std::string(head + 12, head + 16) != "IHDR")
        return {0, 0};
    auto be = [&](int at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]);
    };
    return {be(16), be(20)};
}

class ImageTable : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sOldData = g_sDataPath;
        const std::string source = ZD_SOURCE_DIR;
        g_sDataPath = std::wstring(source.begin(), source.end()) + L"/data";
    }
    void TearDown() override { g_sDataPath = m_sOldData; }
    std::wstring m_sOldData;
};

TEST_F(ImageTable, EveryEntryHasItsShippedIconAtEachSize)
{
    ASSERT_FALSE(zImageTable().empty());
    for (const auto& [name, source] : zImageTable())
    {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_TRUE(source.sArtID.empty() || source.sArtID.rfind("wxART_", 0) == 0);
        for (int size : {16, 24, 32})
        {
            const auto [w, h] = PngSize(zShippedImagePath(source, size));
            EXPECT_EQ(w, uint32_t(size)) << "size " << size;
            EXPECT_EQ(h, uint32_t(size)) << "size " << size;
        }
    }
}

TEST_F(ImageTable, NamesAndPathsFindTheirEntry)
{
    const zsImageSource* save = zFindImageSource(L"Save.png");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->sArtID, "wxART_FILE_SAVE");
    struct Case
    {
        std::wstring sName;
        const zsImageSource* pExpected;
    } cases[] = {
        {L"Save.png", save},
        {g_sDataPath + L"/Images/Menu/Save.png", save},
        {g_sDataPath + L"/Zedra/Images/Toolbar/32/Save.png", save},
        {g_sDataPath + L"//Images/Save.png", save},
        {L"Images/Toolbar/16/Save.png", save},
        {L"/usr/share/plugin/Save.png", nullptr},  // a plug-in's own image keeps its file
        {g_sDataPath + L"-other/Save.png", nullptr},
        {L"save.png", nullptr},  // names are case-sensitive
        {L"Save", nullptr},
        {L"NotAnImage.png", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zFindImageSource(c.sName), c.pExpected) << std::string(c.sName.begin(), c.sName.end());
}

TEST_F(ImageTable, ShippedSizeIsTheLargestNotAboveTheWantedOne)
{
    const std::pair<int, int> cases[] = {{0, 16}, {16, 16}, {20, 16}, {23, 16}, {24, 24},
                                         {31, 24}, {32, 32}, {48, 32}};
    for (const auto& [wanted, shipped] : cases)
        EXPECT_EQ(zShippedIconSize(wanted), shipped) << wanted;
    const zsImageSource* first = zFindImageSource(L"First.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zShippedImagePath(*first, 20), g_sDataPath + L"/Images/Icons/16/go-first.png");
}
}  // namespace
