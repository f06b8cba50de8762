#pragma once
// Converter mode: the corpus program started under the converter's name relabels its menus and
// panels. Decided once at start-up from the program's own name.
#include <string>

/// True when this run is the converter program.
extern bool g_bConverterMode;

/// True when the file name of `programPath` (argv[0], as started, links not resolved) is exactly
/// "zdconvert".
bool zIsConverterProgram(const std::wstring& programPath);

/// The application name of the run: "zdConvert" in converter mode, else "zdCorpus".
const wchar_t* zCorpusAppName(bool converterMode);
