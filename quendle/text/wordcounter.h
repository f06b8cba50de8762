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
#include <unordered_map>
#include <vector>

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

    /// Distinct words with their counts, in the order of their code units (made from the counts
    /// when they changed since the last call).
    const Counts& GetMapWordCount() const;
    /// The same words and counts in no order, as they are counted (nothing is made).
    template <class F>
    void ForEachCount(F&& visit) const
    {
        for (const auto& [word, n] : m_Hashed)
            visit(word, n);
    }
    size_t GetNumUniqueWords() const { return m_Hashed.size(); }
    /// Every word counted, repeats included.
    uint64_t GetTotalNumWords() const { return m_nTotal; }
    /// Forgets every count (and a text begun with CountWordsStart).
    void Clear();
    void Reset() { Clear(); }

private:
    void Add(std::wstring_view word);

    // Counting looks words up by hash; the ordered map is made only when asked for.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::wstring_view w) const { return std::hash<std::wstring_view>()(w); }
    };
    std::unordered_map<std::wstring, uint64_t, Hash, std::equal_to<>> m_Hashed;
    mutable Counts m_Counts;
    mutable bool m_bOrdered = true;
    uint64_t m_nTotal = 0;
    // The end of the pieces read so far that may still continue in the next piece.
    std::wstring m_sCarry;
    bool m_bJoined = true;
};

/// zcTextWordCounts: the distinct words of one text with their counts, as views into the text,
/// which must outlive the reading of the counts. Words are those of zcWordCounter. Counting a text
/// forgets the one before but keeps the memory, so one instance reused over many texts allocates
/// only while it grows. Not thread-safe.
class zcTextWordCounts
{
public:
    /// Counts the words of `text` (see zcWordCounter::CountWords for `joined`), forgetting any
    /// text counted before.
    void Count(std::wstring_view text, bool joined);
    /// Each distinct word with its count, in the order of first occurrence.
    template <class F>
    void ForEachCount(F&& visit) const
    {
        for (const Word& w : m_aWords)
            visit(w.sWord, w.nCount);
    }
    size_t GetNumUniqueWords() const { return m_aWords.size(); }
    /// Every word counted, repeats included.
    uint64_t GetTotalNumWords() const { return m_nTotal; }

private:
    struct Word
    {
        std::wstring_view sWord;
        uint64_t nCount;
    };
    std::vector<Word> m_aWords;
    std::vector<uint32_t> m_aSlots;  ///< open addressing: index into m_aWords + 1, 0 when free
    uint64_t m_nTotal = 0;
};
