// The CEDICT importer's data-source selector (File > Import).
#pragma once

#include <string>

/// Asks for the CEDICT file ("UTF8 files (*.u8)" or all files); see zAskFileToImport.
bool SelectDataSource_CEDICT(std::wstring& path);
