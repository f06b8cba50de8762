#pragma once
// Hooks that scripts call to write to the log, stop in a debugger and open help pages.
#include <string>

/// Writes "LUA: " and the text as a log line.
void zLuaLog(const std::wstring& text);
/// Writes "LuaBreakpoint: " and the text as a log line, then stops in the debugger when one is
/// attached.
void zLuaBreakpoint(const std::wstring& text);
/// Asks the controller's command interface to show the help topic (its method "ShowHelp" with the
/// topic as the only argument) when that interface exists; returns the topic.
std::wstring zShowHelp(const std::wstring& topic);
