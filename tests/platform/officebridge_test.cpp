#include "platform/msword.h"
#include "platform/officebridge.h"
#include "platform/spreadsheet.h"

#include "envguard.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quendle/base/log.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string BridgeScript()
{
    return std::string(ZD_SOURCE_DIR) + "/data/Scripts/officebridge.py";
}

// A pipe name no LibreOffice accepts on.
std::wstring NoOfficePipe()
{
    return L"zd-none-" + std::to_wstring(::getpid());
}

long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// ---- the protocol --------------------------------------------------------------------------------

TEST(OfficeProtocol, PipeNames)
{
    const struct
    {
        const wchar_t* name;
        bool valid;
    } cases[] = {
        {L"zedra_office", true}, {L"a.b-c_9", true}, {L"X", true}, {L"", false}, {L"two words", false},
        {L"a;b", false}, {L"a,host=localhost", false}, {L"../x", false}, {L"a/b", false},
        {L"\u00e9", false}, {L"a\nb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zIsValidOfficePipeName(c.name), c.valid) << testing::PrintToString(std::wstring(c.name));
    EXPECT_TRUE(zIsValidOfficePipeName(std::wstring(200, L'a')));
    EXPECT_FALSE(zIsValidOfficePipeName(std::wstring(201, L'a')));
}

const std::wstring kHardTexts[] = {
    L"",
    L"plain",
    L"say \"hi\" and \\ back",
    L"tab\there",
    L"two\nlines\r\nand\rmore",
    L"\u1f00\u03bb\u03b1 \u05e9\u05dc\u05d5\u05dd \u4e2d\u6587 \U0001F600 \U00020000",
    L"{\"op\": \"cellinsert\"}",
    L"=1+1",
    std::wstring(L"\x01\x1f\x7f", 3),
};

// A request is one line whatever the text holds, and the text comes back as it went.
TEST(OfficeProtocol, RequestTextsRoundTripThroughOneLine)
{
    for (const std::wstring& text : kHardTexts) {
        const std::string line = zOfficeRequestLine("cellinsert", L"p", text, 7);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        // An answer carrying the same JSON string reads back as the text.
        std::string answerLine = "{\"ok\": true, \"id\": 7, \"text\": ";
        const size_t at = line.find("\"text\":") + 7;
        answerLine += line.substr(at, line.find(",\"id\"") - at) + "}";
        zsOfficeAnswer answer;
        unsigned id = 0;
        ASSERT_TRUE(zParseOfficeAnswer(answerLine, answer, id)) << answerLine;
        EXPECT_EQ(id, 7u);
        EXPECT_EQ(answer.sText, text);
    }
}

TEST(OfficeProtocol, AnswersAndTheirOutcomes)
{
    const struct
    {
        const char* line;
        bool parsed;
        zeOfficeOutcome outcome;
    } cases[] = {
        {R"({"ok": true, "text": "x"})", true, zOFFICE_DONE},
        {R"({"ok": false, "reason": "nooffice", "message": "m"})", true, zOFFICE_NOOFFICE},
        {R"({"ok": false, "reason": "nodocument"})", true, zOFFICE_NODOCUMENT},
        {R"({"ok": false, "reason": "notonecell"})", true, zOFFICE_NOTONECELL},
        {R"({"ok": false, "reason": "failed"})", true, zOFFICE_FAILED},
        {R"({"ok": false, "reason": "something new"})", true, zOFFICE_FAILED},
        {R"({"ok": false})", true, zOFFICE_FAILED},
        {R"({"ok": "yes"})", false, zOFFICE_FAILED},
        {R"({"text": "x"})", false, zOFFICE_FAILED},
        {R"([true])", false, zOFFICE_FAILED},
        {R"({"ok": true)", false, zOFFICE_FAILED},
        {"", false, zOFFICE_FAILED},
        {"Traceback (most recent call last):", false, zOFFICE_FAILED},
    };
    for (const auto& c : cases) {
        zsOfficeAnswer answer;
        unsigned id = 99;
        EXPECT_EQ(zParseOfficeAnswer(c.line, answer, id), c.parsed) << c.line;
        EXPECT_EQ(answer.eOutcome, c.outcome) << c.line;
        EXPECT_EQ(id, 0u);
    }
    zsOfficeAnswer a;
    unsigned id = 0;
    ASSERT_TRUE(zParseOfficeAnswer(R"({"ok": true, "id": 3, "selection": "", "cursor": 12, "word": "brown",)"
                                   R"( "before": "brown", "sentence": "The quick brown fox.", "sentencestart": 0,)"
                                   R"( "sentenceend": 20})",
                                   a, id));
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(a.sWord, L"brown");
    EXPECT_EQ(a.nCursor, 12);
    EXPECT_EQ(a.nSentenceEnd, 20);
}

// ---- the word rules ------------------------------------------------------------------------------

TEST(OfficeWordRules, FromTheWriterViewToTheReading)
{
    struct SCase
    {
        const char* what;
        const wchar_t* selection;
        const wchar_t* word;
        const wchar_t* before;
        const wchar_t* sentence;
        int cursor, sstart, send;
        const wchar_t* text;
        const wchar_t* outSentence;
        int outStart, outEnd, outRel;
    };
    const SCase cases[] = {
        {"two characters selected", L"ab", L"x", L"y", L"ab cd.", 3, 0, 6, L"ab", L"", -1, -1, -1},
        {"a selection is trimmed", L"  brown fox \n", L"", L"", L"s.", 0, 0, 2, L"brown fox", L"", -1, -1, -1},
        {"one character selected", L"b", L"brown", L"", L"The brown fox.", 4, 0, 14, L"brown", L"The brown fox.", 0, 14, 4},
        {"blank around one character", L" b ", L"brown", L"", L"The brown fox.", 4, 0, 14, L"brown", L"The brown fox.", 0, 14, 4},
        {"inside a word", L"", L"brown", L"brown", L"The brown fox.", 6, 0, 14, L"brown", L"The brown fox.", 0, 14, 6},
        {"after a word", L"", L"", L"fox", L"The brown fox.", 13, 0, 14, L"fox", L"The brown fox.", 0, 14, 13},
        {"at position 0 on a blank", L"", L"", L"", L" The fox.", 0, 0, 9, L"", L"The fox.", 0, 9, 0},
        {"word before ignored at 0", L"", L"", L"zzz", L"x", 0, 0, 1, L"", L"x", 0, 1, 0},
        {"cursor before the sentence", L"", L"Over", L"", L"  Over the dog.", 8, 10, 25, L"Over", L"Over the dog.", 10, 25, 0},
        {"cursor at the sentence end", L"", L"", L"dog", L"Over the dog.  ", 25, 10, 25, L"dog", L"Over the dog.", 10, 25, 12},
        {"cursor past the trimmed end", L"", L"", L"dog", L"Over the dog.", 23, 10, 23, L"dog", L"Over the dog.", 10, 23, 12},
        {"no sentence", L"", L"", L"", L"   ", 5, 5, 8, L"", L"", -1, -1, -1},
    };
    for (const SCase& c : cases) {
        zsOfficeAnswer a;
        a.eOutcome = zOFFICE_DONE;
        a.sSelection = c.selection;
        a.sWord = c.word;
        a.sWordBefore = c.before;
        a.sSentence = c.sentence;
        a.nCursor = c.cursor;
        a.nSentenceStart = c.sstart;
        a.nSentenceEnd = c.send;
        std::wstring text = L"old", sentence = L"old";
        int start = 7, end = 7, rel = 7;
        ASSERT_TRUE(zApplyWordRules(a, text, sentence, start, end, rel)) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(sentence, c.outSentence) << c.what;
        EXPECT_EQ(start, c.outStart) << c.what;
        EXPECT_EQ(end, c.outEnd) << c.what;
        EXPECT_EQ(rel, c.outRel) << c.what;
    }
    zsOfficeAnswer refused;
    refused.eOutcome = zOFFICE_NOOFFICE;
    refused.sWord = L"x";
    std::wstring text, sentence;
    int s = 0, e = 0, r = 0;
    EXPECT_FALSE(zApplyWordRules(refused, text, sentence, s, e, r));
}

// The cut of long texts, with a small limit in place of the 100,000,000 characters (a real one
// would need gigabytes).
TEST(OfficeWordRules, TextsOverTheLimitAreCut)
{
    EXPECT_EQ(CMSWord::kMaxTextLength, 100000000u);
    struct SCase
    {
        const char* what;
        const wchar_t* selection;
        const wchar_t* word;
        const wchar_t* text;
    };
    const SCase cases[] = {
        {"a selection over the limit", L"abcdefgh", L"x", L"abcde"},
        {"a word over the limit", L"", L"abcdefgh", L"abcde"},
        {"exactly the limit", L"abcde", L"x", L"abcde"},
        {"trimmed before the cut", L"   abcdefgh  ", L"", L"abcde"},
        {"under the limit", L"", L"abc", L"abc"},
    };
    for (const SCase& c : cases) {
        zsOfficeAnswer a;
        a.eOutcome = zOFFICE_DONE;
        a.sSelection = c.selection;
        a.sWord = c.word;
        a.sSentence = L"The abcdefgh sentence.";
        a.nCursor = 5;
        a.nSentenceStart = 0;
        a.nSentenceEnd = 22;
        std::wstring text, sentence;
        int start = 0, end = 0, rel = 0;
        ASSERT_TRUE(zApplyWordRules(a, text, sentence, start, end, rel, 5)) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        if (!sentence.empty()) {
            EXPECT_EQ(sentence, a.sSentence) << c.what << ": the sentence is not cut";
            EXPECT_EQ(rel, 5) << c.what;
        }
    }
}

// ---- the bridge process, with stand-in scripts and with the real one ------------------------------

class OfficeBridgeTest : public ::testing::Test
{
protected:
    // A stand-in bridge script of the given Python body, run by Debian's Python.
    zcOfficeBridge::zsSettings FakeScript(const std::string& name, const std::string& body)
    {
        const fs::path script = m_tmp.Path() / (name + ".py");
        std::ofstream(script) << "import json, sys, time\n" << body;
        zcOfficeBridge::zsSettings s;
        s.sScript = script.string();
        s.nRestartIntervalMs = 300;
        s.nHangMs = 400;
        return s;
    }
    zcOfficeBridge::zsSettings RealScript()
    {
        zcOfficeBridge::zsSettings s;
        s.sScript = BridgeScript();
        s.nRestartIntervalMs = 300;
        return s;
    }

    TempFolder m_tmp;
};

const char* const kEcho =
    "print(json.dumps({'ready': True}), flush=True)\n"
    "for line in sys.stdin:\n"
    "    r = json.loads(line)\n"
    "    print(json.dumps({'ok': True, 'id': r['id'], 'text': r['text'], 'selection': r['op']}), flush=True)\n";

// The texts pass through Python's JSON reader and writer unchanged.
TEST_F(OfficeBridgeTest, TextsRoundTripThroughThePythonSide)
{
    zcOfficeBridge bridge(FakeScript("echo", kEcho));
    std::wstring error;
    ASSERT_TRUE(bridge.Init(error, 10000)) << error;
    for (const std::wstring& text : kHardTexts) {
        const zsOfficeAnswer a = bridge.InsertCell(L"p", text);
        ASSERT_EQ(a.eOutcome, zOFFICE_DONE) << a.sMessage;
        EXPECT_EQ(a.sText, text);
        EXPECT_EQ(a.sSelection, L"cellinsert");
    }
    EXPECT_EQ(bridge.InsertWord(L"p", L"w").sSelection, L"insert");
    EXPECT_EQ(bridge.ReadWord(L"p").sSelection, L"word");
    EXPECT_EQ(bridge.ReadCell(L"p").sSelection, L"cell");
}

// An answer that comes after its limit is a failure; the next request gets its own answer, not
// the late one.
TEST_F(OfficeBridgeTest, ALateAnswerFailsAndIsNotTakenForTheNext)
{
    zcOfficeBridge bridge(FakeScript("late",
                                     "print(json.dumps({'ready': True}), flush=True)\n"
                                     "first = True\n"
                                     "for line in sys.stdin:\n"
                                     "    r = json.loads(line)\n"
                                     "    if first: time.sleep(0.3)\n"
                                     "    first = False\n"
                                     "    print(json.dumps({'ok': True, 'id': r['id'], 'text': r['text']}), flush=True)\n"));
    std::wstring error;
    ASSERT_TRUE(bridge.Init(error, 10000)) << error;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(bridge.InsertCell(L"p", L"one").eOutcome, zOFFICE_DONE);  // 1 s limit: in time
    const pid_t pid = bridge.GetPid();
    // Readings have 150 ms; the stand-in takes 300 ms only for its first, so make that one a reading.
    zcOfficeBridge bridge2(FakeScript("late2",
                                      "print(json.dumps({'ready': True}), flush=True)\n"
                                      "first = True\n"
                                      "for line in sys.stdin:\n"
                                      "    r = json.loads(line)\n"
                                      "    if first: time.sleep(0.3)\n"
                                      "    first = False\n"
                                      "    print(json.dumps({'ok': True, 'id': r['id'], 'text': r['op']}), flush=True)\n"));
    ASSERT_TRUE(bridge2.Init(error, 10000)) << error;
    t0 = Clock::now();
    EXPECT_EQ(bridge2.ReadCell(L"p").eOutcome, zOFFICE_TIMEOUT);
    EXPECT_LT(MsSince(t0), 290);
    // Wait until the late answer is surely there, then ask again.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    const zsOfficeAnswer a = bridge2.InsertCell(L"p", L"x");
    ASSERT_EQ(a.eOutcome, zOFFICE_DONE) << a.sMessage;
    EXPECT_EQ(a.sText, L"cellinsert");
    EXPECT_EQ(bridge.GetPid(), pid);
}

// The spreadsheet's ready state waits for the limit it is given: a command the user chose allows
// the insert limit, so a first connection slower than a reading still reaches Calc.
TEST_F(OfficeBridgeTest, TheReadyStateWaitsForTheLimitItIsGiven)
{
    zcOfficeBridge bridge(FakeScript("slowcell",
                                     "print(json.dumps({'ready': True}), flush=True)\n"
                                     "for line in sys.stdin:\n"
                                     "    r = json.loads(line)\n"
                                     "    time.sleep(0.3)\n"
                                     "    print(json.dumps({'ok': True, 'id': r['id'], 'text': 'v'}), flush=True)\n"));
    std::wstring error;
    ASSERT_TRUE(bridge.Init(error, 10000)) << error;
    zcControlExcel poll(L"p", &bridge);
    EXPECT_FALSE(poll.Init());
    EXPECT_EQ(poll.GetLastOutcome(), zOFFICE_TIMEOUT);
    zcControlExcel command(L"p", &bridge);
    EXPECT_TRUE(command.Init(zcOfficeBridge::kInsertLimitMs));
    EXPECT_TRUE(command.IsReady());
    EXPECT_TRUE(command.InsertText(L"x"));
}

// A bridge that never answers: each request fails after its limit, the caller is not held, and
// once it owes an answer for longer than the hang limit it is ended and started again.
TEST_F(OfficeBridgeTest, ABridgeThatNeverAnswersIsEndedAndRestarted)
{
    zcOfficeBridge bridge(FakeScript("silent",
                                     "print(json.dumps({'ready': True}), flush=True)\n"
                                     "for line in sys.stdin:\n"
                                     "    pass\n"));
    std::wstring error;
    ASSERT_TRUE(bridge.Init(error, 10000)) << error;
    const pid_t first = bridge.GetPid();
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(bridge.ReadWord(L"p").eOutcome, zOFFICE_TIMEOUT);
    EXPECT_GE(MsSince(t0), 140);
    EXPECT_LT(MsSince(t0), 400);
    t0 = Clock::now();
    EXPECT_EQ(bridge.InsertWord(L"p", L"x").eOutcome, zOFFICE_TIMEOUT);
    EXPECT_LT(MsSince(t0), 1300);
    // Owed for more than 400 ms now: ended.
    EXPECT_EQ(bridge.ReadWord(L"p").eOutcome, zOFFICE_NOBRIDGE);
    EXPECT_EQ(::kill(first, 0), -1);
    // Started again on a later request (the restart interval has passed since the first start).
    EXPECT_NE(bridge.ReadWord(L"p").eOutcome, zOFFICE_NOBRIDGE);
    EXPECT_GT(bridge.GetPid(), 0);
    EXPECT_NE(bridge.GetPid(), first);
}

// With no LibreOffice accepting on the pipe every reading and insert is refused at once, with
// that reason.
TEST_F(OfficeBridgeTest, NoLibreOfficeRunning)
{
    zcOfficeBridge bridge(RealScript());
    std::wstring error;
    ASSERT_TRUE(bridge.Init(error, 10000)) << error;
    bridge.ReadCell(NoOfficePipe());  // the first request may still meet the bridge starting
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point t0 = Clock::now();
        EXPECT_EQ(bridge.ReadWord(NoOfficePipe()).eOutcome, zOFFICE_NOOFFICE);
        EXPECT_EQ(bridge.InsertWord(NoOfficePipe(), L"x").eOutcome, zOFFICE_NOOFFICE);
        EXPECT_EQ(bridge.ReadCell(NoOfficePipe()).eOutcome, zOFFICE_NOOFFICE);
        EXPECT_EQ(bridge.InsertCell(NoOfficePipe(), L"x").eOutcome, zOFFICE_NOOFFICE);
        EXPECT_LT(MsSince(t0), 600);
    }
    CMSWord word(NoOfficePipe(), &bridge);
    ASSERT_TRUE(word.Init());
    std::vector<wxString> words;
    std::wstring sentence = L"kept";
    int s = 5, e = 5, r = 5;
    zeOfficeOutcome why = zOFFICE_DONE;
    EXPECT_FALSE(word.GetWordText(words, sentence, s, e, r, &why));
    EXPECT_EQ(why, zOFFICE_NOOFFICE);
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(sentence, L"kept");
    std::wstring text = L"kept";
    why = zOFFICE_DONE;
    EXPECT_FALSE(word.FetchCurrentWordText(text, &why));
    EXPECT_EQ(why, zOFFICE_NOOFFICE);
    EXPECT_EQ(text, L"kept");
    EXPECT_FALSE(word.InsertText(L"x"));
    zcControlExcel excel(NoOfficePipe(), &bridge);
    EXPECT_FALSE(excel.Init());
    EXPECT_FALSE(excel.IsReady());
    EXPECT_EQ(excel.GetLastOutcome(), zOFFICE_NOOFFICE);
    std::wstring value = L"kept";
    EXPECT_FALSE(excel.GetActiveCellValue(value));
    EXPECT_EQ(value, L"kept");
    EXPECT_FALSE(excel.InsertText(L"x"));
    EXPECT_EQ(zOfficeOutcomeReason(excel.GetLastOutcome(), true), L"no running LibreOffice Calc was found");
}

// A pipe name that is not letters, digits, ".", "_" and "-" is refused before anything runs.
TEST_F(OfficeBridgeTest, ABadPipeNameIsRefusedBeforeAnythingRuns)
{
    zcOfficeBridge bridge(RealScript());
    for (const wchar_t* pipe : {L"two words", L"a;b", L"", L"x;urp;", L"p,host=example.org"}) {
        EXPECT_EQ(bridge.ReadWord(pipe).eOutcome, zOFFICE_BADPIPE) << pipe;
        EXPECT_EQ(bridge.InsertCell(pipe, L"x").eOutcome, zOFFICE_BADPIPE) << pipe;
        zcControlExcel excel(pipe, &bridge);
        EXPECT_FALSE(excel.Init()) << pipe;
        EXPECT_EQ(excel.GetLastOutcome(), zOFFICE_BADPIPE) << pipe;
    }
    EXPECT_EQ(bridge.GetPid(), 0);
}

// Without the UNO module the bridge cannot run: Init fails (with the warning in the log) and every
// operation returns false.
TEST_F(OfficeBridgeTest, NoUnoModule)
{
    zcOfficeBridge::zsSettings s = RealScript();
    s.aInterpreter = {"/usr/bin/python3", "-S"};  // no site packages: "import uno" fails
    zcOfficeBridge bridge(s);
    std::wstring error;
    EXPECT_FALSE(bridge.Init(error, 10000));
    EXPECT_NE(error.find(L"UNO"), std::wstring::npos) << error;
    EXPECT_EQ(bridge.GetPid(), 0);

    zcOfficeBridge bridge2(s);
    CMSWord word(NoOfficePipe(), &bridge2);
    EXPECT_FALSE(word.Init());
    EXPECT_NE(zcLog::GetRecentLines(20).find("WARNING: Failed to initialize Word automation control"), std::string::npos);
    std::vector<wxString> words;
    std::wstring sentence;
    int a, b, c;
    EXPECT_FALSE(word.GetWordText(words, sentence, a, b, c));
    EXPECT_FALSE(word.InsertText(L"x"));
    EXPECT_TRUE(words.empty());

    zcOfficeBridge::zsSettings missing = RealScript();
    missing.sScript = (m_tmp.Path() / "no-such-script.py").string();
    zcOfficeBridge bridge3(missing);
    EXPECT_FALSE(bridge3.Init(error, 10000));
}

// The bridge killed between two readings: the next reading fails, readings within the restart
// interval fail at once, and once it has passed a new bridge answers again.
TEST_F(OfficeBridgeTest, ABridgeKilledBetweenReadingsIsStartedAgainAfterTheInterval)
{
    zcOfficeBridge::zsSettings s = RealScript();
    s.nRestartIntervalMs = 5000;  // long enough that the refusal below falls inside it on a loaded machine
    zcOfficeBridge bridge(s);
    std::wstring error;
    ASSERT_TRUE(bridge.Init(error, 10000)) << error;
    bridge.ReadCell(NoOfficePipe());
    ASSERT_EQ(bridge.ReadWord(NoOfficePipe()).eOutcome, zOFFICE_NOOFFICE);
    const pid_t first = bridge.GetPid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // Its end shows on the next request, whatever it finds first (the closed input or output).
    for (int i = 0; i < 200 && ::kill(first, 0) == 0; ++i) {
        if (bridge.ReadWord(NoOfficePipe()).eOutcome == zOFFICE_NOBRIDGE)
            break;
    }
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(bridge.ReadWord(NoOfficePipe()).eOutcome, zOFFICE_NOBRIDGE);
    EXPECT_LT(MsSince(t0), 50);  // refused at once: no start within the interval
    // After the interval (counted from the first start) it runs again.
    zeOfficeOutcome last = zOFFICE_NOBRIDGE;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until && (last = bridge.ReadWord(NoOfficePipe()).eOutcome) != zOFFICE_NOOFFICE)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(last, zOFFICE_NOOFFICE);
    EXPECT_NE(bridge.GetPid(), first);
}

}  // namespace
