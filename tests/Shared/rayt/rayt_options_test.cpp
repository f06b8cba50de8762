// The replace-as-you-type table as start-up builds it: LoadOptions refills it from the program's
// list folders through the installed loader.
#include "Shared/options/appoptions.h"
#include "Shared/rayt/rayt.h"

#include "tests/Shared/settings_env.h"

namespace {

class RaytOptionsTest : public SettingsEnvTest
{
protected:
    void SetUp() override
    {
        SettingsEnvTest::SetUp();
        m_savedDataPath = g_sDataPath;
        g_sDataPath = W(m_app / "Data");
    }
    void TearDown() override
    {
        zSetRAYTTableLoader(nullptr);
        g_Options.m_aRAYT.clear();
        g_sDataPath = m_savedDataPath;
        SettingsEnvTest::TearDown();
    }
    static std::vector<std::wstring> Targets()
    {
        std::vector<std::wstring> out;
        for (const SRAYTEntry& e : g_Options.m_aRAYT)
            out.push_back(e.sTo);
        return out;
    }
    std::wstring m_savedDataPath;
};

TEST_F(RaytOptionsTest, LoadOptionsRefillsTheTableFromTheProgramFolders)
{
    WriteText(m_app / "Data/shipped.rayt", "a:,data\n");
    WriteText(m_app / "Data/chardata/replace/more.txt", "b:,replace\n");
    const std::filesystem::path documents = std::filesystem::path(zToUTF8(GetDefaultAppDocumentsFolder()));
    ASSERT_FALSE(documents.empty());
    WriteText(documents / "custom-replace/mine.rayt", "c:,user\n");
    WriteText(m_app / "beside.rayt", "d:,program\n");

    zSetRAYTTableLoader(zLoadProgramRAYTTable);
    LoadOptions();
    const std::vector<std::wstring> expected{L"data", L"replace", L"user", L"program"};
    EXPECT_EQ(Targets(), expected);
    // A second load rebuilds the table instead of adding to it.
    LoadOptions();
    EXPECT_EQ(Targets(), expected);

    long pos = 2;
    std::wstring replacement;
    EXPECT_TRUE(zRAYT(L"xc", L':', pos, replacement));
    EXPECT_EQ(replacement, L"user");
}

TEST_F(RaytOptionsTest, WithoutALoaderTheTableIsLeftEmpty)
{
    WriteText(m_app / "Data/shipped.rayt", "a:,data\n");
    g_Options.m_aRAYT.push_back(SRAYTEntry{L"old", L"stale", L"", false, L""});
    LoadOptions();
    EXPECT_TRUE(g_Options.m_aRAYT.empty());
}

} // namespace
