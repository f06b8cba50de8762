#pragma once
// The integration window's poll, window-free: one tick reads the word processor and the
// spreadsheet through a zcWordSource, decides whether anything changed, and when something did
// searches the open document and the side documents and writes the window's page.
//
// Searches of a rebuild, in order: for every section of the open document the word, the cell text
// (when it is not the word) and the word combinations around the cursor (see
// zSentenceCombinations; those of the first section's pass also over the side documents); then the
// side documents for the word and for the cell text. The combinations of all sections share one
// time budget: once it is spent no further combination is started. A combination that holds the
// word is searched only where fields match as a whole (terms and units without partial matches):
// elsewhere it can find nothing the word did not. The same entry found twice is listed once.
// Timings go to g_SearchTimings.
//
// Page: the header bar with the search options, the spreadsheet box, the word box with the F6 and
// F3 links, then the matches (at most kWordPageMaxShown, numbered "i/n"), or "NO RESULTS" with the
// "Add New" link and the last page's matches. An entry of the open document is rendered with links
// into its section window ("zedra://[<section>]L..."); a side document's entry without them. Every
// text from a document or the word processor is escaped; the page is UTF-8.
#include <functional>
#include <string>
#include <vector>

#include "editor/wordlink/wordwindow.h"
#include "quendle/filter/multisearch.h"

class CMultiDocumentManager;
class zcAttribute;
class zcDocument;
class zcEntry;

/// One reading of the word processor: the word or selection, and the sentence around the cursor
/// with its start and end and the cursor's offset in it (-1 for none).
struct zsWordReading
{
    std::wstring sWord;
    std::wstring sSentence;
    int nStart = -1;
    int nEnd = -1;
    int nRelPos = -1;
};

/// Where the poll reads from: the word processor and the spreadsheet the user runs.
class zcWordSource
{
public:
    virtual ~zcWordSource() = default;
    /// False while the word processor's access is not set up: a tick with WordOn does nothing.
    virtual bool WordReady() = 0;
    /// The word at the cursor; false when nothing was read.
    virtual bool ReadWord(zsWordReading& reading) = 0;
    /// The text of the spreadsheet's active cell; false when there is no spreadsheet or the
    /// reading failed.
    virtual bool ReadCell(std::wstring& text) = 0;
};

/// One word combination around the cursor word: left of it (ending with it), both sides, or
/// right of it (starting with it).
struct zsWordCombination
{
    enum Kind
    {
        LEFT,
        BOTH,
        RIGHT
    } eKind = LEFT;
    std::wstring sPhrase;  ///< the words joined by one blank
};

/// Words used at most on each side of the cursor word.
constexpr int kWordCombinationSide = 10;
/// Matches rendered at most; the header still counts them all.
constexpr int kWordPageMaxShown = 200;
/// The time the combinations of one rebuild may take before no further one is started.
constexpr int kWordSentenceBudgetMs = 300;

/// The combinations of `sentence` around the word holding offset `relPos`, in search order: for
/// each left length j (1..left) the left phrase, then that phrase extended by 1..right words; then
/// the right phrases 1..right. Left and right are at most kWordCombinationSide. None when no word
/// holds the offset; the cursor word alone is never one.
std::vector<zsWordCombination> zSentenceCombinations(const std::wstring& sentence, int relPos);

/// The page's extra style rules: links without underline and the "keepcolor" class, or, when the
/// document's current style set gives the headword element a dark background, light-blue links.
std::string zGetWordPanelCSS(zcDocument* doc);

/// What a tick needs from the program.
struct zsWordPollEnv
{
    zcDocument* pDoc = nullptr;                 ///< the open document (may be null)
    CMultiDocumentManager* pManager = nullptr;  ///< the side documents (may be null)
    zcAttribute* pIndexBy = nullptr;            ///< the entry lists' index-by attribute
    bool bLoadRunning = false;                  ///< a load on demand is running: skip the tick
    bool bStress = false;                       ///< stress tests run: random words and options
    bool bDeveloper = false;                    ///< running from the source tree: timing header
    std::wstring sAppName = L"Zedra";
    std::wstring sWordImageURL;                 ///< the word processor's icon, "" for none
    std::wstring sCellImageURL;                 ///< the spreadsheet's icon, "" for none
    std::function<int()> fnRandom;              ///< stress mode's random numbers (rand)
    std::function<long long()> fnNowMs;         ///< the budget's clock (default: steady clock)
    std::function<bool(zcEntry*)> fnLoadEntry;  ///< loads an entry to render (default: loaded)
};

/// The outcome of one tick.
enum class zeWordTick
{
    SKIPPED,   ///< a load on demand, or WordOn without the word processor's access: nothing read
    UNCHANGED, ///< read, nothing changed: no search, no page
    PAGE,      ///< searched and `page` written
    GIVEN_UP   ///< a match's entry could not be loaded or was deleted: no page this tick
};

/// The poll's memory across ticks.
class zcWordPoll
{
public:
    /// Runs one tick on the window's state; the matches go to `results`.
    zeWordTick Tick(zcWordWindowState& state, zsResultsTest& results, zcWordSource& source,
                    const zsWordPollEnv& env, std::string& page);

    /// Set when the next tick rebuilds whatever it reads (a new window starts so).
    bool m_bRefresh = true;
    std::wstring m_sLastSentence;
    int m_nLastStart = -1;
    int m_nLastEnd = -1;
    int m_nLastRelPos = -1;
    /// The last page's matches block, shown under "Last matches:" after a search without any.
    std::string m_sLastMatchesHTML;
    /// What the last rebuild searched, in order: "<section>:<text>", "side:<text>" or, for the
    /// side documents matched as a whole only, "side whole:<text>".
    std::vector<std::wstring> m_asSearched;

private:
    void Search(zcWordWindowState& state, zsResultsTest& results, const zsWordPollEnv& env);
    bool WritePage(zcWordWindowState& state, const zsResultsTest& results, const zsWordPollEnv& env,
                   std::string& page);
    int m_nStressTicks = 0;
    unsigned m_nCounter = 0;
};
