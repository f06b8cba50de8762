/*
 * Reads a corpus text as UTF-8, by line or by chunk, from a copy in the memory cache or from the
 * file itself. OpenText copies the text's properties under the corpus lock, registers the access,
 * and then, without the lock, looks for a cached copy or tries to make one. File bytes pass
 * through the optional decryption and the decoder into m_sBuf, which Fill extends and ReadLine and
 * ReadChunk consume. m_nPos is the read position in whichever source is in use, so both ways of
 * reading continue from the same place.
 */
#include "Shared/corpus/textreader.h"

#include <cstring>
#include <new>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/textpasswords.h"
#include "quendle/base/log.h"
#include "quendle/text/chunkdecoder.h"
#include "quendle/text/encoding.h"
#include "quendle/text/encryptedfile.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {
constexpr size_t kReadBytes = 256 * 1024;
constexpr size_t kChunkTarget = 1024 * 1024;
// The point at which ReadChunk stops waiting for a line end, 4 MiB; without it a text with no line
// ends would be gathered whole in memory.
constexpr size_t kLongLine = 4 * kChunkTarget;
} // namespace

// One object holds one access at a time, so a second request is refused until AccessFinished.
// OpenText calls this with the corpus lock already held, which means the lock must allow the same
// thread to enter again.
bool zcTextAccess::RequestAccess(CCorpus* corpus, zHANDLE handle)
{
    if (m_pCorpus || !corpus || handle == 0)
        return false;
    zcCorpusLocker lock(*corpus);
    if (!corpus->m_mapHandles.count(handle))
        return false;
    ++corpus->m_mapTextAccessCount[handle];
    m_pCorpus = corpus;
    m_hText = handle;
    m_bGranted = true;
    return true;
}

void zcTextAccess::AccessFinished()
{
    if (m_pCorpus && m_hText != 0 && m_bGranted) {
        zcCorpusLocker lock(*m_pCorpus);
        auto it = m_pCorpus->m_mapTextAccessCount.find(m_hText);
        if (it != m_pCorpus->m_mapTextAccessCount.end()) {
            // The last access removes the entry instead of leaving a zero, so a handle found in
            // the map has at least one reader.
            if (it->second < 2)
                m_pCorpus->m_mapTextAccessCount.erase(it);
            else
                --it->second;
        }
    }
    m_pCorpus = nullptr;
    m_hText = 0;
    m_bGranted = false;
}

zcCorpusTextReader::zcCorpusTextReader() : m_nEncoding(zENCODING_NONE) {}

zcCorpusTextReader::~zcCorpusTextReader()
{
    Cleanup();
}

void zcCorpusTextReader::CloseFile()
{
    // Taken down from the last stage to the first: the decrypting stream was built on m_pFile and
    // must not outlive it.
    m_pDecoder.reset();
    m_pDecrypt.reset();
    m_pFile.reset();
    m_bInputDone = false;
    m_sBuf.clear();
    m_nPos = 0;
}

void zcCorpusTextReader::Cleanup()
{
    CloseFile();
    m_pCached.reset();
    m_Access.AccessFinished();
    m_pCorpus = nullptr;
    m_hText = 0;
    m_bOpen = false;
    m_bRTL = false;
    m_bEncrypted = false;
    m_nEncoding = zENCODING_NONE;
    m_sName.clear();
    m_sLanguage.clear();
    m_sMIMEType.clear();
    m_sSourcePath.clear();
    m_sReadablePath.clear();
    m_sConvertedPath.clear();
    // Overwritten first, since clear() only sets the length and leaves the characters in the
    // buffer.
    std::fill(m_sPassword.begin(), m_sPassword.end(), L'\0');
    m_sPassword.clear();
    m_asErrors.clear();
}

namespace
{
constexpr std::wstring_view kMissingFile = L"File does not exist: ";
}

std::wstring zcCorpusTextReader::MissingFileMessage(const std::wstring& path)
{
    return std::wstring(kMissingFile) + path;
}

// The reverse of MissingFileMessage: gives back the path from such a message, and an empty string
// for other messages or when no path follows the prefix.
std::wstring zcCorpusTextReader::MissingFilePath(const std::wstring& message)
{
    return message.size() > kMissingFile.size() && message.compare(0, kMissingFile.size(), kMissingFile) == 0
               ? message.substr(kMissingFile.size())
               : std::wstring();
}

