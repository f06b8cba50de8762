#pragma once
// Hexadecimal command lists: a page link "zedra://COMMANDS_HEX/<hex>" carries a list of
// named-interface calls as the upper-case hex of its UTF-8 text. Commands are separated by ";";
// each is a comma-separated list of fields (a field may be quoted with '"'): the call kind ("call"
// in any case: variant call; anything else: string call), the target, the method and its
// arguments. The target is an interface's registered name or the text of its checked handle, never
// an address: anything else is refused and logged. Malformed lists and commands are skipped.
#include <functional>
#include <string>
#include <vector>

/// One decoded command.
struct zsHexCommand
{
    bool bVariantCall = false;
    std::wstring sTarget;
    std::string sMethod;
    std::vector<std::wstring> aArgs;
};

/// Largest decoded list accepted, in bytes.
inline constexpr size_t zHEXCOMMANDS_MAX_BYTES = 1024 * 1024;

/// Decodes a list; false (out empty) for text that is not whole hex, too long, or not UTF-8.
/// Commands with fewer than three fields or an empty target are left out.
bool zParseHexCommands(const std::wstring& hex, std::vector<zsHexCommand>& out);

/// Decides whether a call may run (interface name as registered or its handle text, method).
using zHexCommandFilter = std::function<bool(const std::wstring& target, const std::string& method)>;

/// Runs the list's commands in order (results discarded); a command whose target does not resolve,
/// or that the filter refuses, is logged and skipped. Returns how many ran.
int zRunHexCommands(const std::wstring& hex, const zHexCommandFilter& filter = {});
