/*
 * Counts the words of a corpus and turns the counts into a sorted list that can be written as text
 * lines. zGenerateWordlist reads the texts one after another into a single counter, then hands its
 * counts to FillSortedWordlist, the filter-and-sort step that zConvertToSortedWordlist also uses
 * for counts gathered elsewhere. Both phases report to the caller's progress display, and a cancel
 * in either empties the list and returns false.
 */
#include "Shared/corpus/wordlist.h"

#include <algorithm>
#include <chrono>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/textreader.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/log.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {
constexpr int kProgressFlags = zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE |
                               zPROGRESS_ELAPSED_TIME | zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME;
}

// The word decides only between equal counts: "zebra" counted 7 times comes before "apple" counted
// 3 times, but at 7 each "apple" is first. Identical entries give false both ways, as std::sort
// requires.
bool zWordlistCountOrder(uint64_t countA, std::wstring_view a, uint64_t countB, std::wstring_view b)
{
    if (countA != countB)
        return countA > countB;
    return zCompareUTF16Order(a, b) < 0;
}

bool zWordlistOrder(const zsWordlistEntry& a, const zsWordlistEntry& b)
{
    return zWordlistCountOrder(a.m_nCount, a.m_sWord, b.m_nCount, b.m_sWord);
}

namespace {
// The words visited by `forEach` (n of them) counted at least minCount times, sorted into list.
// The display is redrawn only when it is due: a redraw per ten-thousandth of a list of a million
// words took longer than counting them.
template <class ForEach>
bool FillSortedWordlist(size_t n, const ForEach& forEach, zWordlist& list, zcProgress* progress, uint64_t minCount)
{
    moLog("ConvertToSortedWordlist");
    list.clear();
    if (n == 0)
        return true;
    constexpr int kSteps = 10000;
    if (progress)
        progress->Init(zTranslate("GENERIC_PLEASEWAIT"), L"-", kSteps, kProgressFlags);
    size_t k = 0;
    bool cancelled = false;
    forEach([&](const std::wstring& word, uint64_t count) {
        // forEach has no way to stop early, so after a cancel the remaining visits return at once.
        if (cancelled)
            return;
        // k counts visited words, also those below minCount, so the bar follows the whole pass:
        // 250,000 of 1,000,000 words gives step 2,500 of 10,000.
        if (progress && progress->ShouldUpdate() &&
            !progress->Update(int(uint64_t(k) * kSteps / n), L"Sorting ...")) {
            cancelled = true;
            return;
        }
        ++k;
        if (count >= minCount)
            list.push_back({word, count});
    });
    if (cancelled) {
        list.clear();
        return false;
    }
    std::sort(list.begin(), list.end(), zWordlistOrder);
    return true;
}
}  // namespace

bool zConvertToSortedWordlist(const zcWordCounter::Counts& counts, zWordlist& list, zcProgress* progress,
                              uint64_t minCount)
{
    auto forEach = [&](const auto& visit) {
        for (const auto& [word, count] : counts)
            visit(word, count);
    };
    return FillSortedWordlist(counts.size(), forEach, list, progress, minCount);
}

bool zGenerateWordlist(CCorpus* corpus, zWordlist& list, uint64_t minCount, zcProgress* progress)
{
    moLog("zGenerateWordlist");
    list.clear();
    if (!corpus || corpus->GetNumTexts() == 0)
        return false;
    if (progress)
        progress->Init(zTranslate("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), 1000, kProgressFlags);
    zcWordCounter counter;
    zcCorpusTextReader reader;
    const auto start = std::chrono::steady_clock::now();
    uint64_t bytes = 0;
    auto Report = [&](size_t i, size_t n, const std::wstring& path) {
        if (!progress || !progress->ShouldUpdate())
            return true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                            .count();
        std::wstring text;
        // Dividing by milliseconds gives thousands per second directly: 5,000,000 over 2,000 ms
        // shows 2,500. No rate appears during the first second, which also rules out a division by
        // zero.
        if (ms > 1000)
            text = L"{" + zFromUTF8(zCommafyIntC(bytes / uint64_t(ms))) + L"KB/s} ";
        text += path + L" [" + zFromUTF8(zCommafyIntC(counter.GetTotalNumWords())) + L" " +
                zFromUTF8(zCommafyIntC(counter.GetNumUniqueWords())) + L"]";
        return progress->Update(int(uint64_t(i) * 1000 / std::max<size_t>(n, 1)), text);
    };
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i) {
        zHANDLE h = 0;
        std::wstring path;
        {
            // The lock covers only the lookup; handle and path are copied out so that the slow
            // reading and the progress display run without it. A text removed after this block
            // fails to open by its handle and is skipped.
            zcCorpusLocker lock(*corpus);
            if (CText* text = corpus->GetText(i)) {
                h = text->GetHandle();
                path = text->GetFilename();
            }
        }
        if (h == 0)
            continue;
        if (!Report(i, corpus->GetNumTexts(), path)) {
            list.clear();
            return false;
        }
        if (!reader.OpenText(corpus, h))
            continue;  // a missing or unreadable file is skipped
        std::wstring line;
        size_t lines = 0;
        while (reader.ReadLineW(line)) {
            bytes += line.size() + 1;
            // A line end ends every word: each line is counted whole.
            counter.CountWords(line, true);
            // Asks for progress after every 1,024th line, so a cancel also takes effect inside a
            // long text and not just between texts.
            if ((++lines & 1023) == 0 && !Report(i, corpus->GetNumTexts(), path)) {
                reader.Cleanup();
                list.clear();
                return false;
            }
        }
        reader.Cleanup();
    }
    // Only a corpus without a single counted word fails here. When words were counted but all fall
    // below minCount, the result is true with an empty list.
    if (counter.GetNumUniqueWords() == 0)
        return false;
    // The list has an order of its own: the counts go to it as counted, not through a sorted map.
    auto forEach = [&](const auto& visit) { counter.ForEachCount(visit); };
    // Starts the same progress display afresh for the sorting phase, now with 10,000 steps instead
    // of 1,000.
    return FillSortedWordlist(counter.GetNumUniqueWords(), forEach, list, progress, minCount);
}

std::string zFormatWordlist(const zWordlist& list)
{
    std::string out;
    for (const zsWordlistEntry& e : list)
        zAppendWordlistLine(out, e.m_sWord, e.m_nCount);
    return out;
}

void zAppendWordlistLine(std::string& out, std::wstring_view word, uint64_t count)
{
    out += zToUTF8(word);
    out += ',';
    out += std::to_string(count);
    out += '\n';
}

bool zSaveWordlist(const zWordlist& list, const std::wstring& path)
{
    moLog("zSaveWordlist");
    return zWriteFileAtomic(path, zFormatWordlist(list));
}
