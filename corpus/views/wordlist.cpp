/*
 * Counts the words of a corpus on worker threads and turns the result into sorted rows, cell
 * texts, a file and a status line. Start fills a queue with text handles; each worker takes one,
 * counts the text privately and merges it into a map split by word hash. m_Mutex guards the queue
 * and the totals, while each part has its own lock. The last text merged sets the finished flag,
 * after which TakeResults moves the words out and sorts them.
 */
#include "corpus/views/wordlist.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <unordered_set>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "Shared/corpus/textreader.h"
#include "Shared/corpus/wordlist.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

constexpr unsigned kMaxWorkers = 64;

std::wstring Commafied(uint64_t n)
{
    return zFromUTF8(zCommafyIntC(n));
}

}  // namespace

void zSortWordlistRows(std::vector<zsWordlistRow>& rows)
{
    // Millions of rows: sorted as small keys (the count and the first characters' order key), so
    // that only rows equal in both read their words; then the rows are put in the keys' order.
    struct Key
    {
        uint64_t count;
        uint64_t word[zUTF16_ORDER_KEY_WORDS];
        uint32_t row;
    };
    // A key holds its row index in 32 bits, so a longer list is sorted directly on the rows, in
    // the same order but with slower comparisons.
    if (rows.size() > std::numeric_limits<uint32_t>::max()) {
        std::sort(rows.begin(), rows.end(), [](const zsWordlistRow& a, const zsWordlistRow& b) {
            return zWordlistCountOrder(a.m_nCount, a.m_sWord, b.m_nCount, b.m_sWord);
        });
        return;
    }
    std::vector<Key> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        keys[i].count = rows[i].m_nCount;
        zUTF16OrderKey(rows[i].m_sWord, keys[i].word);
        keys[i].row = uint32_t(i);
    }
    // Counts fall, words rise: ("b", 5), ("z", 9), ("a", 5) becomes z, a, b. The full words are
    // read only when the count and the whole prefix key agree.
    std::sort(keys.begin(), keys.end(), [&rows](const Key& a, const Key& b) {
        if (a.count != b.count)
            return a.count > b.count;
        for (size_t k = 0; k < zUTF16_ORDER_KEY_WORDS; ++k)
            if (a.word[k] != b.word[k])
                return a.word[k] < b.word[k];
        return zCompareUTF16Order(rows[a.row].m_sWord, rows[b.row].m_sWord) < 0;
    });
    // Rows may move only now, because the comparison above reads them by their old index. Each
    // index occurs in one key, so no row is moved twice.
    std::vector<zsWordlistRow> sorted;
    sorted.reserve(rows.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(rows[k.row]));
    rows = std::move(sorted);
}

std::wstring zWordlistCellText(const zsWordlistResults& results, size_t row, int column)
{
    if (row >= results.m_Rows.size())
        return {};
    const zsWordlistRow& r = results.m_Rows[row];
    switch (column) {
    case 0:
        return r.m_sWord;
    case 1:
        return std::to_wstring(r.m_nCount);
    case 2: {
        // A word counted once among 3 tokens gives "33.33"; the test for a zero total avoids a
        // division by zero.
        const double share = results.m_nTotal ? double(r.m_nCount) * 100.0 / double(results.m_nTotal) : 0.0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", share);
        return zFromUTF8(buf);
    }
    case 3:
        return std::to_wstring(r.m_nTexts);
    default:
        return {};
    }
}

std::string zFormatWordlistRows(const std::vector<zsWordlistRow>& rows)
{
    std::string out;
    for (const zsWordlistRow& r : rows)
        zAppendWordlistLine(out, r.m_sWord, r.m_nCount);
    return out;
}

bool zSaveWordlistRows(const std::vector<zsWordlistRow>& rows, const std::wstring& path)
{
    moLog("zSaveWordlistRows");
    return zWriteFileAtomic(path, zFormatWordlistRows(rows));
}

