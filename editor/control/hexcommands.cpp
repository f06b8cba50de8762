/*
 * Runs method calls on the program's interfaces from a command list written as hex text. The
 * parser turns the hex into UTF-8 text and then into commands; the runner resolves each target,
 * consults the filter and makes the call. A list that cannot be decoded runs nothing, while a
 * single unusable command is skipped and the rest go on.
 */
#include "editor/control/hexcommands.h"

#include <cstdint>

#include "quendle/base/log.h"
#include "quendle/runtime/handles.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/hex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

/// The interface a target field names: a registered name, else a live interface's handle text.
zcInterface* ResolveTarget(const std::wstring& target)
{
    // A registered name wins over a handle text that reads the same.
    if (zcInterface* named = zcInterfaceRegistry::FindNamedInterface(zToUTF8(target)))
        return named;
    return static_cast<zcInterface*>(zGetHandleMap().FindByText(target, zcInterface::TypeTag));
}

}  // namespace

bool zParseHexCommands(const std::wstring& hex, std::vector<zsHexCommand>& out)
{
    // Emptied first, so a false result leaves no commands from an earlier call.
    out.clear();
    std::vector<uint8_t> bytes;
    if (hex.empty() || !zHexToBin(hex, bytes, zHEXCOMMANDS_MAX_BYTES))
        return false;
    const std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!zIsValidUTF8(utf8))
        return false;
    const std::wstring text = zFromUTF8(utf8);
    for (const std::wstring& piece : zcStrTok::StrTokFast(text, L";")) {
        const std::wstring command = zStrTrimmed(piece);
        std::vector<std::wstring> fields;
        zStrTok(command, fields, L",", L'"');
        // Kind, target and method are required. `call,Editor,Refresh,1` gives a variant call of
        // Refresh on Editor with the argument "1"; another first word selects the string call. The
        // method and arguments are not trimmed here.
        if (fields.size() < 3)
            continue;
        zsHexCommand c;
        c.bVariantCall = zStrToLower(zStrTrimmed(fields[0])) == L"call";
        c.sTarget = zStrTrimmed(fields[1]);
        if (c.sTarget.empty())
            continue;
        c.sMethod = zToUTF8(fields[2]);
        c.aArgs.assign(fields.begin() + 3, fields.end());
        out.push_back(std::move(c));
    }
    return true;
}

// Returns the number of calls made, whatever they did; skipped commands do not count. An empty
// filter lets each resolved command through.
int zRunHexCommands(const std::wstring& hex, const zHexCommandFilter& filter)
{
    std::vector<zsHexCommand> commands;
    if (!zParseHexCommands(hex, commands)) {
        moLog("DoHexCommands: not a command list, ignored");
        return 0;
    }
    int ran = 0;
    for (const zsHexCommand& c : commands) {
        zcInterface* target = ResolveTarget(c.sTarget);
        if (!target) {
            moLog(L"DoHexCommands: refused, \"%ls\" names no interface", c.sTarget.c_str());
            continue;
        }
        if (filter && !filter(c.sTarget, c.sMethod)) {
            moLog(L"DoHexCommands: refused, %ls/%hs is not allowed here", c.sTarget.c_str(), c.sMethod.c_str());
            continue;
        }
        if (c.bVariantCall) {
            if (c.aArgs.empty()) {
                target->ICallMethodNew0(c.sMethod.c_str());
            } else {
                std::vector<zcVariant> args;
                for (const std::wstring& a : c.aArgs)
                    args.emplace_back(a);
                target->ICallMethodNew(c.sMethod.c_str(), args);
            }
        } else if (c.aArgs.empty()) {
            target->ICallMethod0(c.sMethod.c_str());
        } else {
            target->ICallMethod(c.sMethod.c_str(), c.aArgs);
        }
        ++ran;
    }
    return ran;
}
