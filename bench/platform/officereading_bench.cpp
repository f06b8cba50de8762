// A word-and-sentence reading of a running LibreOffice Writer through the office bridge (CMSWord
// with the program's own limits), beside the same reading by a Python UNO script that stays
// connected, in the same run against the same headless LibreOffice. Goals: a mean ratio of at most
// 1.5 and every reading under 50 ms. Two documents: two short English sentences, and a book of
// Russian text (about 700,000 characters in 1,500 paragraphs) read in its last paragraph, also
// with a character typed at its end before each reading (outside the time measured), so that
// every reading meets a changed document as while the user types.
//
// The bridge listens to the document it reads for its first change after each reading, so
// LibreOffice calls it once while the user types between two readings: a second benchmark types
// into LibreOffice after a reading, beside the same typing without the bridge (before it starts
// and after it ended), as the ratio of their times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "liveoffice.h"
#include "platform/childprocess.h"
#include "platform/msword.h"
#include "platform/officebridge.h"
#include "quendle/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 10;
constexpr int kPerRound = 20;

struct SDocument
{
    std::wstring sText;
    int nCursor;
    std::wstring sWord;  ///< the word at the cursor
};

SDocument Document(int shape)
{
    if (shape == 0)
        return {L"The quick brown fox jumps. Over the lazy dog.", 12, L"brown"};
    std::wstring paragraph;
    for (int i = 0; i < 8; ++i)
        paragraph += L"\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
                     L"\u043c\u044f\u0433\u043a\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
                     L"\u0431\u0443\u043b\u043e\u043a, \u0434\u0430 \u0432\u044b\u043f\u0435\u0439 \u0447\u0430\u044e. ";
    std::wstring text;
    for (int i = 0; i < 1500; ++i)
        text += paragraph + L"\n";
    const int cursor = static_cast<int>(text.size()) + 10;  // in the last paragraph's second word
    text += L"\u0411\u044b\u0441\u0442\u0440\u0430\u044f \u0431\u0443\u0440\u0430\u044f \u043b\u0438\u0441\u0430. "
            L"\u0427\u0435\u0440\u0435\u0437 \u0441\u043e\u0431\u0430\u043a\u0443.";
    return {text, cursor, L"\u0431\u0443\u0440\u0430\u044f"};
}

/// Makes the profile the test LibreOffice copies unless the tests' is named; false when it cannot.
bool HaveProfile(benchmark::State& state)
{
    if (std::getenv("ZD_OFFICE_PROFILE"))
        return true;
    if (std::system((std::string(ZD_OFFICE_MAKE_PROFILE) + " " + ZD_OFFICE_PROFILE_DEFAULT).c_str()) != 0) {
        state.SkipWithError("no LibreOffice profile (is LibreOffice installed? scripts/install-deps)");
        return false;
    }
    setenv("ZD_OFFICE_PROFILE", ZD_OFFICE_PROFILE_DEFAULT, 1);
    return true;
}

