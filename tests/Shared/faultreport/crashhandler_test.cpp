/*
 * Tests the crash handler by really crashing: a forked child installs the handler and dies, and
 * the parent then examines the wait status and the report file left behind. The handler is given
 * its path and fixed text beforehand and adds the signal, address and time when the crash comes.
 * The packing tests take such reports further, from the crashes folder into zip archives in the
 * pending folder, and check which files are taken, kept or removed. Only the install and remove
 * test changes signal actions in the test process itself, and it restores them.
 */
#include "Shared/faultreport/crashhandler.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Passed to the handler at installation; each report must begin with exactly this text.
const char* const kFixed = "Kind: Exception\nGUID: {0A1B}\nApplication: Zedra15N\n";

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives the date in UTC, since the report's Time line is in UTC too; local time would differ near
// midnight.
std::string UTCDate(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

void CrashByNullPage()
{
    // Address 16 lies in the unmapped first page and must appear in the report as 0x10. The two
    // volatiles keep the compiler from dropping the write or reasoning about the constant pointer.
    volatile int* volatile p = reinterpret_cast<int*>(16);
    *p = 1;
}

// Runs `crash` in a child that installed the handler; returns how the child ended.
int CrashChild(const fs::path& report, void (*crash)())
{
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exit code 3 means that installation was refused. _exit ends the child without running
        // the exit handlers or flushing the buffers it inherited from the test program.
        if (!zInstallCrashHandler(zFromUTF8(report.string()), kFixed))
            ::_exit(3);
        crash();
        ::_exit(4);  // the handler returned without ending the process
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw wait status, to be read with WIFSIGNALED and WTERMSIG. A child that ended
    // with code 3 shows up as 768 (3 * 256) in a failure message.
    return status;
}

TEST(CrashHandler, WritesThePreparedReportAndDiesOfTheSameSignal)
{
    const struct
    {
        const char* what;
        void (*crash)();
        int signal;
        const char* signalLine;
        const char* addressLine;  // null: no fault address (the signal was sent, not a fault)
    } cases[] = {
        {"write to the null page", CrashByNullPage, SIGSEGV, "Signal: 11 (SIGSEGV)\n", "Address: 0x10\n"},
        {"raised SIGSEGV", [] { ::raise(SIGSEGV); }, SIGSEGV, "Signal: 11 (SIGSEGV)\n", nullptr},
        {"abort", [] { std::abort(); }, SIGABRT, "Signal: 6 (SIGABRT)\n", nullptr},
        {"raised SIGFPE", [] { ::raise(SIGFPE); }, SIGFPE, "Signal: 8 (SIGFPE)\n", nullptr},
        {"raised SIGBUS", [] { ::raise(SIGBUS); }, SIGBUS, "Signal: 7 (SIGBUS)\n", nullptr},
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        const fs::path report = tmp.Path() / "Crash_0A1B.txt";
        // The time is taken before and after the crash, so a run that passes midnight UTC may
        // match either date.
        const std::time_t before = std::time(nullptr);
        const int status = CrashChild(report, c.crash);
        const std::time_t after = std::time(nullptr);

        ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": exit status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.what;
        const std::string text = ReadFile(report);
        // rfind with position 0 looks only at the start, so the result is 0 exactly when the
        // report begins with the fixed text.
        EXPECT_EQ(text.rfind(kFixed, 0), 0u) << c.what << ":\n" << text;
        EXPECT_NE(text.find(c.signalLine), std::string::npos) << c.what << ":\n" << text;
        if (c.addressLine)
            EXPECT_NE(text.find(c.addressLine), std::string::npos) << c.what << ":\n" << text;
        else
            EXPECT_EQ(text.find("Address:"), std::string::npos) << c.what << ":\n" << text;
        const size_t time = text.find("Time: ");
        ASSERT_NE(time, std::string::npos) << c.what;
        // "Time: " is 6 characters long and a date such as 2026-01-31 is 10.
        const std::string date = text.substr(time + 6, 10);
        EXPECT_TRUE(date == UTCDate(before) || date == UTCDate(after)) << c.what << ": " << date;
        EXPECT_NE(text.find(" UTC\n", time), std::string::npos) << c.what;
        // Other users of the machine must not be able to read a report.
        EXPECT_EQ(fs::status(report).permissions() & fs::perms::others_read, fs::perms::none);
    }
}

TEST(CrashHandler, RefusesWhatDoesNotFitAndPutsThePreviousActionsBack)
{
    EXPECT_FALSE(zInstallCrashHandler(L"", "text"));
    // This path has 5005 characters and the text below 20000 bytes. Both are refused with false
    // instead of being cut short.
    EXPECT_FALSE(zInstallCrashHandler(L"/tmp/" + std::wstring(5000, L'a'), "text"));
    EXPECT_FALSE(zInstallCrashHandler(L"/tmp/Crash_x.txt", std::string(20000, 'x')));

    // Ignoring SIGBUS serves as a recognisable earlier action: it is neither the default nor the
    // crash handler, so its return proves that the old action was put back. The action found
    // before the test is kept in saved and restored at the end.
    struct sigaction mine {};
    mine.sa_handler = SIG_IGN;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGBUS, &mine, &saved), 0);

    ASSERT_TRUE(zInstallCrashHandler(L"/tmp/Crash_x.txt", "text"));
    struct sigaction now {};
    ::sigaction(SIGBUS, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN);
    zRemoveCrashHandler();
    ::sigaction(SIGBUS, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);

    ::sigaction(SIGBUS, &saved, nullptr);
}

