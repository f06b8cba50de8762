#pragma once
// Regular expressions on wide text: Perl syntax with POSIX classes, "\h" and "(?:...)". Errors in
// patterns and searches that are too complex never escape: the call reports no match and the error
// text is available. Positions and lengths are wchar_t indexes. Thread-safe.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One match: the whole match is group 0.
struct zcMatch {
  struct Group {
    bool bMatched = false;
    size_t nPos = 0;
    size_t nLength = 0;
    std::wstring sText;
  };
  std::vector<Group> aGroups;
  size_t GetPos() const { return aGroups.empty() ? 0 : aGroups[0].nPos; }
  size_t GetLength() const { return aGroups.empty() ? 0 : aGroups[0].nLength; }
  std::wstring GetText(size_t group = 0) const { return group < aGroups.size() ? aGroups[group].sText : std::wstring(); }
  // The reading scripts use: the whole match, and each group (index 0 the whole match, 1 the
  // first group) as a match of its own; an index out of range gives an unmatched record.
  int GetLen() const { return (int)GetLength(); }
  std::wstring GetStr() const { return GetText(); }
  std::wstring GetStrW() const { return GetText(); }
  bool Matched() const { return !aGroups.empty() && aGroups[0].bMatched; }
  unsigned GetNumSubmatches() const { return (unsigned)aGroups.size(); }
  zcMatch GetSubmatch(unsigned i) const {
    zcMatch sub;
    if (i < aGroups.size()) sub.aGroups.push_back(aGroups[i]);
    return sub;
  }
  // The position in characters, or -1 when nothing matched (what scripts read).
  int GetMatchPos() const { return Matched() ? (int)GetPos() : -1; }
  // Makes this the record of one match at pos (a negative pos: nothing matched) of len
  // characters, without groups.
  void Init(int pos, int len, const std::wstring& text);
  // Appends a group (a negative pos: the group took no part); an empty record first gets an
  // unmatched whole match, so the first group added is group 1.
  void AddSubmatch(int pos, int len, const std::wstring& text);
};

// A compiled pattern.
class zcRegEx {
public:
  zcRegEx(const std::wstring& pattern, bool caseSensitive = true);
  ~zcRegEx();
  zcRegEx(const zcRegEx&) = delete;
  zcRegEx& operator=(const zcRegEx&) = delete;
  bool IsValid() const;
  // "" when valid; else the compiler's message with the position.
  const std::wstring& GetError() const { return m_sError; }
  const std::wstring& GetPattern() const { return m_sPattern; }
  // Every non-overlapping match from the start.
  std::vector<zcMatch> SearchAll(const std::wstring& text) const;
  // The first match at or after start; false when none (or on error).
  bool Search(const std::wstring& text, zcMatch& match, size_t start = 0) const;
  // The same telling a failure from no match: when the engine gave up on the search (too
  // complex) or the pattern is invalid `error` says why, else it is emptied.
  bool Search(const std::wstring& text, zcMatch& match, size_t start, std::wstring& error) const;
  // The first match at or after start with the text before start out of sight: start counts as
  // the beginning of the text ("^" and "\A" match there). False when none; when the engine gave
  // up on the search (too complex) `error` says why, else it is emptied.
  bool SearchAsStart(const std::wstring& text, zcMatch& match, size_t start, std::wstring& error) const;
  bool Contains(const std::wstring& text) const;
  bool Match(const std::wstring& text) const;  // the whole text
  // Every match replaced; "$1" or "\1" in repl stand for groups, "$&" / "\0" for the match.
  std::wstring Replace(const std::wstring& text, const std::wstring& repl) const;
  // Replace into out; false (out untouched) when the pattern is invalid or the engine gave up on
  // the search, with `error` saying why.
  bool Replace(const std::wstring& text, const std::wstring& repl, std::wstring& out, std::wstring& error) const;
  // The first match at or after start (the text before start seen, as Search sees it) replaced:
  // out is the text with that one match replaced, match where it was, replLen the length of
  // what took its place. False (out untouched) when there is none; when the engine gave up on
  // the search or the pattern is invalid `error` says why, else it is emptied.
  bool ReplaceFirst(const std::wstring& text, const std::wstring& repl, size_t start, std::wstring& out,
                    zcMatch& match, size_t& replLen, std::wstring& error) const;
  // The error of the last failed search or replace ("" when none).
  std::wstring GetLastRunError() const;

private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
  std::wstring m_sPattern;
  std::wstring m_sError;
};

// A new compiled pattern owned by the caller (check IsValid()).
zcRegEx* zAllocRegEx(const std::wstring& pattern, bool caseSensitive);
// All matches; empty when none or when the pattern is invalid.
std::vector<zcMatch> zRegSearch(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
// The first match; false when none or invalid.
bool zRegSearch(const std::wstring& text, const std::wstring& pattern, zcMatch& match);
bool zRegContains(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
bool zRegMatch(const std::wstring& text, const std::wstring& pattern, bool caseSensitive = true);
// Every occurrence replaced ("\1" and "$1" references); the text unchanged when the pattern is
// invalid. zRegReplaceW changes text in place and returns the number of replacements.
std::wstring zRegReplace(const std::wstring& text, const std::wstring& pattern, const std::wstring& repl,
                         bool caseSensitive = true);
size_t zRegReplaceW(std::wstring& text, const std::wstring& pattern, const std::wstring& repl,
                    bool caseSensitive = true);
// The pattern that matches the text literally: each of \ ^ $ . | ? * + ( ) [ ] { } gets a
// backslash before it.
std::wstring zRegexLiteral(const std::wstring& text);
// Error text of a pattern ("" when the pattern is valid).
std::wstring zGetRegExError(const std::wstring& pattern);
// Text of a regex error code at a position, as the engine describes it.
std::wstring zGetBoostRegExError(int code, ptrdiff_t pos);
