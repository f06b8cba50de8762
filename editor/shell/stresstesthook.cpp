/*
 * Keeps its own copy of the window side's function pointers and forwards calls to them, testing
 * each pointer separately, so a partly filled set works too.
 */
#include "editor/shell/stresstesthook.h"

namespace {
zsStressTestWindowSide s_Side;
}

void zSetStressTestWindowSide(const zsStressTestWindowSide& side)
{
    s_Side = side;
}

void zStressTestWindowTick()
{
    if (s_Side.fnTick)
        s_Side.fnTick();
}

bool zStressTestWindowIdleTick()
{
    return s_Side.fnIdleTick && s_Side.fnIdleTick();
}

void zStressTestWindowRegisterTools()
{
    if (s_Side.fnRegisterTools)
        s_Side.fnRegisterTools();
}

void zStressTestWindowUnregisterTools()
{
    if (s_Side.fnUnregisterTools)
        s_Side.fnUnregisterTools();
}
