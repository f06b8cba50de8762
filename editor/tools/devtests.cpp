/*
 * Drives the developer tests: bulk exports of dictionaries under many option combinations,
 * before-and-after text exports, string checks and random edits of an entry. For the exports, an
 * input path is reduced to a relative name, and style set, option bits and section are added to
 * it, so each output can be traced to its settings. One table of option bits feeds both the file
 * names and the export options. Callers pass in progress and memory callbacks, which may be empty,
 * and learn from the result how far a run got. The unit tests receive the functions to test as
 * parameters and return their report as lines.
 */
#include "editor/tools/devtests.h"

#include <cstdio>
#include <cwctype>
#include <random>
#include <set>

#include "Shared/editing/editgate.h"
#include "editor/entry/attributeedits.h"
#include "editor/tools/luatools.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/text/wordcounter.h"

std::vector<std::wstring> zCollectTestDictionaries(const std::wstring& folder)
{
    // The files come grouped by extension in the order of the masks, not sorted across the whole
    // list.
    std::vector<std::wstring> files;
    for (const wchar_t* mask : {L"*.zddict", L"*.zterm", L"*.zddatabase"})
    {
        std::vector<std::wstring> hits;
        zFindAllFilesW(folder, mask, hits, true);
        files.insert(files.end(), hits.begin(), hits.end());
    }
    return files;
}

// An empty folder stays empty, since adding a separator would turn it into the root folder.
std::wstring zWithTrailingSeparator(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    return folder;
}

// Cuts the folder off the path and makes the rest a valid file name. The folder should end in a
// separator: "/in/" takes "/in/a/b.zterm" to "a/b.zterm", while "/in" would leave a leading slash.
// A path that does not begin with the folder is used whole.
std::wstring zTestRelativeName(const std::wstring& path, const std::wstring& folder, bool ignoreCase)
{
    std::wstring rel = path;
    // The length check keeps the character loop below inside the path.
    if (!folder.empty() && path.size() >= folder.size())
    {
        bool begins = path.compare(0, folder.size(), folder) == 0;
        if (!begins && ignoreCase)
        {
            begins = true;
            for (size_t i = 0; i < folder.size() && begins; ++i)
                begins = std::towlower(path[i]) == std::towlower(folder[i]);
        }
        if (begins)
            rel = path.substr(folder.size());
    }
    return zMakeValidFilenameW(rel);
}

// Style sets count from 0 but are shown from 1: set 0 of 3 gives "(1)". A document with a single
// set gets no suffix.
std::wstring zStyleSetSuffix(unsigned styleSet, unsigned numStyleSets)
{
    return numStyleSets > 1 ? L"(" + std::to_wstring(styleSet + 1) + L")" : std::wstring();
}

namespace
{
// Ties a bit of the combination to its letters and to the option it switches. Names and options
// both read this table, so a changed row changes both together.
struct zsOptionBit
{
    unsigned bit;
    wchar_t set, clear;
    bool SExportOptions::*field;
};
// In the order the letters stand in a name.
const zsOptionBit kOptionBits[] = {
    {3, L'U', L'u', &SExportOptions::bUsernames},   {0, L'~', L'-', &SExportOptions::bExpandTildes},
    {1, L'D', L'd', &SExportOptions::bTimestamps},  {2, L'N', L'n', &SExportOptions::bNotes},
    {4, L'E', L'e', &SExportOptions::bEntities},    {5, L'X', L'x', &SExportOptions::bNoTransforms},
    {6, L'A', L'a', &SExportOptions::bShowAll},
};
} // namespace

// Combination 5 has bits 0 and 2 set, which gives "u~dNexa": the letters follow the table's order,
// not the bit order.
std::wstring zBulkExportLetters(unsigned combination)
{
    std::wstring letters;
    for (const zsOptionBit& b : kOptionBits)
        letters += (combination >> b.bit) & 1 ? b.set : b.clear;
    return letters;
}

// Options outside the table keep their defaults, and combination bits above 6 have no effect.
SExportOptions zBulkExportOptions(unsigned combination)
{
    SExportOptions options;
    for (const zsOptionBit& b : kOptionBits)
        options.*b.field = ((combination >> b.bit) & 1) != 0;
    return options;
}

