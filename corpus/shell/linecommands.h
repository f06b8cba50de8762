#pragma once
// The commands of the results panel's context menu on the selected concordance lines: the
// clipboard forms (0 to 3, 5, 12, 13), sending to the editor (4), the web searches for the first
// line's match (6 to 9) and opening the lines' files (10) or folders (11). What they reach
// outside the program goes through the hooks, so that the rules run without windows.
#include <functional>
#include <string>
#include <vector>

#include "Shared/textcommands/websearch.h"
#include "corpus/base/concordanceline.h"

class CCorpus;

/// The outside world of the commands; an empty member does nothing.
struct zsLineCommandHooks
{
    std::function<bool(const std::wstring& text)> copy;
    /// Command 4: sends the lines to the editor; "" when taken, else the message to show.
    std::function<std::wstring(const std::vector<zsConcordanceLine>& lines)> send;
    std::function<bool(const std::wstring& term, zeWebSearchKind kind)> webSearch;
    /// Opens a file or folder (absolute path) with the desktop's opener.
    std::function<bool(const std::wstring& path)> open;
    /// Tells the user something (shown once per command).
    std::function<void(const std::wstring& text)> tell;
    /// On for the duration of a command that may take a while, then off.
    std::function<void(bool on)> busy;
};

/// The most files command 10 opens and folders command 11 opens.
constexpr size_t kMaxLineFilesOpened = 12;
constexpr size_t kMaxLineFoldersOpened = 10;

/// True for the clipboard commands 0 to 3, 5, 12 and 13.
bool zIsLineClipboardCommand(unsigned command);
/// The clipboard text of a clipboard command (see zIsLineClipboardCommand); "" for any other.
std::wstring zLineClipboardText(unsigned command, const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus);

/// The absolute path of a line's file (zGetFullPathFromAppPath) and its folder (no trailing
/// separator).
std::wstring zLineFilePath(const zsConcordanceLine& line);
std::wstring zLineFolder(const zsConcordanceLine& line);
/// The lines' distinct folders, ascending by UTF-16 code units (as every set of these commands).
std::vector<std::wstring> zLineFolders(const std::vector<zsConcordanceLine>& lines);

/// Command 10's choice: the lines' distinct files (absolute paths, ascending) that are existing
/// regular files, neither executable nor desktop launchers, at most kMaxLineFilesOpened; the rest
/// go to `refused` with the reason ("path (reason)").
std::vector<std::wstring> zLineFilesToOpen(const std::vector<zsConcordanceLine>& lines,
                                           std::vector<std::wstring>& refused);

/// Runs command 0 to 13 on the lines (any other does nothing), after logging
/// "DoSearchResultCommand(<command>,<lines>)".
void zRunLineCommand(unsigned command, const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus,
                     const zsLineCommandHooks& hooks);
