/*
 * Tests of the panel that polls a word source, searches its text in the open document and in side
 * documents, and writes an HTML page of the matches. The first part checks the word combinations
 * around a cursor by table and by a computed sentence. The rest goes through one fixture: a test
 * sets the scripted source, the options or the environment, calls Tick, and checks the returned
 * tick kind, the page, the list of searches and the match results. State carries over from tick to
 * tick, so the order of calls in a test matters, and many tests move the cursor by a letter to get
 * a rebuild. Tests with a termbase need external tools and are skipped without them.
 */
#include "editor/wordlink/wordpoll.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "editor/formats/tbximporter.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/multidocsearch.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace
{
// Lets paths and other narrow strings, read as UTF-8, go to the functions that take wide strings.
std::wstring W(const std::string& s)
{
    return zFromUTF8(s);
}

// ---- the combinations around the cursor

struct CombinationCase
{
    // Printed with each failed check, because the table's tests are otherwise told apart by their
    // index.
    const char* name;
    const wchar_t* sentence;
    // Character offset of the cursor in the sentence, counted from 0; -1 stands for no cursor.
    int relPos;
    // Expected numbers of combinations that end with the cursor's word, that reach past it on both
    // sides, and that begin with it.
    size_t left, both, right;
    const wchar_t* first;  // the first combination ("" when none)
    const wchar_t* last;
};

// In "a b c d e" offset 4 is the "c". With two words on each side there are 2 left combinations
// ("b c", "a b c"), 2 right ones ("c d", "c d e") and 2 x 2 = 4 that go both ways. The left ones
// start the list and the right ones end it, hence "b c" first and "c d e" last.
const CombinationCase kCombinations[] = {
    {"cursor on the first word", L"house of cards", 1, 0, 0, 2, L"house of", L"house of cards"},
    {"cursor on the last word", L"the old house", 9, 2, 0, 0, L"old house", L"the old house"},
    {"cursor in the middle", L"a b c d e", 4, 2, 4, 2, L"b c", L"c d e"},
    {"cursor on the only word", L"house", 2, 0, 0, 0, L"", L""},
    {"cursor on a blank", L"the house", 3, 0, 0, 0, L"", L""},
    {"no cursor", L"the house", -1, 0, 0, 0, L"", L""},
    {"empty sentence", L"", 0, 0, 0, 0, L"", L""},
    {"punctuation is no word", L"the, house.", 6, 1, 0, 0, L"the house", L"the house"},
};

// Empty because the table row, reached through GetParam, is all the state the test needs.
class Combinations : public testing::TestWithParam<CombinationCase>
{
};

TEST_P(Combinations, AroundTheCursorWord)
{
    const CombinationCase& c = GetParam();
    const std::vector<zsWordCombination> got = zSentenceCombinations(c.sentence, c.relPos);
    // Indexed by eKind, so the three kinds must have the values 0 to 2.
    size_t counts[3] = {0, 0, 0};
    for (const zsWordCombination& k : got)
        ++counts[k.eKind];
    EXPECT_EQ(counts[zsWordCombination::LEFT], c.left) << c.name;
    EXPECT_EQ(counts[zsWordCombination::BOTH], c.both) << c.name;
    EXPECT_EQ(counts[zsWordCombination::RIGHT], c.right) << c.name;
    // front and back of an empty vector are undefined, so an empty result is compared as an empty
    // text instead.
    EXPECT_EQ(got.empty() ? L"" : got.front().sPhrase, std::wstring(c.first)) << c.name;
    EXPECT_EQ(got.empty() ? L"" : got.back().sPhrase, std::wstring(c.last)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, Combinations, testing::ValuesIn(kCombinations));

/// Word i of a sentence of letters only: "waa", "wab", ...
std::wstring Word(int i)
{
    // Two letters count in base 26: Word(15) is "wap" and Word(27) is "wbb". The words stay
    // distinct and made of letters up to i = 675.
    return std::wstring(L"w") + static_cast<wchar_t>(L'a' + i / 26) + static_cast<wchar_t>(L'a' + i % 26);
}

/// Thirty such words; `cursor` receives an offset inside word 15.
std::wstring ThirtyWords(int& cursor)
{
    // The cursor is taken after the blank and before the word is added, so the size is the offset
    // of the word's first letter. Each word with its blank takes 4 characters: word 15 starts at
    // 60 and the cursor becomes 61, its second letter.
    std::wstring sentence;
    for (int i = 0; i < 30; ++i) {
        if (i)
            sentence += L" ";
        if (i == 15)
            cursor = static_cast<int>(sentence.size()) + 1;
        sentence += Word(i);
    }
    return sentence;
}

// Words `from` to `to`, both included, joined by single blanks; empty when `to` is below `from`.
// It builds the expected phrases with the same Word as the sentence.
std::wstring Words(int from, int to)
{
    std::wstring out;
    for (int i = from; i <= to; ++i)
        out += (i > from ? L" " : L"") + Word(i);
    return out;
}

// 30 words, the cursor in the 16th: ten words on each side at most.
TEST(Combinations, ThirtyWordsUseTenOnEachSideInSearchOrder)
{
    int cursor = 0;
    const std::wstring sentence = ThirtyWords(cursor);
    const std::vector<zsWordCombination> got = zSentenceCombinations(sentence, cursor);
    // 10 left, 10 x 10 on both sides and 10 right make 120. Each left width takes 11 places,
    // itself and its ten widenings, so left width k starts at 11 x (k - 1): width 2 at 11, width
    // 10 at 99. The right ones fill 110 to 119.
    ASSERT_EQ(got.size(), 120u);
    // Left 1, then it widened to the right ten times; then left 2, ...
    EXPECT_EQ(got[0].eKind, zsWordCombination::LEFT);
    EXPECT_EQ(got[0].sPhrase, Words(14, 15));
    EXPECT_EQ(got[1].eKind, zsWordCombination::BOTH);
    EXPECT_EQ(got[1].sPhrase, Words(14, 16));
    EXPECT_EQ(got[10].sPhrase, Words(14, 25));
    EXPECT_EQ(got[11].sPhrase, Words(13, 15));
    EXPECT_EQ(got[99].eKind, zsWordCombination::LEFT);
    EXPECT_EQ(got[99].sPhrase, Words(5, 15));
    EXPECT_EQ(got[109].eKind, zsWordCombination::BOTH);
    EXPECT_EQ(got[109].sPhrase, Words(5, 25));
    EXPECT_EQ(got[110].eKind, zsWordCombination::RIGHT);
    EXPECT_EQ(got[110].sPhrase, Words(15, 16));
    EXPECT_EQ(got[119].sPhrase, Words(15, 25));
}

// ---- the tick

/// A word processor and a spreadsheet that answer what the test sets.
class ScriptedSource : public zcWordSource
{
public:
    // The switches start so that a word can be read and a cell cannot; a test that wants a cell
    // sets bCellOk and sCell.
    bool bReady = true;
    bool bWordOk = true;
    zsWordReading reading;
    bool bCellOk = false;
    std::wstring sCell;
    // Count the calls, failed ones included, so that a test can prove that a source was left
    // alone.
    int nWordReads = 0;
    int nCellReads = 0;

    // Starts from a fresh reading, so nothing of an earlier sentence remains. Without a sentence
    // relPos is ignored and the offsets keep their defaults; with one, the range covers the whole
    // sentence.
    void Set(const std::wstring& word, const std::wstring& sentence = L"", int relPos = -1)
    {
        reading = zsWordReading();
        reading.sWord = word;
        reading.sSentence = sentence;
        if (!sentence.empty()) {
            reading.nStart = 0;
            reading.nEnd = static_cast<int>(sentence.size());
            reading.nRelPos = relPos;
        }
    }
    bool WordReady() override { return bReady; }
    // On failure `out` stays as the caller passed it, so the caller has to go by the return value.
    bool ReadWord(zsWordReading& out) override
    {
        ++nWordReads;
        if (bWordOk)
            out = reading;
        return bWordOk;
    }
    // Unlike ReadWord it hands over the text even when it reports failure.
    bool ReadCell(std::wstring& text) override
    {
        ++nCellReads;
        text = sCell;
        return bCellOk;
    }
};

/// Passes the entries whose IDs it lists.
class IdFilter : public zcFilter
{
public:
    // Takes the list by value and moves it in, so the filter owns its IDs and the caller's list
    // need not live on.
    explicit IdFilter(std::vector<moID> ids) : m_aIds(std::move(ids)) {}
    const zGUID& GetGUID() const override
    {
        // The method returns a reference, so the object has to outlive the call; a static one
        // does.
        static const zGUID guid{};
        return guid;
    }
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        return std::find(m_aIds.begin(), m_aIds.end(), node->GetID()) != m_aIds.end();
    }
    std::wstring GetFilterString() override { return L"by ID"; }

private:
    std::vector<moID> m_aIds;
};

// Fills a new document with the sample dictionary. A void function, as ASSERT_EQ requires: a
// failed read is reported to the test framework and not returned. The reader gives 0 on success.
void LoadSample(zcDocument& doc)
{
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    ASSERT_EQ(zReadNativeXMLFile(r, W(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
}

// The process ID keeps test programs that run at the same time from writing to each other's files.
std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "zd_wordpoll_" + std::to_string(getpid()) + "_" + name;
}

/// A termbase from the toolkit's TBX ("en" and "xx" terms); false without the toolkit.
bool LoadTermbase(zcDocument& doc, const std::string& csv)
{
    // The shell's exit status tells whether the converter is on the path. False here makes the
    // calling test skip itself, and a conversion that fails later gives false as well.
    if (std::system("command -v csv2tbx >/dev/null 2>&1") != 0)
        return false;
    const std::string in = TempPath("terms.csv"), out = TempPath("terms.tbx");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the converter reads it.
    std::ofstream(in) << csv;
    if (std::system(("csv2tbx '" + in + "' '" + out + "' >/dev/null 2>&1").c_str()) != 0)
        return false;
    // The importer is attached to the document before it opens and loads the file, and detached
    // before the result is judged. Loading gives 0 on success, and the document must also be
    // recognised as a term document.
    CTBXImporter io{zsTBXImportSettings{}};
    io.AttachDoc(&doc);
    io.OpenDatasource(W(out));
    int progress = 0;
    std::wstring status;
    const bool loaded = io.LoadDictionary(progress, status) == 0;
    io.DetachDoc();
    return loaded && zIsTermDocument(&doc);
}

// Counts occurrences that do not overlap, going on behind each hit: "aa" is in "aaaa" twice.
// `part` must not be empty, or the search would stay at one place for ever.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Gives each test its own sample document, manager, state and poll object, wired together through
// `env`. Tests change these parts and then call Tick; what one tick stored in `state` and `poll`
// is what the next compares with.
class WordPoll : public testing::Test
{
protected:
    // Runs once for the suite. The registry is global, so an exporter is added only when it has
    // none yet.
    static void SetUpTestSuite()
    {
        // The program registers its formatted exporters at start-up; here the core's own stands in.
        if (g_FormattedExporterRegistry.GetNumExporters() == 0)
            g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    }
    void SetUp() override
    {
        LoadSample(sample);
        // Set explicitly because tests rely on both: the word is polled, and the page shows no
        // note about incomplete entries.
        state.m_SearchOptions.bWordOn = true;
        state.m_SearchOptions.bIncludeIncomplete = true;
        env.pDoc = &sample;
        env.pManager = &manager;
    }

    // `page` is handed in again on each tick and keeps its old text when no page is built, so a
    // test that looks for new output must first see PAGE returned.
    zeWordTick Tick() { return poll.Tick(state, results, source, env, page); }

    /// Ticks with the word "house" in a sentence, the cursor on it.
    zeWordTick House()
    {
        // "house" covers offsets 10 to 14 of this sentence, so 11 is inside it. The tests that
        // later set 12 stay in the same word and change the reading only by the cursor.
        source.Set(L"house", L"about the house for", 11);
        return Tick();
    }

    zcDocument sample;
    CMultiDocumentManager manager;
    zcWordWindowState state;
    zsResultsTest results;
    ScriptedSource source;
    zsWordPollEnv env;
    zcWordPoll poll;
    std::string page;
};

TEST_F(WordPoll, ASentenceChangeRebuildsAndAnUnchangedReadingDoesNot)
{
    ASSERT_EQ(House(), zeWordTick::PAGE);
    EXPECT_EQ(state.m_sWordText, L"house");
    EXPECT_NE(page.find("<a href=\"zedra://DOCOMMAND/WORDVALUE_MENU\">house</a>"), std::string::npos);
    // Emptied so that the next check can show that a tick without a change writes nothing.
    page.clear();
    EXPECT_EQ(Tick(), zeWordTick::UNCHANGED);
    EXPECT_TRUE(page.empty());
    // The cursor moved inside the same sentence and word: rebuilt.
    source.reading.nRelPos = 12;
    EXPECT_EQ(Tick(), zeWordTick::PAGE);
    // A failed reading keeps the word; the sentence is gone, which is a change.
    source.bWordOk = false;
    EXPECT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_EQ(state.m_sWordText, L"house");
    EXPECT_EQ(Tick(), zeWordTick::UNCHANGED);
}

TEST_F(WordPoll, NothingIsReadDuringALoadOrWithoutTheWordProcessorsAccess)
{
    env.bLoadRunning = true;
    // House sets a valid reading both times, so it is the running load and then the source's
    // refusal that cause the skip. The read counter below shows that the skip comes before the
    // word is read.
    EXPECT_EQ(House(), zeWordTick::SKIPPED);
    env.bLoadRunning = false;
    source.bReady = false;
    EXPECT_EQ(House(), zeWordTick::SKIPPED);
    EXPECT_EQ(source.nWordReads, 0);
    EXPECT_TRUE(page.empty());
    // WordOn off: the word processor is neither needed nor read; the page still comes.
    state.m_SearchOptions.bWordOn = false;
    // bReady is still false here, so a page proves that readiness counts only while the word
    // option is on.
    EXPECT_EQ(House(), zeWordTick::PAGE);
    EXPECT_EQ(source.nWordReads, 0);
    EXPECT_TRUE(state.m_sWordText.empty());
}

TEST_F(WordPoll, TheCountdownForgetsTheWordAndRebuilds)
{
    ASSERT_EQ(House(), zeWordTick::PAGE);
    source.bWordOk = false;  // the word processor went away
    source.reading = zsWordReading();
    ASSERT_EQ(Tick(), zeWordTick::PAGE);  // the sentence vanished
    ASSERT_EQ(Tick(), zeWordTick::UNCHANGED);
    state.m_nRefreshCountdown = 1000;  // an entry changed
    // The large countdown does not mean a thousand ticks: four pass quietly and the fifth
    // rebuilds. Reading still fails at that point, so the remembered "house" is dropped and the
    // page names an empty word.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Tick(), zeWordTick::UNCHANGED) << i;
    EXPECT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_TRUE(state.m_sWordText.empty());
    EXPECT_NE(page.find("<b></b>: NO RESULTS"), std::string::npos);
}

// The word processor gave the sentence but no word (nothing stored yet): only the combinations.
TEST_F(WordPoll, TheCursorOnTheFirstOrLastWordSearchesOneSideOnly)
{
    source.Set(L"", L"house of cards", 1);
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // Each record is the section's index, a colon and the text searched. The list runs section by
    // section, with the combinations of one section in the order zSentenceCombinations gives them.
    EXPECT_EQ(poll.m_asSearched,
              (std::vector<std::wstring>{L"0:house of", L"0:house of cards", L"1:house of", L"1:house of cards"}));
    // Offset 10 is inside "house", which covers 8 to 12, so there is no word to the right to
    // combine with.
    source.Set(L"", L"the old house", 10);
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_EQ(poll.m_asSearched,
              (std::vector<std::wstring>{L"0:old house", L"0:the old house", L"1:old house", L"1:the old house"}));
}

// With the word read, a combination holding it can find in a dictionary only what the word found:
// it is searched only where terms match as a whole, and the page is the same as with every search.
TEST_F(WordPoll, CombinationsHoldingTheWordAreSearchedOnlyWhereTermsMatchWhole)
{
    zsResultsTest all;
    unsigned counter = 0;
    // The word, followed by its combinations in the order they come for "a kind of house" with the
    // cursor on "kind": left, left widened, then right. The order matters because the expected
    // list is compared entry by entry.
    const std::vector<std::wstring> texts = {L"kind", L"a kind", L"a kind of", L"a kind of house", L"kind of",
                                             L"kind of house"};
    for (int s = 0; s < 2; ++s)
        for (const std::wstring& t : texts)
            DoSearchHelper(&sample, false, nullptr, sample.GetSection(static_cast<unsigned>(s)), t, all, counter,
                           state.m_SearchOptions, nullptr);
    // Keeps the first appearance of each entry, since the searches above add to one result and
    // find the same entries again.
    std::vector<zcNode*> expected;
    for (const zsMatchInfo& m : all.aMatches)
        if (std::find(expected.begin(), expected.end(), m.pEntry) == expected.end())
            expected.push_back(m.pEntry);

    source.Set(L"kind", L"a kind of house", 3);
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_EQ(poll.m_asSearched, (std::vector<std::wstring>{L"0:kind", L"1:kind"}));
    std::vector<zcNode*> got;
    for (const zsMatchInfo& m : results.aMatches)
        got.push_back(m.pEntry);
    // Equal in order too: leaving out the five combinations must neither lose an entry nor move
    // one.
    EXPECT_EQ(got, expected);

    // A side termbase matches whole terms: the combination finds the term "kind of house".
    zcDocument termbase;
    if (!LoadTermbase(termbase, "\"source\",\"target\"\n\"kind of house\",\"Hausart\"\n"))
        GTEST_SKIP() << "translate-toolkit is not installed";
    // This load is asserted and not skipped, because the one before has shown that the converter
    // works here. The manager then takes ownership of the document.
    auto side = std::make_unique<zcDocument>();
    ASSERT_TRUE(LoadTermbase(*side, "\"source\",\"target\"\n\"kind of house\",\"Hausart\"\n"));
    manager.AddDocument(L"/data/kinds.tbx", std::move(side));
    // Offsets 2 to 5 are "kind", so each step of the cursor gives a changed reading with the same
    // word and the same combinations.
    source.reading.nRelPos = 4;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_NE(std::find(poll.m_asSearched.begin(), poll.m_asSearched.end(), L"side whole:kind of house"),
              poll.m_asSearched.end());
    EXPECT_NE(page.find("/data/kinds.tbx"), std::string::npos);

    // A termbase as the open document: its sections are searched for the combinations too.
    env.pDoc = &termbase;
    source.reading.nRelPos = 5;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_NE(std::find(poll.m_asSearched.begin(), poll.m_asSearched.end(), L"0:kind of house"),
              poll.m_asSearched.end());
    EXPECT_NE(page.find(">Edit</a>"), std::string::npos);
}

TEST_F(WordPoll, TheCombinationsOfAllSectionsShareOneBudget)
{
    int cursor = 0;
    const std::wstring sentence = ThirtyWords(cursor);
    // Each reading of the clock is 10 ms later: the budget runs out after about 30 combinations.
    long long clock = 0;
    env.fnNowMs = [&clock] { return clock += 10; };
    // The word is empty, so no plain word search mixes into the list, and a record with a blank in
    // it is a combination.
    source.Set(L"", sentence, cursor);
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // Counted per section by the first character of the record, the section's index.
    size_t combinations[2] = {0, 0};
    for (const std::wstring& s : poll.m_asSearched)
        if (s.find(L' ') != std::wstring::npos)
            ++combinations[s[0] == L'0' ? 0 : 1];
    EXPECT_GT(combinations[0], 25u);
    EXPECT_LT(combinations[0], 35u);
    EXPECT_EQ(combinations[1], 0u) << "the second section starts no combination once the budget is spent";

    // A clock that stands still: all 120 combinations in both sections.
    env.fnNowMs = [] { return 0LL; };
    // 61 becomes 62, the last letter of word 15. The reading has changed, so a page is built, but
    // the 120 combinations stay the same.
    source.reading.nRelPos += 1;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    combinations[0] = combinations[1] = 0;
    for (const std::wstring& s : poll.m_asSearched)
        if (s.find(L' ') != std::wstring::npos)
            ++combinations[s[0] == L'0' ? 0 : 1];
    EXPECT_EQ(combinations[0], 120u);
    EXPECT_EQ(combinations[1], 120u);
}

TEST_F(WordPoll, AnEntryFoundByTheWordAndItsCombinationsIsListedOnce)
{
    // "kind", "a kind", "kind of" and "a kind of house" all find evathar and miqualin.
    source.Set(L"kind", L"a kind of house", 3);
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // The document is part of the key because an entry counts as a repeat only within its own
    // document. insert gives false in `second` for a pair already there, which names the repeated
    // entry.
    std::set<std::pair<zcDocument*, zcNode*>> seen;
    for (const zsMatchInfo& m : results.aMatches)
        EXPECT_TRUE(seen.insert({m.pDoc, m.pEntry}).second) << "entry " << m.pEntry->GetID() << " twice";
    EXPECT_EQ(Count(page, "zedra://[1]L:950/"), 1u);
    EXPECT_EQ(Count(page, "zedra://[1]L:1259/"), 1u);
}

TEST_F(WordPoll, StressModeChangesTheWordTheCellAndTheOptions)
{
    env.bStress = true;
    state.m_SearchOptions.bExcelOn = true;
    // Every chance taken: the first stress word and cell, all three options flipped.
    env.fnRandom = [] { return 0; };
    source.Set(L"house");
    // "test" arrives as the cell's value although the scripted cell reports failure, so stress
    // mode does not depend on a spreadsheet. The third option goes to false because the fixture
    // had switched it on.
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_EQ(state.m_sWordText, L"test");
    EXPECT_EQ(state.m_sExcelValue, L"test");
    EXPECT_TRUE(state.m_SearchOptions.bSubentrySearch);
    EXPECT_TRUE(state.m_SearchOptions.bUseFilters);
    EXPECT_FALSE(state.m_SearchOptions.bIncludeIncomplete);
    // No chance taken: still a rebuild at least every eleventh tick.
    env.fnRandom = [] { return 999; };
    Tick();  // the flips' countdown
    int quiet = 0;
    // Counts the quiet ticks between two rebuilds. A rebuild at the eleventh tick at the latest
    // leaves at most 10 of them, and the lower bound makes sure that the poll does not simply
    // rebuild all the time.
    while (Tick() == zeWordTick::UNCHANGED)
        ++quiet;
    EXPECT_LE(quiet, 10);
    EXPECT_GE(quiet, 8);
    EXPECT_EQ(state.m_sWordText, L"house");
}

TEST_F(WordPoll, ACellTextEqualToTheWordIsSearchedOnce)
{
    state.m_SearchOptions.bExcelOn = true;
    source.bCellOk = true;
    source.sCell = L"house";
    // Without a sentence there are no combinations, so the search list holds just the word and the
    // cell's text.
    source.Set(L"house");
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_EQ(state.m_sExcelValue, L"house");
    // One search per section, not two, although word and cell both hold "house"; the page still
    // shows the cell's own link.
    EXPECT_EQ(poll.m_asSearched, (std::vector<std::wstring>{L"0:house", L"1:house"}));
    EXPECT_NE(page.find("<a href=\"zedra://DOCOMMAND/EXCELVALUE_MENU\">house</a>"), std::string::npos);
    // Another cell text is searched after the word; an empty cell keeps it.
    source.sCell = L"dog";
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_EQ(poll.m_asSearched, (std::vector<std::wstring>{L"0:house", L"0:dog", L"1:house", L"1:dog"}));
    source.sCell = L"";
    EXPECT_EQ(Tick(), zeWordTick::UNCHANGED);
    EXPECT_EQ(state.m_sExcelValue, L"dog");
    // ExcelOn off: the spreadsheet is not read.
    state.m_SearchOptions.bExcelOn = false;
    // The count is taken before the tick and compared after it, as earlier ticks have read the
    // cell already.
    const int reads = source.nCellReads;
    Tick();
    EXPECT_EQ(source.nCellReads, reads);
}

TEST_F(WordPoll, WithoutADocumentThePageHasItsHeaderBoxesAndTheSideDocuments)
{
    env.pDoc = nullptr;
    ASSERT_EQ(House(), zeWordTick::PAGE);
    EXPECT_TRUE(poll.m_asSearched.empty());
    // An option's link carries the value it would switch to, not the present one: word reading and
    // incomplete entries are on and offer OFF, filters and the spreadsheet are off and offer ON.
    for (const char* part : {"zedra://OPEN/", "zedra://CLOSE/", "zedra://DOCOMMAND/MDM", "zedra://OPTION/UseFilters/ON",
                             "zedra://OPTION/IncludeIncomplete/OFF", "zedra://OPTION/ExcelOn/ON",
                             "zedra://OPTION/WordOn/OFF", "zedra://DOCOMMAND/F6", "zedra://DOCOMMAND/F3"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_NE(page.find("<b>house</b>: NO RESULTS [ <a href=\"zedra://ADD/\">Add New</a> ]"), std::string::npos);
    EXPECT_EQ(state.m_sNoResultsText, L"house");

    // A side document: its matches are listed, with its path and no "Edit" or section links.
    auto side = std::make_unique<zcDocument>();
    LoadSample(*side);
    manager.AddDocument(L"/data/side.zddict", std::move(side));
    source.reading.nRelPos = 12;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_EQ(page.find("NO RESULTS"), std::string::npos);
    // The side document alone gives four matches, numbered 1/4 to 4/4, and each carries the path
    // once.
    EXPECT_NE(page.find("1/4: <a href=\"zedra://TEXT_COMMAND_MENU/0\">house</a>"), std::string::npos) << page;
    EXPECT_EQ(Count(page, "<div style=\"font-size:0.8em\">/data/side.zddict</div>"), 4u);
    EXPECT_EQ(page.find("zedra://L"), std::string::npos);
    EXPECT_EQ(page.find("]L"), std::string::npos);
}

TEST_F(WordPoll, AnEmptyWordWithoutMatchesAndTheNotesOfTheOptions)
{
    struct Case
    {
        bool useFilters, includeIncomplete;
        const char* notes;
    };
    // Each text starts right after the add link and ends with the closing tag, so a missing, extra
    // or misplaced note makes the search fail.
    const Case cases[] = {
        {false, true, "Add New</a> ]</div>"},
        {true, true, "Add New</a> ] ['Use filters' is ON]</div>"},
        {false, false, "Add New</a> ] ['Include incomplete' is OFF]</div>"},
        {true, false, "Add New</a> ] ['Use filters' is ON] ['Include incomplete' is OFF]</div>"},
    };
    source.Set(L"");
    for (const Case& c : cases) {
        state.m_SearchOptions.bUseFilters = c.useFilters;
        state.m_SearchOptions.bIncludeIncomplete = c.includeIncomplete;
        // The reading is the same empty word in each round, so the rebuild is asked for directly.
        poll.m_bRefresh = true;
        ASSERT_EQ(Tick(), zeWordTick::PAGE);
        EXPECT_NE(page.find(std::string("<b></b>: NO RESULTS [ <a href=\"zedra://ADD/\">") + c.notes), std::string::npos)
            << c.notes;
        EXPECT_EQ(page.find("zedra://DOCOMMAND/F6"), std::string::npos) << "no link without a word";
    }
}

TEST_F(WordPoll, ASearchWithoutMatchesShowsTheLastMatches)
{
    ASSERT_EQ(House(), zeWordTick::PAGE);
    EXPECT_EQ(page.find("Last matches:"), std::string::npos);
    const std::string withHouse = page;
    source.Set(L"qqqzzz", L"a qqqzzz b", 3);
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // The marker is 20 characters long, so the block starts at last + 20 and runs up to the
    // closing tag before the closing paragraph. It is cut out to be compared as it stands with the
    // earlier page.
    const size_t last = page.find("<p>Last matches:</p>");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(page.find("<b>qqqzzz</b>: NO RESULTS"), std::string::npos);
    // The block is the one the "house" page showed.
    const std::string block = page.substr(last + 20, page.find("</div><p><i>Please") - last - 20);
    EXPECT_NE(withHouse.find(block), std::string::npos);
    EXPECT_NE(block.find("house"), std::string::npos);
}

TEST_F(WordPoll, OnlyTheFirstTwoHundredOfMoreMatchesAreShown)
{
    // "e" is in most headwords and equivalents of the sample's two sections.
    source.Set(L"e");
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    const size_t total = results.aMatches.size();
    ASSERT_GT(total, 200u);
    // The total stays in the numbering even when fewer matches are shown: with 250 matches the
    // first reads "1/250: " and the last one shown "200/250: ". The text therefore appears once
    // per match shown.
    const std::string n = "/" + std::to_string(total) + ": ";
    EXPECT_NE(page.find("<strong>1" + n), std::string::npos);
    EXPECT_NE(page.find("<strong>200" + n), std::string::npos);
    EXPECT_EQ(page.find("<strong>201" + n), std::string::npos);
    EXPECT_EQ(Count(page, n), 200u);
}

TEST_F(WordPoll, EntriesOfTheOpenDocumentLinkIntoTheirSectionWindow)
{
    auto side = std::make_unique<zcDocument>();
    LoadSample(*side);
    manager.AddDocument(L"/data/side.zddict", std::move(side));
    source.Set(L"house");
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // house (section 0, entry 53) and tharsal (section 1, entry 57, equivalent "house") of the
    // open document; the side document's four matches carry no entry links.
    EXPECT_NE(page.find("href=\"zedra://[0]L:53/\""), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"zedra://[1]L:57/\""), std::string::npos);
    // One link into section 0 and three into section 1 make the open document's four matches, the
    // same number as the side document's paths below.
    EXPECT_EQ(Count(page, "zedra://[0]L:"), 1u);
    EXPECT_EQ(Count(page, "zedra://[1]L:"), 3u);  // tharsal, evathar, miqualin
    EXPECT_EQ(page.find("\"zedra://L"), std::string::npos);
    EXPECT_EQ(Count(page, "/data/side.zddict"), 4u);
    // The rendering: headword, then the equivalents in green.
    EXPECT_NE(page.find("<font color=\"008800\">tharsal</font>"), std::string::npos);
    // The section link reads back as the window's section link of that entry.
    const zsWordLink link = zParseWordLink(L"zedra://[1]L:57/");
    EXPECT_EQ(link.eKind, zsWordLink::SECTION);
    EXPECT_EQ(link.nSection, 1);
    EXPECT_EQ(link.nNodeId, 57);
}

TEST_F(WordPoll, AnEntryThatCannotBeLoadedGivesUpThePage)
{
    ASSERT_EQ(House(), zeWordTick::PAGE);
    const std::string before = page;
    env.fnLoadEntry = [](zcEntry*) { return false; };
    source.reading.nRelPos = 12;
    EXPECT_EQ(Tick(), zeWordTick::GIVEN_UP);
    // The old page is still whole, so the panel can go on showing it after a tick that gave up.
    EXPECT_EQ(page, before);
    // Loading works again, yet the next tick stays quiet: the reading with offset 12 was already
    // taken as seen by the tick that gave up.
    env.fnLoadEntry = {};
    EXPECT_EQ(Tick(), zeWordTick::UNCHANGED) << "a given-up page waits for the next change";
}

TEST_F(WordPoll, UseFiltersListsOnlyEntriesPassingTheSectionsFilter)
{
    IdFilter filter({57});
    sample.SetFilter(1, &filter);
    source.Set(L"house");
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // The filter is set but the option is off, so it has no effect yet: one match in section 0 and
    // three in section 1.
    EXPECT_EQ(results.aMatches.size(), 4u);
    state.m_SearchOptions.bUseFilters = true;
    // The reading does not change between the two ticks, so the countdown brings the rebuild; 1
    // runs out at the next tick.
    state.m_nRefreshCountdown = 1;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    ASSERT_EQ(results.aMatches.size(), 2u);  // section 0 has no filter
    EXPECT_EQ(results.aMatches[0].pEntry->GetID(), 53u);
    EXPECT_EQ(results.aMatches[1].pEntry->GetID(), 57u);
    EXPECT_NE(page.find("Use filters: ON"), std::string::npos);
    // The filter lives on this function's stack while the document belongs to the fixture, so it
    // is taken out before it goes.
    sample.SetFilter(1, nullptr);
}

TEST_F(WordPoll, NobodyLoggedOnSearchesNoSection)
{
    zcUserManager* users = sample.GetUserManager();
    ASSERT_TRUE(users);
    // With user management on and the new user logged off, no section is searched, but the page is
    // still built and says that nothing was found.
    users->SetEnabled(true);
    ASSERT_TRUE(users->AddUser(L"ann", L"secret", L"", L""));
    users->Logoff(false);
    ASSERT_EQ(House(), zeWordTick::PAGE);
    EXPECT_TRUE(poll.m_asSearched.empty());
    EXPECT_NE(page.find("NO RESULTS"), std::string::npos);
    ASSERT_TRUE(users->Logon(L"ann", L"secret"));
    // Logging on does not alter the reading, so the cursor is moved to get a new page.
    source.reading.nRelPos = 12;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_FALSE(results.aMatches.empty());
}

TEST_F(WordPoll, ADarkHeadwordBackgroundGivesLightBlueLinks)
{
    EXPECT_NE(zGetWordPanelCSS(&sample).find("a.keepcolor{color:inherit;}"), std::string::npos);
    // Compared before the test changes a colour: without a document the style sheet is the same as
    // for the unchanged sample.
    EXPECT_EQ(zGetWordPanelCSS(nullptr), zGetWordPanelCSS(&sample));
    zcStyle* lemma = sample.GetCurrentStyles() ? sample.GetCurrentStyles()->FindElementStyleByID(4) : nullptr;
    ASSERT_TRUE(lemma);
    struct Case
    {
        const wchar_t* colour;
        bool dark;
    };
    for (const Case& c : {Case{L"202040", true}, Case{L"F0F0F0", false}, Case{L"", false}}) {
        lemma->SetColourB(c.colour);
        const std::string css = zGetWordPanelCSS(&sample);
        // The light blue and the "keepcolor" rule exclude each other, so each case checks both. An
        // empty colour counts as not dark.
        EXPECT_EQ(css.find("#5060FF") != std::string::npos, c.dark) << zToUTF8(c.colour);
        EXPECT_EQ(css.find("keepcolor") == std::string::npos, c.dark) << zToUTF8(c.colour);
    }
    lemma->SetColourB(L"202040");
    ASSERT_EQ(House(), zeWordTick::PAGE);
    EXPECT_NE(page.find("a{color:#5060FF;text-decoration:none;}"), std::string::npos);
}

TEST_F(WordPoll, DeveloperHeaderAndIconsAppearOnlyWhenGiven)
{
    ASSERT_EQ(House(), zeWordTick::PAGE);
    EXPECT_FALSE(std::regex_search(page, std::regex("\\[[0-9]+ms,matches=[0-9]+\\]")));
    EXPECT_EQ(page.find("<img"), std::string::npos);
    env.bDeveloper = true;
    env.sWordImageURL = L"file:///data/Images/Menu/W.png";
    env.sCellImageURL = L"file:///data/Images/Menu/E.png";
    source.reading.nRelPos = 12;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // The number in the header must be the number of matches in the results, so it is put into the
    // pattern; the time can be any number of digits.
    EXPECT_TRUE(std::regex_search(page, std::regex("\\[[0-9]+ms,matches=" + std::to_string(results.aMatches.size()) +
                                                   "\\]")));
    EXPECT_EQ(Count(page, "file:///data/Images/Menu/W.png"), 2u);
    EXPECT_EQ(Count(page, "file:///data/Images/Menu/E.png"), 1u);
    EXPECT_NE(page.find("style=\"display:inline-block\" title=\"The current word"), std::string::npos);
}

TEST_F(WordPoll, TheTimingKeysOfARebuild)
{
    state.m_SearchOptions.bExcelOn = true;
    source.bCellOk = true;
    source.sCell = L"dog";
    ASSERT_EQ(House(), zeWordTick::PAGE);
    // A word search is filed under the section's index and the text, a cell search likewise under
    // its own name; reading, the sentence search and the page's generation have one key each.
    const auto timings = g_SearchTimings.Get();
    for (const wchar_t* key : {L"Word.GetWordText", L"Excel.GetCellValue", L"Search_WordText[0]:house",
                               L"Search_WordText[1]:house", L"Search_ExcelValue[1]:dog", L"SentenceSearch",
                               L"Word.GenHTML"})
        EXPECT_TRUE(timings.count(key)) << zToUTF8(key);
}

TEST_F(WordPoll, TermbaseMatchesOfTheOpenDocumentCarryEdit)
{
    zcDocument termbase;
    if (!LoadTermbase(termbase, "\"source\",\"target\"\n\"house\",\"Haus\"\n\"home\",\"Haus\"\n"))
        GTEST_SKIP() << "translate-toolkit is not installed";
    env.pDoc = &termbase;
    // Indexed by the target language: its element is named in the header, and "Haus" is a target term.
    zcElement* target = termbase.GetDTD()->FindElementByName(L"xx");
    ASSERT_TRUE(target);
    // The attribute belongs to the termbase's DTD, so it is set and cleared together with the
    // document it comes from.
    env.pIndexBy = target->FindAttributeByName(L"Term");
    source.Set(L"Haus");
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    EXPECT_NE(page.find("Search all terminology languages: OFF</a> ] <b>xx</b></div>"), std::string::npos);
    EXPECT_EQ(page.find("Subentry search"), std::string::npos);
    ASSERT_EQ(results.aMatches.size(), 2u);
    EXPECT_EQ(Count(page, ">Edit</a> ] <span style=\"color:green\"><b>&gt;&gt;</b></span> "), 2u);
    const std::string first = "zedra://EDIT:" + std::to_string(results.aMatches[0].pEntry->GetID()) + "/";
    EXPECT_NE(page.find(first), std::string::npos);
    // Every term shown is a result string with its own menu link, the two languages joined by a bullet.
    ASSERT_EQ(state.m_asResultStrings.size(), 4u);
    EXPECT_EQ(state.m_asResultStrings[0], L"home");  // the termbase keeps its entries sorted
    EXPECT_EQ(state.m_asResultStrings[1], L"Haus");
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(page.find("href=\"zedra://RESULTSTRING_POPUP/" + std::to_string(i) + "\""), std::string::npos);
    EXPECT_EQ(Count(page, " &bull; "), 2u);

    // The same termbase as a side document: the terms without "Edit".
    auto side = std::make_unique<zcDocument>();
    ASSERT_TRUE(LoadTermbase(*side, "\"source\",\"target\"\n\"house\",\"Haus\"\n"));
    manager.AddDocument(L"/data/side.tbx", std::move(side));
    env.pDoc = nullptr;
    env.pIndexBy = nullptr;
    source.reading.nRelPos = 3;
    ASSERT_EQ(Tick(), zeWordTick::PAGE);
    // Just the side termbase is left to search, and it holds the single pair house and Haus.
    ASSERT_EQ(results.aMatches.size(), 1u);
    EXPECT_EQ(page.find(">Edit</a>"), std::string::npos);
    EXPECT_NE(page.find("zedra://RESULTSTRING_POPUP/0"), std::string::npos);
}

TEST_F(WordPoll, ATermbaseIsSearchedByItsIndexByLanguageUnlessAllAreAsked)
{
    zcDocument termbase;
    // "Haus" is a target term in the first row and a source term in the second, so the number of
    // matches shows which languages were searched.
    if (!LoadTermbase(termbase, "\"source\",\"target\"\n\"house\",\"Haus\"\n\"Haus\",\"home\"\n"))
        GTEST_SKIP() << "translate-toolkit is not installed";
    // The target language's term field as the index-by attribute.
    zcElement* target = termbase.GetDTD()->FindElementByName(L"xx");
    ASSERT_TRUE(target);
    zcAttribute* term = target->FindAttributeByName(L"Term");
    ASSERT_TRUE(term);
    unsigned counter = 0;
    CSearchOptions options;
    options.bPartialTermMatches = true;
    zsResultsTest r;
    DoSearchHelper(&termbase, true, term, termbase.GetSection(0), L"haus", r, counter, options, nullptr);
    EXPECT_EQ(r.aMatches.size(), 1u) << "only the target terms";
    options.bSearchAllTermLanguages = true;
    // DoSearchHelper adds to the result it is given, so each search starts with a fresh one.
    r = zsResultsTest();
    DoSearchHelper(&termbase, true, term, termbase.GetSection(0), L"haus", r, counter, options, nullptr);
    EXPECT_EQ(r.aMatches.size(), 2u);
    // Without an index-by attribute every term field counts.
    options.bSearchAllTermLanguages = false;
    r = zsResultsTest();
    DoSearchHelper(&termbase, true, nullptr, termbase.GetSection(0), L"haus", r, counter, options, nullptr);
    EXPECT_EQ(r.aMatches.size(), 2u);
}

TEST_F(WordPoll, ThePageIsValidHTML)
{
    if (std::system("/usr/bin/python3 -c 'import html5lib' 2>/dev/null") != 0)
        GTEST_SKIP() << "html5lib is not installed";
    env.sWordImageURL = L"file:///data/W.png";
    env.sCellImageURL = L"file:///data/E.png";
    state.m_SearchOptions.bExcelOn = true;
    source.bCellOk = true;
    // Holds the characters that HTML gives a meaning to. They must be escaped in the page and come
    // back unchanged when it is parsed.
    source.sCell = L"a <b> & \"c\"";
    ASSERT_EQ(House(), zeWordTick::PAGE);
    const std::string path = TempPath("page.html");
    // Binary mode keeps the page's bytes as they are, and the temporary stream closes the file
    // before the parser opens it.
    std::ofstream(path, std::ios::binary) << page;
    // In strict mode the parser raises an exception at a parse error, so Python ends with a status
    // other than 0. Otherwise the text of the body goes to the file read below, where error output
    // would land too.
    const std::string check = "/usr/bin/python3 -c \"import html5lib,sys; p=html5lib.HTMLParser(strict=True, namespaceHTMLElements=False); "
                              "d=p.parse(open(sys.argv[1],'rb').read()); "
                              "print(''.join(d.find('body').itertext()))\" '" + path + "' > '" + path + ".txt' 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << page;
    std::ifstream in(path + ".txt");
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("a <b> & \"c\""), std::string::npos) << text;
}
} // namespace
