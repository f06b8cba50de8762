/*
 * Checks the start-up sequence, and beside it the fitting of the window and the Lua key shortcuts.
 * A list of phases gives the order, log marks and timing, while zcStartupRunner holds the work
 * bound to each phase name; Run brings the two together and reports through the log. The tests
 * therefore take a line count before a run and read the lines added after it. The shortcut tests
 * first look a script up by key and then run it in a Lua state that they open and close
 * themselves.
 */
#include "editor/shell/keyshortcuts.h"
#include "editor/shell/startupphases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "Shared/editing/scriptruns.h"
#include "Shared/fonts/uiconfig.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"

namespace {

// The log lines written since `before` lines were there, timings replaced by "N".
std::vector<std::string> LinesSince(size_t before)
{
    // The line count taken earlier serves as the index of the first new line, and it is capped so
    // that a shorter log gives an empty result and not an iterator past the end. Timings differ
    // from run to run, so "InitTime[Last]:12ms" is turned into "InitTime[Last]:Nms" and can be
    // compared as text.
    std::istringstream in(zcLog::GetRecentLines());
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(std::regex_replace(line, std::regex(R"(\]:\d+ms$)"), "]:Nms"));
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
}

size_t LineCount()
{
    const std::string text = zcLog::GetRecentLines();
    // Counts line ends, which matches the number of lines LinesSince reads as long as the log ends
    // each line with a newline.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(StartupRunner, RunsPhasesInOrderWithTheirMarksAndTimings)
{
    const std::vector<zsStartupPhase> list = {
        {"First", {}, "", false, false},
        {"Timed", {"<App:Before>", "<App:Also>"}, "<App:After>", true, false},
        {"Skipped", {"<App:NotLogged>"}, "<App:NotLoggedEither>", true, false},
        {"Last", {}, "", true, true},
    };
    std::vector<std::string> ran;
    zcStartupRunner runner;
    // Builds the work for a phase: it notes the name, logs a line and returns an empty string,
    // which means success. Any other text would be the reason for stopping the start.
    auto work = [&ran](const char* name) {
        return [&ran, name] {
            ran.push_back(name);
            zcLog::LogStr(std::string("work of ") + name);
            return std::string();
        };
    };
    // Bound in a different order from the list, to show that the list alone decides the order of
    // the run.
    runner.Bind("Last", work("Last"));
    runner.Bind("Timed", work("Timed"));
    runner.Bind("First", work("First"), [] { return true; });
    // A condition that gives false drops the phase together with its marks and its timing, but the
    // run goes on and still succeeds.
    runner.Bind("Skipped", work("Skipped"), [] { return false; });
    const size_t before = LineCount();
    ASSERT_TRUE(runner.Run(list));
    EXPECT_EQ(ran, (std::vector<std::string>{"First", "Timed", "Last"}));
    // This fixes the order around a phase: marks before, the work, the timing, then the mark
    // after. "First" asks for no timing and has no such line, and the time of the whole run comes
    // last, after the success mark.
    EXPECT_EQ(LinesSince(before), (std::vector<std::string>{
                                      "work of First",
                                      "<App:Before>",
                                      "<App:Also>",
                                      "work of Timed",
                                      "InitTime[Timed]:Nms",
                                      "<App:After>",
                                      "work of Last",
                                      "InitTime[Last]:Nms",
                                      "<App:InitSuccess>",
                                      "InitTime[AppOnInit]:Nms",
                                  }));
}

TEST(StartupRunner, TimingsMeasureEachPhaseAndTheWholeRun)
{
    zcStartupRunner runner;
    runner.Bind("Slow", [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::string();
    });
    runner.Bind("Quick", [] { return std::string(); });
    const size_t before = LineCount();
    ASSERT_TRUE(runner.Run({{"Slow", {}, "", true, false}, {"Quick", {}, "", true, false}}));
    // Reads the log directly, because LinesSince would replace the very numbers needed here.
    std::istringstream in(zcLog::GetRecentLines());
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    std::map<std::string, int> ms;
    const std::regex timing(R"(InitTime\[(\w+)\]:(\d+)ms)");
    for (size_t i = before; i < all.size(); ++i)
        if (std::smatch m; std::regex_match(all[i], m, timing))
            ms[m[1]] = std::stoi(m[2]);
    // One timing for each of the two phases and one for the whole run.
    ASSERT_EQ(ms.size(), 3u);
    // Only lower limits are checked: the sleep lasts at least 20 ms, but a busy machine can make
    // it much longer.
    EXPECT_GE(ms["Slow"], 20);
    // The sum relies on times being cut down to whole milliseconds: 20.6 and 0.7 ms give 20 + 0,
    // within the 21 of the whole run. Rounding to the nearest could break it, as 20.6 and 0.6
    // would give 21 + 1 against 21.
    EXPECT_GE(ms["AppOnInit"], ms["Slow"] + ms["Quick"]);
}

TEST(StartupRunner, FailingOrUnboundPhaseStopsTheStartWithItsReason)
{
    struct Case
    {
        bool bindSecond;
        const char* reason;
        std::string logged;
    };
    // Two ways to fail: a phase whose work returns a reason, and a phase in the list that nothing
    // was bound to. Both must end the run and name the phase in the log.
    const Case cases[] = {
        {true, "the log folder cannot be written",
         R"(Start-up stopped in phase "Second": the log folder cannot be written)"},
        {false, "", R"(Start-up stopped in phase "Second": the phase has no work)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ran;
        zcStartupRunner runner;
        runner.Bind("First", [&ran] {
            ran.push_back("First");
            return std::string();
        });
        if (c.bindSecond)
            runner.Bind("Second", [&ran, &c] {
                ran.push_back("Second");
                return std::string(c.reason);
            });
        // Bound in both cases, so that its absence from the run can only come from the stop before
        // it.
        runner.Bind("Third", [&ran] {
            ran.push_back("Third");
            return std::string();
        });
        const size_t before = LineCount();
        EXPECT_FALSE(runner.Run({{"First", {}, "", true, false},
                                 {"Second", {}, "<App:SecondDone>", true, false},
                                 {"Third", {"<App:Third>"}, "", false, false}}));
        // A failing phase has itself run, which makes two with "First". An unbound one gives a
        // count of one: the gap is noticed when its turn comes, after "First" has already done its
        // work.
        EXPECT_EQ(ran.size(), c.bindSecond ? 2u : 1u);
        EXPECT_EQ(std::count(ran.begin(), ran.end(), "Third"), 0);
        const std::vector<std::string> lines = LinesSince(before);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(c.logged) != std::string::npos;
        })) << c.logged;
        // The failing phase must leave neither a timing nor its closing mark, and the run must not
        // log success or a total time.
        for (const char* absent :
             {"InitTime[Second]", "<App:SecondDone>", "<App:Third>", "<App:InitSuccess>", "InitTime[AppOnInit]"})
            EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(absent) != std::string::npos;
            })) << absent;
    }
}