void BM_OfficeWordReading(benchmark::State& state)
{
    const SDocument document = Document(static_cast<int>(state.range(0)));
    const bool typed = state.range(1) != 0;
    if (!HaveProfile(state))
        return;
    zdtest::CLiveOffice office;
    std::string error;
    if (!office.Start(error) || !office.Writer(document.sText, document.nCursor)) {
        state.SkipWithError(("LibreOffice did not start: " + error).c_str());
        return;
    }
    zcOfficeBridge::zsSettings settings;
    settings.sScript = std::string(ZD_SOURCE_DIR) + "/data/Scripts/officebridge.py";
    zcOfficeBridge bridge(settings);
    CMSWord word(office.Pipe(), &bridge);
    if (!word.Init()) {
        state.SkipWithError("the bridge cannot run");
        return;
    }
    // The first readings meet the bridge starting and connecting.
    std::vector<wxString> words;
    std::wstring sentence;
    int a, b, c;
    for (int i = 0; i < 50 && !word.GetWordText(words, sentence, a, b, c); ++i)
        ;
    zcChildProcess python;
    std::string line;
    if (!python.Start({"/usr/bin/python3", ZD_OFFICE_BENCH_REFERENCE, zToUTF8(office.Pipe()), settings.sScript,
                       zToUTF8(document.sWord), typed ? "typed" : "still"},
                      error) ||
        python.ReadLine(line, 60000) != zcChildProcess::zREAD_LINE || line != "ready") {
        state.SkipWithError(("the Python reference did not start: " + python.GetErrorText()).c_str());
        return;
    }
    // Rounds of each side in turn, so a change of the machine's load falls on both.
    double ourTotal = 0, ourMax = 0, pyTotal = 0, pyMax = 0;
    int failed = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kPerRound; ++i) {
                words.clear();
                if (typed && !office.Insert(L".")) {
                    state.SkipWithError("the driver could not type");
                    return;
                }
                const auto t0 = Clock::now();
                const bool ok = word.GetWordText(words, sentence, a, b, c);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                failed += !ok || words.empty() || words[0].ToStdWstring() != document.sWord;
                ourTotal += ms;
                ourMax = std::max(ourMax, ms);
            }
            double total = 0, most = 0;
            if (!python.Write(std::to_string(kPerRound) + "\n", 10000) ||
                python.ReadLine(line, 120000) != zcChildProcess::zREAD_LINE ||
                std::sscanf(line.c_str(), "%lf %lf", &total, &most) != 2) {
                state.SkipWithError(("the Python reference failed: " + python.GetErrorText()).c_str());
                return;
            }
            pyTotal += total;
            pyMax = std::max(pyMax, most);
        }
    }
    const double ourMean = ourTotal / (kRounds * kPerRound);
    const double pyMean = pyTotal / (kRounds * kPerRound);
    state.counters["bridge_mean_ms"] = ourMean;
    state.counters["bridge_max_ms"] = ourMax;      // goal < 50
    state.counters["python_mean_ms"] = pyMean;
    state.counters["python_max_ms"] = pyMax;
    state.counters["python_ratio"] = ourMean / pyMean;  // goal <= 1.5
    state.counters["failed_readings"] = failed;
}

BENCHMARK(BM_OfficeWordReading)
    ->ArgNames({"long_russian", "typed"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

/// Milliseconds per character of `count` characters typed at the document's end; -1 on failure.
double TypingMs(zdtest::CLiveOffice& office, int count)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        if (!office.Insert(L"a"))
            return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / count;
}

void BM_OfficeTypingWhileListened(benchmark::State& state)
{
    constexpr int kTyped = 400;
    if (!HaveProfile(state))
        return;
    zdtest::CLiveOffice office;
    std::string error;
    if (!office.Start(error) || !office.Writer(L"The quick brown fox jumps. Over the lazy dog.", 12)) {
        state.SkipWithError(("LibreOffice did not start: " + error).c_str());
        return;
    }
    zcOfficeBridge::zsSettings settings;
    settings.sScript = std::string(ZD_SOURCE_DIR) + "/data/Scripts/officebridge.py";
    double before = 0, listened = 0, after = 0;
    for (auto _ : state) {
        before = TypingMs(office, kTyped);
        {
            zcOfficeBridge bridge(settings);
            CMSWord word(office.Pipe(), &bridge);
            std::vector<wxString> words;
            std::wstring sentence;
            int a, b, c;
            bool read = word.Init();
            for (int i = 0; read && i < 50 && !word.GetWordText(words, sentence, a, b, c); ++i)
                ;
            if (!read || words.empty()) {
                state.SkipWithError("the bridge did not read the document");
                return;
            }
            listened = TypingMs(office, kTyped);
        }
        // A listener of an ended bridge would be dropped by the first change after it.
        office.Insert(L"a");
        after = TypingMs(office, kTyped);
    }
    if (before < 0 || listened < 0 || after < 0) {
        state.SkipWithError("the driver could not type");
        return;
    }
    state.counters["typed_ms_without"] = (before + after) / 2;
    state.counters["typed_ms_listened"] = listened;
    state.counters["listened_extra_ms"] = listened - (before + after) / 2;  // per change
    state.counters["listened_ratio"] = listened / ((before + after) / 2);
}

BENCHMARK(BM_OfficeTypingWhileListened)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
