#pragma once
// zcWordCounter: the distinct words of one or more texts with how often each occurs, and the total.
// Words are those of zCountWords (zNextWord): runs of characters that are neither white space nor
// punctuation (letters, digits, symbols), with an apostrophe or hyphen between two such characters
// kept inside the word when joined. Words compare exactly (no case folding). Counts are 64-bit.
// Not thread-safe; one counter per thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class zcWordCounter
{
public:
    /// Word -> count, looked up by view without a copy.
    using Counts = std::map<std::wstring, uint64_t, std::less<>>;

    /// Adds the words of `text` to the counts. With `joined` an apostrophe or hyphen between two
    /// word characters stays inside the word ("well-known" is one word); without, it ends it.
    void CountWords(std::wstring_view text, bool joined);

    /// A text read in pieces: CountWordsStart, CountWordsNext for each piece in order, then
    /// CountWordsEnd. The words are those CountWords gives for the pieces joined: a word cut
    /// between two pieces counts once, whole.
    void CountWordsStart(bool joined);
    void CountWordsNext(const wchar_t* chars, size_t count);
    void CountWordsEnd();

    /// Distinct words with their counts, in the order of their code units.
    const Counts& GetMapWordCount() const { return m_Counts; }
    size_t GetNumUniqueWords() const { return m_Counts.size(); }
    /// Every word counted, repeats included.
    uint64_t GetTotalNumWords() const { return m_nTotal; }
    /// Forgets every count (and a text begun with CountWordsStart).
    void Clear();
    void Reset() { Clear(); }

private:
    Counts m_Counts;
    uint64_t m_nTotal = 0;
    // The end of the pieces read so far that may still continue in the next piece.
    std::wstring m_sCarry;
    bool m_bJoined = true;
};
