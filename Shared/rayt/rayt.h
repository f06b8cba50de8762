#pragma once
// Replace-as-you-type: ".rayt" list files and the matcher the text controls call per keystroke.
#include "Shared/options/appoptions.h"

#include <string>
#include <vector>

/// Appends the records of one list file to `table`, in file order. An empty path does nothing; a
/// file that cannot be opened is logged and adds nothing. Lines: empty (ignored), "[name]"
/// (section), or "from,to" split at the last comma with an optional "    //comment".
void zLoadRAYTFile(std::vector<SRAYTEntry>& table, const std::wstring& path);

/// Parses one entry line into `out` (section left to the caller); false when the line has no comma.
bool zParseRAYTLine(const std::wstring& line, SRAYTEntry& out);

/// Clears `table` and loads every list in order: "*.rayt" of the data folder; "*.rayt" then "*.txt"
/// of dataFolder/chardata/replace; "*.rayt" then "*.txt" of documentsFolder/custom-replace;
/// "*.rayt" of the program folder. An empty folder argument is skipped.
void zLoadRAYTTable(std::vector<SRAYTEntry>& table, const std::wstring& dataFolder,
                    const std::wstring& documentsFolder, const std::wstring& programFolder);

/// zLoadRAYTTable with the program's folders: g_sDataPath, the application documents folder and
/// g_sAppPath. Start-up installs it as LoadOptions' loader (zSetRAYTTableLoader).
void zLoadProgramRAYTTable(std::vector<SRAYTEntry>& table);

/// Finds the replacement for character `ch` typed after `text`. `replacement` is always cleared.
/// Immediate match (a non-letters-only record whose sFrom ends text+ch, longest, first among
/// equals): position += 1 - len(sFrom), replacement = sTo, returns true. Otherwise, when ch is
/// ' ', ',', '.' or ';', a letters-only record whose sFrom ends text: position -= len(sFrom),
/// replacement = sTo, returns false (the caller appends ch). Nothing found: false, position kept.
bool zRAYT(const std::vector<SRAYTEntry>& table, const std::wstring& text, wchar_t ch, long& position,
           std::wstring& replacement);

/// The same against g_Options.m_aRAYT.
bool zRAYT(const std::wstring& text, wchar_t ch, long& position, std::wstring& replacement);
