#pragma once
// How the frame reaches the compare window, which lives above it (editor/compare): that area
// registers its factory when the program loads it. Without it File > Compare says it is not
// available. GUI thread only.
#include <string>

class wxSize;
class wxWindow;
class zcDocument;

struct zsCompareDialogHooks
{
    /// Builds the modeless compare window over `parent` for `current` and the dictionary file
    /// `otherPath` (opened and compared before it returns), at `size`; in output-text mode when
    /// `outputText`. The window is not shown. Null when it cannot be built.
    wxWindow* (*pfnCreate)(wxWindow* parent, zcDocument* current, const std::wstring& otherPath, const wxSize& size,
                           bool outputText) = nullptr;
};

void zSetCompareDialogHooks(const zsCompareDialogHooks& hooks);
const zsCompareDialogHooks& zGetCompareDialogHooks();
