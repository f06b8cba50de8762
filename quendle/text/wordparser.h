#pragma once
// zcWordParser: cuts a text into words and reports each one with its position. A word is a run
// of letters (combining marks included); an apostrophe (' or U+2019) between two letters stays
// inside the word ("don't", reported with a plain apostrophe). Digits, blanks, hyphens and other
// punctuation end a word ("well-known" gives "well" and "known"). The inline style switches
// of field values ("%b", "%i", "%u", "%k", "%r", "%l", "%n", "%%") are skipped, never read as
// letters, so positions stay positions in the text as given.
//
// Text may arrive in pieces: ParseWordsStart, any number of ParseWordsNext, ParseWordsEnd; a word
// cut by a piece boundary is reported whole, with its start counted from the first piece. Plain
// text (corpus texts) is parsed without the style switches: a "%" there is a sign like any other.
#include <cstddef>
#include <string>
#include <string_view>

class zcWordParser
{
public:
    virtual ~zcWordParser() = default;

    /// Called once per word: the word, its start and its length in characters.
    virtual void GotWord(const std::wstring& word, size_t start, size_t length) = 0;

    /// With plain, "%" is never a style switch.
    void ParseWordsStart(bool plain = false);
    void ParseWordsNext(std::wstring_view text);
    void ParseWordsEnd();
    /// Start, one piece, end.
    void ParseWords(std::wstring_view text);

private:
    void Flush();

    std::wstring m_sWord;
    size_t m_nWordStart = 0;
    size_t m_nPos = 0;
    bool m_bPendingApostrophe = false;  ///< an apostrophe after letters, not yet known to be inside
    bool m_bPendingPercent = false;     ///< a "%" at the end of the previous piece
    bool m_bPlain = false;
};