// Ends the reading but keeps the errors and the text's name, so the caller can still report them;
// Cleanup is what clears them.
void zcCorpusTextReader::Fail(const std::wstring& message)
{
    CloseFile();
    m_pCached.reset();
    m_Access.AccessFinished();
    m_bOpen = false;
    if (!message.empty())
        m_asErrors.push_back(message);
}

// Starts from the first byte each time. OpenText relies on this to read the file again after an
// attempt at a cache copy has used up the stream.
bool zcCorpusTextReader::OpenFile()
{
    CloseFile();
    m_pFile = std::make_unique<zcFileInStream>(m_sReadablePath);
    if (!m_pFile->IsOpened()) {
        Fail(L"Error opening file: " + m_sReadablePath);
        return false;
    }
    if (m_bEncrypted) {
        try {
            m_pDecrypt = std::make_unique<zcXTEAInputStream>(*m_pFile, m_sPassword);
        } catch (const zeInvalidKeyError& e) {
            moLog("zeInvalidKeyError: %s", e.what());
            moLogError("%s%s ERROR", std::string(23, '*').c_str(), std::string(40, '!').c_str());
            Fail(m_sName + L": wrong password");
            return false;
        }
    }
    m_pDecoder = std::make_unique<zcChunkDecoder>(m_nEncoding, -1);
    return true;
}

bool zcCorpusTextReader::Fill()
{
    if (m_bInputDone || !m_pDecoder)
        return false;
    m_ReadBuf.resize(kReadBytes);
    char* bytes = m_ReadBuf.data();
    zcInStream& in = m_pDecrypt ? static_cast<zcInStream&>(*m_pDecrypt) : *m_pFile;
    const size_t n = in.Read(bytes, kReadBytes);
    // A short read marks the end. A file of exactly 512 KiB gives two full reads and then an empty
    // one, which still has to reach the decoder to tell it that the input is over.
    const bool end = n < kReadBytes;
    // Drops what was already read, so the buffer does not grow with the whole text. Offsets into
    // m_sBuf taken before a call to Fill are therefore no longer valid after it.
    if (m_nPos > 0) {
        m_sBuf.erase(0, m_nPos);
        m_nPos = 0;
    }
    m_pDecoder->Decode(bytes, n, m_sBuf, end);
    if (end) {
        m_bInputDone = true;
        if (m_pDecrypt && m_pDecrypt->HasFailedCheck())
            m_asErrors.push_back(m_sName + L": the encrypted text is damaged");
    }
    return n > 0 || !m_sBuf.empty();
}

bool zcCorpusTextReader::ReadLine(std::string& line)
{
    line.clear();
    if (!m_bOpen)
        return false;
    // No "\r" is removed here: the copies OpenText makes come from ReadChunk, which has already
    // turned "\r\n" into "\n".
    if (m_pCached) {
        const char* data = reinterpret_cast<const char*>(m_pCached->data());
        const size_t size = m_pCached->size();
        if (m_nPos >= size)
            return false;
        const void* nl = std::memchr(data + m_nPos, '\n', size - m_nPos);
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - data) : size;
        line.assign(data + m_nPos, end - m_nPos);
        m_nPos = nl ? end + 1 : size;
        return true;
    }
    size_t searchFrom = m_nPos;
    for (;;) {
        const void* nl = searchFrom < m_sBuf.size()
                             ? std::memchr(m_sBuf.data() + searchFrom, '\n', m_sBuf.size() - searchFrom)
                             : nullptr;
        if (nl) {
            size_t end = size_t(static_cast<const char*>(nl) - m_sBuf.data());
            const size_t next = end + 1;
            if (end > m_nPos && m_sBuf[end - 1] == '\r')
                --end;
            line.assign(m_sBuf, m_nPos, end - m_nPos);
            m_nPos = next;
            return true;
        }
        // Remembers how much was searched in vain, relative to m_nPos because Fill moves the data.
        // With m_nPos at 100 and 300 bytes in the buffer, 200 are scanned; after Fill m_nPos is 0
        // and the search goes on at 200.
        const size_t scanned = m_sBuf.size() - m_nPos;
        if (!Fill()) {
            if (m_nPos >= m_sBuf.size())
                return false;
            // The input is over and text remains, so it is the last line, one without a line end.
            size_t end = m_sBuf.size();
            if (m_sBuf[end - 1] == '\r')
                --end;
            line.assign(m_sBuf, m_nPos, end - m_nPos);
            m_nPos = m_sBuf.size();
            return true;
        }
        searchFrom = m_nPos + scanned;
    }
}

