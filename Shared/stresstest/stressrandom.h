#pragma once
// The stress tester's one source of random choices: a seeded generator whose sequence depends on
// the seed alone, so that a run replays from the seed its log and report name. Not shared
// between threads: each worker thread has a generator of its own.
#include <cstdint>
#include <random>
#include <string>

class zcStressRandom
{
public:
    explicit zcStressRandom(uint32_t seed = 1) { Seed(seed); }
    void Seed(uint32_t seed)
    {
        m_nSeed = seed;
        m_Engine.seed(seed);
    }
    uint32_t GetSeed() const { return m_nSeed; }
    /// 0..32767, the range the actions' arithmetic ("Next() % n") expects.
    int Next() { return static_cast<int>(m_Engine() % 32768u); }
    /// 0..n-1; 0 when n is 0 or less.
    int Below(int n) { return n > 0 ? static_cast<int>(m_Engine() % static_cast<uint32_t>(n)) : 0; }
    /// True with a chance of percent in a hundred.
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t m_nSeed = 1;
    std::mt19937 m_Engine;
};

/// A seed from the clock, for runs that were given none.
uint32_t zStressSeedFromClock();

/// A text to search for: one time in two 1 to 15 small letters, otherwise one of ten common
/// words ("dog", "the", "a", "hello", "eat", "ice-cream", "1998", "frog", "man", "yellow").
std::wstring zStressRandomSearchText(zcStressRandom& random);
