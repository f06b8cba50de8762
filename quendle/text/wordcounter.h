#pragma once
// zcWordCounter: the distinct words of one or more texts with how often each occurs, and the total.
// Words are those of zCountWords (zNextWord): runs of characters that are neither white space nor
// punctuation. Words compare exactly (no case folding). Not thread-safe; one counter per thread.
#include <map>
#include <string>
#include <string_view>

class zcWordCounter
{
public:
    /// Word -> count, looked up by view without a copy.
    using Counts = std::map<std::wstring, unsigned, std::less<>>;

    /// Adds the words of `text` to the counts. With `joined` an apostrophe or hyphen between two
    /// word characters stays inside the word ("well-known" is one word); without, it ends it.
    void CountWords(std::wstring_view text, bool joined);
    /// Distinct words with their counts, in the order of their code units.
    const Counts& GetMapWordCount() const { return m_Counts; }
    /// Every word counted, repeats included.
    unsigned GetTotalNumWords() const { return m_nTotal; }
    void Clear();

private:
    Counts m_Counts;
    unsigned m_nTotal = 0;
};
