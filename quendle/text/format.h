#pragma once
// printf-style formatting into wide and UTF-8 strings, the same on every platform.
//
// Conversions: d i u o x X c s f F e E g G a A p n(ignored) %, with flags, width, precision ("*"
// allowed) and the length modifiers hh h l ll j z t L and I64. In a WIDE format "%s" and "%ls"
// take const wchar_t*, "%hs" takes a UTF-8 const char*, "%c" a wchar_t. In a NARROW (UTF-8) format
// "%s" takes a UTF-8 const char*, "%ls" a const wchar_t*. A null string argument prints "(null)".
// Width and precision of strings count characters, not bytes. Numbers never use the locale.
// Thread-safe; never throws. The argument list must match the format, as with printf.
#include <cstdarg>
#include <string>

std::wstring zStrFormat(const wchar_t* fmt, ...);
std::wstring zStrFormatV(const wchar_t* fmt, va_list args);
std::string zStrFormat8(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string zStrFormat8V(const char* fmt, va_list args);
// Replaces out with the formatted text.
void zStrPrintf(std::wstring& out, const wchar_t* fmt, ...);
// Appends the formatted text to out.
void zStrAppend(std::wstring& out, const wchar_t* fmt, ...);
void zStrAppendW(std::wstring& out, const wchar_t* fmt, ...);  // the same, by its wide name
void zStrAppend(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
