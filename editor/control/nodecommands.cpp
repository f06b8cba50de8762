/*
 * Holds the one registered node command runner as a borrowed, possibly null pointer.
 */
#include "editor/control/nodecommands.h"

namespace
{
zcNodeCommandRunner* s_pRunner = nullptr;
}

void zSetNodeCommandRunner(zcNodeCommandRunner* runner)
{
    s_pRunner = runner;
}

zcNodeCommandRunner* zGetNodeCommandRunner()
{
    return s_pRunner;
}
