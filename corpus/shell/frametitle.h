#pragma once
// The corpus program's window title.
#include <string>

/// What the title shows.
struct zsCorpusTitleState
{
    std::wstring sAppName;       ///< the translated application name
    std::wstring sStressStatus;  ///< the stress tester's status while it runs, else empty
    std::wstring sFilename;      ///< the corpus file; empty while untitled
    bool bDirty = false;
    bool bLinked = false;        ///< the linked-mode connection to the editor is up
    std::wstring sDebug;         ///< the power and timer line when debug information is on
};

/// The application name, the stress status, " - " and the file name (when there is one), " *"
/// when dirty, " [Linked-Mode Enabled]" when linked, then the debug line.
std::wstring zCorpusFrameTitle(const zsCorpusTitleState& state);
