#include "Shared/text/textdetect.h"

#include <algorithm>

#include "quendle/base/log.h"
#include "quendle/text/encoding.h"
#include "quendle/text/textfile.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
// Unicode blocks whose characters point to a language; an empty code names none.
struct zsUnicodeBlock
{
    wchar_t first;
    wchar_t last;
    const wchar_t* name;
    const wchar_t* language;
};

constexpr zsUnicodeBlock kBlocks[] = {
    {0x0370, 0x03FF, L"Greek and Coptic", L"el"},
    {0x0530, 0x058F, L"Armenian", L"hy"},
    {0x0590, 0x05FF, L"Hebrew", L"he"},
    {0x0600, 0x06FF, L"Arabic", L"ar"},
    {0x0700, 0x074F, L"Syriac", L"syr"},
    {0x0780, 0x07BF, L"Thaana", L""},
    {0x0900, 0x097F, L"Devanagari", L""},
    {0x0980, 0x09FF, L"Bengali", L""},
    {0x0A00, 0x0A7F, L"Gurmukhi", L""},
    {0x0A80, 0x0AFF, L"Gujarati", L""},
    {0x0B00, 0x0B7F, L"Oriya", L""},
    {0x0B80, 0x0BFF, L"Tamil", L"ta"},
    {0x0C00, 0x0C7F, L"Telugu", L""},
    {0x0C80, 0x0CFF, L"Kannada", L""},
    {0x0D00, 0x0D7F, L"Malayalam", L"ml"},
    {0x0D80, 0x0DFF, L"Sinhala", L""},
    {0x0E00, 0x0E7F, L"Thai", L"th"},
    {0x0E80, 0x0EFF, L"Lao", L""},
    {0x0F00, 0x0FFF, L"Tibetan", L""},
    {0x1000, 0x109F, L"Myanmar", L""},
    {0x10A0, 0x10FF, L"Georgian", L""},
    {0x1100, 0x11FF, L"Hangul Jamo", L""},
    {0x1200, 0x137F, L"Ethiopic", L""},
    {0x13A0, 0x13FF, L"Cherokee", L"chr"},
    {0x1400, 0x167F, L"Unified Canadian Aboriginal Syllabics", L""},
    {0x1680, 0x169F, L"Ogham", L""},
    {0x16A0, 0x16FF, L"Runic", L""},
    {0x1700, 0x171F, L"Tagalog", L"tl"},
    {0x1720, 0x173F, L"Hanunoo", L""},
    {0x1740, 0x175F, L"Buhid", L""},
    {0x1760, 0x177F, L"Tagbanwa", L""},
    {0x1780, 0x17FF, L"Khmer", L""},
    {0x1800, 0x18AF, L"Mongolian", L"mn"},
    {0x2800, 0x28FF, L"Braille Patterns", L"Brai"},
    {0x2E80, 0x2EFF, L"CJK Radicals Supplement", L""},
    {0x2F00, 0x2FDF, L"Kangxi Radicals", L""},
    {0x2FF0, 0x2FFF, L"Ideographic Description Characters", L""},
    {0x3000, 0x303F, L"CJK Symbols and Punctuation", L""},
    {0x3040, 0x30FF, L"Hiragana+Katakana", L"ja"},
    {0x3100, 0x312F, L"Bopomofo", L"Bopo"},
};
constexpr size_t kBlockCount = sizeof(kBlocks) / sizeof(kBlocks[0]);

// The bytes judged for UTF-8: the head, or as many from the first non-plain byte of a plain head.
constexpr size_t kJudgedBytes = 32768;
// How far a plain head is read on looking for its first non-plain byte; a file still plain there
// and longer is "utf-8" (reading it so loses nothing), so a huge plain file costs no more.
constexpr size_t kPlainReadLimit = 4 * 1024 * 1024;
// The read-on's block.
constexpr size_t kReadBlock = 256 * 1024;
// What is read first: the head the language is read from and the encoding's first look.
constexpr size_t kHeadBytes = 65536;
static_assert(kReadBlock >= kJudgedBytes && kHeadBytes >= kJudgedBytes);
// The characters the language is judged by.
constexpr size_t kLanguageChars = 4096;

// The place of the first byte with the high bit set in buf[from, to), or `to`.
size_t FirstHighByte(const unsigned char* buf, size_t from, size_t to)
{
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    while (to - from >= 32)
    {
        uint64_t w[4];
        std::memcpy(w, buf + from, sizeof w);
        if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0)
            break;
        from += 32;
    }
    while (from < to && buf[from] < 0x80)
        ++from;
    return from;
}

bool IsPersianMarker(wchar_t c)
{
    return c == 0x067E || c == 0x0686 || c == 0x0698 || c == 0x06AF;
}

