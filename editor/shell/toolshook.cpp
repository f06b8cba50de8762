/*
 * Forwards the registering and unregistering of tools to two installed function pointers, skipping
 * either while it is null.
 */
#include "editor/shell/toolshook.h"

namespace {
zsToolPluginsSide s_Side;
}

void zSetToolPluginsSide(const zsToolPluginsSide& side)
{
    s_Side = side;
}

void zRegisterToolPlugins()
{
    if (s_Side.fnRegister)
        s_Side.fnRegister();
}

void zUnregisterToolPlugins()
{
    if (s_Side.fnUnregister)
        s_Side.fnUnregister();
}
