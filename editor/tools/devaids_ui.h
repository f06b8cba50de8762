#pragma once
// The Tools menu rows of the developer aids (the window side of devaids.h).

/// "[Developer] Generate GUID": a fresh GUID in both notations to the clipboard, and shown.
void Tools_GenerateGUID();
/// "Take screenshot": the whole screen as a PNG file in the documents folder.
void zTakeScreenshot();
/// "[Experimental][UNSTABLE] Enable clickable xrefs for old Folio-based DTDs": switches the
/// experimental cross-references on until the program ends.
void Tool_EnableExperimentalXRefs();
