/*
 * Exercises writing, reading and removing small secret files on a real file system. Before each
 * test the fixture points XDG_CONFIG_HOME into a temporary folder, so the paths from
 * zSecretFilePath lie there and not in the user's configuration. Permission bits and links are
 * checked along with the content, because a secret that reads back correctly may still be open to
 * others.
 */
#include "platform/secretfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

// The mask drops the file type, so a regular file's 0100600 becomes 0600. If stat fails, the
// zeroed struct gives 0 after the failure is recorded.
mode_t Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class SecretFile : public ::testing::Test {
protected:
    void SetUp() override { m_Env.Set("XDG_CONFIG_HOME", (m_Tmp.Path() / "config").string()); }
    TempFolder m_Tmp;
    ScopedEnv m_Env;
};

TEST_F(SecretFile, WrittenPrivateReadBackAndReplacedWhole)
{
    const std::string path = zSecretFilePath("probe");
    ASSERT_EQ(path, (m_Tmp.Path() / "config" / "zedra-secrets" / "probe").string());
    ASSERT_TRUE(zWriteSecretFile(path, "first secret"));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(fs::path(path).parent_path().string()), 0700u);
    // Three bytes replace twelve, so any tail of the first secret would show in the read.
    ASSERT_TRUE(zWriteSecretFile(path, "2nd"));
    std::string bytes;
    ASSERT_TRUE(zReadSecretFile(path, bytes));
    EXPECT_EQ(bytes, "2nd");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(zRemoveSecretFile(path));
    EXPECT_TRUE(zRemoveSecretFile(path)) << "gone already counts as removed";
    // bytes still holds "2nd" here, so a failed read has to clear it.
    EXPECT_FALSE(zReadSecretFile(path, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(SecretFile, FilesOthersMayReadOrThatLeadElsewhereAreNotRead)
{
    const std::string path = zSecretFilePath("probe");
    ASSERT_TRUE(zWriteSecretFile(path, "secret"));
    std::string bytes;
    ::chmod(path.c_str(), 0640);
    EXPECT_FALSE(zReadSecretFile(path, bytes));
    EXPECT_TRUE(bytes.empty());
    // A link in the secret's place is not followed, to read or to write through.
    const std::string target = (m_Tmp.Path() / "elsewhere").string();
    // The target gets mode 0600, so only the link can be the reason for refusal.
    std::ofstream(target) << "outside";
    ::chmod(target.c_str(), 0600);
    const std::string link = zSecretFilePath("link");
    fs::create_symlink(target, link);
    EXPECT_FALSE(zReadSecretFile(link, bytes));
    ASSERT_TRUE(zWriteSecretFile(link, "new"));
    std::ifstream in(target);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "outside");
    EXPECT_FALSE(fs::is_symlink(link)) << "the rename replaced the link, not its target";
}

TEST_F(SecretFile, NoPathWithoutAConfigFolderOrName)
{
    EXPECT_TRUE(zSecretFilePath("").empty());
    EXPECT_FALSE(zWriteSecretFile("", "x"));
    EXPECT_FALSE(zRemoveSecretFile(""));
}

}  // namespace
