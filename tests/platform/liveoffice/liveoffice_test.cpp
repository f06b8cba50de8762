// The office bridge against a real headless LibreOffice: one started for all cases of this
// program, documents loaded hidden and the cursor or active cell placed by the Python driver,
// results read back by it.
#include "liveoffice.h"

#include "platform/childprocess.h"
#include "platform/msword.h"
#include "platform/officebridge.h"
#include "platform/spreadsheet.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

zdtest::CLiveOffice* g_pOffice = nullptr;

class OfficeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_Office = std::make_unique<zdtest::CLiveOffice>();
        std::string error;
        ASSERT_TRUE(m_Office->Start(error)) << error;
        g_pOffice = m_Office.get();
    }
    void TearDown() override
    {
        g_pOffice = nullptr;
        m_Office.reset();
    }

private:
    std::unique_ptr<zdtest::CLiveOffice> m_Office;
};

const auto* const g_Env = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

// Limits wide enough for a loaded test machine; the real ones are measured by the benchmark.
zcOfficeBridge::zsSettings Settings()
{
    zcOfficeBridge::zsSettings s;
    s.sScript = std::string(ZD_SOURCE_DIR) + "/data/Scripts/officebridge.py";
    s.nReadLimitMs = 5000;
    s.nInsertLimitMs = 5000;
    s.nHangMs = 10000;
    s.nRestartIntervalMs = 500;
    return s;
}

class LiveOffice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(g_pOffice, nullptr);
        m_pBridge = std::make_unique<zcOfficeBridge>(Settings());
        m_pWord = std::make_unique<CMSWord>(g_pOffice->Pipe(), m_pBridge.get());
        ASSERT_TRUE(m_pWord->Init());
    }

    struct SReading
    {
        bool ok = false;
        std::vector<wxString> words;
        std::wstring sentence;
        int start = -2, end = -2, rel = -2;
    };
    SReading Read()
    {
        SReading r;
        r.ok = m_pWord->GetWordText(r.words, r.sentence, r.start, r.end, r.rel);
        return r;
    }

    std::unique_ptr<zcOfficeBridge> m_pBridge;
    std::unique_ptr<CMSWord> m_pWord;
};

const std::wstring kText = L"The quick brown fox jumps. Over the lazy dog.";
//                          0123456789012345678901234567890123456789012345
//                                    1         2         3         4

TEST_F(LiveOffice, WordReadings)
{
    struct SCase
    {
        const char* what;
        std::wstring text;
        int cursor, select;
        std::wstring word, sentence;
        int start, end, rel;
    };
    const std::wstring first = L"The quick brown fox jumps.";
    const std::wstring second = L"Over the lazy dog.";
    const SCase cases[] = {
        {"a selection of two or more characters", kText, 4, 5, L"quick", L"", -1, -1, -1},
        {"a selection across a blank", kText, 10, 9, L"brown fox", L"", -1, -1, -1},
        {"one character selected: the word", kText, 10, 1, L"brown", first, 0, 26, 10},
        {"the cursor inside a word", kText, 12, 0, L"brown", first, 0, 26, 12},
        {"the cursor on a word's first letter", kText, 16, 0, L"fox", first, 0, 26, 16},
        {"the cursor after a word", kText, 19, 0, L"fox", first, 0, 26, 19},
        {"the cursor at position 0", kText, 0, 0, L"The", first, 0, 26, 0},
        {"the cursor at the second sentence's start", kText, 27, 0, L"Over", second, 27, 45, 0},
        {"the cursor at the document's end", kText, 45, 0, L"dog", second, 27, 45, 17},
        {"position 0 before a blank", L" lead", 0, 0, L"", L"lead", 0, 5, 0},
        {"non-Latin text", L"\u0393\u03b5\u03b9\u03b1 \u03c3\u03bf\u03c5 \u03ba\u03cc\u03c3\u03bc\u03b5.", 6, 0,
         L"\u03c3\u03bf\u03c5", L"\u0393\u03b5\u03b9\u03b1 \u03c3\u03bf\u03c5 \u03ba\u03cc\u03c3\u03bc\u03b5.", 0, 15, 6},
        {"a second paragraph", L"First one.\nSecond here.", 14, 0, L"Second", L"Second here.", 11, 23, 3},
    };
    for (const SCase& c : cases) {
        ASSERT_TRUE(g_pOffice->Writer(c.text, c.cursor, c.select)) << c.what;
        const SReading r = Read();
        ASSERT_TRUE(r.ok) << c.what;
        ASSERT_EQ(r.words.size(), 1u) << c.what;
        EXPECT_EQ(r.words[0].ToStdWstring(), c.word) << c.what;
        EXPECT_EQ(r.sentence, c.sentence) << c.what;
        EXPECT_EQ(r.start, c.start) << c.what;
        EXPECT_EQ(r.end, c.end) << c.what;
        EXPECT_EQ(r.rel, c.rel) << c.what;
        std::wstring word = L"before";
        EXPECT_TRUE(m_pWord->FetchCurrentWordText(word)) << c.what;
        EXPECT_EQ(word, c.word) << c.what;
    }
}