std::vector<std::string> Names(const std::vector<zsStartupPhase>& phases)
{
    std::vector<std::string> names;
    for (const zsStartupPhase& p : phases)
        names.push_back(p.sName);
    return names;
}

TEST(StartupPhases, OrderTheServicesRelyOn)
{
    const std::vector<std::string> editor = Names(zGetStartupPhases(false));
    // Work is bound by name and the lookup below stops at the first match, so a repeated name
    // would make both ambiguous.
    EXPECT_EQ(std::set<std::string>(editor.begin(), editor.end()).size(), editor.size()) << "names are unique";
    // A missing phase has to fail here by itself: its position would be the end of the list, and
    // as the second of a pair it would pass the order check.
    auto at = [&editor](const char* name) {
        const auto it = std::find(editor.begin(), editor.end(), name);
        EXPECT_NE(it, editor.end()) << name;
        return it - editor.begin();
    };
    // Each pair: the first must come before the second.
    const std::pair<const char*, const char*> before[] = {
        {"Identity", "Paths"},
        {"Paths", "Log"},
        {"Log", "ErrorReports"},
        {"ErrorReports", "Environment"},
        {"Localisation", "CommandLine"},
        {"PowerStatus", "CommandLine"},
        {"CommandLine", "Splash"},
        {"CommandLine", "StressTest"},
        {"Registrations", "LoadOptions"},
        {"LoadOptions", "LoadUseFonts"},
        {"LoadOptions", "Controller"},
        {"Controller", "CreateFrame"},
        {"Plugins", "Plugins_Load"},
        {"Plugins_Load", "CreateFrame"},
        {"Registrations", "CommandLineRequests"},
        {"WindowPlacement", "CreateFrame"},
        {"MessageBoxes", "CreateFrame"},
        {"CreateFrame", "InitFrame"},
        {"InitFrame", "ShowFrame"},
        {"ShowFrame", "MaximizeFrame"},
        {"ShowFrame", "UsageLog"},
        {"UsageLog", "UsageLogStartLines"},
        {"Servers", "CommandLineRequests"},
        {"CommandLineRequests", "AutoExit"},
        {"AutoExit", "CheckNewVersion"},
        {"CheckNewVersion", "StressTestsStart"},
        {"StressTestsStart", "ServerStart"},
    };
    // Only the listed relations are required, so a phase may move as long as each of its pairs
    // still holds.
    for (const auto& [first, second] : before)
        EXPECT_LT(at(first), at(second)) << first << " before " << second;

    const std::vector<zsStartupPhase> editorPhases = zGetStartupPhases(false);
    const auto frame = std::find_if(editorPhases.begin(), editorPhases.end(),
                                    [](const zsStartupPhase& p) { return p.sName == "CreateFrame"; });
    ASSERT_NE(frame, editorPhases.end());
    EXPECT_EQ(frame->aMarksBefore, std::vector<std::string>{"<App:Frame>"});
    EXPECT_TRUE(frame->bTimed);
}

