#pragma once
// How the document controller opens the structure dialog, whose windows live above it: the main
// frame's window layer registers the opener when it is loaded.
class zcDocument;
class zcElement;

/// Opens the structure dialog modally on the document: tab 0 edits the structure, any other tab
/// the styles, with `element` (or none) selected.
using zStructureDialogOpener = void (*)(zcDocument* doc, unsigned initialTab, zcElement* element);
void zSetStructureDialogOpener(zStructureDialogOpener opener);
/// False, opening nothing, while no opener is registered.
bool zOpenStructureDialog(zcDocument* doc, unsigned initialTab, zcElement* element);
