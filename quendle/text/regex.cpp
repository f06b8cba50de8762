// Regular expressions over wide text: Boost.Regex in its Unicode (UTF-32) mode, Perl syntax, so
// classes and case-insensitive matching cover all of Unicode.
#include "quendle/text/regex.h"

#include <boost/regex.hpp>
#include <boost/regex/icu.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

#include "quendle/text/utf.h"

// The compiled pattern and valid are set only while zcRegEx is constructed; after that the const
// searches just read them, so threads can share one object. Only lastRunError changes later, which
// is why it is mutable and has its own mutex.
struct zcRegEx::Impl {
  boost::u32regex re;
  bool valid = false;
  mutable std::mutex errorMutex;
  mutable std::wstring lastRunError;

  // Const so that the const searches can call it from their catch blocks. The text stays until the
  // next failure replaces it; a successful search does not clear it.
  void SetRunError(const std::exception& e) const {
    std::lock_guard<std::mutex> lock(errorMutex);
    lastRunError = zFromUTF8(e.what());
  }
};

namespace {

// The groups of a match, with positions relative to the whole text.
void CopyGroups(const boost::wsmatch& m, const std::wstring& text, zcMatch& match) {
  match.aGroups.resize(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    zcMatch::Group& g = match.aGroups[i];
    g.bMatched = m[i].matched;
    if (g.bMatched) {
      // Measured from the start of text because the search may have begun further in, and
      // m.position() would count from there. With text "xxab", start 2 and a match on "a", this
      // gives 2 where m.position() gives 0.
      g.nPos = size_t(m[i].first - text.begin());
      g.nLength = size_t(m[i].length());
      g.sText = m[i].str();
    }
  }
}

// True when the pattern ends in an escape with nothing to escape. Such a pattern is invalid, but
// Boost.Regex reads the character after the end when the backslash stands inside a set.
bool EndsInALoneBackslash(const std::wstring& pattern) {
  // Backslashes pair up from the left, so only the parity of the trailing run matters: two at the
  // end are one escaped backslash, one or three leave the last without a partner.
  size_t backslashes = 0;
  for (auto it = pattern.rbegin(); it != pattern.rend() && *it == L'\\'; ++it) ++backslashes;
  return backslashes % 2 == 1;
}

// Throws on a bad pattern, so callers must catch. The lone backslash has to be rejected before the
// parser sees the pattern.
boost::u32regex Compile(const std::wstring& pattern, bool caseSensitive) {
  if (EndsInALoneBackslash(pattern))
    throw boost::regex_error("Incomplete escape sequence found.", boost::regex_constants::error_escape,
                             std::ptrdiff_t(pattern.size() - 1));
  boost::regex_constants::syntax_option_type flags = boost::regex_constants::perl;
  if (!caseSensitive) flags |= boost::regex_constants::icase;
  // Parsed in a buffer of our own with a zero after the pattern's end: Boost.Regex's set parser
  // reads one character past the end of an unclosed range ("[a-z" as the pattern's end) before it
  // sees the end. The zero is no part of the pattern and closes nothing. The pointers must be
  // const: from others the constructor copies the pattern into a buffer of exactly its length and
  // parses that.
  std::vector<UChar32> units(pattern.size() + 1, 0);
  // One unit per wchar_t, so error positions stay indexes into the pattern. The last element keeps
  // its zero.
  std::copy(pattern.begin(), pattern.end(), units.begin());
  const UChar32* first = units.data();
  return boost::u32regex(first, first + pattern.size(), flags);
}

zcMatch ToMatch(const boost::wsmatch& m) {
  zcMatch out;
  out.aGroups.resize(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    zcMatch::Group& g = out.aGroups[i];
    g.bMatched = m[i].matched;
    if (g.bMatched) {
      // Unlike CopyGroups this can use m.position(): the iterator in SearchAll starts at the
      // beginning of the text and keeps that as its base for later matches too.
      g.nPos = size_t(m.position(i));
      g.nLength = size_t(m.length(i));
      g.sText = m[i].str();
    }
  }
  return out;
}

// Expands "$n", "${n}", "\n" (n = 0..99), "$&" in repl; "$$" and "\\" give "$" and "\".
std::wstring Expand(const boost::wsmatch& m, const std::wstring& repl) {
  std::wstring out;
  // A group that does not exist or took no part in the match adds nothing; it is not an error.
  auto group = [&](size_t n) {
    if (n < m.size() && m[n].matched) out += m[n].str();
  };
  for (size_t i = 0; i < repl.size(); ++i) {
    wchar_t c = repl[i];
    // A "$" or "\" as the last character has nothing to introduce and is copied as it is.
    if ((c == L'$' || c == L'\\') && i + 1 < repl.size()) {
      wchar_t d = repl[i + 1];
      if (d >= L'0' && d <= L'9') {
        size_t n = size_t(d - L'0');
        ++i;
        // A second digit is taken only when the pattern has such a group. With two groups
        // (m.size() is 3) "$12" gives group 1 followed by "2"; with twelve groups it gives group
        // 12. A third digit is always plain text.
        if (i + 1 < repl.size() && repl[i + 1] >= L'0' && repl[i + 1] <= L'9' && n * 10 + size_t(repl[i + 1] - L'0') < m.size()) {
          n = n * 10 + size_t(repl[++i] - L'0');
        }
        group(n);
        continue;
      }
      if (c == L'$' && d == L'&') { group(0); ++i; continue; }
      if (c == L'$' && d == L'{') {
        size_t close = repl.find(L'}', i + 2);
        // Empty braces and braces holding anything but digits are no reference: control falls
        // through, the "$" is copied and the rest follows as plain text.
        if (close != std::wstring::npos && close > i + 2) {
          bool digits = true;
          size_t n = 0;
          for (size_t k = i + 2; k < close; ++k) {
            if (repl[k] < L'0' || repl[k] > L'9') digits = false;
            else n = n * 10 + size_t(repl[k] - L'0');
            // Capped on each round so that a long run of digits cannot overflow n.
            if (n > 1000) n = 1000;
          }
          if (digits) {
            group(n);
            i = close;
            continue;
          }
        }
      }
      // Only a doubled character collapses. "$$1" gives the plain text "$1", while "\$1" gives a
      // backslash followed by group 1, since the two characters differ.
      if (d == c) { out.push_back(c); ++i; continue; }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

// A bad pattern does not throw; it leaves valid false and the reason in m_sError. The Impl and the
// pattern copy are made before the try, so running out of memory there does reach the caller.
zcRegEx::zcRegEx(const std::wstring& pattern, bool caseSensitive) : m_pImpl(new Impl), m_sPattern(pattern) {
  try {
    m_pImpl->re = Compile(pattern, caseSensitive);
    m_pImpl->valid = true;
  } catch (const boost::regex_error& e) {
    // This handler must come before the one for std::exception, the base class. The message is
    // rebuilt from the code and position, so the text passed to the exception in Compile is not
    // what GetError() returns.
    m_sError = zGetBoostRegExError(int(e.code()), e.position());
  } catch (const std::exception& e) {
    m_sError = zFromUTF8(e.what());
  }
}

// Defined here, where Impl is a complete type, as the unique_ptr needs it to delete the object.
zcRegEx::~zcRegEx() = default;

bool zcRegEx::IsValid() const { return m_pImpl->valid; }

std::wstring zcRegEx::GetLastRunError() const {
  // The lock is held while the string is copied, as a failing search on another thread may be
  // replacing it.
  std::lock_guard<std::mutex> lock(m_pImpl->errorMutex);
  return m_pImpl->lastRunError;
}

std::vector<zcMatch> zcRegEx::SearchAll(const std::wstring& text) const {
  std::vector<zcMatch> out;
  if (!IsValid()) return out;
  try {
    auto it = boost::make_u32regex_iterator(text, m_pImpl->re);
    decltype(it) end;
    for (; it != end; ++it) out.push_back(ToMatch(*it));
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    // Matches found before the failure are dropped, so an empty result can mean no match or a
    // failure; GetLastRunError() has the reason for the latter.
    out.clear();
  }
  return out;
}

bool zcRegEx::Search(const std::wstring& text, zcMatch& match, size_t start) const {
  std::wstring error;
  return Search(text, match, start, error);
}

bool zcRegEx::Search(const std::wstring& text, zcMatch& match, size_t start, std::wstring& error) const {
  match = zcMatch();
  error.clear();
  if (!IsValid()) {
    error = m_sError;
    return false;
  }
  // start equal to the size is allowed, as a pattern such as "$" can match emptily at the end.
  if (start > text.size()) return false;
  try {
    boost::wsmatch m;
    auto flags = boost::match_default;
    // Lets the engine look at the character before start, so "\bbar" does not match in "foobar"
    // from 3. At 0 there is no such character, and the flag would make it read before the text.
    if (start > 0) flags |= boost::match_prev_avail;
    if (!boost::u32regex_search(text.begin() + std::ptrdiff_t(start), text.end(), m, m_pImpl->re, flags)) return false;
    CopyGroups(m, text, match);
    return true;
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    error = zFromUTF8(e.what());
    match = zcMatch();
    return false;
  }
}

bool zcRegEx::SearchAsStart(const std::wstring& text, zcMatch& match, size_t start, std::wstring& error) const {
  match = zcMatch();
  error.clear();
  if (!IsValid()) {
    error = m_sError;
    return false;
  }
  if (start > text.size()) return false;
  try {
    boost::wsmatch m;
    // No match_prev_avail here, which is the whole difference from Search: "\bbar" does match in
    // "foobar" from 3.
    if (!boost::u32regex_search(text.begin() + std::ptrdiff_t(start), text.end(), m, m_pImpl->re, boost::match_default))
      return false;
    CopyGroups(m, text, match);
    return true;
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    error = zFromUTF8(e.what());
    match = zcMatch();
    return false;
  }
}

bool zcRegEx::Contains(const std::wstring& text) const {
  if (!IsValid()) return false;
  try {
    return boost::u32regex_search(text, m_pImpl->re);
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    return false;
  }
}

bool zcRegEx::Match(const std::wstring& text) const {
  if (!IsValid()) return false;
  try {
    // The pattern must cover the text from end to end: "a" does not match "ab", though Contains
    // finds it.
    return boost::u32regex_match(text, m_pImpl->re);
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    return false;
  }
}

namespace {
// Copies the gap before each match, then the expanded replacement. For "a1b22" with "\d+" and "#",
// the gaps "a" and "b" give "a#b#" and a count of 2. out is swapped in last, so an exception
// midway leaves it unchanged.
size_t ReplaceImpl(const boost::u32regex& re, const std::wstring& text, const std::wstring& repl, std::wstring& out) {
  size_t count = 0;
  std::wstring result;
  // Appended by position and length: an iterator range would be copied into a temporary first.
  result.reserve(text.size());
  size_t last = 0;
  auto it = boost::make_u32regex_iterator(text, re);
  decltype(it) end;
  for (; it != end; ++it) {
    const boost::wsmatch& m = *it;
    const size_t from = size_t(m[0].first - text.begin());
    result.append(text, last, from - last);
    result += Expand(m, repl);
    last = size_t(m[0].second - text.begin());
    ++count;
  }
  // The tail after the last match, or the whole text when nothing matched.
  result.append(text, last, std::wstring::npos);
  out.swap(result);
  return count;
}
}  // namespace

bool zcRegEx::ReplaceFirst(const std::wstring& text, const std::wstring& repl, size_t start, std::wstring& out,
                           zcMatch& match, size_t& replLen, std::wstring& error) const {
  match = zcMatch();
  replLen = 0;
  error.clear();
  if (!IsValid()) {
    error = m_sError;
    return false;
  }
  if (start > text.size()) return false;
  try {
    boost::wsmatch m;
    auto flags = boost::match_default;
    if (start > 0) flags |= boost::match_prev_avail;
    if (!boost::u32regex_search(text.begin() + std::ptrdiff_t(start), text.end(), m, m_pImpl->re, flags)) return false;
    CopyGroups(m, text, match);
    const std::wstring replacement = Expand(m, repl);
    replLen = replacement.size();
    // Everything that can fail comes before out changes. With "one two", a match on "two" and the
    // replacement "2", out is "one 2", replLen is 1, and the text after the replacement starts at
    // GetPos() + replLen.
    out = text.substr(0, match.GetPos()) + replacement + text.substr(match.GetPos() + match.GetLength());
    return true;
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    error = zFromUTF8(e.what());
    match = zcMatch();
    replLen = 0;
    return false;
  }
}

std::wstring zcRegEx::Replace(const std::wstring& text, const std::wstring& repl) const {
  if (!IsValid()) return text;
  try {
    std::wstring out;
    ReplaceImpl(m_pImpl->re, text, repl, out);
    return out;
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    return text;
  }
}

bool zcRegEx::Replace(const std::wstring& text, const std::wstring& repl, std::wstring& out, std::wstring& error) const {
  error.clear();
  if (!IsValid()) {
    error = m_sError;
    return false;
  }
  try {
    std::wstring result;
    ReplaceImpl(m_pImpl->re, text, repl, result);
    out.swap(result);
    return true;
  } catch (const std::exception& e) {
    m_pImpl->SetRunError(e);
    error = zFromUTF8(e.what());
    return false;
  }
}

// Null only when construction itself throws, such as for lack of memory; an invalid pattern still
// gives an object.
zcRegEx* zAllocRegEx(const std::wstring& pattern, bool caseSensitive) {
  try {
    return new zcRegEx(pattern, caseSensitive);
  } catch (...) {
    return nullptr;
  }
}

std::vector<zcMatch> zRegSearch(const std::wstring& text, const std::wstring& pattern, bool caseSensitive) {
  // Compiled anew on each call, so a zcRegEx kept by the caller is cheaper for repeated use. The
  // matches hold copies of their text and outlive it.
  zcRegEx re(pattern, caseSensitive);
  return re.SearchAll(text);
}

bool zRegSearch(const std::wstring& text, const std::wstring& pattern, zcMatch& match) {
  zcRegEx re(pattern, true);
  return re.Search(text, match);
}

bool zRegContains(const std::wstring& text, const std::wstring& pattern, bool caseSensitive) {
  return zcRegEx(pattern, caseSensitive).Contains(text);
}

bool zRegMatch(const std::wstring& text, const std::wstring& pattern, bool caseSensitive) {
  return zcRegEx(pattern, caseSensitive).Match(text);
}

std::wstring zRegReplace(const std::wstring& text, const std::wstring& pattern, const std::wstring& repl,
                         bool caseSensitive) {
  return zcRegEx(pattern, caseSensitive).Replace(text, repl);
}

size_t zRegReplaceW(std::wstring& text, const std::wstring& pattern, const std::wstring& repl, bool caseSensitive) {
  try {
    // Uses Compile and ReplaceImpl directly because zcRegEx::Replace does not hand back the count.
    boost::u32regex re = Compile(pattern, caseSensitive);
    std::wstring out;
    size_t count = ReplaceImpl(re, text, repl, out);
    text.swap(out);
    return count;
  } catch (const std::exception&) {
    return 0;  // invalid pattern or a search too complex: text unchanged
  }
}

void zcMatch::Init(int pos, int len, const std::wstring& text) {
  Group g;
  g.bMatched = pos >= 0;
  g.nPos = pos >= 0 ? (size_t)pos : 0;
  g.nLength = len >= 0 ? (size_t)len : 0;
  g.sText = text;
  // Discards groups added earlier, so Init has to come before AddSubmatch.
  aGroups.assign(1, g);
}

void zcMatch::AddSubmatch(int pos, int len, const std::wstring& text) {
  if (aGroups.empty()) aGroups.emplace_back();
  Group g;
  g.bMatched = pos >= 0;
  g.nPos = pos >= 0 ? (size_t)pos : 0;
  g.nLength = len >= 0 ? (size_t)len : 0;
  g.sText = text;
  aGroups.push_back(g);
}

std::wstring zRegexLiteral(const std::wstring& text) {
  std::wstring out;
  // Room for the worst case, in which each character needs a backslash.
  out.reserve(text.size() * 2);
  for (wchar_t c : text) {
    // "-" is not in the list, so the result is literal outside a set only: between "[" and "]",
    // "a-z" would still be a range.
    if (std::wstring_view(L"\\^$.|?*+()[]{}").find(c) != std::wstring_view::npos) out += L'\\';
    out += c;
  }
  return out;
}

std::wstring zGetRegExError(const std::wstring& pattern) { return zcRegEx(pattern, true).GetError(); }

std::wstring zGetBoostRegExError(int code, ptrdiff_t pos) {
  std::string text;
  try {
    // The exception is built only to get the engine's default text for the code and is never
    // thrown.
    text = boost::regex_error(static_cast<boost::regex_constants::error_type>(code)).what();
  } catch (...) {
    text = "regular expression error";
  }
  // The position counts from 0, so the pattern "ab\" reports position 2. A negative pos leaves
  // this part out.
  if (pos >= 0) text += " at position " + std::to_string(pos);
  return zFromUTF8(text);
}
