/*
 * Keeps one process-wide set of section window hooks. Setting replaces the whole set, so members
 * left null clear earlier ones.
 */
#include "editor/shell/sectionwindow_ui.h"

namespace
{
zsSectionWindowHooks& Hooks()
{
    static zsSectionWindowHooks hooks;
    return hooks;
}
} // namespace

void zSetSectionWindowHooks(const zsSectionWindowHooks& hooks)
{
    Hooks() = hooks;
}

const zsSectionWindowHooks& zGetSectionWindowHooks()
{
    return Hooks();
}
