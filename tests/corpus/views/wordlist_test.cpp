// The word list builder on small corpora, its rows, status line, cells and file.
#include "corpus/views/wordlist.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "Shared/corpus/text.h"
#include "Shared/corpus/wordlist.h"
#include "tests/Shared/corpus/corpus_env.h"

namespace {

using Clock = std::chrono::steady_clock;

// The builders in these tests are locals of the test body while the corpus is a member here, so a
// builder and its workers are gone before the corpus they count is destroyed.
class Wordlist : public CorpusEnvTest
{
protected:
    // Writes the bytes to a real file first and then registers it under its bare name with UTF-8
    // given, so the builder reads it from disk as it would a user's text. The returned pointer
    // identifies the text when a test chooses or removes it.
    CText* Add(const std::string& name, const std::string& bytes, const std::wstring& language = L"")
    {
        return m_corpus.AddText(W(Write(m_data / name, bytes)), zFromUTF8(name), L"", false, language, L"utf-8");
    }
    // Builds to the end (bounded) and takes the list.
    static zsWordlistResults Build(zcWordlistBuilder& b, CCorpus* corpus, const std::vector<CText*>* texts,
                                   unsigned threads)
    {
        b.Start(corpus, texts, threads);
        // Start returns while the workers may still be counting, so the end has to be polled for.
        // With the deadline, a build that hangs fails the expectation after the loop instead of
        // blocking the whole test run.
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!b.IsFinished() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(b.IsFinished());
        return b.TakeResults();
    }
    static const zsWordlistRow* Find(const zsWordlistResults& r, const std::wstring& word)
    {
        for (const zsWordlistRow& row : r.m_Rows)
            if (row.m_sWord == word)
                return &row;
        return nullptr;
    }
    CCorpus m_corpus{nullptr, 0, L"wordlist"};
};

TEST_F(Wordlist, CountsOccurrencesAndTextsOnAnyNumberOfWorkers)
{
    Add("a.txt", "zebra zebra lion\nzebra zebra zebra\n");
    Add("b.txt", "lion tiger\n");
    Add("c.txt", "Zebra zebra\nzebra\n");
    // The result must not depend on how the texts are shared out: one worker takes all three, two
    // have to divide them, and eight are more than there are texts.
    for (unsigned threads : {1u, 2u, 8u}) {
        zcWordlistBuilder b;
        const zsWordlistResults r = Build(b, &m_corpus, nullptr, threads);
        // zebra is 5 in a.txt plus 2 in c.txt, so 7 in 2 texts, and the total is 7 + 2 + 1 + 1 =
        // 11. Case is kept, so Zebra has a row of its own, and at equal counts it precedes tiger
        // because 'Z' (0x5A) sorts before 't' (0x74).
        const std::vector<zsWordlistRow> want = {
            {L"zebra", 7, 2}, {L"lion", 2, 2}, {L"Zebra", 1, 1}, {L"tiger", 1, 1}};
        EXPECT_EQ(r.m_Rows, want) << threads;
        EXPECT_EQ(r.m_nTotal, 11u) << threads;
        const zsWordlistProgress p = b.GetProgress();
        EXPECT_EQ(p.m_nDone, 3u);
        EXPECT_EQ(p.m_nAdded, 3u);
        EXPECT_EQ(p.m_nUnreadable, 0u);
        EXPECT_DOUBLE_EQ(p.m_dProgress, 1.0);
        // Build has already taken the list, so this second call must find nothing left.
        EXPECT_TRUE(b.TakeResults().m_Rows.empty()) << "the map is handed over once";
    }
}

TEST_F(Wordlist, CountsOnlyTheChosenTexts)
{
    CText* a = Add("a.txt", "one two\n");
    Add("b.txt", "three\n");
    CText* c = Add("c.txt", "two\n");
    const std::vector<CText*> chosen = {a, c};
    zcWordlistBuilder b;
    const zsWordlistResults r = Build(b, &m_corpus, &chosen, 0);
    // "two" occurs once in each chosen text, giving 2 in 2 texts. The "three" of b.txt must not
    // show up, nor may b.txt count among the texts added.
    const std::vector<zsWordlistRow> want = {{L"two", 2, 2}, {L"one", 1, 1}};
    EXPECT_EQ(r.m_Rows, want);
    EXPECT_EQ(b.GetProgress().m_nAdded, 2u);
}

TEST_F(Wordlist, AMissingFileCountsAsUnreadableNotAsATextWithoutWords)
{
    Add("a.txt", "kept words\n");
    const std::filesystem::path gone = Write(m_data / "gone.txt", "lost words\n");
    m_corpus.AddText(W(gone), L"gone.txt", L"", false, L"", L"utf-8");
    // The file goes only after its text was added, so the corpus still lists a text that can no
    // longer be opened.
    std::filesystem::remove(gone);
    zcWordlistBuilder b;
    const zsWordlistResults r = Build(b, &m_corpus, nullptr, 2);
    const std::vector<zsWordlistRow> want = {{L"kept", 1, 1}, {L"words", 1, 1}};
    EXPECT_EQ(r.m_Rows, want);
    const zsWordlistProgress p = b.GetProgress();
    // Done includes the texts that could not be read, so the number of texts really counted is
    // done minus unreadable, here 2 - 1 = 1.
    EXPECT_EQ(p.m_nDone, 2u);
    EXPECT_EQ(p.m_nUnreadable, 1u);
    ASSERT_EQ(b.GetUnreadable().size(), 1u);
    EXPECT_NE(b.GetUnreadable()[0].find(L"gone.txt"), std::wstring::npos);
    EXPECT_NE(zFormatWordlistStatus(p, {}, 0).find(L" | unreadable: 1"), std::wstring::npos);
}

TEST_F(Wordlist, NothingToCountFinishesAtOnceWithAnEmptyList)
{
    CCorpus empty(nullptr, 0, L"empty");
    const std::vector<CText*> none;
    // A null list of texts stands for the whole corpus, while a list that is present but empty
    // chooses nothing. Both have to end well when there is no text, and so does a null corpus.
    struct Case
    {
        CCorpus* corpus;
        const std::vector<CText*>* texts;
    } cases[] = {{&empty, nullptr}, {&m_corpus, &none}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        zcWordlistBuilder b;
        b.Start(c.corpus, c.texts);
        // Checked straight after Start, without the polling of Build: with no text to wait for,
        // the builder must already be finished when Start returns. Progress is then 1.0 although 0
        // of 0 texts were done.
        EXPECT_TRUE(b.IsFinished());
        EXPECT_TRUE(b.TakeResults().m_Rows.empty());
        EXPECT_DOUBLE_EQ(b.GetProgress().m_dProgress, 1.0);
        EXPECT_TRUE(b.GetError().empty());
    }
}

// Many texts are queued, all of the corpus or all chosen, each once (how long queuing takes is the
// word list bench's).
TEST_F(Wordlist, QueuingManyTextsQueuesEachOnceForAllOrForChosenTexts)
{
    constexpr size_t kTexts = 200000;
    std::vector<CText*> all;
    // Only the length of the queue matters here, so the paths lead nowhere and no 200000 files
    // have to be written.
    for (size_t i = 0; i < kTexts; ++i)
        all.push_back(m_corpus.AddText(L"/no/such/folder/t" + std::to_wstring(i) + L".txt", L"", L"", false));
    // The casts give both entries the same type, without which the braced list has no element type
    // to deduce.
    for (const std::vector<CText*>* texts : {(const std::vector<CText*>*)nullptr, (const std::vector<CText*>*)&all}) {
        zcWordlistBuilder b;
        b.Start(&m_corpus, texts, 1);
        // Read without waiting for any counting, so the whole queue must be filled before Start
        // returns.
        EXPECT_EQ(b.GetProgress().m_nAdded, kTexts) << (texts ? "chosen texts" : "all texts");
    }
}

TEST_F(Wordlist, WorkerCountIsTheHardwareCountWithinOneAndSixtyFour)
{
    // A request within the range is taken as it is and 1000 is cut to 64. For 0 the answer depends
    // on the machine, so only the bounds can be tested.
    EXPECT_EQ(zcWordlistBuilder::WorkerCount(1), 1u);
    EXPECT_EQ(zcWordlistBuilder::WorkerCount(1000), 64u);
    EXPECT_GE(zcWordlistBuilder::WorkerCount(0), 1u);
    EXPECT_LE(zcWordlistBuilder::WorkerCount(0), 64u);
}

// A text too large for the memory cache, read line by line: stopping the builder (as deleting it
// does) while a worker counts it ends the count there, the text cut short left out of the list.
TEST_F(Wordlist, StoppingTheBuilderWhileItCountsEndsTheCountThere)
{
    // Added first and counted by a single worker, the small text is done before the large one is
    // begun.
    Add("first.txt", "small\n");
    std::string big;
    const std::string line = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda\n";
    // Each line is 64 bytes with 11 words, so 48 MB make 786432 lines and over 8 million words,
    // enough for the stop to arrive while they are being counted.
    while (big.size() < 48u * 1024 * 1024)
        big += line;
    Add("big.txt", big);
    auto b = std::make_unique<zcWordlistBuilder>();
    b->Start(&m_corpus, nullptr, 1);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    // Yielding instead of sleeping keeps the gap between the end of the small text and the call of
    // Stop short.
    while (b->GetProgress().m_nDone < 1 && Clock::now() < deadline)
        std::this_thread::yield();
    // If the large text were done too, this would be 2 and the checks below would say nothing
    // about stopping, so the test ends here in that case.
    ASSERT_EQ(b->GetProgress().m_nDone, 1u) << "the small text first, the large one still counting";
    b->Stop();
    const zsWordlistProgress p = b->GetProgress();
    EXPECT_EQ(p.m_nDone, 1u) << "the large text was counted to its end";
    // The one token is "small". Words already read from the large text must not leak into the
    // totals.
    EXPECT_EQ(p.m_nTokens, 1u);
    // A stopped build never reports itself finished, so a loop that waits for the end alone would
    // not return after Stop.
    EXPECT_FALSE(p.m_bFinished);
    b.reset();
}

// Builders deleted at any moment (before a worker took a text, while one counts, after the end)
// leave nothing behind that changes the next count of the same corpus.
TEST_F(Wordlist, BuildersDeletedAtAnyMomentLeaveTheNextCountIntact)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "w" + std::to_string(i % 97) + " ";
    for (int i = 0; i < 6; ++i)
        Add("t" + std::to_string(i) + ".txt", text + "\n");
    for (int round = 0; round < 20; ++round) {
        zcWordlistBuilder b;
        // The rounds go through 1 to 4 workers, and the wait grows from no yield in round 0 to 950
        // in round 19. The builder is destroyed at the closing brace of each round, so that moment
        // falls at different stages of the count.
        b.Start(&m_corpus, nullptr, 1 + round % 4);
        for (int spin = 0; spin < round * 50; ++spin)
            std::this_thread::yield();
    }
    zcWordlistBuilder b;
    const zsWordlistResults r = Build(b, &m_corpus, nullptr, 3);
    // The words are w0 to w96 and each text holds them all, hence 97 rows with 6 texts each and a
    // total of 6 * 20000 = 120000. Anything left by a deleted builder would raise these numbers.
    ASSERT_EQ(r.m_Rows.size(), 97u);
    EXPECT_EQ(r.m_nTotal, 6u * 20000);
    for (const zsWordlistRow& row : r.m_Rows)
        EXPECT_EQ(row.m_nTexts, 6u) << zToUTF8(row.m_sWord);
}

