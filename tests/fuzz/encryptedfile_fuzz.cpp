// Encrypted text files of arbitrary bytes under the password "pw": either refused with
// zeInvalidKeyError in the constructor or read to the end without a failed chunk (every chunk was
// checked before the first byte). The plain bytes then decode to the same text in one piece and in
// pieces of every third byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quendle/text/chunkdecoder.h"
#include "quendle/text/encoding.h"
#include "quendle/text/encryptedfile.h"
#include "quendle/text/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The key derivation's cost is the header's iteration count by design (up to the reader's
    // bound, seconds under the sanitizers): inputs asking for more than a fuzz run can afford are
    // left out, the reading after the key is what is fuzzed.
    constexpr size_t kCountAt = 12 + zENCRYPTED_FILE_SALT;
    if (size >= kCountAt + 4) {
        const uint32_t count = uint32_t(data[kCountAt]) | uint32_t(data[kCountAt + 1]) << 8 |
                               uint32_t(data[kCountAt + 2]) << 16 | uint32_t(data[kCountAt + 3]) << 24;
        if (count > 20000)
            return 0;
    }
    zcMemoryViewInStream in(data, size);
    std::string plain;
    try {
        zcXTEAInputStream dec(in, L"pw");
        char buf[4096];
        for (size_t n; (n = dec.Read(buf, sizeof buf)) > 0;)
            plain.append(buf, n);
        if (dec.HasFailedCheck())
            std::abort();
    } catch (const zeInvalidKeyError&) {
        // Decode the raw bytes instead, so that the decoder is exercised on every input.
        plain.assign(reinterpret_cast<const char*>(data), size);
    }
    static const int kEncodings[] = {zENCODING_UTF8, zENCODING_UTF16LE, zENCODING_UTF16BE, zENCODING_WINDOWS1252};
    const int encoding = kEncodings[size % 4];
    std::string whole, pieces;
    zcChunkDecoder a(encoding), b(encoding);
    a.Decode(plain.data(), plain.size(), whole, true);
    for (size_t i = 0; i < plain.size(); i += 3)
        b.Decode(plain.data() + i, std::min<size_t>(3, plain.size() - i), pieces, false);
    b.Decode(nullptr, 0, pieces, true);
    if (whole != pieces)
        std::abort();
    return 0;
}
