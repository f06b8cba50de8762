#pragma once
// The editor's table of built-in tools and their Tools-menu callbacks. The program's main hands
// the two functions below to the frame (editor/shell/toolshook.h). GUI thread.
#include <vector>

#include "editor/tools/toolplugins.h"

/// The table in menu order; the rows of tools this version lacks are left out.
const std::vector<zsToolRow>& zToolTable();
/// Writes "zRegisterToolPlugins" to the log and registers the table's rows whose conditions hold,
/// with their icons. A second call while they are registered does nothing.
void zRegisterBuiltInTools();
/// Writes "zUnregisterToolPlugins" and removes every entry the table registered, last first.
void zUnregisterBuiltInTools();
