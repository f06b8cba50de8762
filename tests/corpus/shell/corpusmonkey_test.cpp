// The corpus program's stress tester without windows: configuration, enabling, the step and its
// overrides, the queries, the files it may touch and the status text.
#include "corpus/shell/corpusmonkey.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Shared/corpus/corpus.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a tester wired to a real corpus, with logging and searching replaced by hooks
// that merely record. The tester is set up but not started, so tests call its actions or Tick
// directly, without the speed setting or the timer playing a part.
class CorpusMonkeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = fs::temp_directory_path() / ("zd_corpusmonkey_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir / "docs");
        // The tester's own folder is named here but not created; the tests rely on the tester or
        // on Write to make it.
        m_Auto = m_Dir / "docs" / kCorpusMonkeyFolderName;
        // The interaction mode belongs to the application object, which outlives a test, so it is
        // remembered here and put back in TearDown.
        m_bNoUI = zApp()->GetNoUserInteraction();
        zsCorpusMonkeyHooks hooks;
        hooks.corpus = [this] { return &m_Corpus; };
        hooks.log = [this](const std::string& l) { m_Log.push_back(l); };
        hooks.search = [this](const std::wstring& q) { m_Searches.push_back(q); };
        // Hooks, folders and the action lists are in place before the seed is set, so that a
        // test's first draw starts from a known state.
        m_Monkey.SetHooks(hooks);
        m_Monkey.SetFolders(m_Auto.wstring(), (m_Dir / "templates").wstring());
        m_Monkey.InitTester();
        // A fixed seed gives the random steps the same sequence on each run, so a failure can be
        // repeated.
        m_Monkey.Seed(7);
    }
    void TearDown() override
    {
        zApp()->SetNoUserInteraction(m_bNoUI);
        fs::remove_all(m_Dir);
    }
    // Creates the parent folders as needed and returns the path in the wide form the corpus takes,
    // so a call can stand directly inside AddText.
    std::wstring Write(const fs::path& p, const std::string& bytes)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.wstring();
    }
    // Counts log lines by their beginning; rfind with position 0 looks nowhere else in the line.
    size_t Count(const std::string& prefix) const
    {
        return static_cast<size_t>(std::count_if(m_Log.begin(), m_Log.end(), [&](const std::string& l) {
            return l.rfind(prefix, 0) == 0;
        }));
    }

    fs::path m_Dir;
    fs::path m_Auto;
    bool m_bNoUI = false;
    // Declared before the tester and therefore destroyed after it, since the corpus hook hands out
    // this object's address.
    CCorpus m_Corpus{nullptr, 0, L"Corpus"};
    zcCorpusMonkey m_Monkey;
    std::vector<std::string> m_Log;
    std::vector<std::wstring> m_Searches;
};

// The line is split at its first equals sign, so "srand=1=2" has the value "1=2". An empty key is
// still a used line, while a comment, a line without an equals sign and an empty line are not.
TEST(CorpusMonkeyConfig, LinesAreSplitTrimmedOrLeftOut)
{
    struct Case
    {
        const wchar_t* line;
        bool used;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"SpeedPercent=40", true, L"SpeedPercent", L"40"},
        {L"  SPEEDPERCENT  =  150 ", true, L"SPEEDPERCENT", L"150"},
        {L"srand=1=2", true, L"srand", L"1=2"},
        {L"# SpeedPercent=40", false, L"", L""},
        {L"SpeedPercent 40", false, L"", L""},
        {L"", false, L"", L""},
        {L"=5", true, L"", L"5"},
    };
    for (const Case& c : cases) {
        std::wstring key, value;
        EXPECT_EQ(zParseCorpusMonkeyConfigLine(c.line, key, value), c.used) << zToUTF8(c.line);
        // For a line left out, the contents of key and value are not part of the contract and are
        // not checked.
        if (c.used) {
            EXPECT_EQ(key, c.key) << zToUTF8(c.line);
            EXPECT_EQ(value, c.value) << zToUTF8(c.line);
        }
    }
}

