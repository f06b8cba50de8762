/*
 * Measures elapsed time in microseconds as the sum of closed sessions plus the one still running,
 * read from a replaceable clock.
 */
#include "quendle/base/stopwatch.h"

#include "quendle/base/log.h"

#include <chrono>

int64_t zMonotonicMicro()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t zcStopWatch::Now() const
{
    return m_pClock ? m_pClock() : zMonotonicMicro();
}

void zcStopWatch::SetClock(zfnMonotonicClock clock)
{
    m_pClock = clock;
    // Restarting is needed here: a session start taken from the old clock cannot be subtracted
    // from a reading of the new one.
    Start();
}

void zcStopWatch::Start()
{
    m_nAccumulatedMicro = 0;
    m_nSessionStartMicro = Now();
    m_bRunning = true;
}

void zcStopWatch::Reset()
{
    m_nAccumulatedMicro = 0;
    m_nSessionStartMicro = Now();
}

void zcStopWatch::Pause()
{
    if (!m_bRunning)
        return;
    // Closes the session into the total: a start at 1000 and a pause at 4000 add 3000, and a later
    // Resume opens a new session on top of it.
    m_nAccumulatedMicro += Now() - m_nSessionStartMicro;
    m_bRunning = false;
}

void zcStopWatch::Resume()
{
    if (m_bRunning)
        return;
    m_nSessionStartMicro = Now();
    m_bRunning = true;
}

int64_t zcStopWatch::GetTimeMicro() const
{
    return m_nAccumulatedMicro + (m_bRunning ? Now() - m_nSessionStartMicro : 0);
}

int64_t zcStopWatch::GetTimeLastSession() const
{
    return m_bRunning ? (Now() - m_nSessionStartMicro) / 1000 : 0;
}

zcStopWatchAuto::zcStopWatchAuto(const char* label) : m_sLabel(label ? label : "")
{
}

zcStopWatchAuto::~zcStopWatchAuto()
{
    const long long micro = m_Watch.GetTimeMicro();
    moLog("<~%s:%lld,%lld>", m_sLabel.c_str(), micro / 1000, micro);
}
