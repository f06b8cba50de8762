// The window side of the TBX, TMX and XLIFF drivers: the TBX factories that first show the
// "TBX Import Options" settings dialog, and the file dialogs that choose the file to open.
#pragma once

#include <string>

class zcIO;

/// Shows the settings dialog "TBX Import Options" over "/Importers/TBX" (unless the application
/// runs without user interaction), then makes a CTBXImporter, which reads the settings as they
/// now are. The IATE factory is the same driver.
zcIO* AllocateIO_TBXImporter();
zcIO* AllocateIO_TBXImporter_IATE();

/// File dialogs ("TBX files (*.tbx)", "TMX files (*.tmx)", "XLIFF files (*.xlf;*.xliff)", or all
/// files). True with the chosen path; the TBX ones also require that the file exists. False
/// without a dialog when the application runs without user interaction.
bool SelectDataSource_TBXImporter(std::wstring& path);
bool SelectDataSource_TBXImporter_IATE(std::wstring& path);
bool SelectDataSource_TMXImporter(std::wstring& path);
bool SelectDataSource_XLIFFImporter(std::wstring& path);