// A line that parses is logged even when its value is refused: 150 is out of range, "30%" is no
// whole number, and both leave the speed at 30. The limits 0 and 100 themselves are accepted.
TEST_F(CorpusMonkeyTest, TheConfigurationSetsTheSpeedOnlyWithAWholeNumberInRange)
{
    struct Case
    {
        const wchar_t* line;
        int speed;  // after the line, starting from 30
        const char* logged;  // "" for a line that is not logged
    } cases[] = {
        {L"SpeedPercent=40", 40, "MONKEY CONFIG: SpeedPercent=40"},
        {L"  SPEEDPERCENT  =  150 ", 30, "MONKEY CONFIG: SPEEDPERCENT=150"},
        {L"speedpercent=30%", 30, "MONKEY CONFIG: speedpercent=30%"},
        {L"SpeedPercent=-1", 30, "MONKEY CONFIG: SpeedPercent=-1"},
        {L"SpeedPercent=0", 0, "MONKEY CONFIG: SpeedPercent=0"},
        {L"SpeedPercent=100", 100, "MONKEY CONFIG: SpeedPercent=100"},
        {L"#SpeedPercent=50", 30, ""},
        {L"SpeedPercent:50", 30, ""},
        {L"srand=1=2", 30, "MONKEY CONFIG: srand=1=2"},
        {L"Other=1", 30, "MONKEY CONFIG: Other=1"},
    };
    for (const Case& c : cases) {
        // A new tester for each row, so that each starts from the default speed of 30 and an
        // earlier row cannot influence a later one.
        zcCorpusMonkey monkey;
        std::vector<std::string> log;
        zsCorpusMonkeyHooks hooks;
        hooks.log = [&log](const std::string& l) { log.push_back(l); };
        monkey.SetHooks(hooks);
        monkey.ApplyConfigLine(c.line);
        EXPECT_EQ(monkey.GetSpeedPercent(), c.speed) << zToUTF8(c.line);
        if (*c.logged) {
            ASSERT_EQ(log.size(), 1u) << zToUTF8(c.line);
            EXPECT_EQ(log[0], c.logged);
        } else {
            EXPECT_TRUE(log.empty()) << zToUTF8(c.line);
        }
    }
}

// Seeding through a configuration line and through Seed must lead to the same stream, so a run can
// be repeated from its configuration file.
TEST_F(CorpusMonkeyTest, ASeedReplaysTheSameDraws)
{
    zcCorpusMonkey a, b;
    a.ApplyConfigLine(L"srand=42");
    b.Seed(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.Rand(), b.Rand());
    // A seed whose value is not a whole number leaves the stream alone.
    zcCorpusMonkey c, d;
    c.Seed(5);
    d.Seed(5);
    // The value here is "1=2". Had it been read as 1, this stream would leave that of seed 5 and
    // differ from d.
    c.ApplyConfigLine(L"srand=1=2");
    EXPECT_EQ(c.Rand(), d.Rand());
}

TEST_F(CorpusMonkeyTest, OnlyForceEnablesAndTheFileIsReadWholeFromAnAbsolutePath)
{
    // The text has spaces around the equals sign, a comment and no final line break, three things
    // the reader has to cope with.
    const std::wstring config = Write(m_Dir / "Monkey.txt", "SpeedPercent = 100\n# comment\nsrand=3");
    {
        // A file alone, however readable, does not enable the tester.
        zcCorpusMonkey monkey;
        // The second argument is the force flag. Without it Start refuses, and a refused start is
        // not counted as a run.
        monkey.Init(config, false);
        EXPECT_FALSE(monkey.IsEnabled());
        EXPECT_FALSE(monkey.Start());
        EXPECT_EQ(monkey.GetRuns(), 0u);
    }
    {
        zcCorpusMonkey monkey;
        std::vector<std::string> log;
        zsCorpusMonkeyHooks hooks;
        hooks.log = [&log](const std::string& l) { log.push_back(l); };
        monkey.SetHooks(hooks);
        monkey.Init(config, true);
        EXPECT_TRUE(monkey.IsEnabled());
        EXPECT_EQ(monkey.GetSpeedPercent(), 100);
        // The last line, without a line break, is used too.
        EXPECT_NE(std::find(log.begin(), log.end(), "MONKEY CONFIG: srand=3"), log.end());
        EXPECT_EQ(monkey.Actions().GetNumActions(), 27u);
        EXPECT_EQ(monkey.MenuActions().GetNumActions(), 8u);
        // The sum of the weights that the random draw works with. Adding an action or changing a
        // weight alters this number, and with it how often the other actions come up.
        EXPECT_EQ(monkey.Actions().TotalWeight(), 2826);
        // A second call must not register the actions again; doubled lists would hold 54 entries.
        monkey.InitTester();
        EXPECT_EQ(monkey.Actions().GetNumActions(), 27u);
    }
    {
        // A relative name is not read from the working folder.
        zcCorpusMonkey monkey;
        monkey.Init(L"Monkey.txt", true);
        EXPECT_TRUE(monkey.IsEnabled());
        // The force flag enables the tester without any configuration, and the speed stays at its
        // default.
        EXPECT_EQ(monkey.GetSpeedPercent(), 30);
    }
}