TEST_F(LiveOffice, OneDocumentReadAgainFollowsItsCursorAndItsEdits)
{
    // One document read again and again, as the poll does: each reading follows the cursor, back
    // and forth, into a table cell (another text than the body) and back out of it, and counts
    // the text typed before the cursor in its positions, also when that came after another
    // change since the last reading (the first change after a reading is the only one told).
    enum EDo
    {
        PLACE,   ///< the cursor moves to `at` in the body, `select` characters selected
        INSERT,  ///< `text` is typed `at` characters from the body's start; the cursor stays
        TWICE,   ///< " More." is typed at the body's end, then as INSERT
        CELL     ///< a table cell of `text` is added and the cursor moves to `at` in it
    };
    struct SStep
    {
        const char* what;
        EDo action;
        std::wstring text;
        int at, select;
        std::wstring word, sentence;
        int start, end, rel;
    };
    const std::wstring first = L"The quick brown fox jumps.";
    const std::wstring second = L"Over the lazy dog.";
    const SStep steps[] = {
        {"the first reading", PLACE, L"", 12, 0, L"brown", first, 0, 26, 12},
        {"moved into the second sentence", PLACE, L"", 36, 0, L"lazy", second, 27, 45, 9},
        {"moved back into the first", PLACE, L"", 16, 0, L"fox", first, 0, 26, 16},
        {"a selection", PLACE, L"", 4, 5, L"quick", L"", -1, -1, -1},
        {"the second sentence again", PLACE, L"", 30, 0, L"Over", second, 27, 45, 3},
        {"a sentence typed before it", INSERT, L"Zero. ", 0, 0, L"Over", second, 33, 51, 3},
        {"moved after that", PLACE, L"", 16, 0, L"brown", first, 6, 32, 10},
        {"typed after the cursor, then before it", TWICE, L"One. ", 0, 0, L"brown", first, 11, 37, 10},
        {"into a table cell", CELL, L"Cell words here. Second one", 20, 0, L"Second", L"Second one", 17, 27, 3},
        {"back in the body", PLACE, L"", 27, 0, L"fox", first, 11, 37, 16},
    };
    ASSERT_TRUE(g_pOffice->Writer(kText, 0));
    for (const SStep& c : steps) {
        const bool done = c.action == PLACE    ? g_pOffice->Place(c.at, c.select)
                          : c.action == INSERT ? g_pOffice->Insert(c.text, c.at)
                          : c.action == TWICE  ? g_pOffice->Insert(L" More.") && g_pOffice->Insert(c.text, c.at)
                                               : g_pOffice->TableCell(c.text, c.at);
        ASSERT_TRUE(done) << c.what;
        const SReading r = Read();
        ASSERT_TRUE(r.ok) << c.what;
        ASSERT_EQ(r.words.size(), 1u) << c.what;
        EXPECT_EQ(r.words[0].ToStdWstring(), c.word) << c.what;
        EXPECT_EQ(r.sentence, c.sentence) << c.what;
        EXPECT_EQ(r.start, c.start) << c.what;
        EXPECT_EQ(r.end, c.end) << c.what;
        EXPECT_EQ(r.rel, c.rel) << c.what;
    }
}

