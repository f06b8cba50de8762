#pragma once
// Reading one corpus text: by its handle, from its file, its converted copy, its encrypted file or
// the corpus's memory cache, as UTF-8 lines. Used on search worker threads while the GUI thread
// adds and removes texts: only the lookups run under the corpus mutex.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quendle/runtime/cache.h"
#include "quendle/runtime/handles.h"

class CCorpus;
class zcChunkDecoder;
class zcFileInStream;
class zcXTEAInputStream;

/// Files at least this large are never held in the memory cache.
constexpr int64_t zCORPUS_CACHE_MAX_FILE = 20971520;
/// The largest cached copy, in bytes of UTF-8.
constexpr size_t zCORPUS_CACHE_MAX_COPY = 104857600;

/// A registration that one text is being read; while any is granted, removing the text keeps its
/// cached copy until the last one finishes. The destructor finishes it.
class zcTextAccess
{
public:
    zcTextAccess() = default;
    ~zcTextAccess() { AccessFinished(); }
    zcTextAccess(const zcTextAccess&) = delete;
    zcTextAccess& operator=(const zcTextAccess&) = delete;

    /// Counts one more reader of the text; false when the text is not in the corpus or this
    /// access is already granted.
    bool RequestAccess(CCorpus* corpus, zHANDLE handle);
    /// Harmless when nothing is granted.
    void AccessFinished();
    bool IsGranted() const { return m_bGranted; }

private:
    CCorpus* m_pCorpus = nullptr;
    zHANDLE m_hText = 0;
    bool m_bGranted = false;
};

/// Reads one text. A failed open leaves the reader closed with at most one message in GetErrors().
class zcCorpusTextReader
{
public:
    zcCorpusTextReader();
    ~zcCorpusTextReader();
    zcCorpusTextReader(const zcCorpusTextReader&) = delete;
    zcCorpusTextReader& operator=(const zcCorpusTextReader&) = delete;

    /// Opens the text (closing the previous one). Closed without a message for a null corpus, an
    /// unknown or removed handle, and a text that needs conversion and has no converted copy.
    /// Messages: "File does not exist: <path>", "Error opening file: <path>", "<name>: wrong
    /// password", "<name>: the password of this encrypted text is not known here; add the file
    /// again". Small texts (below zCORPUS_CACHE_MAX_FILE) are decoded once into the memory cache
    /// while it has room; when the cache refuses the copy, the file is read instead.
    bool OpenText(CCorpus* corpus, zHANDLE handle);
    /// The "File does not exist: <path>" message, and the path such a message names (empty for
    /// any other message).
    static std::wstring MissingFileMessage(const std::wstring& path);
    static std::wstring MissingFilePath(const std::wstring& message);
    /// Closes: streams freed, access finished, every field reset.
    void Cleanup();

    bool IsOpen() const { return m_bOpen; }
    /// True when the open text is read from the memory cache.
    bool IsFromCache() const { return m_pCached != nullptr; }
    const std::vector<std::wstring>& GetErrors() const { return m_asErrors; }

    /// The next line in UTF-8 without its line end ("\n"; a "\r" before it is dropped, a lone
    /// "\r" stays in the line); false at the end. A damaged encrypted file ends the text early
    /// with "<name>: the encrypted text is damaged" in the errors.
    bool ReadLine(std::string& line);
    bool ReadLineW(std::wstring& line);
    /// The next piece of the text: lines each followed by "\n" (a "\r" before it dropped); a very
    /// long line comes in several pieces, only the last ending with "\n". The pieces joined are the
    /// cached copy's text. False at the end.
    bool ReadChunk(std::string& chunk);
    /// The whole cached copy (lines each followed by "\n") when the text comes from the cache,
    /// else empty; the view lives until the reader is closed.
    std::string_view GetCachedText() const;

    bool IsRTL() const { return m_bRTL; }
    int GetEncoding() const { return m_nEncoding; }
    const std::wstring& GetName() const { return m_sName; }
    const std::wstring& GetLanguage() const { return m_sLanguage; }
    const std::wstring& GetMIMEType() const { return m_sMIMEType; }
    const std::wstring& GetSourcePath() const { return m_sSourcePath; }
    const std::wstring& GetReadablePath() const { return m_sReadablePath; }
    const std::wstring& GetConvertedPath() const { return m_sConvertedPath; }
    zHANDLE GetHandle() const { return m_hText; }

private:
    // Opens the readable file (and the decryptor); false with a message on failure.
    bool OpenFile();
    void CloseFile();
    // Decodes more of the file into m_sBuf; false at the end.
    bool Fill();
    void Fail(const std::wstring& message);

    zcTextAccess m_Access;
    CCorpus* m_pCorpus = nullptr;
    zHANDLE m_hText = 0;
    bool m_bOpen = false;
    bool m_bRTL = false;
    bool m_bEncrypted = false;
    int m_nEncoding;
    std::wstring m_sName, m_sLanguage, m_sMIMEType, m_sSourcePath, m_sReadablePath, m_sConvertedPath;
    std::wstring m_sPassword;
    std::vector<std::wstring> m_asErrors;

    std::unique_ptr<zcFileInStream> m_pFile;
    std::unique_ptr<zcXTEAInputStream> m_pDecrypt;
    std::unique_ptr<zcChunkDecoder> m_pDecoder;
    bool m_bInputDone = false;
    zcMemoryCache::zcItem m_pCached;
    std::vector<char> m_ReadBuf;
    std::string m_sBuf;   // decoded text not yet handed out (file reads)
    size_t m_nPos = 0;    // position in m_sBuf, or in the cached copy
};
