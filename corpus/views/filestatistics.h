#pragma once
// zcWorkFileStatistics: measures one corpus text's file on a work queue: its size, word types and
// tokens, and its characters and distinct characters counted in UTF-16 units (a character above
// U+FFFF counts two, both halves distinct), as the stored statistics mean them.
#include <string>
#include <utility>

#include "corpus/base/corpusdocument.h"
#include "quendle/runtime/handles.h"
#include "quendle/runtime/work.h"

class zcWorkFileStatistics : public zcWork
{
public:
    zcWorkFileStatistics() = default;
    zcWorkFileStatistics(zHANDLE text, std::wstring filename, std::wstring encoding, std::wstring language)
        : m_hText(text), m_sFilename(std::move(filename)), m_sEncoding(std::move(encoding)),
          m_sLanguage(std::move(language))
    {
    }

    /// Reads the file (m_sFilename, decoded with m_sEncoding or the default encoding) in blocks.
    /// False when its size cannot be read (every counter 0) or counting failed. A binary file
    /// (zGetBinaryMimeTypes) sets m_bBinary and gives its size only; a file that cannot be opened
    /// gives its size only. A cancel request ends the read between blocks (false).
    bool DoWork() override;

    zHANDLE m_hText = 0;
    std::wstring m_sFilename;
    std::wstring m_sEncoding;
    std::wstring m_sLanguage;  ///< carried for the panel, not read here
    bool m_bBinary = false;
    zsCachedStats m_Stats;
};

/// Counts one file as DoWork does, into stats; binary is set for a binary file. `cancel`, when
/// given, is polled between blocks. False as DoWork.
bool zMeasureTextFile(const std::wstring& filename, const std::wstring& encoding, zsCachedStats& stats,
                      bool& binary, const zcWork* cancel = nullptr);
