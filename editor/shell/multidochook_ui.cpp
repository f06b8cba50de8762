/*
 * Keeps one shared set of hooks, with null pointers until a caller replaces it whole.
 */
#include "editor/shell/multidochook_ui.h"

namespace
{
zsMultiDocHooks& Hooks()
{
    static zsMultiDocHooks hooks;
    return hooks;
}
} // namespace

void zSetMultiDocHooks(const zsMultiDocHooks& hooks)
{
    Hooks() = hooks;
}

const zsMultiDocHooks& zGetMultiDocHooks()
{
    return Hooks();
}
