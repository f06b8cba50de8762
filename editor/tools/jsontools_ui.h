#pragma once
// The Tools menu rows of the JSON entry tools (the window side of jsontools.h).

/// "Copy entry as JSON (structured)": the selected entry on the clipboard.
void Tool_CopyEntryAsJSON();
/// "Import JSON [beta]": one file into the first section.
void zImportJSON();
/// "Import JSON BATCH each file into new section [beta]".
void zImportJSON_Batch();
