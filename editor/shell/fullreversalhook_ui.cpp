/*
 * Keeps one process-wide hook table, which the setter overwrites whole and the getter hands out by
 * reference.
 */
#include "editor/shell/fullreversalhook_ui.h"

namespace
{
zsFullReversalHooks& Hooks()
{
    static zsFullReversalHooks hooks;
    return hooks;
}
} // namespace

void zSetFullReversalHooks(const zsFullReversalHooks& hooks)
{
    Hooks() = hooks;
}

const zsFullReversalHooks& zGetFullReversalHooks()
{
    return Hooks();
}
