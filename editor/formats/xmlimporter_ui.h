// The XML importers' windows: the data-source selector of File > Import and the options dialog
// their factories show before each import.
#pragma once

#include <string>

/// Asks for the XML file to import ("XML files (*.xml)" or all files); see zAskFileToImport. Both
/// XML importers use it.
bool SelectDataSource_XMLImporter(std::wstring& path);

/// The properties dialog "XML Import Options" over the options store's "/Importers/XML" group,
/// modal, no parent; the user edits the settings in place (closing it does not cancel the
/// import). `generic` tells which importer asks (for the trace).
void XMLImportOptions(bool generic);
