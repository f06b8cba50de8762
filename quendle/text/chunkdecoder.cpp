/*
 * Converts a byte stream that arrives in pieces of any size to UTF-8, appended to the caller's
 * string. Decode first settles the encoding, if need be from a byte order mark, then passes the
 * bytes to the decoder for it. What a chunk's end cuts off waits in m_sHeld, and for UTF-16 also
 * in m_nHighSurrogate, until the next call. So chunks must come in order, and the final one needs
 * last set, or an incomplete end is never reported as U+FFFD.
 */
#include "quendle/text/chunkdecoder.h"

#include <cstring>

#include "quendle/text/encoding.h"
#include "quendle/text/utf.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Bytes of a UTF-8 sequence starting with lead (0 when lead cannot start one), and the range its
// second byte must lie in.
int SequenceLength(unsigned char lead, unsigned char& lo, unsigned char& hi)
{
    // The narrowed second-byte ranges reject sequences that look complete but are not valid: E0 80
    // 80 is overlong, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 lies past U+10FFFF.
    lo = 0x80;
    hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
        return 4;
    }
    return 0;
}

} // namespace

zcChunkDecoder::zcChunkDecoder(int encoding, int bomKind) : m_nEncoding(encoding), m_nBOMKind(bomKind)
{
    if (!zIsKnownEncoding(m_nEncoding))
        m_nEncoding = zIsKnownEncoding(g_nEncoding) ? g_nEncoding : zENCODING_UTF8;
    // A kind of 0 or more means the mark has already been looked for, so Decode takes the first
    // byte as text. A negative kind leaves the detection to Decode.
    if (m_nBOMKind >= 0) {
        m_bStarted = true;
        if (m_nBOMKind != zBOM_NONE)
            m_nEncoding = zBOMKindToEncoding(m_nBOMKind);
    }
}

void zcChunkDecoder::Decode(const char* data, size_t size, std::string& out, bool last)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    std::string joined;
    if (!m_bStarted) {
        // The mark needs up to three bytes.
        joined = m_sHeld;
        joined.append(data, size);
        // Nothing is written until three bytes are there; with last set, a shorter input is
        // examined as it is.
        if (joined.size() < 3 && !last) {
            m_sHeld = joined;
            return;
        }
        m_sHeld.clear();
        m_bStarted = true;
        const int kind = zDetectBOM(joined.data(), joined.size());
        size_t skip = 0;
        // A mark found in the data overrides the encoding given to the constructor.
        if (kind != zBOM_NONE) {
            m_nEncoding = zBOMKindToEncoding(kind);
            skip = zBOMSize(kind);
        }
        joined.erase(0, skip);
        p = reinterpret_cast<const unsigned char*>(joined.data());
        size = joined.size();
    }
    switch (m_nEncoding) {
    case zENCODING_UTF8:
    // US-ASCII shares the UTF-8 path, so bytes from 0x80 up are kept where they form valid UTF-8.
    case zENCODING_USASCII:
        DecodeUTF8(p, size, out, last);
        break;
    case zENCODING_UTF16LE:
        DecodeUTF16(p, size, out, last, false);
        break;
    case zENCODING_UTF16BE:
        DecodeUTF16(p, size, out, last, true);
        break;
    default:
        // Single-byte encodings: every byte is one character.
        if (size > 0)
            zAppendUTF8(out, moMBToWC(std::string(reinterpret_cast<const char*>(p), size), m_nEncoding));
        break;
    }
}