// Lists each distinct value that the seven option bits can take under the mask, in ascending
// order. Mask 5 gives 0, 1, 4 and 5, because 2 and 3 fall back to 0 and 1 and are dropped as
// duplicates. Mask 0 still gives one combination, 0, so a document is exported once with all table
// options off.
std::vector<unsigned> zBulkExportCombinations(unsigned mask)
{
    std::vector<unsigned> out;
    std::set<unsigned> done;
    for (unsigned h = 0; h < 128; ++h)
        if (done.insert(h & mask).second)
            out.push_back(h & mask);
    return out;
}

// The folder is joined without a separator, so it must already end in one. Folder "/out/", name
// "a", the first of two style sets and combination 5 give "/out/a_(1)_#00000005#_u~dNexa". With a
// single style set the suffix is empty and two underscores meet.
std::wstring zBulkExportStem(const std::wstring& outFolder, const std::wstring& rel, unsigned styleSet,
                             unsigned numStyleSets, unsigned combination)
{
    wchar_t hex[16];
    std::swprintf(hex, 16, L"%08x", combination);
    return outFolder + rel + L"_" + zStyleSetSuffix(styleSet, numStyleSets) + L"_#" + hex + L"#_" +
           zBulkExportLetters(combination);
}

std::wstring zBulkTextPath(const std::wstring& stem) { return stem + L".txt"; }

// The section number is written as given; the bulk export passes it counted from 1.
std::wstring zBulkHTMLPath(const std::wstring& stem, int section)
{
    return stem + L"_" + std::to_wstring(section) + L".html";
}

std::wstring zBulkLuaPath(const std::wstring& outFolder, const std::wstring& rel) { return outFolder + rel + L".lua"; }

std::wstring zBeforeAfterTextPath(const std::wstring& afterFolder, const std::wstring& rel, unsigned styleSet,
                                  unsigned numStyleSets)
{
    return afterFolder + rel + zStyleSetSuffix(styleSet, numStyleSets) + L".txt";
}

