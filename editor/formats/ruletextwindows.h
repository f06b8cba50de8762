// What the regex tester marks: the matches of a pattern in a text, or the pattern's error.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct zsRegexTesterMarks {
  std::vector<std::pair<size_t, size_t>> aMatches;  // position and length, in characters
  std::wstring sError;                              // why the pattern does not compile, or the search failed
};

// The non-empty matches of `pattern` in `text` ("" pattern: none, no error).
zsRegexTesterMarks zRegexTesterMarks(const std::wstring& pattern, const std::wstring& text);