void zcChunkDecoder::DecodeUTF8(const unsigned char* p, size_t n, std::string& out, bool last)
{
    std::string joined;
    if (!m_sHeld.empty()) {
        joined = m_sHeld;
        joined.append(reinterpret_cast<const char*>(p), n);
        m_sHeld.clear();
        p = reinterpret_cast<const unsigned char*>(joined.data());
        n = joined.size();
    }
    out.reserve(out.size() + n);
    size_t i = 0;
    while (i < n) {
        // A run of plain bytes, eight at a time where possible.
        size_t start = i;
        while (i + 8 <= n) {
            uint64_t block;
            // Copied because p + i need not be aligned for a 64-bit read. The mask tests the top
            // bit of all eight bytes, so byte order does not matter.
            std::memcpy(&block, p + i, 8);
            if (block & 0x8080808080808080ull)
                break;
            i += 8;
        }
        while (i < n && p[i] < 0x80)
            ++i;
        // Then well-formed sequences, copied with the run.
        while (i < n && p[i] >= 0x80) {
            unsigned char lo, hi;
            const int len = SequenceLength(p[i], lo, hi);
            if (len == 0)
                break;
            if (i + size_t(len) > n) {
                // Possibly cut by the chunk's end: check what is there.
                size_t k = 1;
                bool valid = true;
                for (; i + k < n; ++k) {
                    const unsigned char b = p[i + k];
                    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
                    if (b < l || b > h) {
                        valid = false;
                        break;
                    }
                }
                // A chunk ending in E2 82 is held, and AC at the start of the next completes
                // U+20AC. The run before it must be written now, since start is lost on return.
                // With last set, the cut sequence becomes a U+FFFD below.
                if (valid && !last) {
                    out.append(reinterpret_cast<const char*>(p + start), i - start);
                    m_sHeld.assign(reinterpret_cast<const char*>(p + i), n - i);
                    return;
                }
                break;
            }
            bool ok = p[i + 1] >= lo && p[i + 1] <= hi;
            for (int k = 2; ok && k < len; ++k)
                ok = p[i + size_t(k)] >= 0x80 && p[i + size_t(k)] <= 0xBF;
            if (!ok)
                break;
            i += size_t(len);
            while (i < n && p[i] < 0x80)
                ++i;
        }
        out.append(reinterpret_cast<const char*>(p + start), i - start);
        if (i >= n)
            break;
        if (p[i] < 0x80)
            continue;
        // An invalid subpart: the lead and the continuation bytes that still fit, as one U+FFFD.
        unsigned char lo, hi;
        const int len = SequenceLength(p[i], lo, hi);
        // Starting at 1 guarantees progress even for a byte that cannot lead. E2 82 41 gives one
        // U+FFFD and then "A"; F0 80 gives two, because 80 is outside the range after F0.
        size_t k = 1;
        if (len > 0) {
            for (; k < size_t(len) && i + k < n; ++k) {
                const unsigned char b = p[i + k];
                const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
                if (b < l || b > h)
                    break;
            }
        }
        out.append(kReplacement, 3);
        i += k;
    }
}

void zcChunkDecoder::DecodeUTF16(const unsigned char* p, size_t n, std::string& out, bool last, bool bigEndian)
{
    std::string joined;
    if (!m_sHeld.empty()) {
        joined = m_sHeld;
        joined.append(reinterpret_cast<const char*>(p), n);
        m_sHeld.clear();
        p = reinterpret_cast<const unsigned char*>(joined.data());
        n = joined.size();
    }
    out.reserve(out.size() + n);
    size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const uint32_t u = bigEndian ? (uint32_t(p[i]) << 8 | p[i + 1]) : (uint32_t(p[i + 1]) << 8 | p[i]);
        // A high surrogate waits here for its partner, even across chunks: D83D then DE00 gives
        // U+1F600. Any other unit turns the waiting one into U+FFFD and is then handled in its own
        // right, so a second high surrogate starts waiting in turn.
        if (m_nHighSurrogate >= 0) {
            if (zIsSurrogateLo(u)) {
                zAppendUTF8Char(out, zSurrogatePairToChar(uint32_t(m_nHighSurrogate), u));
                m_nHighSurrogate = -1;
                continue;
            }
            out.append(kReplacement, 3);
            m_nHighSurrogate = -1;
        }
        if (zIsSurrogateHi(u))
            m_nHighSurrogate = int(u);
        else if (zIsSurrogateLo(u))
            out.append(kReplacement, 3);
        else if (u < 0x80)
            out += char(u);
        else
            zAppendUTF8Char(out, char32_t(u));
    }
    if (i < n)
        m_sHeld.assign(reinterpret_cast<const char*>(p + i), n - i);
    if (last) {
        // A waiting surrogate and an odd last byte together give a single U+FFFD.
        if (m_nHighSurrogate >= 0 || !m_sHeld.empty())
            out.append(kReplacement, 3);
        m_nHighSurrogate = -1;
        m_sHeld.clear();
    }
}
