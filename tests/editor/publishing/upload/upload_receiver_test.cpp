// The upload against the loopback stand-in of the publishing server (receiver.py), one receiver
// process per case, started with an argument vector and ended by its process id.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "editor/publishing/onlineupload.h"
#include "quendle/text/utf.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct zsReceiver
{
    pid_t pid = -1;
    int port = 0;
    fs::path log;
    zsReceiver(const fs::path& dir, const std::string& name, std::vector<std::string> switches)
    {
        const fs::path portFile = dir / (name + ".port");
        log = dir / (name + ".log");
        fs::remove(portFile);
        const char* state = std::getenv("MARIADBTEST_STATE");
        std::vector<std::string> args{ZD_PYTHON3, ZD_RECEIVER, "--state", state ? state : dir.string(), "--port-file",
                                      portFile.string(), "--log", log.string()};
        args.insert(args.end(), switches.begin(), switches.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (pid > 0 && !fs::exists(portFile) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        port = std::atoi(Read(portFile).c_str());
    }
    ~zsReceiver()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    std::wstring Url(const std::string& path = "/publish.php") const
    {
        return zFromUTF8("http://127.0.0.1:" + std::to_string(port) + path);
    }
    /// Log lines holding `text`.
    int Count(const std::string& text) const
    {
        std::istringstream in(Read(log));
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find(text) != std::string::npos;
        return n;
    }
};

struct OnlineUploadReceiver : ::testing::Test
{
    fs::path dir;
    std::vector<std::wstring> files;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("zd_upload_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 1; i <= 4; ++i) {
            const fs::path f = dir / ("db000" + std::to_string(i) + "_utf8.sql");
            std::ofstream(f) << "SELECT " << i << ";\n";
            files.push_back(zFromUTF8(f.string()));
        }
        zcOnlineUpload::SetStallSecondsForTests(2);
    }
    void TearDown() override
    {
        zcOnlineUpload::SetStallSecondsForTests(kOnlineUploadStallSeconds);
        fs::remove_all(dir);
    }
    /// Runs the upload to its end; its tally.
    zcUploadTally Upload(const std::wstring& url, const std::wstring& password = L"pw")
    {
        zcOnlineUpload upload(files, url, password, L"t_");
        EXPECT_TRUE(zOnlineUploadRunning());
        upload.Wait();
        return upload.Tally();
    }
};

TEST_F(OnlineUploadReceiver, EachFileArrivesAsOneArchiveWithTheFormInOrder)
{
    std::ofstream(dir / "db0001_utf8.sql.zip") << "an archive of an earlier export";
    zsReceiver receiver(dir, "r", {"--no-sql", "--password", "pw-\xc3\xa9"});
    ASSERT_GT(receiver.port, 0);
    const zcUploadTally tally = Upload(receiver.Url(), L"pw-\u00e9");
    EXPECT_EQ(tally.Finished(), 4);
    EXPECT_EQ(tally.Succeeded(), 4);
    EXPECT_FALSE(tally.HasErrors());
    EXPECT_EQ(receiver.Count("\"parts\": [\"file1\", \"submit\", \"magic\", \"uploadpass\"], \"entries\": "
                             "[\"commands.sql\"]"),
              4);
    EXPECT_EQ(receiver.Count("\"answer\": \"success\""), 4);
    EXPECT_EQ(receiver.Count("\"bytes\": 10,"), 4);  // "SELECT n;\n" unchanged
    EXPECT_FALSE(zOnlineUploadRunning());
    // The password is in no file of the output folder (archives, batch files).
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".log") {
            EXPECT_EQ(Read(e.path()).find("pw-\xc3\xa9"), std::string::npos) << e.path();
        }
    }
    EXPECT_FALSE(fs::exists(dir / "db0001_utf8.sql.zip.part"));
}

TEST_F(OnlineUploadReceiver, AWrongPasswordStopsTheRestUnlessAFileHadSucceeded)
{
    {
        zsReceiver receiver(dir, "first", {"--no-sql", "--password", "right"});
        const zcUploadTally tally = Upload(receiver.Url(), L"wrong");
        EXPECT_EQ(tally.Finished(), 4);
        EXPECT_EQ(tally.Succeeded(), 0);
        EXPECT_EQ(receiver.Count("\"event\": \"post\""), 1) << "nothing after the refusal is sent";
        EXPECT_EQ(tally.NotSent().size(), 3u);
        ASSERT_FALSE(tally.ErrorLines().empty());
        EXPECT_NE(tally.ErrorLines()[0].find(L"Possible authentication error, check password"), std::wstring::npos);
    }
    {
        zsReceiver receiver(dir, "third", {"--no-sql", "--fail-from", "3"});
        const zcUploadTally tally = Upload(receiver.Url());
        EXPECT_EQ(tally.Succeeded(), 2);
        EXPECT_EQ(receiver.Count("\"event\": \"post\""), 4) << "after a success the rest are still sent";
        EXPECT_TRUE(tally.NotSent().empty());
        EXPECT_EQ(tally.ErrorLines().size(), 2u);
    }
}

TEST_F(OnlineUploadReceiver, RepliesWithoutSuccessFailAndAreNeverSentTwice)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> switches;
        const wchar_t* error;  // in the first error line; "" for none
        int posts;
    };
    const std::vector<Case> cases{
        {"no marker", {"--no-sql", "--no-marker"}, L"", 4},
        {"status 500", {"--no-sql", "--status", "500"}, L"Transfer error uploading data file", 4},
        {"stall", {"--no-sql", "--stall"}, L"Transfer error uploading data file", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zsReceiver receiver(dir, "r", c.switches);
        const zcUploadTally tally = Upload(receiver.Url());
        EXPECT_EQ(tally.Finished(), 4);
        EXPECT_EQ(tally.Succeeded(), 0);
        EXPECT_EQ(receiver.Count("\"event\": \"post\""), c.posts);
        if (*c.error) {
            ASSERT_EQ(tally.ErrorLines().size(), 4u);
            EXPECT_NE(tally.ErrorLines()[0].find(c.error), std::wstring::npos) << zToUTF8(tally.ErrorLines()[0]);
        } else {
            EXPECT_TRUE(tally.ErrorLines().empty());
        }
        fs::remove(receiver.log);
    }
}

