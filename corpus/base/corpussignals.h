#pragma once
// The three process-wide signals through which the corpus program's frame, toolbar and panels
// talk without knowing each other. GUI thread only.
#include <string>

#include "quendle/base/signal.h"

/// A search request: (search text, answer). A slot that starts searches writes the id of the last
/// one it started (0: none) into *answer; emit it through zRequestSearch.
extern zcSignal<std::wstring, int*> g_sigDoSearch;
/// A tool command by menu command id, for the configuration panel.
extern zcSignal<int> g_sigToolCommand;
/// The frame removed the tab at that index.
extern zcSignal<int> g_sigWindowDeleted;

/// Emits g_sigDoSearch with `text` (unchanged, an empty one included); the id the last slot
/// called answered with, 0 when no slot ran.
int zRequestSearch(const std::wstring& text);