TEST(StartupPhases, TheReaderLeavesOutTheEditorOnlyPhases)
{
    const std::vector<zsStartupPhase> editor = zGetStartupPhases(false);
    std::vector<std::string> expected;
    for (const zsStartupPhase& p : editor)
        if (!p.bEditorOnly)
            expected.push_back(p.sName);
    const std::vector<std::string> reader = Names(zGetStartupPhases(true));
    // The reader's phases are the editor's without the flagged ones, in the same order.
    EXPECT_EQ(reader, expected);
    // The comparison above takes its expectation from the flags and would hold for any setting of
    // them, so the phases that matter are also checked by name.
    for (const char* editorOnly :
         {"TypingSettings", "Converters", "InitChecker", "StressTest",
          "Plugins_Load", "UsageLog", "UsageLogStartLines", "Servers", "StressTestsStart", "ServerManager"})
        EXPECT_EQ(std::count(reader.begin(), reader.end(), editorOnly), 0) << editorOnly;
    for (const char* both : {"LoadUnihanDB", "FontInit", "CreateFrame", "ShowFrame", "CheckNewVersion", "AutoExit"})
        EXPECT_EQ(std::count(reader.begin(), reader.end(), both), 1) << both;
}

TEST(StartupPhases, WindowPlacementFitsTheWorkArea)
{
    struct Case
    {
        zsWindowPlacement in;
        zsWindowPlacement out;
    };
    // A window is made at least 640 by 480, and a coordinate outside the area goes to 0 by itself:
    // {5000, 20, 300, 200} becomes {0, 20, 640, 480} with y kept. In an area 1280 wide the last
    // valid x is 1279, so 1280 is reset while 1279 stays, even though most of the window then lies
    // beyond the edge.
    const Case cases[] = {
        {{10, 20, 800, 600}, {10, 20, 800, 600}},
        {{5000, 20, 300, 200}, {0, 20, 640, 480}},   // narrow and beyond the screen
        {{-4, -1, 1024, 768}, {0, 0, 1024, 768}},
        {{1280, 1024, 700, 500}, {0, 0, 700, 500}},  // exactly at the edge
        {{1279, 1023, 700, 500}, {1279, 1023, 700, 500}},
    };
    for (const Case& c : cases) {
        const zsWindowPlacement r = zFitWindowPlacement(c.in, 1280, 1024);
        // Compared as vectors, so that a failure prints all four numbers at once.
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
                  (std::vector<int>{c.out.x, c.out.y, c.out.width, c.out.height}));
    }
}

SKeyboardShortcut Key(int code, const wchar_t* text, bool ctrl, bool alt, bool shift)
{
    SKeyboardShortcut s;
    s.nKeyCode = code;
    s.sText = text;
    s.bCtrl = ctrl;
    s.bAlt = alt;
    s.bShift = shift;
    return s;
}

