#pragma once
// How the frame reaches the ruler tool, which lives above it (editor/statistics): the tool's area
// registers its factory when the program loads it. Without it Dictionary > Ruler tool says it is
// not available (the reader never loads it). GUI thread only.
class wxWindow;
class zcDocument;

struct zsRulerToolHooks
{
    /// Builds and shows the modeless ruler tool for the document at the given size; null when it
    /// cannot.
    wxWindow* (*pfnCreate)(wxWindow* parent, zcDocument* doc, int width, int height) = nullptr;
};

void zSetRulerToolHooks(const zsRulerToolHooks& hooks);
const zsRulerToolHooks& zGetRulerToolHooks();
