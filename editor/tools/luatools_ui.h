#pragma once
// The Tools menu rows of the Lua tools (the window side of luatools.h): each asks for a script
// file and shows the script's result, or its error when it failed.

/// "Lua": runs one script file once.
void Tools_Lua();
/// "Lua entry script": runs one script file once per entry the entry lists show.
void Tools_LuaEntry();
/// "[TEST] LUA" (with the stress tests): runs the test script of the setting "/Tools/Lua"
/// "TestScript" over the shown entries kLuaTestRepeats times under a progress dialog that can
/// cancel; says so when the script is missing.
void zLuaTests();
