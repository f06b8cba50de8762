/*
 * Keeps one process-wide set of ruler tool hooks, whose factory stays null until set.
 */
#include "editor/shell/rulertoolhook_ui.h"

namespace
{
zsRulerToolHooks& Hooks()
{
    static zsRulerToolHooks hooks;
    return hooks;
}
} // namespace

void zSetRulerToolHooks(const zsRulerToolHooks& hooks)
{
    Hooks() = hooks;
}

const zsRulerToolHooks& zGetRulerToolHooks()
{
    return Hooks();
}