std::wstring zMostTextsLanguage(CCorpus* corpus)
{
    if (!corpus)
        return {};
    // The map keeps copies of the language codes, so the choice below can be made after the corpus
    // lock is released.
    std::map<std::wstring, size_t> texts;
    {
        zcCorpusLocker lock(*corpus);
        for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
            if (const CText* t = corpus->GetText(i); t && !t->GetLanguage().empty())
                ++texts[t->GetLanguage()];
    }
    const std::wstring* best = nullptr;
    size_t most = 0;
    // Every n is at least 1, so the first entry always sets best before the tie test can
    // dereference it. The tie is compared explicitly because the map's own order can differ from
    // UTF-16 order where wchar_t has 32 bits.
    for (const auto& [language, n] : texts)
        if (n > most || (n == most && zCompareUTF16Order(language, *best) < 0)) {
            best = &language;
            most = n;
        }
    return best ? *best : std::wstring();
}

zsWordlistCommand zWordlistCommandOf(int id)
{
    switch (id) {
    case zID_WORDLIST_SEARCH_CORPUS:
        return {zeWordlistCommand::SearchCorpus};
    case zID_WORDLIST_CHARACTER_TOOL:
        return {zeWordlistCommand::CharacterTool};
    case zID_WORDLIST_COPY:
        return {zeWordlistCommand::Copy};
    case zID_WORDLIST_SAVE:
        return {zeWordlistCommand::Save};
    default:
        // Ids 6491 to 6494 become searches 0 to 3; the next id, 6495, belongs to the character
        // tool and has its own case.
        if (id >= zID_WORDLIST_WEB_FIRST && id < zID_WORDLIST_WEB_FIRST + 4)
            return {zeWordlistCommand::WebSearch, id - zID_WORDLIST_WEB_FIRST};
        return {};
    }
}

std::wstring zFormatWordlistStatus(const zsWordlistProgress& p, const zsWordlistLabels& labels, int64_t elapsedMs)
{
    std::wstring s = labels.m_sTexts + L": " + Commafied(p.m_nDone);
    if (!p.m_bFinished)
        s += L"/" + Commafied(p.m_nAdded) + L" " + std::to_wstring(int(p.m_dProgress * 100 + 0.5)) + L"%";
    s += L" | " + labels.m_sTypes + L": " + Commafied(p.m_nTypes);
    s += L" | " + labels.m_sTokens + L": " + Commafied(p.m_nTokens);
    if (p.m_nTokens) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", double(p.m_nTypes) * 100.0 / double(p.m_nTokens));
        s += L" | TTR%: " + zFromUTF8(buf);
    }
    if (p.m_nUnreadable)
        s += L" | unreadable: " + Commafied(p.m_nUnreadable);
    // A negative time counts as 0. Minutes do not roll over into hours: 67000 ms shows 1:07 and an
    // hour shows 60:00.
    const int64_t ms = std::max<int64_t>(elapsedMs, 0);
    char time[64];
    std::snprintf(time, sizeof time, "   [%lld:%02llds]", (long long)(ms / 60000), (long long)(ms / 1000 % 60));
    return s + zFromUTF8(time);
}

unsigned zcWordlistBuilder::WorkerCount(unsigned threads)
{
    // hardware_concurrency may itself return 0 when the number is unknown; the clamp then still
    // gives one worker.
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    return std::clamp(threads, 1u, kMaxWorkers);
}

// The workers use this object's members, and destroying a joinable std::thread ends the program,
// so they must be joined first.
zcWordlistBuilder::~zcWordlistBuilder()
{
    Stop();
}