// Start switches the application to no user interaction and remembers the mode it found. Both
// starting modes are tried, because a Stop that simply wrote false would pass with one of them.
TEST_F(CorpusMonkeyTest, StopPutsBackTheInteractionModeOfBeforeTheStart)
{
    zcCorpusMonkey monkey;
    monkey.Init(L"", true);
    for (bool before : {false, true}) {
        zApp()->SetNoUserInteraction(before);
        // The same tester serves both passes, so the number of runs is compared with its value
        // before this start.
        const unsigned runs = monkey.GetRuns();
        EXPECT_TRUE(monkey.Start());
        EXPECT_TRUE(zApp()->GetNoUserInteraction());
        EXPECT_FALSE(monkey.Start());  // already running: not counted again
        EXPECT_EQ(monkey.GetRuns(), runs + 1);
        monkey.Stop();
        EXPECT_FALSE(monkey.IsRunning());
        EXPECT_EQ(zApp()->GetNoUserInteraction(), before);
        // The mode is flipped by hand, so that a second Stop which wrote the remembered mode back
        // once more would be noticed.
        zApp()->SetNoUserInteraction(!before);
        monkey.Stop();  // not running: changes nothing
        EXPECT_EQ(zApp()->GetNoUserInteraction(), !before);
    }
}

TEST_F(CorpusMonkeyTest, AStopFromAnotherThreadEndsTheRunAndTheTimerPutsTheModeBack)
{
    zcCorpusMonkey monkey;
    zsCorpusMonkeyHooks hooks;
    hooks.corpus = [this] { return &m_Corpus; };
    hooks.log = [](const std::string&) {};
    monkey.SetHooks(hooks);
    monkey.Init(L"", true);
    // At 100 percent each timer event of a running tester takes a step, so an unchanged tick count
    // really proves that the run has ended.
    monkey.ApplyConfigLine(L"SpeedPercent=100");
    zApp()->SetNoUserInteraction(false);
    ASSERT_TRUE(monkey.Start());
    // Joining at once means the stop is complete before the checks. The run is over immediately,
    // but the mode is put back by the next timer event on the starting thread.
    std::thread([&monkey] { monkey.Stop(); }).join();
    EXPECT_FALSE(monkey.IsRunning());
    const uint64_t ticks = monkey.GetTicks();
    monkey.TimerTick();
    EXPECT_EQ(monkey.GetTicks(), ticks);  // no step after the stop
    EXPECT_FALSE(zApp()->GetNoUserInteraction());
    // The next run starts as usual.
    EXPECT_TRUE(monkey.Start());
    EXPECT_TRUE(zApp()->GetNoUserInteraction());
    monkey.Stop();
    EXPECT_FALSE(zApp()->GetNoUserInteraction());
}

