/*
 * Holds a single set of hooks in a function-local static, created on first use; setting replaces
 * the whole set.
 */
#include "editor/shell/comparehook_ui.h"

namespace
{
zsCompareDialogHooks& Hooks()
{
    static zsCompareDialogHooks hooks;
    return hooks;
}
} // namespace

void zSetCompareDialogHooks(const zsCompareDialogHooks& hooks)
{
    Hooks() = hooks;
}

const zsCompareDialogHooks& zGetCompareDialogHooks()
{
    return Hooks();
}