// Eight workers merge the same words into the list's parts while the window thread polls the
// progress and removes texts: every text that was counted is in every word's counts, once.
TEST_F(Wordlist, TextsRemovedWhileEightWorkersCountLeaveEveryCountedTextWhole)
{
    constexpr int kWords = 700, kTexts = 240;
    std::string text;
    uint64_t perText = 0;
    // Word i is written i % 5 + 1 times, so every five words add 1 + 2 + 3 + 4 + 5 = 15 tokens and
    // the 700 words make 2100 tokens per text. The third occurrence of a word ends the line, which
    // spreads a word's count over several lines.
    for (int i = 0; i < kWords; ++i)
        for (int k = 0; k <= i % 5; ++k, ++perText)
            text += "w" + std::to_string(i) + (k % 3 == 2 ? "\n" : " ");
    std::vector<CText*> texts;
    for (int i = 0; i < kTexts; ++i)
        texts.push_back(Add("t" + std::to_string(i) + ".txt", text + "\n"));
    zcWordlistBuilder b;
    b.Start(&m_corpus, nullptr, 8);
    size_t removed = 0, lastDone = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!b.IsFinished() && Clock::now() < deadline) {
        const zsWordlistProgress p = b.GetProgress();
        // Polled while the workers run, the number of texts done may stand still but must never
        // fall.
        EXPECT_GE(p.m_nDone, lastDone);
        lastDone = p.m_nDone;
        // Removes up to 80 texts, every third one from the end: index 239, then 236, down to 2.
        // Starting at the back makes it likely that a text is removed before a worker has reached
        // it.
        if (removed < texts.size() / 3)
            m_corpus.RemoveTextByText(texts[texts.size() - 1 - 3 * removed++]);
        std::this_thread::yield();
    }
    ASSERT_TRUE(b.IsFinished());
    const zsWordlistProgress p = b.GetProgress();
    // A removed text still counts as done and is listed as unreadable, so done reaches 240 however
    // many were removed in time. How many were counted differs from run to run, and the
    // expectations below are therefore multiples of that number.
    EXPECT_EQ(p.m_nDone, size_t(kTexts));
    const uint64_t counted = p.m_nDone - p.m_nUnreadable;
    ASSERT_GT(counted, 0u);
    // A text left out was removed, and the user is told so, not sent to convert it.
    for (const std::wstring& e : b.GetUnreadable())
        EXPECT_NE(e.find(L": removed from the corpus while the list was being made"), std::wstring::npos) << zToUTF8(e);
    const zsWordlistResults r = b.TakeResults();
    ASSERT_EQ(r.m_Rows.size(), size_t(kWords));
    EXPECT_EQ(r.m_nTotal, counted * perText);
    EXPECT_EQ(p.m_nTypes, uint64_t(kWords));
    for (const zsWordlistRow& row : r.m_Rows) {
        // The word carries its own expected count: w12 gives 12 % 5 + 1 = 3 occurrences per
        // counted text. A text merged only in part or merged twice breaks the equality for some
        // word.
        const int i = std::stoi(zToUTF8(row.m_sWord.substr(1)));
        EXPECT_EQ(row.m_nTexts, counted) << zToUTF8(row.m_sWord);
        EXPECT_EQ(row.m_nCount, counted * uint64_t(i % 5 + 1)) << zToUTF8(row.m_sWord);
    }
}

