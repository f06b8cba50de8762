/*
 * Keeps one process-wide copy of the registered hooks, empty until a caller sets them.
 */
#include "editor/shell/wordwindowhook_ui.h"

namespace
{
zsWordWindowHooks& Hooks()
{
    static zsWordWindowHooks hooks;
    return hooks;
}
} // namespace

void zSetWordWindowHooks(const zsWordWindowHooks& hooks)
{
    Hooks() = hooks;
}

const zsWordWindowHooks& zGetWordWindowHooks()
{
    return Hooks();
}
