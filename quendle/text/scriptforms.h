#pragma once
// Forms of the core's text functions for callers that need a value where the core's own form
// fills an out-parameter, a text where it takes two characters, or an error where it answers
// "no match" (the script package binds these).
//
// Contract: the regular-expression forms give the answers of their regex.h counterparts, but an
// invalid pattern, or a search the engine gave up on (too complex), throws zcRegExError with the
// engine's text. zRegMatchOrThrow asks whether the whole text matches, zRegContainsOrThrow
// whether the pattern occurs anywhere in it; positions and lengths count characters.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quendle/text/regex.h"

// Whether the text starts with a surrogate pair (two wide characters holding one); false for null.
bool zIsSurrogatePair(const wchar_t* s);
// The number the text holds (zToNumber of strings.h); 0 for a text that is no number.
double zToNumber(std::wstring_view text);

struct zcRegExError : std::runtime_error {
  explicit zcRegExError(const std::wstring& text);
};
std::vector<zcMatch> zRegSearchOrThrow(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
bool zRegContainsOrThrow(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
bool zRegMatchOrThrow(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
std::wstring zRegReplaceOrThrow(const std::wstring& text, const std::wstring& pattern, const std::wstring& repl,
                                bool caseSensitive = true);