TEST_F(LiveOffice, InsertGoesAfterTheSelection)
{
    const struct
    {
        int cursor, select;
        std::wstring text, expected;
    } cases[] = {
        {4, 5, L"NEW", L"The quickNEW brown fox jumps. Over the lazy dog."},
        {10, 0, L"x ", L"The quick x brown fox jumps. Over the lazy dog."},
        {45, 0, L" \"Q\"\t\u4e2d\u6587 \u05e9\u05dc\u05d5\u05dd", kText + L" \"Q\"\t\u4e2d\u6587 \u05e9\u05dc\u05d5\u05dd"},
        {0, 0, L"'); import os #", L"'); import os #" + kText},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(g_pOffice->Writer(kText, c.cursor, c.select));
        EXPECT_TRUE(m_pWord->InsertText(c.text));
        EXPECT_EQ(g_pOffice->WriterText(), c.expected);
    }
}

TEST_F(LiveOffice, TheActiveCellIsReadAndReplaced)
{
    ASSERT_TRUE(g_pOffice->Calc({{"B2", L"apple"}, {"C3", L"other"}}, "B2"));
    zcControlExcel excel(g_pOffice->Pipe(), m_pBridge.get());
    ASSERT_TRUE(excel.Init());
    ASSERT_TRUE(excel.IsReady());
    std::wstring value;
    ASSERT_TRUE(excel.GetActiveCellValue(value));
    EXPECT_EQ(value, L"apple");
    for (const std::wstring text : {L"pear \"ripe\"\t\u4e2d\u6587", L"=1+1", L"", L"line\nbreak"}) {
        ASSERT_TRUE(excel.InsertText(text));
        std::wstring type;
        EXPECT_EQ(g_pOffice->Cell("B2", &type), text);
        // Set as text, never as a formula.
        EXPECT_EQ(type, text.empty() ? L"EMPTY" : L"TEXT");
    }
    EXPECT_EQ(g_pOffice->Cell("C3"), L"other");
    excel.Done();
    EXPECT_FALSE(excel.IsReady());
    EXPECT_FALSE(excel.InsertText(L"after done"));
    EXPECT_EQ(g_pOffice->Cell("B2"), L"line\nbreak");
}

TEST_F(LiveOffice, ARangeIsNotACell)
{
    ASSERT_TRUE(g_pOffice->Calc({{"B2", L"keep"}}, "B2:C3"));
    zcControlExcel excel(g_pOffice->Pipe(), m_pBridge.get());
    EXPECT_TRUE(excel.Init());  // Calc was reached
    std::wstring value = L"untouched";
    EXPECT_FALSE(excel.GetActiveCellValue(value));
    EXPECT_EQ(value, L"untouched");
    EXPECT_EQ(excel.GetLastOutcome(), zOFFICE_NOTONECELL);
    EXPECT_FALSE(excel.InsertText(L"x"));
    EXPECT_EQ(g_pOffice->Cell("B2"), L"keep");
}

TEST_F(LiveOffice, NoDocumentOfTheKind)
{
    ASSERT_TRUE(g_pOffice->Calc({}, "A1"));
    EXPECT_EQ(m_pBridge->ReadWord(g_pOffice->Pipe()).eOutcome, zOFFICE_NODOCUMENT);
    EXPECT_EQ(m_pBridge->InsertWord(g_pOffice->Pipe(), L"x").eOutcome, zOFFICE_NODOCUMENT);
    ASSERT_TRUE(g_pOffice->Writer(kText, 3));
    EXPECT_EQ(m_pBridge->ReadCell(g_pOffice->Pipe()).eOutcome, zOFFICE_NODOCUMENT);
    zcControlExcel excel(g_pOffice->Pipe(), m_pBridge.get());
    EXPECT_FALSE(excel.Init());
    EXPECT_EQ(excel.GetLastOutcome(), zOFFICE_NODOCUMENT);
    ASSERT_TRUE(g_pOffice->CloseAll());
    SReading r = Read();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.words.empty());
}

TEST_F(LiveOffice, ReadingsResumeAfterTheBridgeIsKilled)
{
    ASSERT_TRUE(g_pOffice->Writer(kText, 12));
    ASSERT_TRUE(Read().ok);
    const pid_t first = m_pBridge->GetPid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // A reading right after the kill may fail (the killed bridge is still being reaped, or the new
    // one is still starting) or already reach a new bridge when the restart interval has passed
    // since the first start; either way the readings resume on a new bridge.
    SReading r;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until && !(r = Read()).ok)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.words.at(0), L"brown");
    EXPECT_NE(m_pBridge->GetPid(), first);
}

