/*
 * Turns the program's arguments into a request structure for start-up and masks credentials before
 * arguments are logged. Parsing is one pass from left to right, in which an option that takes a
 * value is remembered until the next argument supplies it. Most options only fill in the result,
 * but two call back into the caller during the pass. The plugin test stands apart and looks only
 * at how an argument ends.
 */
#include "editor/shell/commandline.h"

#include <cwctype>

#include "quendle/base/log.h"

bool zsStartupRequests::WantsLowPower() const
{
    // Uses find because operator[] would insert a missing key and cannot be called in a const
    // method.
    auto it = mapStartOptions.find("lowpower");
    return it != mapStartOptions.end() && it->second == "true";
}

zsStartupRequests zParseCommandLine(const std::vector<std::wstring>& argv, bool reader,
                                    const zsCommandLineActions& actions)
{
    zsStartupRequests req;
    // The first argument is the program itself, so fewer than two means there is nothing to parse.
    if (argv.size() < 2)
        return req;
    for (size_t i = 0; i < argv.size(); ++i)
        moLog(L"argv[%d]=%ls", static_cast<int>(i), zRedactArgument(argv[i]).c_str());

    // The option still waiting for its value. The next argument is taken whatever it looks like,
    // so "--tool --lowpower" adds a tool called "--lowpower". An option at the very end without a
    // value has no effect.
    std::wstring pending;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::wstring& arg = argv[i];
        if (!pending.empty()) {
            if (pending == L"--runluascript")
                req.aLuaScripts.push_back(arg);
            else if (pending == L"--tool")
                req.aTools.push_back(arg);
            else if (pending == L"--stresstestconfig")
                req.sStressTestConfig = arg;
            else if (pending == L"--stressteststart")
                req.bStressTestStart = req.bStressTestStart || arg == kStressTestConfirmation;
            else if (pending == L"--stresstestenable")
                req.bStressTestEnable = req.bStressTestEnable || arg == kStressTestConfirmation;
            else if (pending == L"--stresstestseed")
                req.sStressTestSeed = arg;
            else if (pending == L"--stresstestactions")
                req.sStressTestActions = arg;
            else if (pending == L"--stresstestthreads")
                req.sStressTestThreads = arg;
            else if (pending == L"--stresstestminutes")
                req.sStressTestMinutes = arg;
            else if (pending == L"--serversetting" && actions.onServerSetting)
                actions.onServerSetting(arg);
            pending.clear();
            continue;
        }
        const bool editorOnly = arg == L"--stresstestconfig" || arg == L"--stresstestenable" ||
                                arg == L"--stressteststart" || arg == L"--serversetting" ||
                                arg == L"--stresstestseed" || arg == L"--stresstestactions" ||
                                arg == L"--stresstestthreads" || arg == L"--stresstestminutes";
        if (editorOnly && !reader) {
            pending = arg;
        } else if (arg == L"--runluascript" || arg == L"--tool") {
            pending = arg;
        } else if (arg == L"--nopython") {
        } else if (arg == L"--lowpower") {
            zcLog::LogStr("--lowpower");
            req.mapStartOptions["lowpower"] = "true";
        } else if (arg == L"--serverstart") {
            req.bServerStart = true;
        } else if (arg == L"--nouserinteraction") {
            req.bNoUserInteraction = true;
            // Called during the pass, so it takes effect before the remaining arguments are
            // handled.
            if (actions.onNoUserInteraction)
                actions.onNoUserInteraction();
        } else if (arg == L"--autoexit") {
            req.bAutoExit = true;
        } else if (req.sDocument.empty()) {
            // Only the first argument that matches no branch becomes the document; later ones are
            // ignored. The empty "--nopython" branch keeps that option from landing here.
            req.sDocument = arg;
        }
    }
    return req;
}

std::wstring zRedactArgument(const std::wstring& argument)
{
    std::wstring text = argument;
    // "tag|user:password?rest": mask as the core does for "user:password?rest".
    const size_t bar = text.find(L'|');
    // The bar must come before any ":" or "?", since a later one could be part of the password. In
    // "db|user:pw?x" the bar is at 2 and the colon at 7, so the part from "user" on is masked
    // separately.
    if (bar != std::wstring::npos && bar < text.find_first_of(L":?"))
        text = text.substr(0, bar + 1) + zRedactCredentials(text.substr(bar + 1));
    text = zRedactCredentials(text);
    // Searched in a lowercase copy of equal length, so the position found also fits the original
    // text, whose case is kept.
    std::wstring lower = text;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    const size_t word = lower.find(L"password");
    // "--password=abc" has the word at 2, so the first 10 characters stay and the result is
    // "--password***". Text that ends with the word is left unchanged.
    if (word != std::wstring::npos && word + 8 < text.size())
        text = text.substr(0, word + 8) + L"***";
    return text;
}

bool zIsPluginArgument(const std::wstring& argument)
{
    static const wchar_t ext[] = L"zdplugin";
    const size_t n = sizeof(ext) / sizeof(ext[0]) - 1;
    // Shorter arguments must leave here, because the unsigned subtraction below would wrap round.
    if (argument.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::towlower(argument[argument.size() - n + i]) != ext[i])
            return false;
    return true;
}
