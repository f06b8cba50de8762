#pragma once
// zcWordlistBuilder: the word list of a corpus, or of chosen texts, counted in the background on
// worker threads: every distinct word with its occurrences and the number of texts it occurs in.
// Texts are read as the search reads them (converted copies, encodings, encrypted texts), one
// packet per text; each worker counts one text at a time with zcWordCounter and merges it, text by
// text, under the locks of the list's parts. Nothing here touches a window; the word list tab
// polls the builder.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "quendle/runtime/handles.h"
#include "quendle/text/wordcounter.h"

class CCorpus;
class CText;
class zcCorpusTextReader;

/// One row of a finished word list.
struct zsWordlistRow
{
    std::wstring m_sWord;
    uint64_t m_nCount = 0;  ///< occurrences in all counted texts
    uint64_t m_nTexts = 0;  ///< texts the word occurs in
    bool operator==(const zsWordlistRow& o) const
    {
        return m_sWord == o.m_sWord && m_nCount == o.m_nCount && m_nTexts == o.m_nTexts;
    }
};

/// A finished word list and the token total its percentages refer to.
struct zsWordlistResults
{
    std::vector<zsWordlistRow> m_Rows;
    uint64_t m_nTotal = 0;
};

/// Sorts rows as every count list of the programs is ordered: the higher count first, equal
/// counts in UTF-16 code-unit order (zCompareUTF16Order).
void zSortWordlistRows(std::vector<zsWordlistRow>& rows);

/// The text of one grid cell: column 0 the word, 1 the count, 2 the count's share of total in
/// percent with two decimals ("0.00" when total is 0), 3 the texts; empty for any other column
/// or a row past the end.
std::wstring zWordlistCellText(const zsWordlistResults& results, size_t row, int column);

/// The file of a word list: one "word,count" line per row in the rows' order, UTF-8 without
/// byte-order mark. A count never holds a comma, so a reader splits a line at its last comma.
std::string zFormatWordlistRows(const std::vector<zsWordlistRow>& rows);
/// Writes that file atomically (aside, then renamed); false when it cannot be written (an
/// existing file then stays as it was).
bool zSaveWordlistRows(const std::vector<zsWordlistRow>& rows, const std::wstring& path);

/// The language given to the text commands of a word of the corpus: the language of the most
/// texts (texts without one skipped), among equal counts the first in UTF-16 order; empty when
/// no text has one.
std::wstring zMostTextsLanguage(CCorpus* corpus);

/// The word list tab's command ids: its poll timer, the context menu's items (search the
/// corpus, four web searches, the character tool, Copy) and the Save button.
enum : int {
    zID_WORDLIST_TIMER = 6489,
    zID_WORDLIST_SEARCH_CORPUS = 6490,
    zID_WORDLIST_WEB_FIRST = 6491,  ///< web searches 0 to 3: 6491 to 6494
    zID_WORDLIST_CHARACTER_TOOL = 6495,
    zID_WORDLIST_COPY = 6496,
    zID_WORDLIST_SAVE = 6497,
};
enum class zeWordlistCommand { None, SearchCorpus, WebSearch, CharacterTool, Copy, Save };
struct zsWordlistCommand
{
    zeWordlistCommand m_eWhat = zeWordlistCommand::None;
    int m_nWebSearch = -1;  ///< 0 to 3 for WebSearch
};
/// What a command id of the tab does; None for any other id.
zsWordlistCommand zWordlistCommandOf(int id);

/// What the status line shows while a word list counts.
struct zsWordlistProgress
{
    size_t m_nDone = 0;        ///< texts counted (unreadable ones included)
    size_t m_nAdded = 0;       ///< texts queued
    size_t m_nUnreadable = 0;  ///< texts that could not be read
    uint64_t m_nTypes = 0;
    uint64_t m_nTokens = 0;
    double m_dProgress = 1.0;  ///< done / added; 1 when nothing was queued
    bool m_bFinished = false;
};

/// Catalogue texts of the status line's labels.
struct zsWordlistLabels
{
    std::wstring m_sTexts = L"Texts", m_sTypes = L"Types", m_sTokens = L"Tokens";
};

/// The status line: "Texts: 12/40 30% | Types: 821 | Tokens: 950 | TTR%: 86.4211   [0:07s]";
/// once finished without "/40 30%"; without the TTR part when no token was counted; with
/// " | unreadable: N" before the time when N texts could not be read.
std::wstring zFormatWordlistStatus(const zsWordlistProgress& p, const zsWordlistLabels& labels, int64_t elapsedMs);

class zcWordlistBuilder
{
public:
    zcWordlistBuilder() = default;
    /// Stops and joins the workers.
    ~zcWordlistBuilder();
    zcWordlistBuilder(const zcWordlistBuilder&) = delete;
    zcWordlistBuilder& operator=(const zcWordlistBuilder&) = delete;

    /// Queues one packet per text still in the corpus (all texts of the corpus without a list),
    /// then starts the workers: threads of them, 0 for one per hardware thread (1 to 64). Nothing
    /// to count finishes at once with an empty list. When no worker can start the builder
    /// finishes with GetError() set. Called once.
    void Start(CCorpus* corpus, const std::vector<CText*>* texts, unsigned threads = 0);
    /// Tells every worker to stop (a worker leaves after the line it is counting) and joins
    /// them; packets not merged stay uncounted. Harmless when no worker runs.
    void Stop();

    bool IsFinished() const;
    zsWordlistProgress GetProgress() const;
    /// The files of the texts that could not be read, with the reader's messages.
    std::vector<std::wstring> GetUnreadable() const;
    std::wstring GetError() const;
    /// Once finished: the list, sorted (zSortWordlistRows), and its token total; the builder's
    /// map is emptied. Empty before the end.
    zsWordlistResults TakeResults();

    /// The number of workers a builder starts for `threads` (as Start takes it).
    static unsigned WorkerCount(unsigned threads);

private:
    struct zsPacket
    {
        zHANDLE m_hText = 0;
        std::wstring m_sName;
    };
    struct zsCount
    {
        uint64_t m_nOccurrences = 0;
        uint64_t m_nTexts = 0;
    };
    void Work();
    // Counts one text; false when it could not be read (message in error).
    bool Count(const zsPacket& packet, zcCorpusTextReader& reader, zcWordCounter& counter, std::wstring& error);

    CCorpus* m_pCorpus = nullptr;
    mutable std::mutex m_Mutex;
    std::deque<zsPacket> m_Pending;
    size_t m_nAdded = 0, m_nDone = 0, m_nUnreadable = 0;
    uint64_t m_nTokens = 0;
    bool m_bFinished = false;
    // The list, in parts by the word's hash, each behind its own lock: workers merging their texts
    // at the same time mostly meet in different parts. m_nTypes counts the words of all parts.
    static constexpr size_t kParts = 64;
    struct zsPart
    {
        std::mutex m_Mutex;
        std::unordered_map<std::wstring, zsCount> m_Map;
    };
    std::unique_ptr<zsPart[]> m_pParts = std::make_unique<zsPart[]>(kParts);
    std::atomic<uint64_t> m_nTypes{0};
    std::vector<std::wstring> m_Unreadable;
    std::wstring m_sError;
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_Threads;
};