// Number of continuation bytes a lead byte announces; -1 for a byte that cannot start a sequence.
int ContinuationCount(unsigned char b)
{
    if ((b & 0xE0) == 0xC0)
        return 1;
    if ((b & 0xF0) == 0xE0)
        return 2;
    if ((b & 0xF8) == 0xF0)
        return 3;
    return -1;
}
} // namespace

zsUTF8Scan zScanUTF8(const unsigned char* data, size_t size)
{
    zsUTF8Scan scan;
    size_t i = 0;
    while (i < size)
    {
        const unsigned char b = data[i];
        if (b < 0x80)
        {
            ++scan.nPlain;
            ++i;
            continue;
        }
        const int more = ContinuationCount(b);
        if (more < 0)
        {
            ++scan.nErrors;
            ++i;
            continue;
        }
        if (i + more >= size)
            break; // cut off by the end of the buffer: neither counted nor an error
        bool wellFormed = true;
        for (int k = 1; k <= more; ++k)
            wellFormed = wellFormed && (data[i + k] & 0xC0) == 0x80;
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8 either.
        const unsigned char next = data[i + 1];
        if (more == 1)
            wellFormed = wellFormed && b >= 0xC2;
        else if (more == 2)
            wellFormed = wellFormed && !(b == 0xE0 && next < 0xA0) && !(b == 0xED && next > 0x9F);
        else
            wellFormed = wellFormed && b <= 0xF4 && !(b == 0xF0 && next < 0x90) &&
                         !(b == 0xF4 && next > 0x8F);
        if (!wellFormed)
        {
            ++scan.nErrors;
            ++i;
            continue;
        }
        if (more == 1)
            ++scan.nTwo;
        else if (more == 2)
            ++scan.nThree;
        else
            ++scan.nFour;
        i += more + 1;
    }
    return scan;
}

std::wstring zDetectTextLanguage(std::wstring_view text)
{
    // counts[0] is "no listed block", counts[k + 1] belongs to kBlocks[k].
    std::array<size_t, kBlockCount + 1> counts{};
    size_t persian = 0;
    for (const wchar_t c : text)
    {
        if (c == L' ')
            continue;
        if (IsPersianMarker(c))
            ++persian;
        // The blocks are in order and apart: the last one starting at or below c is the only
        // one that may hold it (most characters of a text lie below the first).
        size_t slot = 0;
        if (c >= kBlocks[0].first && c <= kBlocks[kBlockCount - 1].last)
        {
            const auto* after = std::upper_bound(std::begin(kBlocks), std::end(kBlocks), c,
                                                 [](wchar_t v, const zsUnicodeBlock& b) { return v < b.first; });
            const size_t k = size_t(after - std::begin(kBlocks)) - 1;
            if (c <= kBlocks[k].last)
                slot = k + 1;
        }
        ++counts[slot];
    }
    size_t best = 0;
    for (size_t slot = 1; slot < counts.size(); ++slot)
        if (counts[slot] > counts[best])
            best = slot;
    if (best == 0 || counts[best] == 0)
        return L"";
    std::wstring code = kBlocks[best - 1].language;
    if (code == L"ar" && persian > 10)
        code = L"fa";
    return code;
}