TEST(CrashReportFileName, KeepsOnlySafeCharactersOfTheGuid)
{
    EXPECT_EQ(zCrashReportFileName(L"{12AB-cd_34}"), L"Crash_12AB-cd_34.txt");
    // Dots and slashes are dropped, so ../../x leaves only x and the name cannot point to another
    // folder.
    EXPECT_EQ(zCrashReportFileName(L"../../x"), L"Crash_x.txt");
}

// Reads only the first entry of the archive. If there is none, name stays unchanged and the
// returned marker text makes the caller's comparison fail.
std::string ZipEntry(const fs::path& archive, std::string& name)
{
    wxFFileInputStream in(archive.string());
    wxZipInputStream zip(in);
    std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry)
        return "<no entry>";
    name = entry->GetName().ToStdString();
    std::string data;
    char buf[4096];
    // Eof turns true only once a read has met the end, so the last read may be short or empty;
    // LastRead gives the number of bytes to append.
    while (!zip.Eof()) {
        zip.Read(buf, sizeof buf);
        data.append(buf, zip.LastRead());
    }
    return data;
}

TEST(CrashReportPacking, ACrashedRunsReportIsPackedIntoPendingAtTheNextStart)
{
    TempFolder tmp;
    const fs::path crashes = tmp.Path() / "Crashes";
    const fs::path pending = tmp.Path() / "Pending";
    fs::create_directories(crashes);
    fs::create_directories(pending);
    ASSERT_TRUE(WIFSIGNALED(CrashChild(crashes / "Crash_0A1B.txt", [] { ::raise(SIGSEGV); })));
    // Read now, because packing removes the text file and the content is needed for comparison
    // with the zip entry.
    const std::string report = ReadFile(crashes / "Crash_0A1B.txt");
    ASSERT_FALSE(report.empty());
    std::ofstream(crashes / "Crash_empty.txt");        // a run that died before writing anything
    std::ofstream(tmp.Path() / "elsewhere.txt") << "private";
    // The link has a report's name but leads outside the folder. It must be neither packed nor
    // deleted, or the content of an unrelated file would be sent along.
    fs::create_symlink(tmp.Path() / "elsewhere.txt", crashes / "Crash_link.txt");
    std::ofstream(crashes / "notes.txt") << "not a report";

    const std::vector<std::wstring> archives =
        zPackCrashReports(zFromUTF8(crashes.string()), zFromUTF8(pending.string()));

    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(fs::path(zToUTF8(archives[0])), pending / "Crash_0A1B.txt.zip");
    std::string entry;
    EXPECT_EQ(ZipEntry(pending / "Crash_0A1B.txt.zip", entry), report);
    EXPECT_EQ(entry, "Crash_0A1B.txt");
    EXPECT_FALSE(fs::exists(crashes / "Crash_0A1B.txt"));
    EXPECT_FALSE(fs::exists(crashes / "Crash_empty.txt"));
    EXPECT_TRUE(fs::is_symlink(crashes / "Crash_link.txt"));
    EXPECT_TRUE(fs::exists(crashes / "notes.txt"));
    // Exactly one file in the pending folder also means that packing left no temporary file there.
    EXPECT_EQ(std::distance(fs::directory_iterator(pending), fs::directory_iterator()), 1);

    // A second report of the same name does not replace the one still waiting.
    std::ofstream(crashes / "Crash_0A1B.txt") << "second";
    const std::vector<std::wstring> again = zPackCrashReports(zFromUTF8(crashes.string()), zFromUTF8(pending.string()));
    ASSERT_EQ(again.size(), 1u);
    // The added number goes before .txt.zip, and the archive that was already waiting keeps its
    // content.
    EXPECT_EQ(fs::path(zToUTF8(again[0])), pending / "Crash_0A1B_2.txt.zip");
    EXPECT_EQ(ZipEntry(pending / "Crash_0A1B.txt.zip", entry), report);
}

TEST(CrashReportPacking, AnUnwritablePendingFolderKeepsTheReport)
{
    TempFolder tmp;
    const fs::path crashes = tmp.Path() / "Crashes";
    fs::create_directories(crashes);
    std::ofstream(crashes / "Crash_1.txt") << "Kind: Exception\n";
    // The folder "missing" is never created, so no archive can be written; the report may be
    // deleted only after it has been packed.
    EXPECT_TRUE(zPackCrashReports(zFromUTF8(crashes.string()), zFromUTF8((tmp.Path() / "missing").string())).empty());
    EXPECT_EQ(ReadFile(crashes / "Crash_1.txt"), "Kind: Exception\n");
}

} // namespace