void zcWordlistBuilder::Start(CCorpus* corpus, const std::vector<CText*>* texts, unsigned threads)
{
    moLog("zcWordlistBuilder::Start");
    m_pCorpus = corpus;
    if (corpus) {
        // Handles and names are copied under the lock, so the workers hold no CText pointers and a
        // text may leave the corpus while it waits in the queue.
        zcCorpusLocker lock(*corpus);
        // The corpus's texts once, so that a chosen text is looked up, not searched for.
        std::unordered_set<const CText*> held;
        for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
            if (const CText* t = corpus->GetText(i)) {
                if (texts)
                    held.insert(t);
                else
                    m_Pending.push_back({t->GetHandle(), t->GetFilename()});
            }
        // A chosen pointer is dereferenced only after it was found among the corpus's current
        // texts; until then it is merely compared.
        if (texts)
            for (const CText* t : *texts)
                if (t && held.count(t))
                    m_Pending.push_back({t->GetHandle(), t->GetFilename()});
    }
    // Must be set before the first worker starts, since workers compare m_nDone with it to detect
    // the end.
    m_nAdded = m_Pending.size();
    if (m_Pending.empty()) {
        m_bFinished = true;
        return;
    }
    // More workers than texts would find the queue empty: 3 texts on 8 hardware threads start 3.
    const unsigned n = std::min<size_t>(WorkerCount(threads), m_Pending.size());
    for (unsigned j = 0; j < n; ++j) {
        try {
            m_Threads.emplace_back([this] { Work(); });
        } catch (const std::exception& e) {
            moLogError("Wordlist: a worker could not start (%s)", e.what());
            // The workers already running share the whole queue, so the list is still completed
            // with fewer of them.
            break;
        }
    }
    if (m_Threads.empty()) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_sError = L"The word list could not start counting: no worker thread could be started.";
        m_Pending.clear();
        m_bFinished = true;
    }
}

void zcWordlistBuilder::Stop()
{
    // The flag has to be set before joining, or the join would wait for the whole queue. It is
    // never reset, and stopping does not set m_bFinished, so a builder stopped early stays
    // unfinished.
    m_bStop = true;
    for (std::thread& t : m_Threads)
        if (t.joinable())
            t.join();
    m_Threads.clear();
}

bool zcWordlistBuilder::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bFinished;
}

zsWordlistProgress zcWordlistBuilder::GetProgress() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    zsWordlistProgress p;
    p.m_nDone = m_nDone;
    p.m_nAdded = m_nAdded;
    p.m_nUnreadable = m_nUnreadable;
    // Types are added during the merge, outside m_Mutex, so a poll can see a text's new words
    // shortly before its tokens and its done count.
    p.m_nTypes = m_nTypes.load();
    p.m_nTokens = m_nTokens;
    p.m_dProgress = m_nAdded ? double(m_nDone) / double(m_nAdded) : 1.0;
    p.m_bFinished = m_bFinished;
    return p;
}

std::vector<std::wstring> zcWordlistBuilder::GetUnreadable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Unreadable;
}

std::wstring zcWordlistBuilder::GetError() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_sError;
}

zsWordlistResults zcWordlistBuilder::TakeResults()
{
    zsWordlistResults results;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The flag is set under m_Mutex after the last merge, so once it is seen here the parts
        // are complete.
        if (!m_bFinished)
            return results;
        results.m_nTotal = m_nTokens;
    }
    results.m_Rows.reserve(m_nTypes.load());
    for (size_t i = 0; i < kParts; ++i) {
        zsPart& part = m_pParts[i];
        std::lock_guard<std::mutex> lock(part.m_Mutex);
        while (!part.m_Map.empty()) {
            // Extracting the node allows the key to be moved instead of copied, and frees the
            // map's memory while the rows grow.
            auto node = part.m_Map.extract(part.m_Map.begin());
            if (node.mapped().m_nOccurrences)
                results.m_Rows.push_back({std::move(node.key()), node.mapped().m_nOccurrences, node.mapped().m_nTexts});
        }
    }
    // A second call therefore returns no rows, though it still gives the token total.
    m_nTypes = 0;
    zSortWordlistRows(results.m_Rows);
    return results;
}

