/*
 * Counts a text file in one pass: each block read goes both to a word counter and to a loop that
 * counts UTF-16 units and marks the distinct ones in a bit set. DoWork only hands its own fields
 * to zMeasureTextFile and passes itself as the object to poll for cancelling. The counts are
 * stored after the last block, so a cancelled or failed read leaves at most the size filled in.
 */
#include "corpus/views/filestatistics.h"

#include <bitset>
#include <exception>
#include <memory>
#include <vector>

#include "Shared/corpus/filetypes.h"
#include "quendle/base/log.h"
#include "quendle/text/encoding.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"
#include "quendle/text/wordcounter.h"

namespace {

constexpr size_t kBlockChars = 4096;

// Indexes into zsCachedStats::counts, so their order decides which slot each number lands in.
enum { kSize, kTypes, kTokens, kCharacters, kCharacterTypes };

}  // namespace

bool zMeasureTextFile(const std::wstring& filename, const std::wstring& encoding, zsCachedStats& stats,
                      bool& binary, const zcWork* cancel)
{
    stats.Clear();
    binary = false;
    const int64_t size = zGetFileSizeW(filename);
    if (size < 0)
        return false;
    stats.counts[kSize] = static_cast<uint64_t>(size);
    if (zGetBinaryMimeTypes(filename)) {
        binary = true;
        return true;
    }
    try {
        int bomKind = 0;
        const int enc = zGetEncodingByNameW(encoding, g_nEncoding);
        zTEXT_HANDLE file = zOpenTextFile(filename, bomKind, enc);
        if (!file)
            return true;
        std::unique_ptr<FILE, void (*)(FILE*)> closer(file, zCloseTextFile);
        // Distinct UTF-16 units: one bit each.
        auto seen = std::make_unique<std::bitset<65536>>();
        zcWordCounter counter;
        counter.CountWordsStart(true);
        std::vector<wchar_t> buffer(kBlockChars);
        uint64_t units = 0;
        for (;;) {
            if (cancel && cancel->IsCancelRequested())
                return false;
            const size_t n = zReadChars(bomKind, file, enc, buffer.data(), kBlockChars);
            if (n == 0)
                break;
            counter.CountWordsNext(buffer.data(), n);
            for (size_t i = 0; i < n; ++i) {
                const uint32_t c = static_cast<uint32_t>(buffer[i]);
                if (c > 0xFFFF) {
                    // Where wchar_t holds a whole code point, it is split into its surrogates:
                    // U+1F600 gives v = 0xF600, so bits 0xD83D and 0xDE00 are set. With a 16-bit
                    // wchar_t the halves arrive separately and take the other branch.
                    const uint32_t v = c - 0x10000;
                    seen->set(0xD800 + (v >> 10));
                    seen->set(0xDC00 + (v & 0x3FF));
                    units += 2;
                } else {
                    seen->set(c);
                    ++units;
                }
            }
        }
        // Must come before the totals are read, as it closes the count begun by CountWordsStart.
        counter.CountWordsEnd();
        stats.counts[kCharacters] = units;
        stats.counts[kCharacterTypes] = seen->count();
        stats.counts[kTokens] = counter.GetTotalNumWords();
        stats.counts[kTypes] = counter.GetNumUniqueWords();
        return true;
    } catch (const std::exception& e) {
        moLogError("Stats: Caught exception error (%s)", e.what());
        return false;
    }
}

bool zcWorkFileStatistics::DoWork()
{
    return zMeasureTextFile(m_sFilename, m_sEncoding, m_Stats, m_bBinary, this);
}
