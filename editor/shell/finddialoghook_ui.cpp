/*
 * Holds one process-wide pair of dialog callbacks, both null until the setter replaces them
 * together.
 */
#include "editor/shell/finddialoghook_ui.h"

namespace
{
zsFindDialogHooks& Hooks()
{
    // Created on first call, so a registration made while other globals are still being set up
    // finds it ready.
    static zsFindDialogHooks hooks;
    return hooks;
}
} // namespace

void zSetFindDialogHooks(const zsFindDialogHooks& hooks)
{
    Hooks() = hooks;
}

const zsFindDialogHooks& zGetFindDialogHooks()
{
    return Hooks();
}
