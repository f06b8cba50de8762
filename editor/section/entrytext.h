#pragma once
// An entry written as formatted plain text (the clipboard's "copy entry text" and the word count
// of the selected entry), by the user's formatted exporter with the section window's format
// settings.
#include <string>

#include "Shared/htmlview/entryhtml.h"

class zcEntry;

/// The entry's text as the formatted exporter writes it with a text generator: the format
/// settings' choices, incomplete entries included, no hyperlinks, incomplete markers or
/// frequencies, entities written out, transforms applied. `htmlProviderKind` is the program's
/// HTML view kind (0 toolkit view, 2 web view). Empty for a null entry or without an exporter.
std::wstring zGetEntryAsText(zcEntry* entry, const zsFormatSettings& settings, int htmlProviderKind);
