/*
 * Turns texts into counts keyed by string, and such a map into a sorted list or a joined string.
 * The two character generators share one path: find the readable file, announce it to
 * FileProgress, open it and read it in blocks, counting on the way. Word sequences take another
 * path, through zcCorpusTextReader and a parser subclass that counts inside its callback. A parser
 * lives for one text, and its end call must follow the last piece of that text.
 */
#include "corpus/views/ngrams.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "Shared/corpus/textreader.h"
#include "quendle/base/log.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/encoding.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"
#include "quendle/text/wordparser.h"

namespace {

constexpr size_t kNGramChunk = 16384;
constexpr size_t kCharlistChunk = 32768;
constexpr int kProgressMax = 1000;
constexpr int kProgressFlags = zPROGRESS_CAN_ABORT | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME |
                               zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME | zPROGRESS_CAN_SKIP;

// The words of a text as the parser finds them, for the caller to take.
class WordQueue : public zcWordParser
{
public:
    void GotWord(const std::wstring& word, size_t, size_t) override { words.push_back(word); }
    std::vector<std::wstring> words;
};

// Counts each n-word sequence as its last word arrives.
class NGramCounter : public zcWordParser
{
public:
    NGramCounter(zWordCountMap& map, int n) : m_Map(map), m_N(static_cast<size_t>(n)) {}
    void GotWord(const std::wstring& word, size_t, size_t) override
    {
        m_Words.push_back(word);
        // The deque is a window over the last n words, and nothing is counted until it is full.
        // With n = 2 the words a, b, c count "a b" and then "b c"; a text with fewer than n words
        // counts nothing.
        while (m_Words.size() > m_N)
            m_Words.pop_front();
        if (m_Words.size() != m_N)
            return;
        // The joined string is a member so that its storage is reused from word to word.
        m_Joined.clear();
        for (const std::wstring& w : m_Words) {
            if (!m_Joined.empty())
                m_Joined += L' ';
            m_Joined += w;
        }
        ++m_Map[m_Joined];
    }

private:
    zWordCountMap& m_Map;
    size_t m_N;
    std::deque<std::wstring> m_Words;
    std::wstring m_Joined;
};

// Progress of the two character generators: the reading speed, the file and how far into it.
class FileProgress
{
public:
    FileProgress(zcProgress* progress, size_t texts) : m_pProgress(progress), m_nTexts(texts)
    {
        if (m_pProgress)
            m_pProgress->Init(L"", std::wstring(126, L' '), kProgressMax, kProgressFlags);
    }
    void StartFile(size_t index, const std::wstring& path, int64_t size)
    {
        m_nIndex = index;
        m_sPath = path;
        // A failed size query (negative) becomes 0, which keeps the total right and makes Update
        // leave out the percentage instead of dividing by zero.
        m_nSize = size > 0 ? size : 0;
        m_nCounted += static_cast<uint64_t>(m_nSize);
    }
    // False when the user cancelled.
    bool Update(FILE* file)
    {
        // A cancel is noticed only when an update is due; in between, and without a progress
        // object, counting goes on.
        if (!m_pProgress || !m_pProgress->ShouldUpdate())
            return true;
        std::wstring message;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_Start).count();
        // No speed is shown during the first second, which also rules out a division by zero.
        // 4,194,304 bytes after 2000 ms give 4096 * 1000 / 2000 = 2048 KB/s.
        if (ms > 1000)
            message = L"{" + zCommafyInt(m_nCounted / 1024 * 1000 / static_cast<uint64_t>(ms)) + L"KB/s} ";
        message += m_sPath;
        if (file && m_nSize > 0) {
            // ftello returns -1 on failure, which is shown as position 0.
            const int64_t at = std::max<int64_t>(0, ftello(file));
            message += L" " + std::to_wstring(at * 100 / m_nSize) + L"% [" + zCommafyInt(uint64_t(at)) + L" / " +
                       zCommafyInt(uint64_t(m_nSize)) + L"] (" + zCommafyInt(m_nCounted) + L")";
        }
        // The bar moves by files, not bytes: index 3 of 10 texts gives 300 of 1000. Progress
        // inside a large file shows only in the message.
        return m_pProgress->Update(static_cast<int>(m_nIndex * kProgressMax / std::max<size_t>(1, m_nTexts)), message);
    }

private:
    zcProgress* m_pProgress;
    size_t m_nTexts;
    size_t m_nIndex = 0;
    std::wstring m_sPath;
    int64_t m_nSize = 0;
    uint64_t m_nCounted = 0;
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};

