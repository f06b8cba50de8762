/*
 * Runs a small state machine over the characters, gathering letters in m_sWord and handing each
 * finished word to GotWord through Flush. An apostrophe or "%" is held as pending until the next
 * character decides its meaning, and since that state lives in members, the decision can wait for
 * the next piece.
 */
#include "quendle/text/wordparser.h"

#include "quendle/text/strings.h"

namespace {

bool IsApostrophe(wchar_t c)
{
    return c == L'\'' || c == L'\u2019';
}

bool IsMarkupCode(wchar_t c)
{
    switch (c) {
    case L'b': case L'i': case L'u': case L'k': case L'r': case L'l': case L'n': case L'%':
        return true;
    default:
        return false;
    }
}

bool IsWordLetter(wchar_t c)
{
    return !zIsNonLetter(c) && !(c >= L'0' && c <= L'9');
}

}  // namespace

void zcWordParser::ParseWordsStart(bool plain)
{
    m_bPlain = plain;
    m_sWord.clear();
    m_nWordStart = 0;
    m_nPos = 0;
    m_bPendingApostrophe = false;
    m_bPendingPercent = false;
}

void zcWordParser::Flush()
{
    if (!m_sWord.empty()) {
        // Copied and cleared first, so the parser holds no word while GotWord runs.
        const std::wstring word = m_sWord;
        m_sWord.clear();
        GotWord(word, m_nWordStart, word.size());
    }
    m_bPendingApostrophe = false;
}

void zcWordParser::ParseWordsNext(std::wstring_view text)
{
    for (wchar_t c : text) {
        const size_t pos = m_nPos++;
        // "wo%brd" gives "wo" at 0 and "rd" at 4, since the switch is skipped but still counted in
        // m_nPos.
        if (m_bPendingPercent) {
            m_bPendingPercent = false;
            if (IsMarkupCode(c)) {
                Flush();
                continue;
            }
            Flush();  // a lone "%" ends the word like any other sign
        }
        if (c == L'%' && !m_bPlain) {
            m_bPendingPercent = true;
            continue;
        }
        if (IsWordLetter(c)) {
            if (m_sWord.empty())
                m_nWordStart = pos;
            else if (m_bPendingApostrophe)
                m_sWord += L'\'';
            m_bPendingApostrophe = false;
            m_sWord += c;
            continue;
        }
        // Added to the word only once a letter follows, so "dogs'" is reported as "dogs"; a second
        // apostrophe in a row ends the word.
        if (IsApostrophe(c) && !m_sWord.empty() && !m_bPendingApostrophe) {
            m_bPendingApostrophe = true;
            continue;
        }
        Flush();
    }
}

void zcWordParser::ParseWordsEnd()
{
    m_bPendingPercent = false;
    Flush();
}

void zcWordParser::ParseWords(std::wstring_view text)
{
    ParseWordsStart();
    ParseWordsNext(text);
    ParseWordsEnd();
}