bool zcCorpusTextReader::ReadLineW(std::wstring& line)
{
    std::string utf8;
    const bool ok = ReadLine(utf8);
    line = zFromUTF8(utf8);
    return ok;
}

bool zcCorpusTextReader::ReadChunk(std::string& chunk)
{
    chunk.clear();
    if (!m_bOpen)
        return false;
    if (m_pCached) {
        const size_t size = m_pCached->size();
        if (m_nPos >= size)
            return false;
        chunk.assign(reinterpret_cast<const char*>(m_pCached->data()) + m_nPos, size - m_nPos);
        m_nPos = size;
        return true;
    }
    // Whole lines of the decoded text, at least kChunkTarget bytes unless the text ends first; a
    // line longer than kLongLine is handed out in pieces (the next chunk goes on with it).
    size_t end = std::string::npos;
    bool cut = false;
    for (;;) {
        const size_t have = m_sBuf.size() - m_nPos;
        if (have >= kChunkTarget || m_bInputDone) {
            // The search covers the whole buffer and can hit a line end that was already handed
            // out, hence the comparison with m_nPos. Text after the last line end stays for the
            // next chunk.
            end = m_sBuf.rfind('\n');
            if ((end != std::string::npos && end >= m_nPos) || m_bInputDone)
                break;
            if (have >= kLongLine) {
                cut = true;
                break;
            }
        }
        if (!Fill() && m_bInputDone)
            break;
    }
    if (m_nPos >= m_sBuf.size())
        return false;
    // False for a piece of a long line and for a last line without a line end. With "a\nb" at the
    // end of the input, the first call gives "a\n"; in the next one the only "\n" lies before
    // m_nPos, and "b" goes out as "b\n".
    const bool whole = end != std::string::npos && end >= m_nPos;
    size_t stop = whole ? end + 1 : m_sBuf.size();
    if (cut && stop - m_nPos > 1 && m_sBuf[stop - 1] == '\r')
        --stop;  // its "\n" may follow in the next piece
    chunk.reserve(stop - m_nPos + 1);
    // "\r\n" becomes "\n"; a lone "\r" stays; the text's last line loses a trailing "\r".
    const bool last = !whole && !cut;
    const char* p = m_sBuf.data() + m_nPos;
    const char* const limit = m_sBuf.data() + stop;
    while (p < limit) {
        const char* r = static_cast<const char*>(std::memchr(p, '\r', size_t(limit - p)));
        if (!r) {
            chunk.append(p, size_t(limit - p));
            break;
        }
        chunk.append(p, size_t(r - p));
        // Keeps a "\r" unless "\n" follows or it ends the text: "a\r\nb\rc\n" becomes "a\nb\rc\n".
        if (!(r + 1 < limit && r[1] == '\n') && !(last && r + 1 == limit))
            chunk += '\r';
        p = r + 1;
    }
    if (last)
        chunk += '\n';  // the last line has no line end of its own
    m_nPos = stop;
    return true;
}

// The view points into the cached copy held by m_pCached, so it must not be used after the next
// OpenText or after the reader is destroyed.
std::string_view zcCorpusTextReader::GetCachedText() const
{
    if (!m_pCached)
        return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(m_pCached->data()), m_pCached->size());
}

