/*
 * Turns the program's arguments into start-up requests and checks the two values that have rules
 * of their own. zParseCorpusCommandLine only collects: it stores the linked address and the
 * configuration name as typed. zParseLinkedAddress and zStressTestConfigPath judge such values
 * separately and refuse by returning false or an empty path.
 */
#include "corpus/shell/commandline.h"

#include <cwctype>
#include <filesystem>

#include "Shared/stresstest/confirmation.h"
#include "quendle/base/log.h"

zsCorpusStartupRequests zParseCorpusCommandLine(const std::vector<std::wstring>& argv,
                                                const std::function<void()>& onNoUserInteraction)
{
    zsCorpusStartupRequests req;
    if (argv.size() < 2)
        return req;
    for (size_t i = 0; i < argv.size(); ++i) {
        // Every value the loop below stores as the token directly follows "--token", so looking
        // one argument back is enough to mask it.
        const bool secret = i > 0 && argv[i - 1] == L"--token";
        moLog(L"argv[%d]=%ls", static_cast<int>(i), secret ? L"***" : argv[i].c_str());
    }

    // Holds the option still waiting for its value. While it is set the next argument is not
    // compared with the options: "--tool --autoexit" asks for a tool named "--autoexit" and sets
    // no automatic exit.
    std::wstring pending;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::wstring& arg = argv[i];
        if (!pending.empty()) {
            // The two stress-test flags are combined with their old value, so a later wrong
            // confirmation does not undo an earlier right one.
            if (pending == L"--runluascript")
                req.aLuaScripts.push_back(arg);
            else if (pending == L"--tool")
                req.aTools.push_back(arg);
            else if (pending == L"--linked")
                req.sLinkedAddress = arg;
            else if (pending == L"--token")
                req.sLinkedToken = arg;
            else if (pending == L"--stresstestconfig")
                req.sStressTestConfig = arg;
            else if (pending == L"--stressteststart")
                req.bStressTestStart = req.bStressTestStart || arg == kStressTestConfirmation;
            else if (pending == L"--stresstestenable")
                req.bStressTestEnable = req.bStressTestEnable || arg == kStressTestConfirmation;
            pending.clear();
            continue;
        }
        if (arg == L"--runluascript" || arg == L"--tool" || arg == L"--linked" || arg == L"--token" ||
            arg == L"--stresstestconfig" || arg == L"--stressteststart" || arg == L"--stresstestenable") {
            pending = arg;
        } else if (arg == L"--nouserinteraction") {
            req.bNoUserInteraction = true;
            if (onNoUserInteraction)
                onNoUserInteraction();
        } else if (arg == L"--autoexit") {
            req.bAutoExit = true;
        } else if (req.sCorpusFile.empty()) {
            req.sCorpusFile = arg;
        }
    }
    return req;
}

namespace {

// Refusing the empty string matters to the callers, which pass the text on to std::stoi; that
// throws when there are no digits.
bool AllDigits(const std::wstring& s)
{
    if (s.empty())
        return false;
    for (wchar_t c : s)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// 127.x.x.x with each part 0 to 255.
bool IsLoopbackIPv4(const std::wstring& host)
{
    std::vector<std::wstring> parts(1);
    for (wchar_t c : host) {
        if (c == L'.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 4 || parts[0] != L"127")
        return false;
    for (const std::wstring& p : parts)
        if (!AllDigits(p) || p.size() > 3 || std::stoi(p) > 255)
            return false;
    return true;
}

}  // namespace

bool zParseLinkedAddress(const std::wstring& text, zsLinkedAddress& address, std::wstring& error)
{
    // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080".
    const size_t colon = text.rfind(L':');
    if (colon == std::wstring::npos || colon == 0) {
        error = L"The linked-mode address \"" + text + L"\" is not of the form host:port.";
        return false;
    }
    std::wstring host = text.substr(0, colon);
    const std::wstring port = text.substr(colon + 1);
    // The length test stands before std::stoi, so the number always fits an int; "99999" gets that
    // far and fails the range.
    if (!AllDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535) {
        error = L"The linked-mode address \"" + text + L"\" has no valid port (1 to 65535).";
        return false;
    }
    // The lowered copy is for comparing; the error message shows the host as typed.
    std::wstring lower = host;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    const bool loopback = lower == L"localhost" || lower == L"[::1]" || IsLoopbackIPv4(lower);
    if (!loopback) {
        error = L"Linked mode connects only to the editor on this computer; the host \"" + host +
                L"\" is refused.";
        return false;
    }
    // Written only after every check has passed, so a refused text leaves the caller's address
    // unchanged. The brackets of the IPv6 form are dropped here.
    address.sHost = lower == L"[::1]" ? L"::1" : lower;
    address.nPort = std::stoi(port);
    return true;
}

std::wstring zStressTestConfigPath(const std::wstring& value, const std::wstring& userConfigFolder)
{
    const std::filesystem::path given(value);
    if (value.empty())
        return {};
    if (given.is_absolute())
        return value;
    if (userConfigFolder.empty() || !std::filesystem::path(userConfigFolder).is_absolute())
        return {};
    // Whole path parts are compared: "a..b.txt" passes, while "x/../y.txt" is refused although it
    // would stay inside the folder.
    for (const auto& part : given)
        if (part == L"..")
            return {};
    return (std::filesystem::path(userConfigFolder) / given).wstring();
}