// The runEnded hook fires on the thread that called Start: within Stop when that thread stops the
// run, otherwise at its next TimerTick.
TEST_F(CorpusMonkeyTest, TheEndOfARunIsAnnouncedOnceOnTheStartingThread)
{
    zcCorpusMonkey monkey;
    zsCorpusMonkeyHooks hooks;
    hooks.corpus = [this] { return &m_Corpus; };
    hooks.log = [](const std::string&) {};
    int ended = 0;
    std::thread::id endedOn;
    bool interactionBack = false;
    hooks.runEnded = [&] {
        ++ended;
        endedOn = std::this_thread::get_id();
        // Recorded inside the hook, since what matters is that the mode is already back when the
        // hook is called and not merely some time afterwards.
        interactionBack = !zApp()->GetNoUserInteraction();
    };
    monkey.SetHooks(hooks);
    monkey.Init(L"", true);
    zApp()->SetNoUserInteraction(false);

    // A stop on the starting thread: at once, with the interaction mode already put back.
    ASSERT_TRUE(monkey.Start());
    monkey.TimerTick();
    EXPECT_EQ(ended, 0) << "a step is no end";
    monkey.Stop();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endedOn, std::this_thread::get_id());
    EXPECT_TRUE(interactionBack);
    monkey.Stop();  // not running
    monkey.TimerTick();
    EXPECT_EQ(ended, 1) << "a stop without a run ends nothing";

    // A stop from another thread: announced at the starting thread's next timer event.
    ASSERT_TRUE(monkey.Start());
    std::thread([&monkey] { monkey.Stop(); }).join();
    // The stopping thread has finished and the count has not moved; a hook that touches windows
    // could not be called from there.
    EXPECT_EQ(ended, 1) << "not on the stopping thread";
    monkey.TimerTick();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(endedOn, std::this_thread::get_id());
    EXPECT_TRUE(interactionBack);
    // A further timer event finds the end already announced and must not report it again.
    monkey.TimerTick();
    EXPECT_EQ(ended, 2) << "announced once";
}

