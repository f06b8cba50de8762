/*
 * Supplies a clock seed for runs given none, and search texts drawn from the run's generator.
 */
#include "Shared/stresstest/stressrandom.h"

#include <chrono>

uint32_t zStressSeedFromClock()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const uint32_t seed = static_cast<uint32_t>(ms.count());
    // The cast keeps the low 32 bits of the milliseconds, which can be 0; 1 is used instead.
    return seed ? seed : 1;
}

std::wstring zStressRandomSearchText(zcStressRandom& random)
{
    static const wchar_t* const kWords[] = {L"dog", L"the", L"a",    L"hello", L"eat",
                                            L"ice-cream", L"1998", L"frog", L"man", L"yellow"};
    // 5 to 9 out of 0 to 9 choose random letters, 0 to 4 a listed word.
    if (random.Below(10) > 4) {
        std::wstring text;
        const int letters = random.Below(15) + 1;
        for (int i = 0; i < letters; ++i)
            text += static_cast<wchar_t>(L'a' + random.Below(26));
        return text;
    }
    return kWords[random.Below(10)];
}