TEST(WordlistRows, SortByCountThenUTF16Order)
{
    // The number of texts is left out of the rows because it has no part in the order.
    struct Case
    {
        std::vector<zsWordlistRow> in;
        std::vector<std::wstring> out;
    } cases[] = {
        {{{L"a", 2}, {L"b", 5}, {L"c", 2}, {L"d", 5}}, {L"b", L"d", L"a", L"c"}},
        {{{L"c", 3}, {L"a", 3}, {L"b", 3}}, {L"a", L"b", L"c"}},
        // UTF-16 order: a surrogate pair (U+10000) before U+FF21 at equal counts.
        {{{L"\uFF21", 1}, {std::wstring(1, wchar_t(0x10000)), 1}}, {std::wstring(1, wchar_t(0x10000)), L"\uFF21"}},
        // Counts above 2^32 compare whole.
        {{{L"low", 5}, {L"high", (1ull << 32) + 1}, {L"mid", 1ull << 32}}, {L"high", L"mid", L"low"}},
    };
    for (Case& c : cases) {
        zSortWordlistRows(c.in);
        std::vector<std::wstring> got;
        for (const zsWordlistRow& r : c.in)
            got.push_back(r.m_sWord);
        EXPECT_EQ(got, c.out);
    }
}

// Many rows with few counts and words alike in their first characters (and characters whose
// UTF-16 and code-point orders part) end as the shared order puts them.
TEST(WordlistRows, ManyRowsSortAsTheSharedOrderSays)
{
    // The two characters beyond U+FFFF start with the UTF-16 units D800 and D83D, which lie below
    // FF21, although their code points are above it.
    const wchar_t* pieces[] = {L"a", L"b", L"inter", L"\uFF21", L"\U00010000", L"\U0001F600", L"-", L"\u00E9"};
    // The fixed seed gives the same rows in every run, so a failure can be repeated. It must not
    // be 0, as the shifts and xors would then yield 0 forever.
    uint64_t seed = 88172645463325252ull;
    auto next = [&] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    std::vector<zsWordlistRow> rows;
    for (int i = 0; i < 20000; ++i) {
        std::wstring w;
        for (size_t n = 1 + next() % 6; n-- > 0;)
            w += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        // With only the counts 1 to 4 for 20000 rows, nearly every comparison is decided by the
        // words.
        rows.push_back({w + std::to_wstring(i % 1000), 1 + next() % 4, 1});
    }
    // The low 32 bits of this count are 3, so a sort that cut counts to 32 bits would put the row
    // among the small ones instead of first.
    rows.push_back({L"big", (1ull << 40) + 3, 1});
    std::vector<zsWordlistRow> want = rows;
    std::stable_sort(want.begin(), want.end(), [](const zsWordlistRow& a, const zsWordlistRow& b) {
        return zWordlistCountOrder(a.m_nCount, a.m_sWord, b.m_nCount, b.m_sWord);
    });
    zSortWordlistRows(rows);
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Equal words may come in either order; the words and counts may not.
        ASSERT_EQ(rows[i].m_sWord, want[i].m_sWord) << i;
        ASSERT_EQ(rows[i].m_nCount, want[i].m_nCount) << i;
    }
}

