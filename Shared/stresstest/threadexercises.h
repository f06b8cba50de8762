#pragma once
// Thread-safety exercises: while a stress run lasts, worker threads (and the GUI thread on every
// tick) compute the same texts with the core library's string, encoding, formatting, stream and
// log functions in several ways and compare the results, so that a function keeping shared state
// without protection shows as a disagreement. Every disagreement is a hard assertion and is
// counted. Each thread draws from a generator of its own (seeded from the run's seed and its
// index), so the workers never disturb the GUI thread's sequence of random choices.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class zcStressRandom;

/// The 63 characters of the random test text: A-Z, a-z and < > ' " = space & ; , . `
extern const wchar_t* const kStressTestChars;

/// Appends random test text (now and then the surrogate test string, a random sentence in a
/// Latin, Greek or Hebrew look, or a jumble of the test characters) and cuts the text to at most
/// `maxLen` characters, never leaving half a surrogate pair at the end.
void zStressTestRandomText(zcStressRandom& random, std::wstring& text, uint32_t maxLen);

/// Longest random texts of the exercises: the encoding exercise's and the others'.
constexpr uint32_t kStressEncMaxLen = 20000000;
constexpr uint32_t kStressTextMaxLen = 500000;

/// Each returns the number of disagreements found (each also a hard assertion).
int zStresstestThreadsafeness_Enc(zcStressRandom& random, int passes, uint32_t maxLen = kStressEncMaxLen);
int zStresstestThreadsafeness_StrHelpers(zcStressRandom& random, int passes, uint32_t maxLen = kStressTextMaxLen);
/// These compare nothing: the log shows whether concurrent lines stay whole.
void zStresstestThreadsafeness_Log(zcStressRandom& random, int passes, uint32_t maxLen = kStressTextMaxLen);
void zStresstestThreadsafeness_Stream(zcStressRandom& random, int passes, uint32_t maxLen = kStressTextMaxLen);

/// The worker threads of a run. Each repeats, until Stop: up to maxWorkMs of the string, stream
/// and encoding exercises, up to maxSleepMs of rest (in short naps, so Stop is not kept
/// waiting), one log pass.
class zcTestThreads
{
public:
    struct Timing
    {
        int nMaxWorkMs = 1000;
        int nMaxSleepMs = 3000;
        uint32_t nMaxTextLen = 0;  ///< 0: the exercises' own maxima
    };
    ~zcTestThreads() { Stop(); }
    void Start(unsigned count, uint32_t seed, Timing timing);
    void Start(unsigned count, uint32_t seed) { Start(count, seed, Timing()); }
    /// Clears the running flag and joins every thread.
    void Stop();
    size_t Count() const { return m_aThreads.size(); }
    /// Disagreements found by the workers so far.
    int Failures() const { return m_nFailures.load(); }
    /// Exercise cycles the workers completed so far.
    int Cycles() const { return m_nCycles.load(); }

private:
    void Run(unsigned index, uint32_t seed, Timing timing);
    std::vector<std::thread> m_aThreads;
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_nFailures{0};
    std::atomic<int> m_nCycles{0};
};