// The roll is passed in, so the choice can be tested without random numbers. Closing a search
// takes over above 20 searches, not at 20. With no texts, rolls 2 and 12 create a file while 3 and
// 13 do not, so the roll is not compared with one plain limit. A draw of -1 stays -1.
TEST(CorpusMonkeyOverrides, SearchesAndAnEmptyCorpusOverrideTheDraw)
{
    struct Case
    {
        int drawn;
        size_t texts, searches;
        int roll;
        int id;
    } cases[] = {
        {CM_SEARCH_PLAIN, 5, 20, 0, CM_SEARCH_PLAIN},
        {CM_SEARCH_PLAIN, 5, 21, 0, CM_CLOSE_SEARCH},
        {CM_DO_NOTHING, 0, 0, 12, CM_CREATE_FILE},
        {CM_DO_NOTHING, 0, 0, 13, CM_DO_NOTHING},
        {CM_DO_NOTHING, 0, 21, 2, CM_CREATE_FILE},  // the no-texts rule wins
        {CM_DO_NOTHING, 0, 21, 3, CM_CLOSE_SEARCH},
        {-1, 3, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zcCorpusMonkey::OverrideAction(c.drawn, c.texts, c.searches, c.roll), c.id)
            << c.drawn << " " << c.texts << " " << c.searches << " " << c.roll;
}

TEST_F(CorpusMonkeyTest, EveryStepIsLoggedBeforeAndAfterAndAnEmptyCorpusGetsFiles)
{
    // Tick takes a step directly, without Start and regardless of the speed, so 300 calls must
    // give exactly 300 pairs of log lines.
    for (int i = 0; i < 300; ++i)
        m_Monkey.Tick();
    EXPECT_EQ(Count("DO:"), 300u);
    EXPECT_EQ(Count("DONE:"), 300u);
    // Between steps no action is current, which is shown as -1.
    EXPECT_EQ(m_Monkey.GetCurrentAction(), -1);
    // Each DO line is followed, before the next DO, by its DONE line.
    int open = 0;
    // The counter may move only between 0 and 1, so nested steps and a DONE without its DO both
    // fail. A DONE line does not match the prefix "DO:", as its third character is N.
    for (const std::string& l : m_Log) {
        if (l.rfind("DO:", 0) == 0)
            EXPECT_EQ(open++, 0) << l;
        if (l.rfind("DONE:", 0) == 0)
            EXPECT_EQ(--open, 0) << l;
    }
    EXPECT_GT(Count("CREATEFILE:"), 0u);
    EXPECT_GT(m_Corpus.GetNumTexts(), 0u);
    // No template folder exists in this test, so the texts come from created files, and each must
    // lie directly in the tester's own folder.
    for (size_t i = 0; i < m_Corpus.GetNumTexts(); ++i)
        EXPECT_EQ(fs::path(m_Corpus.GetText(i)->GetFilename()).parent_path(), m_Auto);
}

TEST_F(CorpusMonkeyTest, TheSpeedDecidesHowManyTimerEventsStep)
{
    zcCorpusMonkey monkey;
    zsCorpusMonkeyHooks hooks;
    hooks.corpus = [this] { return &m_Corpus; };
    hooks.log = [](const std::string&) {};
    monkey.SetHooks(hooks);
    monkey.Init(L"", true);
    monkey.ApplyConfigLine(L"SpeedPercent=0");
    // A timer event before Start must do nothing, and the count of 0 further down would show it if
    // it did.
    monkey.TimerTick();  // not running yet
    ASSERT_TRUE(monkey.Start());
    for (int i = 0; i < 200; ++i)
        monkey.TimerTick();
    EXPECT_EQ(monkey.GetTicks(), 0u);
    // The speed is changed while the tester runs and applies from the next timer event: none of
    // the first 200 events step, all of the next 200 do.
    monkey.ApplyConfigLine(L"SpeedPercent=100");
    for (int i = 0; i < 200; ++i)
        monkey.TimerTick();
    EXPECT_EQ(monkey.GetTicks(), 200u);
    monkey.Stop();
}

// The number sign separates the terms of a multiple search. With 19 searches held there is room
// for one term and so no separator; with 15 held, five terms and at most four separators fit.
TEST_F(CorpusMonkeyTest, MultiSearchTermsLeaveRoomUnderTwentySearches)
{
    for (int i = 0; i < 200; ++i) {
        const std::wstring at19 = m_Monkey.MultiQuery(19);
        EXPECT_EQ(std::count(at19.begin(), at19.end(), L'#'), 0) << zToUTF8(at19);
        const std::wstring at15 = m_Monkey.MultiQuery(15);
        EXPECT_LE(std::count(at15.begin(), at15.end(), L'#'), 4) << zToUTF8(at15);
    }
    // The sum wraps at 16 bits: 65531 + 14 = 65545, and 65545 - 65536 = 9. The second case, 100 +
    // 14 = 114, stays below the limit.
    EXPECT_EQ(zcCorpusMonkey::FuzzUnit(65531, 14), wchar_t(9));
    EXPECT_EQ(zcCorpusMonkey::FuzzUnit(100, 14), wchar_t(114));
    for (int i = 0; i < 100; ++i) {
        const std::wstring q = m_Monkey.FuzzQuery();
        EXPECT_GE(q.size(), 1u);
        EXPECT_LE(q.size(), 8u);
        // wchar_t is wider than 16 bits on Linux, so a unit that failed to wrap would be visible
        // here.
        for (wchar_t c : q)
            EXPECT_LE(static_cast<unsigned>(c), 0xFFFFu);
    }
}

TEST_F(CorpusMonkeyTest, SearchesStopAtTwentyHeld)
{
    m_Monkey.Search(L"x");
    EXPECT_EQ(m_Searches.size(), 1u);
    // These searches go straight to the corpus, because the fixture's search hook records a query
    // without running it.
    for (int i = 0; i < 20; ++i)
        m_Corpus.Search(L"zzqq" + std::to_wstring(i));
    ASSERT_EQ(m_Corpus.GetNumSearches(), 20u);
    m_Monkey.Search(L"y");
    // Still one recorded query: with 20 searches held, the tester drops the new one before it
    // reaches the hook.
    EXPECT_EQ(m_Searches.size(), 1u);
    m_Monkey.CloseSearch();
    EXPECT_EQ(m_Corpus.GetNumSearches(), 19u);
    m_Monkey.CloseAllSearches();
    EXPECT_EQ(m_Corpus.GetNumSearches(), 0u);
    m_Monkey.CloseSearch();  // none held: nothing
}

// The tester edits and deletes files on disk, so this guards the rule that being a text of the
// corpus is not enough: the file must be a regular one lying directly in its own folder.
TEST_F(CorpusMonkeyTest, OnlyFilesDirectlyInItsOwnFolderAreEditedOrDeleted)
{
    const std::string original = "Keep this text. It is the user's.";
    const std::wstring outside = Write(m_Dir / "user.txt", original);
    const std::wstring below = Write(m_Auto / "sub" / "deeper.txt", original);
    const std::wstring own = Write(m_Auto / "Own.txt", "Mine.");
    // The link lies in the tester's folder but leads to the user's file, so writing through it
    // would change a file outside.
    fs::create_symlink(outside, m_Auto / "Link.txt");
    for (const std::wstring& p : {outside, below, own, (m_Auto / "Link.txt").wstring()})
        ASSERT_NE(m_Corpus.AddText(p, L"t", L"", false), nullptr);

    EXPECT_EQ(m_Monkey.CandidateFiles(true), std::vector<std::wstring>{own});
    // Twenty rounds give a random choice many chances to pick one of the forbidden files.
    for (int i = 0; i < 20; ++i) {
        m_Monkey.EditFile();
        m_Monkey.DeleteFile();
    }
    EXPECT_FALSE(fs::exists(own));
    auto read = [](const std::wstring& p) {
        std::ifstream in{fs::path(p), std::ios::binary};
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(read(outside), original);
    EXPECT_EQ(read(below), original);
    EXPECT_TRUE(fs::is_symlink(m_Auto / "Link.txt"));
    // A deleted file is named again and nothing more happens.
    EXPECT_GT(Count("DELETEFILE:"), 1u);
    // Deleting a file leaves its text in the corpus, so the tester also exercises texts whose file
    // has gone.
    EXPECT_EQ(m_Corpus.GetNumTexts(), 4u);
}

TEST_F(CorpusMonkeyTest, TemplatesAreCopiedIntoItsOwnFolderAndAMissingFolderAddsNothing)
{
    // The number selects the kind of template: 1 is PDF and 5 takes files from TextFiles.
    m_Monkey.AddTextFromTemplate(1);  // no PDF folder
    EXPECT_EQ(m_Corpus.GetNumTexts(), 0u);
    // A folder inside the template folder is no template, so there is still nothing to copy.
    fs::create_directories(m_Dir / "templates" / "TextFiles" / "only-a-folder");
    m_Monkey.AddTextFromTemplate(5);
    EXPECT_EQ(m_Corpus.GetNumTexts(), 0u);
    Write(m_Dir / "templates" / "TextFiles" / "sample.txt", "A sample. Two.");
    m_Monkey.AddTextFromTemplate(5);
    ASSERT_EQ(m_Corpus.GetNumTexts(), 1u);
    const fs::path added = m_Corpus.GetText(0)->GetFilename();
    // The text added is a copy in the tester's folder with its extension kept. The template stays
    // where it was, so later edits and deletions do not reach it.
    EXPECT_EQ(added.parent_path(), m_Auto);
    EXPECT_EQ(added.extension(), ".txt");
    EXPECT_TRUE(fs::exists(m_Dir / "templates" / "TextFiles" / "sample.txt"));
}

TEST_F(CorpusMonkeyTest, AddActionsFillACorpusUpToAThousandTexts)
{
    Write(m_Dir / "templates" / "TextFiles" / "sample.txt", "A sample.");
    // 999 texts leave room for exactly one, so the first CreateFile reaches the limit and the next
    // two calls must add nothing.
    for (int i = 0; i < 999; ++i)
        ASSERT_NE(m_Corpus.AddText(Write(m_Dir / "texts" / (std::to_string(i) + ".txt"), "x."), L"t", L"", false),
                  nullptr);
    m_Monkey.CreateFile();
    EXPECT_EQ(m_Corpus.GetNumTexts(), 1000u);
    m_Monkey.CreateFile();
    m_Monkey.AddTextFromTemplate(5);
    EXPECT_EQ(m_Corpus.GetNumTexts(), 1000u);
    // Taking one text out makes room again, which shows that the limit looks at the present number
    // of texts and not at how many were ever added.
    m_Monkey.RemoveRandomText();
    m_Monkey.AddTextFromTemplate(5);
    EXPECT_EQ(m_Corpus.GetNumTexts(), 1000u);
}

TEST(CorpusMonkeyStatus, ThePartsInOrderAndNoCachePartWithoutACache)
{
    zsCorpusMonkeyStatus s;
    // Without a corpus the whole status is empty, not a row of zeros.
    EXPECT_EQ(zCorpusMonkeyStatusText(s), L"");
    s.bCorpus = true;
    s.nTexts = 12;
    // Two days, 3 hours, 4 minutes, 5 seconds and 999 milliseconds give "2 03:04:05"; the
    // milliseconds are cut off, not rounded up.
    s.nRunMs = 2LL * 86400000 + 3 * 3600000 + 4 * 60000 + 5 * 1000 + 999;
    s.nTicks = 1234567;
    s.nSearches = 3;
    s.nCancelledSearches = 1;
    s.sLastAction = "MENU_ACTION(View_ZoomIn)";
    EXPECT_EQ(zCorpusMonkeyStatusText(s),
              L"|Texts=12|Runtime=2 03:04:05|1,234,567|Searches=3,Cancelled=1|LastAction=MENU_ACTION(View_ZoomIn)");
    s.bCache = true;
    s.nCacheItems = 4;
    // One byte short of 6 MB, with 1 MB being 1048576 bytes, is shown as 5: sizes are rounded
    // down.
    s.nCacheBytes = 5 * 1048576 + 1048575;
    s.nCacheMaxBytes = 64 * 1048576;
    s.bMemory = true;
    s.nMem = 100 * 1048576;
    s.nMemPeak = 120 * 1048576;
    s.nPagefile = 300 * 1048576;
    s.nPagefilePeak = 310 * 1048576;
    // The two bytes are the UTF-8 form of U+00E9, so the narrow action name has to be decoded on
    // its way into the wide status text.
    s.sLastAction = "\xC3\xA9";
    EXPECT_EQ(zCorpusMonkeyStatusText(s), L"|Texts=12|MemCache:4,5/64 MB|Mem 100(120) PF 300(310) MB|Runtime=2 "
                                          L"03:04:05|1,234,567|Searches=3,Cancelled=1|LastAction=\u00e9");
}

TEST_F(CorpusMonkeyTest, AMenuStepNamesItsCommandInTheLastAction)
{
    std::vector<int> posted;
    int pumped = 0;
    zsCorpusMonkeyHooks hooks;
    hooks.corpus = [this] { return &m_Corpus; };
    hooks.log = [this](const std::string& l) { m_Log.push_back(l); };
    // The command is recorded instead of posted, and the pump hook adds up the requested
    // milliseconds instead of waiting.
    hooks.postMenuCommand = [&posted](int id) { posted.push_back(id); };
    hooks.pumpEvents = [&pumped](int ms) { pumped += ms; };
    m_Monkey.SetHooks(hooks);
    // Which step is a menu step depends on the draw, so the loop runs until one turns up, and 5000
    // steps bound the search.
    for (int i = 0; i < 5000; ++i) {
        m_Monkey.Tick();
        if (m_Monkey.GetLastAction().rfind("MENU_ACTION(", 0) == 0)
            break;
    }
    // The step posted one of the frame's menu commands and let it run.
    ASSERT_FALSE(posted.empty());
    const std::vector<int> menus = {26039, 26040, 26041, 26077, 26076, 26078, 26011, 26012};
    EXPECT_NE(std::find(menus.begin(), menus.end(), posted.back()), menus.end()) << posted.back();
    // The total over all steps up to here is 160, so the menu step asked for that much time and no
    // earlier step added to it.
    EXPECT_EQ(pumped, 160);
    const std::string last = m_Monkey.GetLastAction();
    ASSERT_EQ(last.rfind("MENU_ACTION(", 0), 0u) << last;
    EXPECT_EQ(last.back(), ')');
    // The status text must carry the same action name, converted to wide characters, behind its
    // LastAction label.
    EXPECT_NE(m_Monkey.GetStatusText().find(L"|LastAction=" + zFromUTF8(last)), std::wstring::npos);
}

} // namespace
