/*
 * Wraps the regular-expression, number and surrogate functions in forms that return a value or
 * throw. A regex wrapper compiles the pattern into a local object, has CompiledOrThrow check it
 * before the run, and turns an engine failure into zcRegExError afterwards. The compiled pattern
 * is not kept, so a repeated call compiles it again.
 */
#include "quendle/text/scriptforms.h"

#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

bool zIsSurrogatePair(const wchar_t* s) {
  // A non-empty terminated text has at least its terminator at s[1], so the second read stays
  // inside the text.
  return s && s[0] && zIsSurrogatePair(static_cast<uint32_t>(s[0]), static_cast<uint32_t>(s[1]));
}

double zToNumber(std::wstring_view text) {
  double value = 0;
  return zToNumber(text, value) ? value : 0;
}

zcRegExError::zcRegExError(const std::wstring& text) : std::runtime_error(zToUTF8(text)) {}

namespace {
const zcRegEx& CompiledOrThrow(const zcRegEx& re) {
  if (!re.IsValid()) throw zcRegExError(re.GetError());
  return re;
}
void ThrowRunError(const zcRegEx& re) {
  const std::wstring error = re.GetLastRunError();
  if (!error.empty()) throw zcRegExError(error);
}
}  // namespace

std::vector<zcMatch> zRegSearchOrThrow(const std::wstring& text, const std::wstring& pattern, bool caseSensitive) {
  zcRegEx re(pattern, caseSensitive);
  std::vector<zcMatch> all = CompiledOrThrow(re).SearchAll(text);
  // The check has to follow the search: the run error belongs to the run just made, and without it
  // an abandoned search would pass for a complete list.
  ThrowRunError(re);
  return all;
}

bool zRegContainsOrThrow(const std::wstring& text, const std::wstring& pattern, bool caseSensitive) {
  zcRegEx re(pattern, caseSensitive);
  const bool found = CompiledOrThrow(re).Contains(text);
  ThrowRunError(re);
  return found;
}

bool zRegMatchOrThrow(const std::wstring& text, const std::wstring& pattern, bool caseSensitive) {
  zcRegEx re(pattern, caseSensitive);
  const bool whole = CompiledOrThrow(re).Match(text);
  ThrowRunError(re);
  return whole;
}

std::wstring zRegReplaceOrThrow(const std::wstring& text, const std::wstring& pattern, const std::wstring& repl,
                                bool caseSensitive) {
  zcRegEx re(pattern, caseSensitive);
  std::wstring out, error;
  if (!CompiledOrThrow(re).Replace(text, repl, out, error)) throw zcRegExError(error);
  return out;
}