bool zcWordlistBuilder::Count(const zsPacket& packet, zcCorpusTextReader& reader, zcWordCounter& counter,
                              std::wstring& error)
{
    if (!reader.OpenText(m_pCorpus, packet.m_hText)) {
        error = packet.m_sName;
        for (const std::wstring& e : reader.GetErrors())
            error += L": " + e;
        // With no message from the reader, the corpus is asked whether the text has left, or is
        // about to leave, since it was queued.
        if (reader.GetErrors().empty()) {
            bool removed = false;
            {
                zcCorpusLocker lock(*m_pCorpus);
                removed = m_pCorpus->IsPendingRelease(packet.m_hText) || !m_pCorpus->GetTextByTextHandle(packet.m_hText);
            }
            error += removed ? L": removed from the corpus while the list was being made"
                             : L": no readable copy (a text that needs converting has not been converted)";
        }
        return false;
    }
    // A line end ends every word: each line is counted whole, as the search reads it.
    std::string bytes;
    std::wstring line;
    while (reader.ReadLine(bytes)) {
        // A stop leaves the loop but still returns true with a partial count; Work checks the flag
        // again before merging.
        if (m_bStop)
            break;
        line.clear();
        zFromUTF8Append(bytes, line);
        counter.CountWords(line, true);
    }
    reader.Cleanup();
    return true;
}

void zcWordlistBuilder::Work()
{
    // One reader for all the worker's texts: its read buffer is made once, not once a text.
    zcCorpusTextReader reader;
    std::vector<std::pair<const std::wstring*, uint64_t>> byPart[kParts];
    for (;;) {
        // The lock covers only taking the packet, so the counting itself runs in parallel.
        zsPacket packet;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bStop || m_Pending.empty())
                return;
            packet = std::move(m_Pending.front());
            m_Pending.pop_front();
        }
        zcWordCounter counter;
        std::wstring error;
        bool readable = false;
        // An exception escaping a thread function would end the program; caught here, it makes
        // this one text unreadable and the worker goes on.
        try {
            readable = Count(packet, reader, counter, error);
        } catch (const std::exception& e) {
            error = packet.m_sName + L": " + zFromUTF8(e.what());
        }
        if (m_bStop)
            return;  // a text cut short is not merged
        if (readable) {
            // The text's words, part by part; the text counts as done once all are merged.
            counter.ForEachCount([&byPart](const std::wstring& word, uint64_t n) {
                // The hash sends a word to the same part in every worker, so it has one entry in
                // the whole list. The pointers refer to words held by counter and are cleared
                // before it is destroyed.
                byPart[std::hash<std::wstring>()(word) % kParts].push_back({&word, n});
            });
            uint64_t added = 0;
            for (size_t i = 0; i < kParts; ++i) {
                if (byPart[i].empty())
                    continue;
                zsPart& part = m_pParts[i];
                // Each part is locked at most once per text, and never together with another part
                // or m_Mutex, so workers cannot deadlock.
                std::lock_guard<std::mutex> lock(part.m_Mutex);
                for (const auto& [word, n] : byPart[i]) {
                    auto [it, inserted] = part.m_Map.try_emplace(*word);
                    it->second.m_nOccurrences += n;
                    // A word arrives here once per text with its full count, so this adds one text
                    // however often the word occurs.
                    ++it->second.m_nTexts;
                    // inserted is true only for a word new to the list: merging "the" (already
                    // there) and "cat" (new) adds 1 type.
                    added += inserted;
                }
                byPart[i].clear();
            }
            m_nTypes += added;
        }
        // Done is raised only after the merge, so whichever worker brings it to m_nAdded can
        // declare the list finished.
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nDone;
        if (!readable) {
            ++m_nUnreadable;
            m_Unreadable.push_back(error);
            moLogError("Wordlist: unreadable text %ls", error.c_str());
        } else {
            m_nTokens += counter.GetTotalNumWords();
        }
        if (m_nDone == m_nAdded)
            m_bFinished = true;
    }
}
