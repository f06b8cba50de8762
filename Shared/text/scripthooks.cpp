/*
 * Passes script requests for logging, a debugger stop and help on to the program's own services.
 */
#include "Shared/text/scripthooks.h"

#include "quendle/base/assert.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"

void zLuaLog(const std::wstring& text)
{
    moLog("LUA: %s", zToUTF8(text).c_str());
}

void zLuaBreakpoint(const std::wstring& text)
{
    // Logged first, so the message is issued before execution stops.
    moLog("LuaBreakpoint: %s", zToUTF8(text).c_str());
    zcDev::DebugBreak();
}

std::wstring zShowHelp(const std::wstring& topic)
{
    // Without an interface the request is dropped and the topic still returned.
    if (zcInterface* controller = zGetAppInterface())
        controller->ICallMethodNew("ShowHelp", {zcVariant(topic)});
    return topic;
}
