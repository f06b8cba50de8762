#pragma once
// The Tools menu row of the Toolbox file analysis (the window side of toolbox.h).

/// "Toolbox import [Tlingit]": reads a chosen file, writes its dump and statistics to the log and
/// tells the counts and where the log is.
void zToolboxImport();
