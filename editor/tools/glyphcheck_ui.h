#pragma once
// The Tools menu row of the missing-glyph check (the window side of glyphcheck.h).

/// "List missing character glyphs": the report of the current document in the popup.
void Tools_ListMissingFontGlyphs();
