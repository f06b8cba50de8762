/*
 * Turns a wait into a count of 10 ms rounds, rounding up.
 */
#include "Shared/app/fakeidle.h"

unsigned zFakeIdleRounds(unsigned milliseconds)
{
    if (milliseconds == 0)
        return 0;
    // Subtracting first rounds up without the overflow that adding 9 could cause: 10 gives 1, 11
    // gives 2.
    return (milliseconds - 1) / 10 + 1;
}
