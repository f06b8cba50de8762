/*
 * Checks how the program describes the machine it runs on, finds helper programs and folders, and
 * reads its own memory use. Expected values come from the system itself through uname, or from
 * temporary folders and hand-written status text whose answers are known in advance. The log test
 * reads back the recent lines to see what was written.
 */
#include "quendle/base/environment.h"

#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "tests/quendle/base/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace {

std::wstring W(const std::string& s)
{
    // Widens byte by byte without decoding, so it is right for ASCII text only.
    return std::wstring(s.begin(), s.end());
}

TEST(BaseEnvironment, DescribesThisLinuxSystem)
{
    zDetermineOSVersion();
    EXPECT_EQ(zGetOSVersion(), OS_LINUX);
    EXPECT_EQ(OS_LINUX, 20);
    struct utsname un;
    ASSERT_EQ(uname(&un), 0);
    const std::wstring name = zGetOSName(OS_LINUX);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind(L"Linux (", 0), 0u);
    EXPECT_NE(name.find(L"kernel " + W(un.release)), std::wstring::npos);
    EXPECT_NE(name.find(W(un.machine) + L")"), std::wstring::npos);
    EXPECT_EQ(zGetOSName(15), L"Unknown");
}

TEST(BaseEnvironment, ErrorTexts)
{
    EXPECT_EQ(zGetErrorText(ENOENT), L"No such file or directory");
    // No system error has this number, yet the caller still gets some text to show.
    EXPECT_FALSE(zGetErrorText(123456).empty());
}

TEST(BaseEnvironment, FindsExecutableTools)
{
    TempFolder dir;
    const std::string a = dir.File("a"), b = dir.File("b");
    ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0755), 0);
    for (const auto& [path, mode] : {std::pair{a + "/plain", 0644}, {b + "/plain", 0755}, {b + "/tool", 0755}}) {
        std::ofstream(path) << "#!/bin/sh\n";
        ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
    }
    // The empty entry between the semicolons must be skipped, and the slash ending the last folder
    // must not be doubled in the result.
    const std::wstring list = W(a) + L";;" + W(b) + L"/";
    const struct
    {
        // A bare name is looked up folder by folder, while one containing a slash is taken as a
        // path; either way the file must be executable. With searchPath false, "sh" is not found
        // because neither folder holds it.
        std::wstring program;
        bool searchPath;
        std::wstring expected;
    } cases[] = {
        {L"tool", false, W(b) + L"/tool"},
        {L"plain", false, W(b) + L"/plain"},  // the copy in a is not executable
        {L"missing", false, L""},
        {L"", true, L""},
        {W(b) + L"/tool", false, W(b) + L"/tool"},
        {W(a) + L"/plain", false, L""},
        {L"sh", false, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zAutoSearchForTool(list, c.program, c.searchPath), c.expected)
            << testing::PrintToString(c.program);
    // The same name succeeds once the system's search path may be used as well.
    EXPECT_FALSE(zAutoSearchForTool(list, L"sh", true).empty());
}

TEST(BaseEnvironment, DropboxFolderOnlyWhenPresent)
{
    TempFolder home;
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    setenv("HOME", home.Path().c_str(), 1);
    // HOME points at an empty folder here, so the path is reported only after the directory has
    // been created below.
    EXPECT_EQ(zGetDropboxPath(), L"");
    ASSERT_EQ(mkdir(home.File("Dropbox").c_str(), 0755), 0);
    EXPECT_EQ(zGetDropboxPath(), W(home.File("Dropbox")));
    setenv("HOME", saved.c_str(), 1);
}

TEST(BaseEnvironment, LogsTheEnvironment)
{
    zLogEnvironment();
    const std::string lines = zcLog::GetRecentLines(10);
    EXPECT_NE(lines.find("OS: Linux ("), std::string::npos);
    EXPECT_NE(lines.find("Process: pid="), std::string::npos);
}

TEST(BaseProcessMemory, ReadsStatusFigures)
{
    zcProcessMemoryInfo info;
    ASSERT_TRUE(info.ParseStatus("Name:\tx\nVmPeak:\t  2000 kB\nVmSize:\t  1500 kB\nVmHWM:\t   800 kB\n"
                                 "VmRSS:\t   700 kB\n"));
    // The kernel's kB are units of 1024 bytes, so 700 kB becomes 716800. VmRSS and VmHWM feed the
    // working set figures, VmSize and VmPeak the page file ones.
    EXPECT_EQ(info.GetWorkingSetSize(), 700ull * 1024);
    EXPECT_EQ(info.GetPeakWorkingSetSize(), 800ull * 1024);
    EXPECT_EQ(info.GetPagefileUsage(), 1500ull * 1024);
    EXPECT_EQ(info.GetPeakPagefileUsage(), 2000ull * 1024);

    // A longer key that merely begins with VmRSS must not match. Without the real line parsing
    // fails, and the 716800 left from the previous call is cleared to 0.
    EXPECT_FALSE(info.ParseStatus("VmSize:\t 10 kB\nVmRSSX: 5 kB\n"));
    EXPECT_EQ(info.GetWorkingSetSize(), 0u);
    EXPECT_FALSE(info.ParseStatus("VmRSS:\tlots\n"));
    EXPECT_FALSE(info.ParseStatus(nullptr));

    // Reads the live process, whose figures vary, so only their relation can be checked.
    ASSERT_TRUE(info.GetMemUsageInfo());
    EXPECT_GT(info.GetWorkingSetSize(), 0u);
    EXPECT_GE(info.GetPeakWorkingSetSize(), info.GetWorkingSetSize());
}

} // namespace