TEST(WordlistRows, CellsShowCountShareAndTexts)
{
    // The total is given apart from the rows and need not be their sum: zebra's share is 7 of 700,
    // or 1.00 percent. Column 4 and row 2 do not exist and must give an empty cell.
    const zsWordlistResults r{{{L"zebra", 7, 2}, {L"big", (1ull << 32) + 5, 3}}, 700};
    struct Case
    {
        size_t row;
        int column;
        std::wstring text;
    } cases[] = {
        {0, 0, L"zebra"}, {0, 1, L"7"}, {0, 2, L"1.00"}, {0, 3, L"2"}, {0, 4, L""},
        {1, 1, L"4294967301"}, {2, 0, L""}, {2, 1, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zWordlistCellText(r, c.row, c.column), c.text) << c.row << "," << c.column;
    // A total of 0 must show a share of 0.00 and not the outcome of a division by zero.
    const zsWordlistResults none{{{L"x", 1, 1}}, 0};
    EXPECT_EQ(zWordlistCellText(none, 0, 2), L"0.00");
    const zsWordlistResults all{{{L"x", 4, 1}}, 4};
    EXPECT_EQ(zWordlistCellText(all, 0, 2), L"100.00");
}

TEST(WordlistRows, StatusLine)
{
    // TTR% is types by tokens, 821 / 950 = 86.4211 percent, and is left out when there are no
    // tokens. While the build runs the line shows done/added with the percentage, afterwards just
    // the number of texts. 125000 ms appear as 2:05.
    const zsWordlistLabels l{L"T1", L"T2", L"T3"};
    struct Case
    {
        zsWordlistProgress p;
        int64_t ms;
        std::wstring text;
    } cases[] = {
        {{12, 40, 0, 821, 950, 0.3, false}, 7000, L"T1: 12/40 30% | T2: 821 | T3: 950 | TTR%: 86.4211   [0:07s]"},
        {{40, 40, 0, 821, 950, 1.0, true}, 7000, L"T1: 40 | T2: 821 | T3: 950 | TTR%: 86.4211   [0:07s]"},
        {{0, 0, 0, 0, 0, 1.0, true}, 125000, L"T1: 0 | T2: 0 | T3: 0   [2:05s]"},
        {{3, 3, 2, 1, 1234567, 1.0, true}, 0,
         L"T1: 3 | T2: 1 | T3: 1,234,567 | TTR%: 0.0001 | unreadable: 2   [0:00s]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zFormatWordlistStatus(c.p, l, c.ms), c.text);
}

TEST(WordlistRows, SavedFileIsTheShownOrderInUTF8WithoutMark)
{
    // The rows are deliberately not in sorted order, b before a at equal counts, to show that the
    // file keeps the order it is given. The number of texts is not written.
    const std::vector<zsWordlistRow> rows = {{L"b", 3, 1}, {L"a", 3, 1}, {L"c", 1, 1}};
    EXPECT_EQ(zFormatWordlistRows(rows), "b,3\na,3\nc,1\n");
    // A comma within a word is not quoted, so the count is what follows the last comma of a line.
    const std::vector<zsWordlistRow> odd = {{L"x,y", 2, 1}, {L"\u00E9", 1ull << 33, 1}};
    EXPECT_EQ(zFormatWordlistRows(odd), "x,y,2\n\xC3\xA9,8589934592\n");
    TempFolder tmp;
    const std::filesystem::path p = tmp.Path() / "list.txt";
    ASSERT_TRUE(zSaveWordlistRows(rows, zFromUTF8(p.string())));
    // Opened as binary so that the comparison sees the exact bytes, including any mark at the
    // start.
    std::ifstream in(p, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "b,3\na,3\nc,1\n");
    EXPECT_FALSE(zSaveWordlistRows(rows, zFromUTF8((tmp.Path() / "no such folder" / "l.txt").string())));
}

TEST_F(Wordlist, TextCommandsLanguageIsThatOfMostTexts)
{
    struct Case
    {
        std::vector<std::wstring> languages;
        std::wstring want;
    } cases[] = {
        {{L"de", L"en", L"en"}, L"en"},
        {{L"fr", L"de", L"", L""}, L"de"},  // ties by code; no language skipped
        {{L"", L""}, L""},
        {{}, L""},
    };
    // Runs on across the cases because all their corpora put their files in the same folder.
    int n = 0;
    for (const Case& c : cases) {
        CCorpus corpus(nullptr, 0, L"languages");
        for (const std::wstring& language : c.languages) {
            const std::string name = "t" + std::to_string(n++) + ".txt";
            corpus.AddText(W(Write(m_data / name, "w\n")), zFromUTF8(name), L"", false, language, L"utf-8");
        }
        EXPECT_EQ(zMostTextsLanguage(&corpus), c.want);
    }
    EXPECT_EQ(zMostTextsLanguage(nullptr), L"");
}

}  // namespace

namespace {

TEST(WordlistRows, CommandIdsReachTheirCommandsAndNoOtherIdDoesAnything)
{
    using W = zeWordlistCommand;
    // The web search number is the id less 6491, so 6494 gives 3. Every other command has -1,
    // which cannot be mistaken for the first search, number 0.
    struct Case
    {
        int id;
        W what;
        int web;
    } cases[] = {
        {6490, W::SearchCorpus, -1}, {6491, W::WebSearch, 0}, {6492, W::WebSearch, 1}, {6493, W::WebSearch, 2},
        {6494, W::WebSearch, 3},     {6495, W::CharacterTool, -1}, {6496, W::Copy, -1}, {6497, W::Save, -1},
        // The timer's id, the neighbours and the results panel's ids do nothing here.
        {6489, W::None, -1}, {6498, W::None, -1}, {6450, W::None, -1}, {6474, W::None, -1}, {0, W::None, -1},
    };
    for (const Case& c : cases) {
        const zsWordlistCommand got = zWordlistCommandOf(c.id);
        EXPECT_EQ(got.m_eWhat, c.what) << c.id;
        EXPECT_EQ(got.m_nWebSearch, c.web) << c.id;
    }
}

}  // namespace
