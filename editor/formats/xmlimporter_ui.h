// The native XML importer's data-source selector: the file-open dialog of File > Import.
#pragma once

#include <string>

/// Asks for the XML file to import ("XML files (*.xml)" or all files) with the toolkit's
/// file-open dialog, parent the application's top window. True with the chosen path in `path`;
/// false, `path` untouched, when the dialog was cancelled or the application runs without user
/// interaction (no dialog is shown then).
bool SelectDataSource_XMLImporter(std::wstring& path);
