// A replacement rule list: the text format of the rule-based importer's pre-processing and
// post-processing rules, read into compiled rules and applied to texts.
//
// Contract: the text is cut into lines at runs of CR and LF (so no line is empty). A line whose
// first character is "#" is a comment. Every other line is split at its first "->" into a search
// pattern and a replacement, nothing trimmed (the replacement may hold further arrows). Patterns
// are the core's regular expressions (zcRegEx: Perl syntax, case-sensitive); replacements take
// "$1" / "\1" group references as zRegReplace does. Reading stops at the first bad line, so a list
// is used whole or not at all. Rules apply in their order, each to the result of the one before.
#pragma once

#include <memory>
#include <string>
#include <vector>

class zcRegEx;

class zcReplacementRules {
public:
  zcReplacementRules();
  ~zcReplacementRules();
  zcReplacementRules(zcReplacementRules&&) noexcept;
  zcReplacementRules& operator=(zcReplacementRules&&) noexcept;

  // Reads the rule text. A line without "->" gives the message `badLineFormat` with "%ls" standing
  // for the line; a pattern that does not compile gives "Invalid regexp [pattern]". On an error the
  // rules are empty and the message is in `error`; true when the whole text was read.
  bool Read(const std::wstring& text, const wchar_t* badLineFormat, std::wstring& error);

  size_t GetCount() const { return m_asSearches.size(); }
  const std::wstring& GetSearch(size_t i) const { return m_asSearches[i]; }
  const std::wstring& GetReplacement(size_t i) const { return m_asReplacements[i]; }
  // Rule i applied to every match in text. False (text unchanged) when the engine gave up on the
  // search (too complex); `error` then says why.
  bool Apply(size_t i, std::wstring& text, std::wstring& error) const;

private:
  std::vector<std::wstring> m_asSearches;
  std::vector<std::wstring> m_asReplacements;
  std::vector<std::unique_ptr<zcRegEx>> m_apCompiled;
};

// The message of a pre-processing rule line without an arrow ("%ls": the line).
extern const wchar_t* const PREPROCESS_BAD_RULE_FORMAT;
