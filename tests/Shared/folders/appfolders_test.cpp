/*
 * Checks the folder helpers inside a temporary home directory: creating log folders, recognising a
 * source tree from the application path, and opening folders. Opening is observed through a script
 * placed first on PATH, which leaves the path it was given in a file that Opened() waits for and
 * then deletes. A test must therefore call Opened() after each successful open. The log file name
 * is a global that the tests overwrite, so the fixture saves and restores it.
 */
#include "Shared/folders/appfolders.h"

#include "tests/Shared/settings_env.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Adds a fake "xdg-open" that records its argument in "opened" of the temporary folder.
class AppFoldersTest : public SettingsEnvTest
{
protected:
    void SetUp() override
    {
        SettingsEnvTest::SetUp();
        const fs::path bin = m_tmp.Path() / "bin";
        // The script writes opened.tmp first and renames it, because Opened() polls only for the
        // existence of "opened" and could otherwise read a half-written path. printf adds no
        // newline, so the text can be compared exactly.
        WriteText(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (m_tmp.Path() / "opened.tmp").string()
                                        + "\"\nmv \"" + (m_tmp.Path() / "opened.tmp").string() + "\" \""
                                        + (m_tmp.Path() / "opened").string() + "\"\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        // The script still needs mv, so the system folders stay on the path behind bin.
        m_env.Set("PATH", bin.string() + ":/usr/bin:/bin");
        m_savedLog = g_sLogFilename;
    }
    void TearDown() override
    {
        g_sLogFilename = m_savedLog;
        SettingsEnvTest::TearDown();
    }
    // What the opener received (waits until the child has run).
    std::string Opened()
    {
        // Waits at most 6000 times 20 ms, about two minutes.
        for (int i = 0; i < 6000 && !fs::exists(m_tmp.Path() / "opened"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string s = ReadText(m_tmp.Path() / "opened");
        // Without the removal a second call would return the previous path at once.
        fs::remove(m_tmp.Path() / "opened");
        return s;
    }
    std::wstring m_savedLog;
};

} // namespace

TEST_F(AppFoldersTest, LogsFolderIsCreatedLevelByLevel)
{
    const fs::path expect = m_home / ".local/share/Brenlow/Logs/Pending";
    // Nothing below the home may exist yet, or the call would not have to create every level.
    ASSERT_FALSE(fs::exists(m_home / ".local"));
    EXPECT_EQ(zGetLogsFolder(L"Pending"), W(expect));
    EXPECT_TRUE(fs::is_directory(expect));
    EXPECT_EQ(zGetLogsFolder(L"CouldNotSend"), W(m_home / ".local/share/Brenlow/Logs/CouldNotSend"));
    EXPECT_EQ(zGetLogsFolder(L"Pending"), W(expect)) << "an existing folder is fine";

    for (const wchar_t* bad : {L"", L".", L"..", L"../../escape", L"a/b"}) {
        SCOPED_TRACE(zToUTF8(bad));
        EXPECT_EQ(zGetLogsFolder(bad), L"");
    }
    EXPECT_FALSE(fs::exists(m_home / ".local/share/Brenlow/escape"));

    // A file where a level should be: no folder.
    WriteText(m_tmp.Path() / "data2/Brenlow", "x");
    m_env.Set("XDG_DATA_HOME", (m_tmp.Path() / "data2").string());
    EXPECT_EQ(zGetLogsFolder(L"Pending"), L"");
}

TEST_F(AppFoldersTest, SourceTreeTest)
{
    struct Case {
        const wchar_t* appPath;
        bool expect;
    };
    // The match respects case and accepts both separators. "SourceCode" counts too, so the text
    // after "Source" is not checked.
    const Case cases[] = {
        {L"C:\\Work\\Brenlow\\Source\\Zedra\\bin", true},
        {L"/home/dev/Brenlow/Source/zedra/build/bin", true},
        {L"/home/dev/brenlow/source/bin", false},
        {L"/opt/Brenlow/Zedra", false},
        {L"/home/dev/Brenlow/SourceCode/bin", true},
    };
    for (const Case& c : cases) {
        g_sAppPath = c.appPath;
        EXPECT_EQ(zIsRunningFromSourceTree(), c.expect) << zToUTF8(c.appPath);
    }
}

TEST_F(AppFoldersTest, OpensTheLogFolder)
{
    fs::create_directories(m_home / "logs dir");
    // "sub" is never created, so the ".." has to be resolved for the opener to receive "logs dir".
    // The blank shows that the path arrives as one argument.
    g_sLogFilename = W(m_home / "logs dir/sub/../Log.txt");
    ASSERT_TRUE(zOpenLogFolder());
    EXPECT_EQ(Opened(), (m_home / "logs dir").string());

    fs::remove_all(m_home / "logs dir");
    EXPECT_FALSE(zOpenLogFolder()) << "a removed folder is not opened";
    g_sLogFilename.clear();
    EXPECT_FALSE(zOpenLogFolder());
}

TEST_F(AppFoldersTest, OpensTheDocumentsFolder)
{
    fs::create_directories(m_home / "Documents");
    ASSERT_TRUE(zOpenDocumentsFolder());
    EXPECT_EQ(Opened(), (m_home / "Documents").string());
}