TEST(LuaShortcuts, FirstMatchingScriptShortcutWins)
{
    const int F9 = 348;
    // The order matters: three entries share Ctrl+E, and the first of them that carries the script
    // prefix must win, giving "return 1" and not "return 2".
    const std::vector<SKeyboardShortcut> list = {
        Key('E', L"é", true, false, false),
        Key('E', L"$LUA$:return 1", true, false, false),
        Key('E', L"$LUA$:return 2", true, false, false),
        Key(F9, L"$LUA$:", true, false, true),
        Key('A', L"$LUA$:x=1", false, true, false),
        Key('B', L"$lua$:x=1", false, false, false),
    };
    struct Case
    {
        int key;
        bool ctrl, alt, shift;
        // No value means that no script shortcut fits the key. An empty string is different: a
        // shortcut was found, but there is nothing after its prefix to run.
        std::optional<std::wstring> script;
    };
    const Case cases[] = {
        {'E', true, false, false, L"return 1"},   // the text shortcut before it is passed over
        {F9, true, false, true, L""},             // consumed, runs nothing
        {'A', false, false, false, std::nullopt}, // Alt must be held
        {'A', false, true, true, std::nullopt},   // Shift must not
        {'A', false, true, false, L"x=1"},
        {'B', false, false, false, std::nullopt}, // the prefix is case-sensitive
        {'Z', false, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zFindLuaShortcut(list, c.key, c.ctrl, c.alt, c.shift), c.script) << c.key;
}

TEST(LuaShortcuts, ScriptRunsWithoutDocumentAndLeavesNoCurrentNode)
{
    ASSERT_TRUE(zLuaInit());
    const std::vector<SKeyboardShortcut> list = {Key('R', L"$LUA$:function main() shortcutRan = 42 end", true, false, false)};
    const auto script = zFindLuaShortcut(list, 'R', true, false, false);
    ASSERT_TRUE(script);
    // Both the document and the node are null here, and the script must run all the same.
    zRunLuaShortcut(*script, nullptr, nullptr);
    std::wstring result;
    // The variable is set inside the shortcut's main function, so reading 42 from a second script
    // shows that main was really called and that both scripts ran in the same Lua state.
    ASSERT_EQ(zLuaExecuteScriptFromString(L"function main() return tostring(shortcutRan) end", result, "main", 0), zLUA_OK);
    EXPECT_EQ(result, L"42");
    zLuaDone();
}

// What the program's run sequence received from a runner.
struct SSequenceSeen
{
    zsScriptRun run;
    std::wstring error;
    int rc = -1;
    int calls = 0;
};
// Global because the sequence is installed as a plain function, which has no state of its own to
// record into.
SSequenceSeen g_SequenceSeen;

int RecordingSequence(const zsScriptRun& run, const zScriptRunBody& body, std::wstring& error)
{
    ++g_SequenceSeen.calls;
    g_SequenceSeen.run = run;
    // The script runs inside this call and fills in the error text, so the text can be copied only
    // afterwards. Without the call to body the script would not run at all.
    g_SequenceSeen.rc = body(error);
    g_SequenceSeen.error = error;
    return g_SequenceSeen.rc;
}

TEST(LuaShortcuts, AFailingScriptReachesTheRunSequenceWithItsLineAndItsNodes)
{
    ASSERT_TRUE(zLuaInit());
    zSetScriptRunSequence(&RecordingSequence);
    // Clears what an earlier run may have left, so the count of 1 below belongs to this test.
    g_SequenceSeen = {};
    auto* node = reinterpret_cast<zcNode*>(&g_SequenceSeen);  // passed on, never read
    // The error is raised by the script text itself, outside any function, on its only line. That
    // is why the message is expected to contain ":1:".
    zRunLuaShortcut(L"local a = 1 error('the shortcut broke')", nullptr, node);
    // Taken out before the checks, so that later scripts do not go through the recorder.
    zSetScriptRunSequence(nullptr);
    EXPECT_EQ(g_SequenceSeen.calls, 1);
    EXPECT_NE(g_SequenceSeen.rc, zLUA_OK);
    EXPECT_NE(g_SequenceSeen.error.find(L":1: the shortcut broke"), std::wstring::npos) << g_SequenceSeen.error;
    EXPECT_EQ(g_SequenceSeen.run.pNode, node);
    EXPECT_EQ(g_SequenceSeen.run.eKind, zeScriptRunKind::Action);
    EXPECT_TRUE(g_SequenceSeen.run.bInteractive);
    zLuaDone();
}

}  // namespace
