#pragma once
// The case functions of the text package as scripts call them: zMakeLower and zStrToLower give the
// lower-cased text, zMakeUpper and zStrToUpper the upper-cased one, each followed by the text as
// passed, exactly as the generated form of `wstring f(wstring& s)` gives them (the text read up to
// its first zero byte, malformed sequences one U+FFFD each, nil as "", a number as its digits; the
// second result is the argument itself when it was well-formed UTF-8, else the repaired text).
// The texts go from UTF-8 to UTF-8 in one pass, without a wide copy.
//
// Under the Lua state's lock, on the thread running the script.
struct lua_State;
struct zsLuaFailure;

int zLuaMakeLower(lua_State* L, zsLuaFailure& f);
int zLuaMakeUpper(lua_State* L, zsLuaFailure& f);
int zLuaStrToLower(lua_State* L, zsLuaFailure& f);
int zLuaStrToUpper(lua_State* L, zsLuaFailure& f);
