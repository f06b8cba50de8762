#pragma once
// Elapsed-time measurement on the monotonic clock.
#include <cstdint>
#include <string>

/// A source of monotonic microseconds.
using zfnMonotonicClock = int64_t (*)();

/// A stopwatch that runs from construction; it can be paused and resumed.
class zcStopWatch
{
public:
    zcStopWatch() { Start(); }
    /// Measures on `clock` from now on (null: the monotonic clock); restarts from zero, running.
    void SetClock(zfnMonotonicClock clock);
    /// Restarts from zero, running.
    void Start();
    /// Sets the elapsed time to zero, keeping the running or paused state.
    void Reset();
    /// Stops counting (no effect when paused).
    void Pause();
    /// Counts again after Pause (no effect when running).
    void Resume();
    bool IsRunning() const { return m_bRunning; }
    /// Total elapsed time of all running sessions.
    int64_t GetTime() const { return GetTimeMicro() / 1000; }
    int64_t GetTimeMicro() const;
    /// Elapsed time since the last Start, Reset or Resume (0 while paused).
    int64_t GetTimeLastSession() const;

private:
    int64_t m_nAccumulatedMicro = 0;
    int64_t m_nSessionStartMicro = 0;
    bool m_bRunning = false;
    zfnMonotonicClock m_pClock = nullptr;
    int64_t Now() const;
};

/// Logs "<~label:ms,µs>" with its lifetime's elapsed milliseconds and microseconds when it ends.
class zcStopWatchAuto
{
public:
    explicit zcStopWatchAuto(const char* label);
    ~zcStopWatchAuto();
    zcStopWatchAuto(const zcStopWatchAuto&) = delete;
    zcStopWatchAuto& operator=(const zcStopWatchAuto&) = delete;
    int64_t GetTime() const { return m_Watch.GetTime(); }

private:
    std::string m_sLabel;
    zcStopWatch m_Watch;
};

/// Microseconds on the monotonic clock (for measuring, never for dates).
int64_t zMonotonicMicro();
