#pragma once
// The frame's way to the table of built-in tools, which lives in a layer above the frame: the
// program's main installs the two functions before the application starts; the frame's
// construction registers the tools and its destruction removes them. Without them (the reader,
// test programs that host a bare frame) the Tools menu lists no built-in tools.

struct zsToolPluginsSide
{
    void (*fnRegister)() = nullptr;
    void (*fnUnregister)() = nullptr;
};

/// Sets (or, with an empty value, clears) the table's functions.
void zSetToolPluginsSide(const zsToolPluginsSide& side);
void zRegisterToolPlugins();
void zUnregisterToolPlugins();
