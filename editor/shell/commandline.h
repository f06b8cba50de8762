#pragma once
// The editor's command line: options for unattended runs, scripts and tools to run, low power,
// the server and the stress tester, and the first document or plug-in file to open.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Shared/stresstest/confirmation.h"

/// What the command line asks start-up to do.
struct zsStartupRequests
{
    std::wstring sDocument;                 ///< first argument that is no option nor option value
    std::vector<std::wstring> aLuaScripts;  ///< "--runluascript" values, in order
    std::vector<std::wstring> aTools;       ///< "--tool" values, in order
    std::wstring sStressTestConfig = L"Monkey.txt";
    bool bStressTestStart = false;
    bool bStressTestEnable = false;
    /// "--stresstestseed": the seed of the runs (a failed run's report names it, to replay it).
    std::wstring sStressTestSeed;
    /// "--stresstestactions": the run ends after this many actions and the program closes.
    std::wstring sStressTestActions;
    /// "--stresstestthreads": worker threads of a run (default: one per hardware thread).
    std::wstring sStressTestThreads;
    /// "--stresstestminutes": the run ends after this many minutes and the program closes.
    std::wstring sStressTestMinutes;
    bool bServerStart = false;
    bool bAutoExit = false;
    bool bNoUserInteraction = false;
    /// "--lowpower" stores "lowpower" = "true".
    std::map<std::string, std::string> mapStartOptions;

    /// True when the start options hold "lowpower" with the value "true".
    bool WantsLowPower() const;
};

/// Actions the reading takes at once, in command-line order.
struct zsCommandLineActions
{
    std::function<void()> onNoUserInteraction;
    std::function<void(const std::wstring&)> onServerSetting;
};

/// Reads argv (argv[0] is the program). With more than the program path every argument is first
/// logged as "argv[%d]=%s", credentials masked. Options compare exactly; an option's value is
/// taken whatever it looks like; an option left without value at the end is dropped; of the other
/// arguments only the first is kept. The reader knows no stress-test or server-setting options:
/// there they count as ordinary arguments.
zsStartupRequests zParseCommandLine(const std::vector<std::wstring>& argv, bool reader,
                                    const zsCommandLineActions& actions = {});

/// An argument as it may be logged: credentials masked as in data-source strings and connection
/// texts ("user:password?" before the data-source text, also after a "tag|"), and everything
/// after the word "password" (any case) replaced by "***".
std::wstring zRedactArgument(const std::wstring& argument);

/// True when a command-line document names a plug-in file: its last eight characters, in any
/// case, are "zdplugin".
bool zIsPluginArgument(const std::wstring& argument);