// Writes the Lua statistics first, then for each style set and combination the text file and one
// HTML file per section. A failed file is counted and the run goes on; a refusal from progress or
// a memory stop returns at once with the counts so far. A null document gives an empty result.
zsBulkExportDocResult zBulkExportDocument(zcDocument* doc, const std::wstring& inputPath, int fileIndex,
                                          const zsBulkExportSettings& settings, const zfBulkProgress& progress,
                                          const zfBulkMemoryStop& memoryStop)
{
    zsBulkExportDocResult result;
    if (!doc)
        return result;
    const std::wstring rel = zTestRelativeName(inputPath, settings.sInFolder, true);
    // Each file owns 128 progress steps, and combinations stay below 128, so files never overlap:
    // combination 5 of the file with index 2 reports 261.
    const int base = 128 * fileIndex;
    // Without overwriting, an existing file is counted as kept and left alone. It is asked after
    // the progress call, so kept files still move the progress on.
    auto shouldWrite = [&](const std::wstring& path) {
        if (settings.bOverwrite || !zFileExists(path))
            return true;
        ++result.nKept;
        return false;
    };
    if (settings.bLua)
    {
        moLog(L"EXPORT_LUA:%ls", inputPath.c_str());
        const std::wstring luaPath = zBulkLuaPath(settings.sOutFolder, rel);
        if (progress && !progress(base, luaPath))
        {
            result.bCancelled = true;
            return result;
        }
        if (shouldWrite(luaPath))
        {
            // Written aside and renamed, so a failed export leaves no half file under the name.
            const std::wstring aside = luaPath + L".part";
            FILE* f = std::fopen(zToUTF8(aside).c_str(), "wb");
            bool ok = f != nullptr;
            if (f)
            {
                ok = zExportLuaStatistics_Text(doc, f);
                // fclose stands first in the condition so that the file is closed even after a
                // failed export. Its result counts because buffered data may only fail to reach
                // the disk at this point.
                ok = std::fclose(f) == 0 && ok;
            }
            // The rename happens only after a complete write; if any step failed, the file set
            // aside is removed.
            ok = ok && std::rename(zToUTF8(aside).c_str(), zToUTF8(luaPath).c_str()) == 0;
            if (!ok)
                zRmFile(aside);
            ++(ok ? result.nWritten : result.nFailed);
        }
        moLog(L"EXPORT_LUA_DONE:%ls", inputPath.c_str());
    }
    const unsigned sets = doc->GetNumStyleSets();
    const std::vector<unsigned> combinations = zBulkExportCombinations(settings.nMask);
    for (unsigned j = 0; j < sets; ++j)
        for (unsigned f : combinations)
        {
            const SExportOptions options = zBulkExportOptions(f);
            const std::wstring stem = zBulkExportStem(settings.sOutFolder, rel, j, sets, f);
            doc->SetCurrentStyleSet(int(j));
            if (settings.bText)
            {
                const std::wstring path = zBulkTextPath(stem);
                moLog(L"zExportTextFile:%ls [Flags=%d]", path.c_str(), int(f));
                wchar_t tag[16];
                std::swprintf(tag, 16, L"[%08x]", f);
                if (progress && !progress(int(f) + base, tag + path))
                {
                    result.bCancelled = true;
                    return result;
                }
                if (shouldWrite(path))
                {
                    zcStopWatchAuto watch("zExportTextFile");
                    ++(zExportTextFile(doc, path, doc->GetStyleSet(j), options) ? result.nWritten : result.nFailed);
                }
            }
            if (settings.bHTML)
                for (int s = 0; s < doc->GetNumSections(); ++s)
                {
                    const std::wstring path = zBulkHTMLPath(stem, s + 1);
                    moLog(L"zExportHTML:%ls", path.c_str());
                    wchar_t tag[16];
                    std::swprintf(tag, 16, L"[%08x]", f);
                    if (progress && !progress(int(f) + base, tag + path))
                    {
                        result.bCancelled = true;
                        return result;
                    }
                    if (shouldWrite(path))
                        ++(Test_ExportHTML(doc, doc->GetSection(unsigned(s)), path) ? result.nWritten
                                                                                    : result.nFailed);
                }
            moLog("zExportTextFile:Done");
            // Asked after a combination is finished, so a document gets at least one combination
            // out before memory can stop the run. The separate flag lets the caller tell this from
            // a cancellation.
            if (memoryStop && memoryStop())
            {
                result.bMemoryStop = true;
                return result;
            }
        }
    return result;
}

// Returns the number of texts written, or -1 when progress refuses, even if some style sets were
// already written. A failed export is logged and left out of the count, and the next style set
// follows. The default options are used throughout.
int zBeforeAfterExportDocument(zcDocument* doc, const std::wstring& inputPath, const std::wstring& baseFolder,
                               const std::wstring& afterFolder, const std::function<bool()>& progress)
{
    if (!doc)
        return 0;
    // The base folder must match in exact case here, unlike in the bulk export.
    const std::wstring rel = zTestRelativeName(inputPath, baseFolder, false);
    const unsigned sets = doc->GetNumStyleSets();
    int written = 0;
    for (unsigned j = 0; j < sets; ++j)
    {
        if (progress && !progress())
            return -1;
        const std::wstring path = zBeforeAfterTextPath(afterFolder, rel, j, sets);
        doc->SetCurrentStyleSet(int(j));
        zcStopWatch watch;
        moLog("(Aft)DoExport");
        if (zExportTextFile(doc, path, doc->GetStyleSet(j), SExportOptions()))
            ++written;
        else
            moLog(L"(Aft)DoExport failed: %ls", path.c_str());
        moLog("(Aft)DoExportDone:TIME=%d", int(watch.GetTime()));
    }
    return written;
}

// ---- String unit tests ---------------------------------------------------------------------