namespace
{
// One thread's buffers, for every call: no fresh pages for each of many files.
struct zsDetectBuffers
{
    std::unique_ptr<unsigned char[]> head{new unsigned char[kHeadBytes]};
    std::unique_ptr<unsigned char[]> block{new unsigned char[kReadBlock]};
};

zsDetectBuffers& Buffers()
{
    thread_local zsDetectBuffers buffers;
    return buffers;
}

// Opens path for the large reads below (no copy through the stream's own buffer) and reads its
// head into buffers.head; null when it cannot be opened.
FILE* OpenAndReadHead(const std::wstring& path, zsDetectBuffers& buffers, size_t& have)
{
    have = 0;
    FILE* file = zOpenFile(path, "rb");
    if (file)
    {
        std::setvbuf(file, nullptr, _IONBF, 0);
        have = std::fread(buffers.head.get(), 1, kHeadBytes, file);
    }
    return file;
}

// The encoding name (see zDetectTextFileEncoding) of the file whose first `have` bytes are in
// buffers.head (all of it when shorter than kHeadBytes), read on from `file` when need be.
std::wstring EncodingOf(FILE* file, zsDetectBuffers& buffers, size_t have)
{
    const unsigned char* head = buffers.head.get();
    const int mark = zDetectBOM(head, have);
    if (mark == zBOM_UTF16LE)
        return L"unicode";
    if (mark == zBOM_UTF16BE)
        return L"unicodeFFFE";
    if (mark == zBOM_UTF8)
        return L"utf-8";
    if (have == 0)
        return L"";
    const auto readMore = [file](unsigned char* to, size_t n) { return std::fread(to, 1, n, file); };
    const unsigned char* judged = head;
    size_t judgedSize = std::min(have, kJudgedBytes);
    if (FirstHighByte(head, 0, judgedSize) == judgedSize)
    {
        if (have < kJudgedBytes)
            return L"us-ascii";
        // A plain head: read on, a block at a time, to the first byte with the high bit set and
        // judge the 32768 bytes from there instead.
        unsigned char* block = buffers.block.get();
        size_t read = have;
        size_t first = FirstHighByte(head, kJudgedBytes, have);
        size_t n = 0;
        if (first < have)
        {
            n = have - first;
            std::memcpy(block, head + first, n);
        }
        while (first == read && read < kPlainReadLimit)
        {
            const size_t got = readMore(block, std::min(kReadBlock, kPlainReadLimit - read));
            if (got == 0)
                break;
            first = FirstHighByte(block, 0, got);
            if (first < got)
            {
                n = got - first;
                std::memmove(block, block + first, n);
                first = read + first;
            }
            else
                first = read + got;
            read += got;
        }
        if (n == 0)
        {
            // Plain this far: "us-ascii" when that is the whole file, else read as UTF-8, which
            // reads plain text alike and keeps a later UTF-8 part.
            unsigned char probe = 0;
            return read >= kPlainReadLimit && readMore(&probe, 1) == 1 ? L"utf-8" : L"us-ascii";
        }
        if (n < kJudgedBytes)
            n += readMore(block + n, kJudgedBytes - n);
        judged = block;
        judgedSize = std::min(n, kJudgedBytes);
    }
    const zsUTF8Scan scan = zScanUTF8(judged, judgedSize);
    moLog("UTF8: %d [%d, %d, %d, %d]", scan.nErrors, scan.nPlain, scan.nTwo, scan.nThree, scan.nFour);
    return scan.nErrors == 0 ? L"utf-8" : L"";
}

std::wstring LanguageOf(const zsDetectBuffers& buffers, size_t have, const std::wstring& encodingName)
{
    const int encoding = zGetEncodingByNameW(encodingName, g_nEncoding);
    return zDetectTextLanguage(zDecodeTextFileHead(buffers.head.get(), have, encoding, kLanguageChars));
}
} // namespace

std::wstring zDetectTextFileEncoding(const std::wstring& path)
{
    zsDetectBuffers& buffers = Buffers();
    size_t have = 0;
    FILE* file = OpenAndReadHead(path, buffers, have);
    if (!file)
        return L"";
    std::wstring result = EncodingOf(file, buffers, have);
    std::fclose(file);
    return result;
}

std::wstring zDetectTextFileLanguage(const std::wstring& path, const std::wstring& encodingName)
{
    const int encoding = zGetEncodingByNameW(encodingName, g_nEncoding);
    return zDetectTextLanguage(zReadTextFileHead(path, encoding, kLanguageChars));
}

zsTextFileGuess zGuessTextFile(const std::wstring& path, const std::wstring& encodingName)
{
    zsDetectBuffers& buffers = Buffers();
    size_t have = 0;
    FILE* file = OpenAndReadHead(path, buffers, have);
    if (!file)
        return {};
    zsTextFileGuess guess;
    guess.sEncoding = EncodingOf(file, buffers, have);
    std::fclose(file);
    guess.sLanguage = LanguageOf(buffers, have, guess.sEncoding.empty() ? encodingName : guess.sEncoding);
    return guess;
}

std::vector<zsTextFileGuess> zGuessTextFiles(const std::vector<zsTextFileToGuess>& files, unsigned threads,
                                             const std::function<void(size_t, const zsTextFileGuess&)>& ready)
{
    std::vector<zsTextFileGuess> guesses(files.size());
    // The files are taken in order by whichever helper comes next; each writes only its own files'
    // answers and marks them made. This thread hands them on in order.
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    const std::unique_ptr<std::atomic<bool>[]> made(new std::atomic<bool>[files.size()]);
    for (size_t i = 0; i < files.size(); ++i)
        made[i] = false;
    std::mutex mutex;
    std::condition_variable madeOne;
    const auto guessSome = [&] {
        for (size_t i; !stop && (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
            guesses[i] = zGuessTextFile(files[i].sPath, files[i].sEncoding);
            {
                std::lock_guard<std::mutex> lock(mutex);
                made[i] = true;
            }
            madeOne.notify_one();
        }
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min<size_t>(std::max(threads, 1u), files.size());
    try {
        while (helpers.size() < wanted)
            helpers.emplace_back(guessSome);
    } catch (const std::system_error&) {
        // No thread to spare: those started share the files, or this one reads them all.
    }
    const auto joinAll = [&] {
        for (std::thread& t : helpers)
            t.join();
    };
    if (helpers.empty())
        guessSome();
    try {
        for (size_t i = 0; ready && i < files.size(); ++i) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                madeOne.wait(lock, [&] { return made[i].load(); });
            }
            ready(i, guesses[i]);
        }
    } catch (...) {
        stop = true;
        joinAll();
        throw;
    }
    joinAll();
    return guesses;
}