bool zcCorpusTextReader::OpenText(CCorpus* corpus, zHANDLE handle)
{
    Cleanup();
    if (!corpus || handle == 0)
        return false;
    bool needsConversion = false;
    {
        zcCorpusLocker lock(*corpus);
        if (corpus->IsPendingRelease(handle))
            return false;
        CText* text = corpus->GetTextByTextHandle(handle);
        // The access is counted before the lock is released, and the properties needed later are
        // copied below, because the text pointer is not used once the lock is gone.
        if (!text || !m_Access.RequestAccess(corpus, handle))
            return false;
        m_bRTL = text->IsRTL();
        m_nEncoding = zGetEncodingByNameW(text->GetEncoding(), g_nEncoding);
        m_sMIMEType = text->GetMIMEType();
        m_sSourcePath = text->GetFilename();
        m_sName = text->GetName();
        m_sLanguage = text->GetLanguage();
        needsConversion = zMIMETypeNeedsConversion(m_sMIMEType);
        if (needsConversion) {
            m_sConvertedPath = text->GetConvertedFilename();
            // Returns without an error message: a text still waiting for its conversion is passed
            // over, while Fail is kept for what the user should hear about.
            if (m_sConvertedPath.empty()) {
                m_Access.AccessFinished();
                return false;
            }
            m_nEncoding = zENCODING_UTF8;
            m_sReadablePath = m_sConvertedPath;
        } else {
            m_sReadablePath = zGetFullPathFromAppPath(m_sSourcePath);
        }
        m_bEncrypted = m_sMIMEType == zMIME_ENCRYPTED_TEXT;
        // Only the password in memory is taken here. GetPassword could read the secret file, which
        // is left until the lock is released.
        if (m_bEncrypted)
            m_sPassword = text->m_sPassword;
    }
    // From here on the corpus mutex is not held: files are slow.
    if (m_sReadablePath.empty() || !zFileExists(m_sReadablePath)) {
        if (needsConversion) {
            m_Access.AccessFinished();  // the copy is gone: skipped until converted again
            return false;
        }
        Fail(MissingFileMessage(m_sReadablePath));
        return false;
    }
    m_hText = handle;
    zcMemoryCache& cache = corpus->GetMemCache();
    // A hit needs neither the password nor an open file, though the file must still exist for the
    // check above.
    m_pCached = cache.GetCachedItem(handle);
    if (!m_pCached) {
        if (m_bEncrypted && m_sPassword.empty())
            m_sPassword = zRecallTextPassword(m_sReadablePath);
        if (m_bEncrypted && m_sPassword.empty()) {
            Fail(m_sName + L": the password of this encrypted text is not known here; add the file again");
            return false;
        }
        const uint64_t used = cache.GetUsedBytes(), max = cache.GetMaxBytes();
        const int64_t size = zGetFileSizeW(m_sReadablePath);
        // The comparisons are strict: with 90 of 100 bytes used, a file of 10 is not copied. An
        // unknown size, below zero, rules out a copy as well.
        const bool makeCopy = used < max && size >= 0 && size < zCORPUS_CACHE_MAX_FILE && used + uint64_t(size) < max;
        if (!OpenFile())
            return false;
        // Set early because ReadChunk returns nothing from a reader that is not open.
        m_bOpen = true;
        if (makeCopy) {
            bool added = false;
            try {
                std::string copy, chunk;
                // An eighth more than the file size leaves room for characters that grow in UTF-8:
                // a file of 8000 bytes reserves 9016.
                copy.reserve(size_t(size) + size_t(size) / 8 + 16);
                bool whole = true;
                while (ReadChunk(chunk)) {
                    // Checked on the decoded text, which can be larger than the file whose size
                    // was tested before.
                    if (copy.size() + chunk.size() > zCORPUS_CACHE_MAX_COPY) {
                        whole = false;
                        break;
                    }
                    copy += chunk;
                }
                // Damage shows only once the input has been read to its end, so it is tested
                // before the copy is offered to the cache.
                const bool damaged = m_pDecrypt && m_pDecrypt->HasFailedCheck();
                if (damaged) {
                    Fail(std::wstring());  // the message is already in the errors
                    return false;
                }
                if (whole)
                    added = cache.AddCachedItem(handle, copy.data(), copy.size(), true);
            } catch (const std::bad_alloc&) {
                // Running out of memory for the copy does not end the opening; the text is then
                // read from the file.
                moLogError("GetTextAccess() exception error generating memcached version");
            }
            if (added) {
                m_pCached = cache.GetCachedItem(handle);
                // A text removed while its copy was made: the copy must not outlive it in the cache.
                zcCorpusLocker lock(*corpus);
                if (!corpus->GetTextByTextHandle(handle) && !corpus->IsPendingRelease(handle))
                    cache.RemoveCachedItem(handle);
            }
            CloseFile();
            if (!m_pCached) {
                // Refused or too large: read the file itself.
                if (!OpenFile())
                    return false;
            }
        }
    }
    m_nPos = 0;
    m_pCorpus = corpus;
    m_bOpen = true;
    return true;
}