namespace
{
struct zsTruthCase
{
    const wchar_t* text;
    bool expected;
};
// Of the single digits only "1" is true. The case variants of "on", "off", "yes" and "true" are
// written out, and near misses such as "yess" and "tru" check that the whole text must match.
const zsTruthCase kTruthCases[] = {
    {nullptr, false}, {L"", false},     {L"0", false},     {L"1", true},      {L"2", false},     {L"3", false},
    {L"4", false},    {L"5", false},    {L"6", false},     {L"7", false},     {L"8", false},     {L"9", false},
    {L"y", true},     {L"y", true},     {L"t", true},      {L"T", true},      {L"f", false},     {L"F", false},
    {L"a", false},    {L"A", false},    {L"on", true},     {L"On", true},     {L"oN", true},     {L"ON", true},
    {L"off", false},  {L"ofF", false},  {L"oFf", false},   {L"oFF", false},   {L"Off", false},   {L"OfF", false},
    {L"OFf", false},  {L"OFF", false},  {L"yes", true},    {L"yeS", true},    {L"yEs", true},    {L"yES", true},
    {L"Yes", true},   {L"YeS", true},   {L"YEs", true},    {L"YES", true},    {L"true", true},   {L"truE", true},
    {L"trUe", true},  {L"trUE", true},  {L"tRue", true},   {L"tRuE", true},   {L"tRUe", true},   {L"tRUE", true},
    {L"True", true},  {L"TruE", true},  {L"TrUe", true},   {L"TrUE", true},   {L"TRue", true},   {L"TRuE", true},
    {L"TRUe", true},  {L"TRUE", true},  {L"yess", false},  {L"tru", false},   {L"o", false},     {L"onn", false},
    {L"offf", false}, {L"Maren", false}, {L"Brenlow", false}, {L"105", false}, {L"-1", false},
};

struct zsPrefixCase
{
    const char* text;
    const char* prefix;
    bool expected;
};
// An empty prefix matches only an empty text, a null on either side never matches, and case
// counts. The equal pair and the pair with the longer prefix test the end of the text.
const zsPrefixCase kPrefixCases[] = {
    {nullptr, nullptr, false},
    {"", "", true},
    {"a", nullptr, false},
    {nullptr, "b", false},
    {"Brenlow", "", false},
    {"Brenlow", "Brenlo", true},
    {"Brenlow", "brenlo", false},
    {"Brenlow", "Brenlow", true},
    {"", "Brenlow", false},
    {"Brenlo", "Brenlow", false},
    {"http://www.example.org/", "http://", true},
    {"https://www.example.org/", "https://", true},
};

// One and two words with blanks before, after and on both sides, to show that outer blanks do not
// change the count.
const wchar_t* const kWordCountTexts[] = {L"", L"a", L"a ", L" a", L" a ", L"a b", L"a b ", L" a b", L" a b "};

const wchar_t* TrueFalse(bool b) { return b ? L"true" : L"false"; }

std::wstring Shown(const char* text) { return text ? zFromUTF8(text) : std::wstring(L"(null)"); }
} // namespace

zsUnitTestFunctions zDefaultUnitTestFunctions()
{
    zsUnitTestFunctions f;
    // The null check comes first because a string view must not be built from a null pointer.
    f.isTrue = [](const wchar_t* text) { return text && zStrIsTrueHelper(std::wstring_view(text)); };
    f.startsWith = [](const char* text, const char* prefix) { return zStrStartsWithC(text, prefix); };
    return f;
}