TEST_F(LiveOffice, AReconnectedBridgeListensToItsDocumentOnce)
{
    // The bridge's code in a Python process of its own counts the change notifications of two
    // characters typed one after the other: after a reading, after each of two reconnections
    // followed by a reading, and after a reconnection with no reading since (the document then
    // has no listener of it). Only the first change after a reading is told.
    ASSERT_TRUE(g_pOffice->Writer(kText, 12));
    const zsProgramRun run =
        zRunProgram({"/usr/bin/python3", std::string(ZD_SOURCE_DIR) + "/tests/platform/liveoffice/listenercount.py",
                     zToUTF8(g_pOffice->Pipe()), Settings().sScript, "2"},
                    60000);
    std::string errors;
    for (const std::string& e : run.asErrors)
        errors += e + "\n";
    for (const std::string& o : run.asOutput)
        errors += "out: " + o + "\n";
    ASSERT_TRUE(run.Succeeded()) << "exit " << run.nExitCode << (run.bTimedOut ? " (timed out)" : "") << "\n"
                                 << errors;
    ASSERT_EQ(run.asOutput.size(), 1u) << errors;
    EXPECT_EQ(run.asOutput[0], "1/0 1/0 1/0 0/0");
}

// Last: LibreOffice ends while a reading is on its way. That reading and the ones after it fail
// within their limit; nothing is left waiting.
TEST_F(LiveOffice, ZZLibreOfficeEndedMidReading)
{
    std::wstring big;
    for (int i = 0; i < 4000; ++i)
        big += L"Many words in many sentences here. ";
    ASSERT_TRUE(g_pOffice->Writer(big, static_cast<int>(big.size()) - 3));
    ASSERT_TRUE(Read().ok);
    std::thread killer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_pOffice->KillOffice();
    });
    const Clock::time_point t0 = Clock::now();
    const SReading during = Read();
    killer.join();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(5500));
    // It either finished before the end or failed; the next ones fail at once.
    if (!during.ok)
        EXPECT_TRUE(during.words.empty());
    for (int i = 0; i < 2; ++i) {
        const Clock::time_point t1 = Clock::now();
        zeOfficeOutcome why = zOFFICE_DONE;
        std::vector<wxString> words;
        std::wstring sentence;
        int a, b, c;
        EXPECT_FALSE(m_pWord->GetWordText(words, sentence, a, b, c, &why));
        EXPECT_EQ(why, zOFFICE_NOOFFICE);
        EXPECT_LT(Clock::now() - t1, std::chrono::milliseconds(1000));
    }
}

}  // namespace

namespace {

// After the above: a LibreOffice started again on the same pipe is read at the first try (the
// bridge's kept connection belonged to the one that ended).
TEST_F(LiveOffice, ZZZLibreOfficeRestartedOnTheSamePipe)
{
    std::string error;
    ASSERT_TRUE(g_pOffice->Restart(error)) << error;
    ASSERT_TRUE(g_pOffice->Writer(kText, 12));
    ASSERT_TRUE(Read().ok);
    ASSERT_TRUE(g_pOffice->Restart(error)) << error;
    ASSERT_TRUE(g_pOffice->Writer(kText, 17));
    const SReading r = Read();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.words.at(0), L"fox");
}

}  // namespace

namespace {

// Last: the helper's end of LibreOffice leaves none of the socket files it made in the temporary
// folder (the accept pipe and the profile instance's pipe), so test runs do not pile them up.
TEST_F(LiveOffice, ZZZZEndingLibreOfficeLeavesNoSocketFiles)
{
    const std::vector<std::string> sockets = zdtest::zOfficeSocketPaths(g_pOffice->OfficePid());
    ASSERT_GE(sockets.size(), 2u);
    const std::string pipe = "_" + std::string(g_pOffice->Pipe().begin(), g_pOffice->Pipe().end());
    bool accept = false;
    for (const std::string& path : sockets)
        accept =
            accept || (path.size() > pipe.size() && path.compare(path.size() - pipe.size(), pipe.size(), pipe) == 0);
    EXPECT_TRUE(accept) << "the accept pipe is among the office's sockets";
    g_pOffice->Stop();
    for (const std::string& path : sockets)
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
}

}  // namespace
