// The corpus program's command line and the checks of its linked-mode address and tester file.
#include "corpus/shell/commandline.h"

#include <gtest/gtest.h>

#include "Shared/stresstest/confirmation.h"

namespace {

// Puts a program path in front, as the parser is given the whole argument list; the tests then
// list just what a user would type. The strings are copied, so the pointers need not outlive the
// call.
std::vector<std::wstring> Args(std::initializer_list<const wchar_t*> rest)
{
    std::vector<std::wstring> v{L"/opt/zedra/zdcorpus"};
    for (const wchar_t* a : rest)
        v.emplace_back(a);
    return v;
}

// One command line and what must come out of it. The rows are filled by position, so a field added
// or moved here has to be added or moved in each row as well.
struct Case
{
    const char* name;
    std::vector<std::wstring> args;
    std::wstring corpus;
    std::vector<std::wstring> scripts;
    std::vector<std::wstring> tools;
    // stressConfig is "Monkey.txt" in each row that does not give the option, as that is the
    // default.
    std::wstring linked, token, stressConfig;
    bool stressStart, stressEnable, autoExit, noUser;
};

// An option that takes a value takes the next argument whatever it looks like, so "--runluascript
// --autoexit" gives a script named "--autoexit" and no automatic exit. In "--stressteststart 12345
// c.zdcorpus" the wrong number is used up as the value, the switch stays off and the corpus file
// is still found.
TEST(CorpusCommandLine, ReadsEveryOptionAndTheFirstCorpusFile)
{
    // The rows use the shared constant, so they stay right if its value changes.
    const std::wstring C = kStressTestConfirmation;
    const Case cases[] = {
        {"program path only", Args({}), L"", {}, {}, L"", L"", L"Monkey.txt", false, false, false, false},
        {"linked then autoexit", Args({L"--linked", L"127.0.0.1:4100", L"--token", L"t0k", L"--autoexit"}), L"", {}, {}, L"127.0.0.1:4100", L"t0k", L"Monkey.txt", false, false, true, false},
        {"option last without value is dropped", Args({L"c.zdcorpus", L"--tool"}), L"c.zdcorpus", {}, {}, L"", L"", L"Monkey.txt", false, false, false, false},
        {"linked last without value", Args({L"--autoexit", L"--linked"}), L"", {}, {}, L"", L"", L"Monkey.txt", false, false, true, false},
        {"wrong confirmation is consumed", Args({L"--stressteststart", L"12345", L"c.zdcorpus"}), L"c.zdcorpus", {}, {}, L"", L"", L"Monkey.txt", false, false, false, false},
        {"stress switches with the confirmation", Args({L"--stresstestconfig", L"m.txt", L"--stressteststart", C.c_str(), L"--stresstestenable", C.c_str()}), L"", {}, {}, L"", L"", L"m.txt", true, true, false, false},
        {"two scripts kept in order", Args({L"--runluascript", L"b.lua", L"--tool", L"T", L"--runluascript", L"a.lua"}), L"", {L"b.lua", L"a.lua"}, {L"T"}, L"", L"", L"Monkey.txt", false, false, false, false},
        {"second plain argument ignored", Args({L"one.zdcorpus", L"two.zdcorpus"}), L"one.zdcorpus", {}, {}, L"", L"", L"Monkey.txt", false, false, false, false},
        {"value that looks like an option", Args({L"--runluascript", L"--autoexit"}), L"", {L"--autoexit"}, {}, L"", L"", L"Monkey.txt", false, false, false, false},
        {"last linked address wins", Args({L"--linked", L"localhost:1", L"--linked", L"localhost:2"}), L"", {}, {}, L"localhost:2", L"", L"Monkey.txt", false, false, false, false},
        {"unattended", Args({L"--nouserinteraction"}), L"", {}, {}, L"", L"", L"Monkey.txt", false, false, false, true},
        {"options compare case-sensitively", Args({L"--AutoExit"}), L"--AutoExit", {}, {}, L"", L"", L"Monkey.txt", false, false, false, false},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, which would otherwise show just the values.
        SCOPED_TRACE(c.name);
        const zsCorpusStartupRequests r = zParseCorpusCommandLine(c.args);
        EXPECT_EQ(r.sCorpusFile, c.corpus);
        EXPECT_EQ(r.aLuaScripts, c.scripts);
        EXPECT_EQ(r.aTools, c.tools);
        EXPECT_EQ(r.sLinkedAddress, c.linked);
        EXPECT_EQ(r.sLinkedToken, c.token);
        EXPECT_EQ(r.sStressTestConfig, c.stressConfig);
        EXPECT_EQ(r.bStressTestStart, c.stressStart);
        EXPECT_EQ(r.bStressTestEnable, c.stressEnable);
        EXPECT_EQ(r.bAutoExit, c.autoExit);
        EXPECT_EQ(r.bNoUserInteraction, c.noUser);
    }
}

// The single entry in seen shows that the action ran once, and the corpus file shows that reading
// went on after it.
TEST(CorpusCommandLine, NoUserInteractionActsAtOnceInOrder)
{
    std::vector<std::wstring> seen;
    // The action runs while reading, before the later arguments are read.
    zsCorpusStartupRequests r;
    const auto args = Args({L"--nouserinteraction", L"c.zdcorpus"});
    r = zParseCorpusCommandLine(args, [&] { seen.push_back(L"called"); });
    EXPECT_EQ(seen, std::vector<std::wstring>{L"called"});
    EXPECT_EQ(r.sCorpusFile, L"c.zdcorpus");
}

// Hosts pass as localhost in any case, as an address starting with 127, or as [::1]; ports run
// from 1 to 65535. The host comes back in the form to connect to: lower case, and ::1 without its
// brackets.
TEST(LinkedAddress, AcceptsLoopbackHostsOnly)
{
    struct AddressCase
    {
        const wchar_t* text;
        bool ok;
        const wchar_t* host;
        int port;
    };
    const AddressCase cases[] = {
        {L"127.0.0.1:31230", true, L"127.0.0.1", 31230},
        {L"localhost:8080", true, L"localhost", 8080},
        {L"LocalHost:1", true, L"localhost", 1},
        {L"127.1.2.3:65535", true, L"127.1.2.3", 65535},
        {L"[::1]:4000", true, L"::1", 4000},
        {L"192.168.1.10:31230", false, L"", 0},
        {L"example.com:80", false, L"", 0},
        {L"127.0.0.1.evil.net:80", false, L"", 0},
        {L"128.0.0.1:80", false, L"", 0},
        {L"127.0.0.256:80", false, L"", 0},
        {L"127.0.0.1", false, L"", 0},
        {L"127.0.0.1:", false, L"", 0},
        {L"127.0.0.1:0", false, L"", 0},
        {L"127.0.0.1:65536", false, L"", 0},
        {L"127.0.0.1:80x", false, L"", 0},
        {L":80", false, L"", 0},
        {L"", false, L"", 0},
    };
    for (const AddressCase& c : cases) {
        // Narrowing one character at a time is good enough for the message, as the texts are
        // ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        zsLinkedAddress a;
        std::wstring error;
        // The address and the error are new for each row, so nothing is left over from the row
        // before. The error must be empty on success and filled on failure.
        EXPECT_EQ(zParseLinkedAddress(c.text, a, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(a.sHost, c.host);
            EXPECT_EQ(a.nPort, c.port);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// An absolute path is used as it is, and a relative one is joined to the configuration folder.
// When that cannot give a path inside an absolute folder, because of "..", an empty or relative
// folder or an empty name, the answer is an empty string and not a path relative to the working
// folder.
TEST(StressTestConfigPath, NeverReadsFromTheWorkingFolder)
{
    const std::wstring cfg = L"/home/u/.config/zdCorpus";
    EXPECT_EQ(zStressTestConfigPath(L"/tmp/m.txt", cfg), L"/tmp/m.txt");
    EXPECT_EQ(zStressTestConfigPath(L"Monkey.txt", cfg), L"/home/u/.config/zdCorpus/Monkey.txt");
    EXPECT_EQ(zStressTestConfigPath(L"sub/Monkey.txt", cfg), L"/home/u/.config/zdCorpus/sub/Monkey.txt");
    EXPECT_EQ(zStressTestConfigPath(L"../Monkey.txt", cfg), L"");
    EXPECT_EQ(zStressTestConfigPath(L"Monkey.txt", L""), L"");
    EXPECT_EQ(zStressTestConfigPath(L"Monkey.txt", L"relative"), L"");
    EXPECT_EQ(zStressTestConfigPath(L"", cfg), L"");
}

}  // namespace
