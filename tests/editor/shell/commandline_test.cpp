#include "editor/shell/commandline.h"

#include <gtest/gtest.h>

#include "quendle/base/log.h"

namespace {

std::vector<std::wstring> Args(std::initializer_list<const wchar_t*> rest)
{
    std::vector<std::wstring> v{L"/opt/zedra/zedra"};
    for (const wchar_t* a : rest)
        v.emplace_back(a);
    return v;
}

struct Case
{
    const char* name;
    std::vector<std::wstring> args;
    bool reader;
    std::wstring document;
    std::vector<std::wstring> scripts;
    std::vector<std::wstring> tools;
    std::wstring stressConfig;
    bool stressStart, stressEnable, serverStart, autoExit, noUser, lowPower;
};

TEST(CommandLine, ReadsEveryOptionAndTheFirstDocument)
{
    const std::wstring C = kStressTestConfirmation;
    const Case cases[] = {
        {"program path only", Args({}), false, L"", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"unattended run", Args({L"--nouserinteraction", L"--autoexit"}), false, L"", {}, {}, L"Monkey.txt", false, false, false, true, true, false},
        {"first document only", Args({L"a.zddict", L"b.zddict"}), false, L"a.zddict", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"plug-in file is the document", Args({L"X.ZDPLUGIN"}), false, L"X.ZDPLUGIN", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"scripts and tools in order", Args({L"--runluascript", L"a.lua", L"--tool", L"T1", L"--runluascript", L"b.lua", L"--tool", L"T2"}), false, L"", {L"a.lua", L"b.lua"}, {L"T1", L"T2"}, L"Monkey.txt", false, false, false, false, false, false},
        {"option value that looks like an option", Args({L"--runluascript", L"--tool"}), false, L"", {L"--tool"}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"pending option at the end is dropped", Args({L"--tool"}), false, L"", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"stress tests with the confirmation", Args({L"--stresstestconfig", L"m.txt", L"--stressteststart", C.c_str(), L"--stresstestenable", C.c_str()}), false, L"", {}, {}, L"m.txt", true, true, false, false, false, false},
        {"wrong confirmation is consumed", Args({L"--stressteststart", L"12345", L"doc.zddict"}), false, L"doc.zddict", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"server start, low power, nopython", Args({L"--serverstart", L"--lowpower", L"--nopython"}), false, L"", {}, {}, L"Monkey.txt", false, false, true, false, false, true},
        {"options compare case-sensitively", Args({L"--LOWPOWER", L"--AutoExit"}), false, L"--LOWPOWER", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"unknown option becomes the document", Args({L"--verbose", L"d.zddict"}), false, L"--verbose", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"reader: stress options are documents", Args({L"--stressteststart", C.c_str()}), true, L"--stressteststart", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"reader: server setting is a document", Args({L"--serversetting", L"port=1"}), true, L"--serversetting", {}, {}, L"Monkey.txt", false, false, false, false, false, false},
        {"reader: common options read the same", Args({L"--tool", L"T", L"--autoexit", L"--lowpower"}), true, L"", {}, {L"T"}, L"Monkey.txt", false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zsStartupRequests r = zParseCommandLine(c.args, c.reader);
        EXPECT_EQ(r.sDocument, c.document);
        EXPECT_EQ(r.aLuaScripts, c.scripts);
        EXPECT_EQ(r.aTools, c.tools);
        EXPECT_EQ(r.sStressTestConfig, c.stressConfig);
        EXPECT_EQ(r.bStressTestStart, c.stressStart);
        EXPECT_EQ(r.bStressTestEnable, c.stressEnable);
        EXPECT_EQ(r.bServerStart, c.serverStart);
        EXPECT_EQ(r.bAutoExit, c.autoExit);
        EXPECT_EQ(r.bNoUserInteraction, c.noUser);
        EXPECT_EQ(r.WantsLowPower(), c.lowPower);
    }
}

TEST(CommandLine, StressRunsTakeASeedAnActionCountAndAThreadCountForReplay)
{
    const auto r = zParseCommandLine(Args({L"--stresstestseed", L"4242", L"--stresstestactions", L"150",
                                           L"--stresstestthreads", L"1", L"--stresstestminutes", L"5", L"doc.zddict"}),
                                     false);
    EXPECT_EQ(r.sStressTestSeed, L"4242");
    EXPECT_EQ(r.sStressTestMinutes, L"5");
    EXPECT_EQ(r.sStressTestActions, L"150");
    EXPECT_EQ(r.sStressTestThreads, L"1");
    EXPECT_EQ(r.sDocument, L"doc.zddict");
    const auto reader = zParseCommandLine(Args({L"--stresstestseed", L"4242"}), true);
    EXPECT_TRUE(reader.sStressTestSeed.empty());
    EXPECT_EQ(reader.sDocument, L"--stresstestseed");
}

TEST(CommandLine, ActsAtOnceOnNoUserInteractionAndServerSettings)
{
    int quiet = 0;
    std::vector<std::wstring> settings;
    zsCommandLineActions a;
    a.onNoUserInteraction = [&] { ++quiet; };
    a.onServerSetting = [&](const std::wstring& s) { settings.push_back(s); };
    const auto r = zParseCommandLine(Args({L"--serversetting", L"port=8080", L"--nouserinteraction", L"--serversetting", L"--autoexit"}), false, a);
    EXPECT_EQ(quiet, 1);
    EXPECT_EQ(settings, (std::vector<std::wstring>{L"port=8080", L"--autoexit"}));
    EXPECT_FALSE(r.bAutoExit);
}

TEST(CommandLine, LogsArgumentsWithCredentialsMasked)
{
    zParseCommandLine(Args({L"ann:secret1?odbc|DSN=dict", L"--serversetting", L"adminpassword=secret2"}), false);
    const std::string recent = zcLog::GetRecentLines(4);
    EXPECT_NE(recent.find("argv[0]=/opt/zedra/zedra\n"), std::string::npos) << recent;
    EXPECT_NE(recent.find("argv[1]=ann:***?odbc|DSN=dict"), std::string::npos) << recent;
    EXPECT_NE(recent.find("argv[3]=adminpassword***"), std::string::npos) << recent;
    EXPECT_EQ(recent.find("secret"), std::string::npos) << recent;
}

TEST(CommandLine, RedactsArgumentsForTheLog)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"ann:pw?server|host:8080/dict", L"ann:***?server|host:8080/dict"},
        {L"odbc|ann:pw?DSN=x", L"odbc|ann:***?DSN=x"},
        {L"--Password=abc", L"--Password***"},
        {L"password", L"password"},
        {L"C:/dicts/plain.zddict", L"C:/dicts/plain.zddict"},
        {L"/home/ann/a.zddict", L"/home/ann/a.zddict"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zRedactArgument(in), out);
}

TEST(CommandLine, PluginArgumentByItsLastEightCharactersInAnyCase)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"tool.zdplugin", true}, {L"TOOL.ZDPLUGIN", true}, {L"zdplugin", true}, {L"a.ZdPlugin", true},
        {L"dplugin", false},      {L"tool.zdplugin.bak", false}, {L"dict.zddict", false}, {L"", false},
    };
    for (const auto& [arg, expected] : cases)
        EXPECT_EQ(zIsPluginArgument(arg), expected) << std::string(arg, arg + wcslen(arg));
}

}  // namespace