using FileCloser = std::unique_ptr<FILE, void (*)(FILE*)>;

// Opens a text's readable file; null (skipped) when it has none, it is missing or unreadable.
FILE* OpenReadable(const CText* text, std::wstring& path, int& bomKind, int& encoding)
{
    std::wstring encodingName;
    text->GetReadableFile(path, encodingName);
    if (path.empty() || !zFileExists(path))
        return nullptr;
    // bomKind and encoding go back to the caller, because every later zReadChars on this file
    // needs both.
    encoding = zGetEncodingByNameW(encodingName, g_nEncoding);
    return zOpenTextFile(path, bomKind, encoding);
}

// With n = 3, "hello" counts "hel", "ell" and "llo", while "at" counts as itself. A word of
// exactly n characters gives one piece, the whole word.
void CountCharNGrams(const std::wstring& word, size_t n, zWordCountMap& map)
{
    if (word.size() < n) {
        ++map[word];
        return;
    }
    for (size_t j = 0; j + n <= word.size(); ++j)
        ++map[word.substr(j, n)];
}

}  // namespace

bool zGenerateCharNGrams(std::vector<CText*> texts, zWordCountMap& map, int n, zcProgress* progress)
{
    moLog("zGenerateCharNGrams");
    map.clear();
    if (texts.empty())
        return true;
    // An n below 1 is treated as 1 here, so single characters are counted; zGenerateWordNGrams
    // counts nothing in that case.
    const size_t len = n > 0 ? static_cast<size_t>(n) : 1;
    FileProgress shown(progress, texts.size());
    std::vector<wchar_t> buffer(kNGramChunk);
    for (size_t i = 0; i < texts.size(); ++i) {
        std::wstring path;
        int bomKind = 0, encoding = 0;
        std::wstring encodingName;
        // The path is needed before the file is opened, so that the progress can already name the
        // file; OpenReadable then asks for it again along with the encoding.
        texts[i]->GetReadableFile(path, encodingName);
        if (path.empty() || !zFileExists(path))
            continue;
        shown.StartFile(i, path, zGetFileSizeW(path));
        if (!shown.Update(nullptr))
            return false;
        FILE* raw = OpenReadable(texts[i], path, bomKind, encoding);
        if (!raw)
            continue;
        // Closes the file on each way out of this round, a cancel included.
        FileCloser file(raw, zCloseTextFile);
        WordQueue parser;
        parser.ParseWordsStart(true);
        for (size_t got; (got = zReadChars(bomKind, raw, encoding, buffer.data(), buffer.size())) > 0;) {
            parser.ParseWordsNext(std::wstring_view(buffer.data(), got));
            for (const std::wstring& w : parser.words)
                CountCharNGrams(w, len, map);
            // The queue must be emptied after each block, or its words would be counted again with
            // the next one.
            parser.words.clear();
            if (!shown.Update(raw))
                return false;
        }
        parser.ParseWordsEnd();
        // Takes the words that the parser hands over only at the end of the text, after the last
        // block's queue was emptied.
        for (const std::wstring& w : parser.words)
            CountCharNGrams(w, len, map);
    }
    return true;
}

