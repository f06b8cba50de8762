#pragma once
// Corpus search expressions: the query as users type it (Perl syntax as the search has always
// read it) rewritten for the matcher, and the compiled expression. The matcher works on UTF-8
// text with Unicode properties: \b, \w and the POSIX classes know every script.
#include <memory>
#include <string>

/// The matcher's pattern for a query: with wholeWord "((?<!\w))" + query + tagPattern + "((?!\w))"
/// (no word character right before or after the match, as grep -w), else query + tagPattern;
/// then every unescaped "." outside a character class becomes "[^[:space:]|[:punct:]]" (a
/// character that is neither white space nor punctuation), and the forms the matcher would read differently are turned into their meaning: "\<" and "\>" (word
/// start and end), "\`" and "\'" (text start and end), "\l" and "\u" (lower- and upper-case letter)
/// and the class names [:d:] [:w:] [:s:] [:l:] [:u:] [:h:] [:unicode:]. Text quoted by \Q...\E
/// and escaped characters stay as they are.
std::wstring zRewriteCorpusQuery(const std::wstring& query, bool wholeWord, const std::wstring& tagPattern = L"");

/// A compiled search expression; usable from one thread at a time.
class zcCorpusPattern
{
public:
    zcCorpusPattern();
    ~zcCorpusPattern();
    zcCorpusPattern(const zcCorpusPattern&) = delete;
    zcCorpusPattern& operator=(const zcCorpusPattern&) = delete;

    /// Compiles a rewritten pattern; false with the matcher's message and the offset in error.
    bool Compile(const std::wstring& pattern, bool caseSensitive, std::wstring& error);
    bool IsCompiled() const;

    enum zeMatch { zMATCH_NONE, zMATCH_FULL, zMATCH_PARTIAL, zMATCH_TOO_COMPLEX };
    /// Looks for the next match in text[0, size) from byte offset start. With more (text may
    /// follow) a match that could go on past the end is reported partial, its start in matchStart.
    zeMatch Match(const char* text, size_t size, size_t start, bool more, size_t& matchStart, size_t& matchEnd);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