TEST_F(OnlineUploadReceiver, ADroppedConnectionIsRetriedAndRedirectsStayOnTheServer)
{
    files.resize(1);
    {
        zsReceiver receiver(dir, "drop", {"--no-sql", "--refuse-first"});
        zcOnlineUpload upload(files, receiver.Url(), L"pw", L"t_");
        std::vector<zsUploadVerdict> verdicts;
        while (!upload.Done())
            for (const zsUploadVerdict& v : upload.Poll())
                verdicts.push_back(v);
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_TRUE(verdicts[0].bSucceeded);
        EXPECT_NE(verdicts[0].sLine.find(L"SUCCEEDED but did require 1 retry(/ies)"), std::wstring::npos)
            << zToUTF8(verdicts[0].sLine);
        EXPECT_EQ(receiver.Count("dropped before the body"), 1);
    }
    {
        zsReceiver other(dir, "other", {"--no-sql"});
        zsReceiver receiver(dir, "moving", {"--no-sql", "--redirect-port", std::to_string(other.port)});
        const zcUploadTally tally = Upload(receiver.Url());
        EXPECT_EQ(tally.Succeeded(), 0);
        EXPECT_EQ(receiver.Count("\"answer\": \"redirect\""), 1);
        EXPECT_EQ(other.Count("\"event\""), 0) << "nothing reaches the other port";
    }
    {
        zsReceiver receiver(dir, "path", {"--no-sql", "--redirect-path", "/moved.php"});
        const zcUploadTally tally = Upload(receiver.Url());
        EXPECT_EQ(tally.Succeeded(), 1);
        EXPECT_EQ(receiver.Count("\"answer\": \"success\", \"path\": \"/moved.php\", \"method\": \"POST\""), 1);
    }
}

TEST_F(OnlineUploadReceiver, AMissingBatchFileCountsAsFailed)
{
    zsReceiver receiver(dir, "r", {"--no-sql"});
    fs::remove(zToUTF8(files[1]));
    std::ofstream(zToUTF8(files[2]), std::ios::trunc).flush();  // empty: nothing to run, not counted
    const zcUploadTally tally = Upload(receiver.Url());
    EXPECT_EQ(tally.Total(), 3);
    EXPECT_EQ(tally.Succeeded(), 2);
    ASSERT_EQ(tally.NotSent().size(), 1u);
    EXPECT_EQ(receiver.Count("\"event\": \"post\""), 2);
}

std::map<std::string, std::string> ServerEnv()
{
    std::map<std::string, std::string> env;
    if (const char* state = std::getenv("MARIADBTEST_STATE")) {
        std::ifstream in(std::string(state) + "/env");
        for (std::string line; std::getline(in, line);)
            if (auto eq = line.find('='); eq != std::string::npos)
                env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

/// Runs the MariaDB client with an argument vector; its output.
std::string Client(const std::string& socket, const std::vector<std::string>& extra)
{
    std::vector<std::string> args{"/usr/bin/mariadb", "--no-defaults", "--socket=" + socket, "-u", "root", "-N", "-B"};
    args.insert(args.end(), extra.begin(), extra.end());
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; started && (n = ::read(pipefd[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    if (started)
        ::waitpid(pid, &status, 0);
    return out;
}

TEST_F(OnlineUploadReceiver, TheServerRunsEachBatchAndAnSQLErrorIsReportedWithItsWords)
{
    const auto env = ServerEnv();
    if (!env.count("MARIADBTEST_SOCKET")) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
            FAIL() << "no MariaDB test server";
        GTEST_SKIP() << "no MariaDB test server";
    }
    const std::string socket = env.at("MARIADBTEST_SOCKET");
    const std::string db = "zdupload" + std::to_string(::getpid());
    ASSERT_EQ(Client(socket, {"-e", "CREATE DATABASE " + db}), "");
    files.resize(3);
    std::ofstream(zToUTF8(files[0]), std::ios::trunc) << "CREATE TABLE t (id INT PRIMARY KEY, w VARCHAR(20));\n"
                                                         "INSERT INTO t VALUES (1, 'caf\xc3\xa9'), (2, 'b');\n";
    std::ofstream(zToUTF8(files[1]), std::ios::trunc) << "INSERT INTO t VALUES (2, 'again');\n";
    std::ofstream(zToUTF8(files[2]), std::ios::trunc) << "INSERT INTO t VALUES (3, 'c');\n";
    zsReceiver receiver(dir, "sql", {"--database", db});
    const zcUploadTally tally = Upload(receiver.Url());
    EXPECT_EQ(tally.Succeeded(), 2);
    ASSERT_EQ(tally.ErrorLines().size(), 1u);
    EXPECT_NE(tally.ErrorLines()[0].find(L"SQL server error (this might ONLY be a warning) [ERROR 1062"),
              std::wstring::npos)
        << zToUTF8(tally.ErrorLines()[0]);
    EXPECT_NE(tally.ErrorLines()[0].find(L"Duplicate entry '2'"), std::wstring::npos);
    EXPECT_EQ(Client(socket, {db, "-e", "SELECT id, w FROM t ORDER BY id"}), "1\tcaf\xc3\xa9\n2\tb\n3\tc\n");
    Client(socket, {"-e", "DROP DATABASE " + db});
}

}  // namespace
