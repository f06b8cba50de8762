// Sort methods: made from the registry by plug-in GUID, configured by block, kept when the
// plug-in is missing, and stored in ".zdsort" files that reject damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "quendle/sort/sortplugin.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/sort/sortfile.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/text/stream.h"

namespace {

// Takes a sort method through its whole life: made from a registry by GUID, configured from a
// block, changed, written to a file and read back. The fixture gives each test a registry with the
// locale plug-in already registered and a directory for its files, removed afterwards. GermanBlock
// supplies the configuration bytes that the tests pass in and later expect back. Init comes before
// InitUsingCfgData in each test, because the block is applied to the sort object that Init makes.
class SortMethodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // unfilled registry.
        ASSERT_TRUE(zRegisterLocaleSort(&m_Registry));
        // Process ID and test name together keep tests that run at the same time out of each
        // other's files.
        m_Dir = std::filesystem::temp_directory_path() /
                ("zd_sortmethod_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    std::string GermanBlock()
    {
        // The block comes from a configured sort object, so the tests need no knowledge of its
        // layout.
        zcMemoryOutStream out;
        zcSortWindows("de").SaveCfgBlock(&out);
        return out.GetString();
    }

    // Google Test builds a new fixture for each test, so unregistering the plug-in in one test
    // does not affect the next.
    zcSortRegistry m_Registry;
    std::filesystem::path m_Dir;
};

TEST_F(SortMethodTest, InitMakesTheSortObjectAndTheBlockConfiguresIt)
{
    zcSortMethod m;
    EXPECT_STREQ(m.GetName(), L"");
    ASSERT_TRUE(m.Init(zGetLocaleSortGUID(), &m_Registry));
    ASSERT_NE(m.GetSort(), nullptr);
    EXPECT_TRUE(m.GetID() == zGetLocaleSortGUID());

    const std::string block = GermanBlock();
    EXPECT_TRUE(m.InitUsingCfgData(block.data(), unsigned(block.size())));
    // By code point Ä (U+00C4) would follow B (U+0042); a negative result shows that locale rules
    // are at work.
    EXPECT_LT(m.GetSort()->Cmp(L"Äpfel", L"Bär"), 0);
    ASSERT_EQ(m.GetCfgSize(), block.size());
    EXPECT_EQ(std::string(static_cast<const char*>(m.GetCfgData()), m.GetCfgSize()), block);

    // A changed configuration is pulled from the sort object.
    static_cast<zcSortWindows*>(m.GetSort())->SetLanguageTag("sv");
    // The language was set on the sort object directly, so the method must fetch the block again
    // before the probe reads it.
    m.UpdateCfgData();
    zcSortWindows probe;
    // InitializeSort reports success as 0, unlike the bool results around it.
    EXPECT_EQ(probe.InitializeSort(m.GetCfgData(), m.GetCfgSize()), 0);
    EXPECT_EQ(probe.GetLanguageTag(), "sv");
}

TEST_F(SortMethodTest, UnregisteredPluginKeepsGuidAndBlock)
{
    zGUID unknown = zStringToGUID(L"{00000000-1111-2222-3333-444455556666}");
    zcSortMethod m;
    // Init fails but still records the GUID, which is what lets the method be saved without its
    // plug-in.
    EXPECT_FALSE(m.Init(unknown, &m_Registry));
    EXPECT_EQ(m.GetSort(), nullptr);
    EXPECT_TRUE(m.GetID() == unknown);
    const char block[] = "opaque";
    // The length 6 leaves out the terminating null. The result is false because there is no sort
    // object to configure, yet the bytes are stored.
    EXPECT_FALSE(m.InitUsingCfgData(block, 6));
    EXPECT_EQ(m.GetCfgSize(), 6u);  // nothing lost: saved again as it came
}

TEST_F(SortMethodTest, ReplacedSortObjectStaysValidUntilTheMethodGoes)
{
    zcSortMethod m;
    ASSERT_TRUE(m.Init(zGetLocaleSortGUID(), &m_Registry));
    zcSort* old = m.GetSort();
    m.SetSort(nullptr);
    EXPECT_EQ(m.GetSort(), nullptr);
    EXPECT_LT(old->Cmp(L"a", L"b"), 0);  // still alive (a script may hold it)
    m.SetSort(old);                      // taking it back does not free it twice
    EXPECT_EQ(m.GetSort(), old);
}

TEST_F(SortMethodTest, FileRoundTrip)
{
    zcSortMethod m;
    m.Init(zGetLocaleSortGUID(), &m_Registry);
    const std::string block = GermanBlock();
    m.InitUsingCfgData(block.data(), unsigned(block.size()));
    // The name ends in a character above U+FFFF, so an encoding step limited to the basic plane
    // would alter it.
    m.SetName(L"Deutsch \U0001F4D6");
    const std::wstring path = (m_Dir / "de.zdsort").wstring();
    ASSERT_TRUE(zWriteSortMethodFile(path, m));

    std::wstring error;
    // The reader hands over ownership of the method it returns, so the smart pointer must free it.
    std::unique_ptr<zcSortMethod> back(zReadSortMethodFile(path, &error, &m_Registry));
    ASSERT_NE(back, nullptr) << std::string(error.begin(), error.end());
    EXPECT_STREQ(back->GetName(), L"Deutsch \U0001F4D6");
    EXPECT_TRUE(back->GetID() == zGetLocaleSortGUID());
    ASSERT_NE(back->GetSort(), nullptr);
    EXPECT_LT(back->GetSort()->Cmp(L"Äpfel", L"Bär"), 0);
}

TEST_F(SortMethodTest, DamagedFilesAreRefused)
{
    zcSortMethod m;
    m.Init(zGetLocaleSortGUID(), &m_Registry);
    m.SetName(L"x");
    const std::string block = GermanBlock();
    m.InitUsingCfgData(block.data(), unsigned(block.size()));
    const std::wstring good = (m_Dir / "good.zdsort").wstring();
    ASSERT_TRUE(zWriteSortMethodFile(good, m));
    std::string bytes;
    {
        std::ifstream f(m_Dir / "good.zdsort", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    // The file ends with a four-byte size and then the block. This cuts off both and puts back the
    // same block behind a size that reads 0x0FFFFFFF in little-endian order, 268,435,455 bytes,
    // far more than follow.
    std::string lyingSize = bytes.substr(0, bytes.size() - block.size() - 4) +
                            std::string("\xFF\xFF\xFF\x0F", 4) + block;
    std::string badGuid = bytes;
    badGuid[12] = 'Z';  // inside the GUID text
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"bad magic", "XXXX" + bytes.substr(4)},
        {"truncated block", bytes.substr(0, bytes.size() - 3)},
        {"truncated header", bytes.substr(0, 10)},
        {"lying size", lyingSize},
        {"bad guid", badGuid},
    };
    for (const auto& [why, content] : cases) {
        const auto p = m_Dir / "bad.zdsort";
        {
            // The inner scope closes the stream, so the content is on disk before the reader opens
            // the file; truncation clears the previous case.
            std::ofstream f(p, std::ios::binary | std::ios::trunc);
            f.write(content.data(), std::streamsize(content.size()));
        }
        std::wstring error;
        std::unique_ptr<zcSortMethod> r(zReadSortMethodFile(p.wstring(), &error, &m_Registry));
        EXPECT_EQ(r, nullptr) << why;
        // A refusal must also give a reason, not just a null result.
        EXPECT_FALSE(error.empty()) << why;
    }
    std::wstring error;
    EXPECT_EQ(zReadSortMethodFile((m_Dir / "missing.zdsort").wstring(), &error, &m_Registry), nullptr);
}

TEST_F(SortMethodTest, RegistrationIsRefusedTwice)
{
    // SetUp has already registered the plug-in, so this is the second attempt.
    EXPECT_FALSE(zRegisterLocaleSort(&m_Registry));
    EXPECT_TRUE(zUnregisterLocaleSort(&m_Registry));
    EXPECT_FALSE(zUnregisterLocaleSort(&m_Registry));
}

}  // namespace