// Runs both tables through the given functions and records one line per case with the actual and
// the expected value. The functions are parameters, so a caller can pass in a deliberately wrong
// one and see the failures counted.
zsUnitTestRun zRunUnitTests(const zsUnitTestFunctions& functions)
{
    zsUnitTestRun run;
    auto count = [&](bool pass) { ++(pass ? run.nPassed : run.nFailed); };
    run.lines.push_back(L"TESTS:START");
    run.lines.push_back(L"TEST:zStrIsTrueHelper");
    for (const zsTruthCase& c : kTruthCases)
    {
        const bool got = functions.isTrue(c.text);
        const bool pass = got == c.expected;
        run.lines.push_back(std::wstring(pass ? L"PASS" : L"FAIL") + L": zStrIsTrueHelper(\"" +
                            (c.text ? c.text : L"(null)") + L"\") => " + TrueFalse(got) + L", expected " +
                            TrueFalse(c.expected));
        count(pass);
    }
    run.lines.push_back(L"TEST:zStrStartsWithC");
    for (const zsPrefixCase& c : kPrefixCases)
    {
        const bool got = functions.startsWith(c.text, c.prefix);
        const bool pass = got == c.expected;
        run.lines.push_back(std::wstring(pass ? L"PASS" : L"FAIL") + L": zStrStartsWithC(\"" + Shown(c.text) +
                            L"\",\"" + Shown(c.prefix) + L"\") => " + TrueFalse(got) + L", expected " +
                            TrueFalse(c.expected));
        count(pass);
    }
    run.lines.push_back(L"TESTS:DONE [TOTAL=" + std::to_wstring(run.nPassed + run.nFailed) +
                        L" Passed=" + std::to_wstring(run.nPassed) + L" Failed=" + std::to_wstring(run.nFailed) +
                        L"]");
    // The word counts have no expected values: their lines follow the totals and count neither as
    // passed nor as failed.
    for (const wchar_t* text : kWordCountTexts)
        for (std::wstring& line : zWordCountTestLines(text))
            run.lines.push_back(std::move(line));
    return run;
}

std::vector<std::wstring> zWordCountTestLines(const std::wstring& text)
{
    zcWordCounter counter;
    counter.CountWords(text, true);
    std::vector<std::wstring> lines;
    // The brackets make blanks at the ends of the text visible.
    lines.push_back(L"WORDCOUNT_TEST: " + std::to_wstring(counter.GetTotalNumWords()) + L" WORD(S) [" + text + L"]");
    for (const auto& [word, n] : counter.GetMapWordCount())
        lines.push_back(L"    [" + word + L"," + std::to_wstring(n) + L"]");
    return lines;
}

// Adds up to `count` elements of random types at random places in the entry. Returns the number
// added, 0 when there is nothing to work with, and -1 when editing is refused.
int zAddRandomElements(zcEntry* entry, int count, unsigned seed)
{
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    if (!doc || !doc->GetDTD())
        return 0;
    std::vector<zcNode*> all, targets;
    entry->GetAllDescendants(all);
    for (zcNode* n : all)
        if (n->IsElementNode() && !zIsSpecialElement(n->GetElementTypeID()))
            targets.push_back(n);
    std::vector<zcElement*> types;
    zcDTD* dtd = doc->GetDTD();
    // Special types and the entry type are left out, so no entry is ever placed inside another.
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        if (zcElement* e = dtd->GetElement(i); e && !zIsSpecialElement(e->GetID()) && e->GetID() != ELEMID_ENTRY)
            types.push_back(e);
    // Checked before the entry is requested, so a call that can add nothing does not ask for it.
    // It also protects the size() - 1 below, which would wrap around on an empty list.
    if (targets.empty() || types.empty() || count <= 0)
        return 0;
    // The user's right to edit is tested first; without it the entry is not requested at all.
    if (!zUserCanEditEntries(doc) || !zRequestModify(entry, true))
        return -1;
    // The same seed repeats the same choices for an unchanged entry and element list with the same
    // standard library, so a result can be reproduced.
    std::mt19937 random(seed);
    int added = 0;
    {
        zcDocumentWriteLock lock(doc);
        for (int i = 0; i < count; ++i)
        {
            // Both bounds of the distribution are inclusive, hence the - 1. It is built anew each
            // time because the list of targets grows.
            zcNode* parent = targets[std::uniform_int_distribution<size_t>(0, targets.size() - 1)(random)];
            zcElement* type = types[std::uniform_int_distribution<size_t>(0, types.size() - 1)(random)];
            // An element that cannot be allocated is skipped, so fewer than `count` may be added.
            if (zcNode* node = doc->AllocateElement(type, true, false))
            {
                parent->AddChildLast(node);
                // New nodes are candidates too, as if each had been added by hand.
                targets.push_back(node);
                ++added;
            }
        }
    }
    // Announced once for the whole batch, after the write lock has been released, and only if
    // something changed.
    if (added)
        zAnnounceNodeEdit(doc, entry);
    return added;
}
