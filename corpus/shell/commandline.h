#pragma once
// The corpus program's command line: a corpus file to open, scripts and tools to run, linked
// mode with the editor, unattended and automatic-exit runs and the stress-test switches.
#include <functional>
#include <string>
#include <vector>

/// What the command line asks start-up to do.
struct zsCorpusStartupRequests
{
    std::wstring sCorpusFile;               ///< first argument that is no option nor option value
    std::vector<std::wstring> aLuaScripts;  ///< "--runluascript" values, in order
    std::vector<std::wstring> aTools;       ///< "--tool" values, in order
    std::wstring sLinkedAddress;            ///< "--linked" "host:port" (the last one wins)
    std::wstring sLinkedToken;              ///< "--token": the editor's linked-mode server token
    std::wstring sStressTestConfig = L"Monkey.txt";
    bool bStressTestStart = false;
    bool bStressTestEnable = false;
    bool bAutoExit = false;
    bool bNoUserInteraction = false;
};

/// Reads argv (argv[0] is the program). With more than the program path every argument is first
/// logged as "argv[%d]=%s", the token's value masked. Options compare exactly; an option's value
/// is taken whatever it looks like; an option left without value at the end is dropped; the
/// stress-test switches take effect only with the stress-test confirmation and consume any other
/// value; of the other arguments only the first is kept. `onNoUserInteraction` runs at once when
/// "--nouserinteraction" is read.
zsCorpusStartupRequests zParseCorpusCommandLine(const std::vector<std::wstring>& argv,
                                                const std::function<void()>& onNoUserInteraction = {});

/// A linked-mode server address.
struct zsLinkedAddress
{
    std::wstring sHost;
    int nPort = 0;
};

/// Reads "host:port" (an IPv6 host in brackets). Only loopback hosts are accepted: "localhost",
/// 127.x.x.x and "[::1]"; the port is 1 to 65535. On failure `error` says why in a sentence the
/// user can read and false is returned.
bool zParseLinkedAddress(const std::wstring& text, zsLinkedAddress& address, std::wstring& error);

/// Where the stress tester's configuration file is read: an absolute path as given, a relative
/// name inside `userConfigFolder`. Empty (nothing is read) for a relative name that climbs out
/// with "..", or when the configuration folder is unknown: never the working folder.
std::wstring zStressTestConfigPath(const std::wstring& value, const std::wstring& userConfigFolder);
