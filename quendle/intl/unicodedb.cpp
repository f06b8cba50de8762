/*
 * Parses the Unicode Character Database text files into memory and answers name, block and Han
 * character lookups from them. Names and blocks sit in vectors that are bisected by code point,
 * Han records in a process-wide hash map. The free loaders find a folder that holds the files, run
 * the parsers on those global tables and log the result. When that happens is settled by the
 * functions at the end: a source is set first, then a worker thread or the first caller to wait
 * reads it. The lookups take no lock, so a user calls zWaitCharacterData before them.
 */
#include "quendle/intl/unicodedb.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/base/thread.h"
#include "quendle/intl/datafiles.h"
#include "quendle/text/utf.h"

const wchar_t* const g_szSystemUnicodeFolder = L"/usr/share/unicode";

zcUnicodeDatabase g_UnicodeDB;

namespace {

/// Set while an unload stops a reading on the worker: the table files' reads end early.
std::atomic<bool> g_bStopReading{false};

/// Calls `line` for each line of `bytes` that is not empty and not a comment.
template <class F>
void ForEachLine(std::string_view bytes, F&& line)
{
    // The views handed to the callback point into `bytes`, so it must copy whatever it keeps.
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view text = bytes.substr(pos, end - pos);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (!text.empty() && text[0] != '#')
            line(text);
        pos = end + 1;
    }
}

