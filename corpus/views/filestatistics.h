#pragma once
// zcWorkFileStatistics: the figures of one corpus text's file, measured on a worker thread: size
// in bytes, word types and tokens, characters and distinct characters.
#include <string>

#include "corpus/base/corpusdocument.h"
#include "quendle/runtime/handles.h"
#include "quendle/runtime/work.h"

class zcWorkFileStatistics : public zcWork
{
public:
    zcWorkFileStatistics() = default;
    zcWorkFileStatistics(zHANDLE text, std::wstring filename, std::wstring encoding, std::wstring language);

    /// Measures m_sFilename read with m_sEncoding (empty or unknown: the program's default).
    /// False, every counter 0, when the size cannot be read; a file that cannot be opened as text
    /// keeps its size only. Cancelling stops between blocks, keeping what was counted.
    bool DoWork() override;

    zHANDLE m_hText = 0;         ///< the text measured (matched again by handle on return)
    std::wstring m_sFilename;    ///< the file read
    std::wstring m_sEncoding;    ///< encoding name it is read with
    std::wstring m_sLanguage;    ///< the text's language, carried along
    zsCachedStats m_Stats;       ///< the result
};
