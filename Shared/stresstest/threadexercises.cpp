/*
 * Puts the core library's text functions under load from several threads and compares string and
 * encoding results with the same text built another way. Start launches workers that loop in Run:
 * a timed stretch of string, stream and encoding exercises, a rest, then one log pass, until Stop
 * clears m_bRunning. The exercises work on local strings and on the generator passed in, and share
 * nothing among themselves. RandomText gives them their input, and the workers' results come back
 * through atomic counters.
 */
#include "Shared/stresstest/threadexercises.h"

#include <chrono>

#include "Shared/stresstest/stressrandom.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/text/format.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

const wchar_t* const kStressTestChars = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";

namespace
{

std::wstring Jumble(zcStressRandom& random, size_t minLen, size_t maxLen, std::wstring_view chars)
{
    // The lengths are unsigned, so a maximum below the minimum would wrap to a huge span in the
    // subtraction below.
    if (maxLen < minLen)
        std::swap(minLen, maxLen);
    // Both ends can come up: 49 and 149 give Below(101), so a length of 49 to 149.
    const size_t len = minLen + static_cast<size_t>(random.Below(static_cast<int>(maxLen - minLen + 1)));
    std::wstring out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i)
        out.push_back(chars[static_cast<size_t>(random.Below(static_cast<int>(chars.size())))]);
    return out;
}

// Up to `maxWords` words of 1 to 8 letters of one script.
std::wstring Sentence(zcStressRandom& random, int maxWords)
{
    static const wchar_t* const kScripts[] = {
        L"abcdefghijklmnopqrstuvwxyz",
        L"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba\u03bb\u03bc\u03bd\u03be\u03bf\u03c0\u03c1\u03c3\u03c4\u03c5\u03c6\u03c7\u03c8\u03c9",
        L"\u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7\u05d8\u05d9\u05db\u05dc\u05de\u05e0\u05e1\u05e2\u05e4\u05e6\u05e7\u05e8\u05e9\u05ea",
    };
    const wchar_t* script = kScripts[random.Below(3)];
    const int words = random.Below(maxWords + 1);
    std::wstring out;
    for (int w = 0; w < words; ++w) {
        if (w)
            out += L' ';
        out += Jumble(random, 1, 8, script);
    }
    return out;
}

std::wstring RandomText(zcStressRandom& random, uint32_t maxLen)
{
    std::wstring s;
    zStressTestRandomText(random, s, maxLen);
    return s;
}

// The assertion carries this helper's own file and line, so the text in `expr` is what tells one
// check from another.
bool Agree(bool same, const char* expr, int& failures)
{
    if (!same) {
        zAssert(__FILE__, __LINE__, expr);
        ++failures;
    }
    return same;
}

}  // namespace

void zStressTestRandomText(zcStressRandom& random, std::wstring& text, uint32_t maxLen)
{
    if (random.Below(100) < 5)
        text += L"\U0001F334 surrogate pairs (\U0001F34C\U0001F34C\U0001F34C)\U0001F4A9";
    // At least 20 however small maxLen is; 500000 gives 100000. About one text in ten takes its
    // size from this range and the others from 0 to 99, so long texts turn up without slowing
    // every pass.
    const uint32_t l = std::max<uint32_t>(maxLen, 100) / 5;
    const int n = random.Below(100) < 10 ? random.Below(static_cast<int>(std::min<uint32_t>(l, INT32_MAX))) : random.Below(100);
    // n bounds the words of a sentence but the characters of a jumble: 99 allows up to 99 words,
    // or 49 to 149 characters.
    if (random.Below(3) == 0)
        text += Sentence(random, n);
    else
        text += Jumble(random, static_cast<size_t>(n / 2), static_cast<size_t>(n + 50), kStressTestChars);
    // The limit covers the whole string, including what the caller already had in it. Where
    // wchar_t has 16 bits the cut can split a pair, and a lone high surrogate has no valid UTF-8
    // form for the encoding exercise to round-trip.
    if (text.size() > maxLen) {
        text = zStrLeft(text, maxLen);
        if (!text.empty() && zIsSurrogateHi(static_cast<uint32_t>(text.back())))
            text.pop_back();
    }
}

int zStresstestThreadsafeness_Enc(zcStressRandom& random, int passes, uint32_t maxLen)
{
    int failures = 0;
    for (int i = 0; i < passes; ++i) {
        const std::wstring s = RandomText(random, maxLen);
        const std::string u = zToUTF8(s);
        const std::wstring s2 = zFromUTF8(u);
        Agree(s == s2, "s==s2", failures);
        // Starting from a non-empty string also checks that the append variant keeps what was
        // there.
        std::wstring a = L"appendtest";
        zFromUTF8Append(u, a);
        Agree(a == L"appendtest" + s, "a==L\"appendtest\"+s", failures);
    }
    return failures;
}

void zStresstestThreadsafeness_Log(zcStressRandom& random, int passes, uint32_t maxLen)
{
    for (int i = 0; i < passes; ++i) {
        const std::wstring s = RandomText(random, maxLen);
        const int n = random.Next();
        moLogN("[%d]", n);
        zcLog::LogStr("test", true);
        moLog("[%d]", n);
        moLogN(L"[%ls]", s.c_str());
        zcLog::LogStr("test", true);
        moLog(L"[%ls]", s.c_str());
    }
}