/// Splits at `sep` into at most `max` fields.
size_t Split(std::string_view text, char sep, std::string_view* fields, size_t max)
{
    // The last field stops at the next separator too, and the rest is dropped: "a;b;c" with a
    // `max` of 2 gives "a" and "b". Empty text counts as one empty field.
    size_t n = 0;
    while (n < max) {
        const size_t at = text.find(sep);
        fields[n++] = text.substr(0, at);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return n;
}

// Six digits at most keep the value within 24 bits, so it cannot overflow. `cp` is written before
// the range test: "110000" stores the value and still returns false, so callers must check the
// result.
bool ParseHex(std::string_view text, char32_t& cp)
{
    if (text.empty() || text.size() > 6)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    cp = value;
    return value <= 0x10FFFF;
}

std::string HexName(const char* prefix, char32_t cp)
{
    char buffer[48];
    snprintf(buffer, sizeof buffer, "%s%04X", prefix, static_cast<unsigned>(cp));
    return buffer;
}

/// The name of a precomposed Hangul syllable, made from the names of its letters.
std::string HangulName(char32_t cp)
{
    static const char* const lead[] = {"G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S",
                                       "SS", "", "J", "JJ", "C", "K", "T", "P", "H"};
    static const char* const vowel[] = {"A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE",
                                        "OE", "YO", "U", "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
    static const char* const tail[] = {"", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG", "LM", "LB", "LS", "LT",
                                       "LP", "LH", "M", "B", "BS", "S", "SS", "NG", "J", "C", "K", "T", "P", "H"};
    // Below 0xAC00 the unsigned subtraction wraps to a huge number, so the one comparison rejects
    // code points on both sides of the syllables.
    const unsigned index = static_cast<unsigned>(cp - 0xAC00);
    if (index >= 19 * 21 * 28)
        return {};
    // Syllables run through the 28 tails fastest, then the 21 vowels, then the leads. U+D55C has
    // index 10588: 10588 / 588 is lead 18 "H", the remainder 4 / 28 is vowel 0 "A", and 10588 % 28
    // is tail 4 "N", giving "HANGUL SYLLABLE HAN".
    return std::string("HANGUL SYLLABLE ") + lead[index / (21 * 28)] + vowel[(index % (21 * 28)) / 28] + tail[index % 28];
}

/// The derived name of a character in a range that UnicodeData lists by its ends; empty for
/// ranges without names (surrogates, private use).
std::string RangeName(std::string_view range, char32_t cp)
{
    // Comparing the start alone lets one test cover the extension ranges as well, such as "<CJK
    // Ideograph Extension A, Last>".
    if (range.rfind("<CJK Ideograph", 0) == 0)
        return HexName("CJK UNIFIED IDEOGRAPH-", cp);
    if (range.rfind("<Tangut Ideograph", 0) == 0)
        return HexName("TANGUT IDEOGRAPH-", cp);
    if (range.rfind("<Hangul Syllable", 0) == 0)
        return HangulName(cp);
    return {};
}

// zFindUnihanChar hands out pointers into this map. They survive insertions but not a reload or
// unload, which clear it.
std::unordered_map<char32_t, zsUnihanChar> g_Unihan;

// Stops at the first character that is not a digit, so the index "85.4" gives radical 85 and text
// without leading digits gives 0.
int LeadingInt(std::string_view text)
{
    int value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return i ? value : 0;
}

std::string_view FirstValue(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

bool zcUnicodeDatabase::LoadUnicodeBlocks(const std::wstring& folder)
{
    std::string bytes;
    if (!zReadDataFile(folder, L"Blocks.txt", bytes, &g_bStopReading))
        return false;
    // Cleared after the read has succeeded, so a file that cannot be read leaves the held blocks
    // in place.
    m_aBlocks.clear();
    ForEachLine(bytes, [this](std::string_view line) {
        // "0000..007F; Basic Latin"
        const size_t dots = line.find("..");
        const size_t semi = line.find(';');
        char32_t first = 0, last = 0;
        // With `semi` past both dots the length `semi - dots - 2` cannot wrap: in the sample line
        // the dots start at 4 and the semicolon is at 10, which leaves the 4 digits "007F".
        if (dots == std::string_view::npos || semi == std::string_view::npos || semi < dots ||
            !ParseHex(line.substr(0, dots), first) || !ParseHex(line.substr(dots + 2, semi - dots - 2), last))
            return;
        std::string_view name = line.substr(semi + 1);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        m_aBlocks.push_back({first, last, zFromUTF8(name)});
    });
    // GetBlockInfo bisects on `first` and needs this order.
    std::sort(m_aBlocks.begin(), m_aBlocks.end(), [](const zsUnicodeBlock& a, const zsUnicodeBlock& b) { return a.first < b.first; });
    return !m_aBlocks.empty();
}

bool zcUnicodeDatabase::LoadUnicodeDB(const std::wstring& folder)
{
    std::string bytes;
    if (!zReadDataFile(folder, L"UnicodeData.txt", bytes, &g_bStopReading))
        return false;
    UnloadUnicodeDB();
    // Unnamed code points get no entry, so an index counts named characters and is not a code
    // point. The offset is taken before the name is appended.
    auto add = [this](char32_t cp, std::string_view name) {
        if (name.empty())
            return;
        m_aChars.push_back({cp, static_cast<uint32_t>(m_sNames.size()), static_cast<uint32_t>(name.size())});
        m_sNames.append(name);
    };
    char32_t rangeStart = 0;
    bool inRange = false;
    ForEachLine(bytes, [&](std::string_view line) {
        std::string_view fields[15];
        char32_t cp = 0;
        if (Split(line, ';', fields, 15) < 11 || !ParseHex(fields[0], cp))
            return;
        const std::string_view name = fields[1];
        if (!name.empty() && name.front() == '<' && name.ends_with(", First>")) {
            rangeStart = cp;
            inRange = true;
            return;
        }
        if (inRange && !name.empty() && name.front() == '<' && name.ends_with(", Last>")) {
            inRange = false;
            // Both ends are included: 0xAC00 to 0xD7A3 adds 11172 syllables. Surrogate and private
            // use ranges get empty names, which `add` drops.
            for (char32_t c = rangeStart; c <= cp; ++c)
                add(c, RangeName(name, c));
            return;
        }
        add(cp, name == "<control>" ? fields[10] : name);
    });
    return !m_aChars.empty();
}

void zcUnicodeDatabase::UnloadUnicodeDB()
{
    m_aChars.clear();
    m_aChars.shrink_to_fit();
    m_sNames.clear();
    m_sNames.shrink_to_fit();
}

std::wstring zcUnicodeDatabase::GetCharName(char32_t cp) const
{
    // Loading does not sort the entries, so this bisection relies on the file listing its code
    // points in ascending order.
    auto it = std::lower_bound(m_aChars.begin(), m_aChars.end(), cp, [](const SChar& c, char32_t v) { return c.cp < v; });
    if (it == m_aChars.end() || it->cp != cp)
        return {};
    return zFromUTF8(std::string_view(m_sNames).substr(it->nameOffset, it->nameLength));
}

void zcUnicodeDatabase::CharNameSearch(const std::wstring& upperText, std::vector<int>& out) const
{
    out.clear();
    std::vector<std::string> words;
    std::string word;
    for (wchar_t c : upperText) {
        if (c == L' ') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else if (c < 0x80) {
            word += static_cast<char>(c);
        } else {
            return;  // names are ASCII: nothing can match
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    if (words.empty())
        return;
    const std::string_view names(m_sNames);
    for (size_t i = 0; i < m_aChars.size(); ++i) {
        const std::string_view name = names.substr(m_aChars[i].nameOffset, m_aChars[i].nameLength);
        bool all = true;
        // Words match anywhere in the name and in any order: "FACE CAT" finds "CAT FACE", and
        // "ARROW" also finds names with "NARROW".
        for (const auto& w : words)
            if (name.find(w) == std::string_view::npos) {
                all = false;
                break;
            }
        if (all)
            out.push_back(static_cast<int>(i));
    }
}

char32_t zcUnicodeDatabase::GetCharByIndex(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_aChars.size() ? m_aChars[static_cast<size_t>(index)].cp : 0;
}

const zsUnicodeBlock* zcUnicodeDatabase::GetBlockInfo(char32_t cp) const
{
    // Finds the first block that starts after `cp`; the one before it is the sole candidate. The
    // test of `last` then rejects code points in a gap between blocks.
    auto it = std::upper_bound(m_aBlocks.begin(), m_aBlocks.end(), cp, [](char32_t v, const zsUnicodeBlock& b) { return v < b.first; });
    if (it == m_aBlocks.begin())
        return nullptr;
    --it;
    return cp <= it->last ? &*it : nullptr;
}

int zLoadUnihanTable(const std::wstring& folder)
{
    g_Unihan.clear();
    bool any = false;
    for (const wchar_t* file : {L"Unihan_IRGSources.txt", L"Unihan_RadicalStrokeCounts.txt", L"Unihan_Readings.txt"}) {
        std::string bytes;
        if (!zReadDataFile(folder, file, bytes, &g_bStopReading))
            continue;
        any = true;
        ForEachLine(bytes, [](std::string_view line) {
            // "U+4E00<TAB>kRSUnicode<TAB>1.0"
            std::string_view fields[3];
            char32_t cp = 0;
            if (Split(line, '\t', fields, 3) != 3 || fields[0].size() < 3 || !ParseHex(fields[0].substr(2), cp))
                return;
            // operator[] creates the record at its first field and later fields join it, whichever
            // file they come from, so a character with one known field has defaults for the
            // others.
            if (fields[1] == "kRSUnicode")
                g_Unihan[cp].radical = LeadingInt(FirstValue(fields[2]));
            else if (fields[1] == "kTotalStrokes")
                g_Unihan[cp].strokes = LeadingInt(FirstValue(fields[2]));
            else if (fields[1] == "kMandarin")
                g_Unihan[cp].sPinyin = zFromUTF8(FirstValue(fields[2]));
        });
    }
    return any ? static_cast<int>(g_Unihan.size()) : -1;
}

const zsUnihanChar* zFindUnihanChar(char32_t cp)
{
    auto it = g_Unihan.find(cp);
    return it == g_Unihan.end() ? nullptr : &it->second;
}

namespace {

std::wstring DataFolder(const std::wstring& folder, const wchar_t* probe, const char* what)
{
    std::wstring from = zFindDataFolder(folder, g_szSystemUnicodeFolder, probe);
    if (from.empty())
        moLog(L"%s: not loaded (no %ls in %ls or %ls)", zFromUTF8(what).c_str(), probe, folder.c_str(), g_szSystemUnicodeFolder);
    return from;
}

}  // namespace

bool LoadUnicodeBlocks(const std::wstring& folder)
{
    const std::wstring from = DataFolder(folder, L"Blocks.txt", "Unicode blocks");
    if (from.empty())
        return false;
    const bool ok = g_UnicodeDB.LoadUnicodeBlocks(from);
    moLog(L"Unicode blocks: %ls from %ls", ok ? L"loaded" : L"not loaded", from.c_str());
    return ok;
}

bool LoadUnicodeDB(const std::wstring& folder)
{
    const std::wstring from = DataFolder(folder, L"UnicodeData.txt", "Unicode database");
    if (from.empty())
        return false;
    const bool ok = g_UnicodeDB.LoadUnicodeDB(from);
    moLog(L"Unicode database: %d names from %ls", static_cast<int>(g_UnicodeDB.GetNumChars()), from.c_str());
    return ok;
}

bool LoadUnihanDB(const std::wstring& folder)
{
    const std::wstring from = DataFolder(folder, L"Unihan_Readings.txt", "Unihan tables");
    if (from.empty())
        return false;
    const int count = zLoadUnihanTable(from);
    moLog(L"Unihan tables: %d characters from %ls", count, from.c_str());
    return count > 0;
}

namespace {

struct SCharacterData
{
    std::wstring sFolder;
    bool bNames = false;
    bool bSourceSet = false;
    // Set for a reading by the worker or by a waiting caller; cleared by a new source or an unload
    // so that the next use reads again.
    bool bBegun = false;
    std::future<void> reading;
};
SCharacterData g_CharacterData;
/// Held by every function below for its whole run: a first use reads the data while later
/// callers, on any thread, wait for it.
std::mutex g_CharacterDataLock;

/// Reads the set source's files; what it read and how long it took go to the log.
void ReadCharacterData(const std::wstring& folder, bool names, const char* where)
{
    zcStopWatch watch;
    // The loaders must not take g_CharacterDataLock: a caller in zWaitCharacterData holds it while
    // it waits for this to finish on the worker, and would wait forever.
    LoadUnihanDB(folder);
    if (names && !g_bStopReading) {
        LoadUnicodeBlocks(folder);
        LoadUnicodeDB(folder);
    }
    moLog("Character data read %s in %lld ms", where, static_cast<long long>(watch.GetTime()));
}

/// Returns once a reading begun on the worker has ended.
void WaitForReading()
{
    if (g_CharacterData.reading.valid())
        g_CharacterData.reading.get();
}

/// Ends a reading still running on the worker without waiting for the rest of its files: the
/// worker runs at a low priority, and on a busy machine the program's exit waited on it for a
/// minute. A later zWaitCharacterData reads the data again.
void StopReading()
{
    // Cleared even with no worker to stop, so data read by a caller is read again too after an
    // unload.
    g_CharacterData.bBegun = false;
    if (!g_CharacterData.reading.valid())
        return;
    // The flag must stay set until the worker has ended, and be reset before another reading
    // starts, or that one would be cut short.
    g_bStopReading = true;
    g_CharacterData.reading.get();
    g_bStopReading = false;
}

}  // namespace

void zSetCharacterDataSource(const std::wstring& folder, bool names)
{
    std::lock_guard<std::mutex> lock(g_CharacterDataLock);
    WaitForReading();
    g_CharacterData.sFolder = folder;
    g_CharacterData.bNames = names;
    g_CharacterData.bSourceSet = true;
    g_CharacterData.bBegun = false;
}

void zStartCharacterDataLoad()
{
    std::lock_guard<std::mutex> lock(g_CharacterDataLock);
    if (!g_CharacterData.bSourceSet || g_CharacterData.bBegun)
        return;
    g_CharacterData.bBegun = true;
    // The worker gets copies of the settings and so needs no lock. std::launch::async forces a
    // thread; the default policy could put the work off until get().
    g_CharacterData.reading = std::async(std::launch::async, [folder = g_CharacterData.sFolder,
                                                              names = g_CharacterData.bNames] {
        // Yields to the windows and the web engine's processes wherever they compete for a core.
        zcThreads::LowerPriority();
        ReadCharacterData(folder, names, "on a worker thread");
    });
}

void zWaitCharacterData()
{
    std::lock_guard<std::mutex> lock(g_CharacterDataLock);
    if (!g_CharacterData.bSourceSet)
        return;
    if (!g_CharacterData.bBegun) {
        // The first user reads the data itself, at its own priority: a window that waits for a
        // low-priority worker on a busy machine would stall for many seconds.
        g_CharacterData.bBegun = true;
        ReadCharacterData(g_CharacterData.sFolder, g_CharacterData.bNames, "at its first use");
        return;
    }
    WaitForReading();
}

void UnloadUnicodeDB()
{
    std::lock_guard<std::mutex> lock(g_CharacterDataLock);
    // The worker fills these same vectors, so it must have ended before they are cleared. One
    // reading serves both sets, so this also cuts short the Unihan tables.
    StopReading();
    g_UnicodeDB.UnloadUnicodeDB();
}

void UnloadUnihanDB()
{
    std::lock_guard<std::mutex> lock(g_CharacterDataLock);
    StopReading();
    g_Unihan.clear();
    g_Unihan.rehash(0);
}
