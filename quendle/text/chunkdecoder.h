#pragma once
// Decoding text in pieces: bytes of a file in any zeEncoding, fed chunk by chunk, to UTF-8. A
// character cut by the end of a chunk is completed by the next one. Invalid input becomes U+FFFD as
// Python's "replace" error handler does: one U+FFFD for each maximal invalid UTF-8 subpart, for
// each lone UTF-16 surrogate and for an odd last byte of UTF-16.
#include <cstddef>
#include <string>

class zcChunkDecoder
{
public:
    /// bomKind -1 looks for a byte-order mark at the start (which then chooses the encoding and is
    /// dropped); a zeBOMKind forces that form. zENCODING_NONE decodes as g_nEncoding.
    explicit zcChunkDecoder(int encoding, int bomKind = -1);

    /// Appends the UTF-8 of the next size bytes to out. With last, bytes held back from earlier
    /// chunks are flushed (an unfinished character becomes U+FFFD).
    void Decode(const char* data, size_t size, std::string& out, bool last = false);
    /// The encoding in use (known after the first bytes when a mark is looked for).
    int GetEncoding() const { return m_nEncoding; }

private:
    void DecodeUTF8(const unsigned char* p, size_t n, std::string& out, bool last);
    void DecodeUTF16(const unsigned char* p, size_t n, std::string& out, bool last, bool bigEndian);

    int m_nEncoding;
    int m_nBOMKind;
    bool m_bStarted = false;
    std::string m_sHeld;       // bytes of an unfinished character (or of a possible mark)
    int m_nHighSurrogate = -1;  // a UTF-16 high surrogate waiting for its low half
};
