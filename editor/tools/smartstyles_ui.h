#pragma once
// The Tools menu rows of the smart-style report and the smart-reference set-up (the window side of
// smartstyles.h).

/// "Generate a report of before/after/between styling with Lua smart-styling accounted for.
/// [beta]": loads every entry, then shows the report in the popup.
void Tool_GenerateSmartStyleReport();

/// "[Advanced] Create dynamic-ref-tree smartref elements": asks first, then adds the structure.
void zCreateSmartRefElements();
