#pragma once
// The corpus program's data source: a corpus is kept in a native dictionary file, opened and
// written through the tag "zdcorpus".
#include <string>

class zcIORegistry;

/// The tag and capability flags (save, save a copy, save as, open) of the corpus data source.
extern const wchar_t* const CORPUSFILE_TAG;
extern const int CORPUSFILE_FLAGS;

/// Registers the native file driver as the corpus data source in `registry` (g_pIORegistry when
/// null) with the caption given (the program passes its translation). False when the registry
/// refused it (already registered, no registry).
bool zRegisterCorpusFile(zcIORegistry* registry, const std::wstring& caption);
