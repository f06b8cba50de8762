#pragma once
// How the frame reaches the Find and Replace dialog, which lives above it (editor/search): the
// dialog's area registers its factory when the program loads it. Without it Edit > Find says it
// is not available. GUI thread only.
class wxWindow;

struct zsFindDialogHooks
{
    /// Builds the modeless dialog for the open document, find-only or with Replace; null when it
    /// cannot.
    wxWindow* (*pfnCreate)(wxWindow* parent, bool replace) = nullptr;
    /// Brings an open dialog to the front in the given mode.
    void (*pfnShowMode)(wxWindow* dialog, bool replace) = nullptr;
};

void zSetFindDialogHooks(const zsFindDialogHooks& hooks);
const zsFindDialogHooks& zGetFindDialogHooks();