bool zGenerateCharlist(CCorpus* corpus, zWordCountMap& map, const std::vector<CText*>* texts, zcProgress* progress)
{
    moLog("zGenerateCharlist");
    map.clear();
    if (!corpus)
        return false;
    std::vector<CText*> list;
    if (texts) {
        list = *texts;
    } else {
        // The lock covers only the gathering of the pointers; the files are read without it.
        zcCorpusLocker lock(*corpus);
        for (size_t i = 0, count = corpus->GetNumTexts(); i < count; ++i)
            if (CText* t = corpus->GetText(i))
                list.push_back(t);
    }
    if (list.empty())
        return true;
    FileProgress shown(progress, list.size());
    std::vector<wchar_t> buffer(kCharlistChunk);
    // Characters below U+10000 are counted in a table first; the map is filled from it at the end.
    std::vector<uint64_t> bmp(0x10000, 0);
    for (size_t i = 0; i < list.size(); ++i) {
        std::wstring path;
        int bomKind = 0, encoding = 0;
        std::wstring encodingName;
        list[i]->GetReadableFile(path, encodingName);
        if (path.empty() || !zFileExists(path))
            continue;
        shown.StartFile(i, path, zGetFileSizeW(path));
        if (!shown.Update(nullptr))
            return false;
        FILE* raw = OpenReadable(list[i], path, bomKind, encoding);
        if (!raw)
            continue;
        FileCloser file(raw, zCloseTextFile);
        for (size_t got; (got = zReadChars(bomKind, raw, encoding, buffer.data(), buffer.size())) > 0;) {
            for (size_t k = 0; k < got; ++k) {
                const wchar_t c = buffer[k];
                if (c == 0)
                    continue;
                // For the common characters a table increment replaces building a string and
                // looking it up in the map. Only characters from U+10000 up pay for that each
                // time.
                if (static_cast<uint32_t>(c) < 0x10000)
                    ++bmp[static_cast<size_t>(c)];
                else
                    ++map[std::wstring(1, c)];
            }
            if (!shown.Update(raw)) {
                // The table is local, so its counts are moved into the map before this return;
                // otherwise the caller would lose them.
                for (size_t c = 1; c < bmp.size(); ++c)
                    if (bmp[c])
                        map[std::wstring(1, static_cast<wchar_t>(c))] += bmp[c];
                return false;
            }
        }
    }
    // Starts at 1 because NUL is skipped while counting. The keys added here are all below
    // U+10000, so they cannot meet the ones counted directly into the map.
    for (size_t c = 1; c < bmp.size(); ++c)
        if (bmp[c])
            map[std::wstring(1, static_cast<wchar_t>(c))] += bmp[c];
    return true;
}

bool zGenerateWordNGrams(CCorpus* corpus, std::vector<zHANDLE> handles, zWordCountMap& map, int n,
                         zcProgress* progress)
{
    moLog("zGenerateWordNGrams");
    map.clear();
    if (handles.empty())
        return true;
    // Only logged: the loop still runs through the texts for the progress, and the call returns
    // true with an empty map unless the user cancels.
    if (n < 1)
        moLogError("zGenerateWordNGrams: n=%d, nothing is counted", n);
    if (progress)
        progress->Init(L"", std::wstring(126, L' '), kProgressMax, kProgressFlags);
    const size_t count = handles.size();
    // One reader for all texts: its read buffer is made once, not once a text.
    zcCorpusTextReader reader;
    for (size_t i = 0; i < count; ++i) {
        if (n >= 1) {
            if (reader.OpenText(corpus, handles[i])) {
                // A new counter for each text starts with an empty window, which is what keeps a
                // sequence from reaching into the next text.
                NGramCounter counter(map, n);
                counter.ParseWordsStart(true);
                for (std::wstring line; reader.ReadLineW(line);) {
                    counter.ParseWordsNext(line);
                    // The space ends the last word of the line, so it cannot fuse with the first
                    // word of the next. The window is kept, so a sequence may still run over the
                    // line end.
                    counter.ParseWordsNext(L" ");
                }
                counter.ParseWordsEnd();
            }
            reader.Cleanup();  // the text is given up before the progress shows
        }
        // Polled once a text, so a cancel takes effect after the current text has been counted in
        // full.
        if (progress && progress->ShouldUpdate()) {
            std::wstring message = std::to_wstring(i + 1) + L" / " + std::to_wstring(count) + std::wstring(46, L' ');
            if (!progress->Update(static_cast<int>(static_cast<float>(i) / static_cast<float>(count) * kProgressMax),
                                  message))
                return false;
        }
    }
    return true;
}

void zWordMapToCountSortedWordSet(const zWordCountMap& map, zWordlist& list)
{
    moLog("zWordMapToCountSortedWordSet");
    list.clear();
    list.reserve(map.size());
    for (const auto& [word, count] : map)
        list.push_back({word, count});
    // The map has no order of its own; the list order comes from this comparison alone.
    std::sort(list.begin(), list.end(), zWordlistOrder);
}

std::wstring zJoinKeysInOrder(const zWordCountMap& map)
{
    // Pointers are sorted instead of copies of the keys. They stay valid because the map is not
    // changed during the call.
    std::vector<const std::wstring*> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(&entry.first);
    std::sort(keys.begin(), keys.end(),
              [](const std::wstring* a, const std::wstring* b) { return zCompareUTF16Order(*a, *b) < 0; });
    std::wstring joined;
    for (const std::wstring* k : keys)
        joined += *k;
    return joined;
}