int zStresstestThreadsafeness_StrHelpers(zcStressRandom& random, int passes, uint32_t maxLen)
{
    int failures = 0;
    for (int i = 0; i < passes; ++i) {
        const std::wstring e = RandomText(random, maxLen);
        const int n = random.Next();
        const std::string u = zToUTF8(e);
        const int m = static_cast<int>(u.size());
        // Built with std::to_string and concatenation, so it does not depend on the formatter
        // under test: n = 42 and a text of 5 bytes give a(5)42 and then the text. The %s calls
        // below would stop at a NUL, which the random texts never contain.
        const std::string expected = "a(" + std::to_string(m) + ")" + std::to_string(n) + u;
        std::string out = "a";
        zStrAppend(out, "(%d)", m);
        zStrAppend(out, "%d", n);
        zStrAppend(out, "%s", u.c_str());
        Agree(out.size() == expected.size(), "len1==lenE", failures);
        Agree(out == expected, "sOut==sExpectedString", failures);
        std::string out2 = "a";
        out2 += zStrFormat8("(%d)", m);
        out2 += zStrFormat8("%d", n);
        out2 += zStrFormat8("%s", u.c_str());
        Agree(out2 == expected, "sOut2==sExpectedString", failures);
    }
    for (int i = 0; i < passes; ++i) {
        const std::wstring r = RandomText(random, maxLen);
        const int n = random.Next();
        // Counts wchar_t units where the first loop counts UTF-8 bytes.
        const int m = static_cast<int>(r.size());
        const std::wstring expected = L"a(" + std::to_wstring(m) + L")" + std::to_wstring(n) + r;
        std::wstring out = L"a";
        zStrAppendW(out, L"(%d)", m);
        zStrAppendW(out, L"%d", n);
        zStrAppendW(out, L"%ls", r.c_str());
        Agree(out == expected, "sOutw==sExpectedString", failures);
        std::wstring out2 = L"a";
        out2 += zStrFormat(L"(%d)", m);
        out2 += zStrFormat(L"%d", n);
        out2 += zStrFormat(L"%ls", r.c_str());
        Agree(out2 == expected, "sOutw2==sExpectedString", failures);
        std::wstring out3;
        zStrPrintf(out3, L"a(%d)%d%ls", m, n, r.c_str());
        Agree(out3 == expected, "sOutP==sExpectedString", failures);
    }
    return failures;
}

void zStresstestThreadsafeness_Stream(zcStressRandom& random, int passes, uint32_t maxLen)
{
    // One stream takes the output of all passes, so it grows by three copies of the number and
    // text per pass.
    zcMemoryOutStream stream;
    for (int i = 0; i < passes; ++i) {
        const std::wstring s = RandomText(random, maxLen);
        const int n = random.Next();
        const std::string u = zToUTF8(s);
        for (int k = 0; k < 3; ++k) {
            zStreamAppend(stream, "[%d]", n);
            zStreamAppend(stream, "[%s]", u.c_str());
        }
    }
}

void zcTestThreads::Start(unsigned count, uint32_t seed, Timing timing)
{
    // A run still going is joined first. The failure and cycle counters are not reset, so they add
    // up over several runs of one object.
    Stop();
    moLog("zcTestThreads::ThreadsStart");
    // Must come before the first thread: a worker that found the flag false would leave its loop
    // at once.
    m_bRunning = true;
    for (unsigned i = 0; i < count; ++i) {
        moLog("StressTests:Start thread");
        m_aThreads.emplace_back(&zcTestThreads::Run, this, i, seed, timing);
    }
    moLog("Thread start DONE");
}

void zcTestThreads::Stop()
{
    if (m_aThreads.empty())
        return;
    moLog("zcTestThreads::ThreadsStop");
    m_bRunning = false;
    // Workers read the flag between rounds, not inside an exercise, so a join can last for a full
    // round plus the log pass.
    for (std::thread& t : m_aThreads) {
        moLog("Thread join");
        t.join();
    }
    // Destroying a joinable std::thread terminates the program, hence the joins first.
    m_aThreads.clear();
    moLog("Thread stop DONE");
}

void zcTestThreads::Run(unsigned index, uint32_t seed, Timing timing)
{
    using Clock = std::chrono::steady_clock;
    // Seed 1 gives 7920 to worker 0 and 15839 to worker 1; the + 1 keeps worker 0 off the run's
    // own seed. Being unsigned, the sum may wrap.
    zcStressRandom random(seed + 7919u * (index + 1));
    const uint32_t encLen = timing.nMaxTextLen ? timing.nMaxTextLen : kStressEncMaxLen;
    const uint32_t textLen = timing.nMaxTextLen ? timing.nMaxTextLen : kStressTextMaxLen;
    moLog("[%d]THREADSTART", static_cast<int>(index));
    while (m_bRunning) {
        const auto workUntil = Clock::now() + std::chrono::milliseconds(random.Below(timing.nMaxWorkMs));
        while (m_bRunning && Clock::now() < workUntil) {
            m_nFailures += zStresstestThreadsafeness_StrHelpers(random, 50, textLen);
            zStresstestThreadsafeness_Stream(random, 50, textLen);
            m_nFailures += zStresstestThreadsafeness_Enc(random, 30, encLen);
        }
        const auto restUntil = Clock::now() + std::chrono::milliseconds(random.Below(timing.nMaxSleepMs));
        while (m_bRunning && Clock::now() < restUntil)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Also reached when Stop cut the work or rest short, so such a cycle is logged and counted
        // too.
        zStresstestThreadsafeness_Log(random, 1, textLen);
        ++m_nCycles;
    }
    moLog("[%d]THREADEXIT", static_cast<int>(index));
}
