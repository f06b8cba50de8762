#pragma once
// The developer test commands of the Tools menu, window-free: the regression and bulk export
// tests' file lists, output names and per-document exports, the string unit tests with their
// report lines, and the word-count lines.
#include <functional>
#include <string>
#include <vector>

class zcDocument;
struct SExportOptions;

// ---- Regression and bulk export tests -------------------------------------------------------

/// The dictionary files under `folder` (recursively): every "*.zddict", then "*.zterm", then
/// "*.zddatabase", each mask's files sorted.
std::vector<std::wstring> zCollectTestDictionaries(const std::wstring& folder);

/// `folder` with a trailing "/" (unchanged when it has one; "" stays "").
std::wstring zWithTrailingSeparator(std::wstring folder);

/// The part of `path` after `folder` when the path begins with it (with `ignoreCase`, also when
/// its first characters equal the folder ignoring case), made one valid file-name component; the
/// whole path made valid otherwise.
std::wstring zTestRelativeName(const std::wstring& path, const std::wstring& folder, bool ignoreCase);

/// "(n)" with the 1-based style-set number when the document has more than one style set.
std::wstring zStyleSetSuffix(unsigned styleSet, unsigned numStyleSets);

/// The seven option letters of a combination, in the order U, ~, D, N, E, X, A: upper case (or
/// "~") for a set bit, lower case (or "-") for a clear one. Bits: 0 expand tildes, 1 timestamps,
/// 2 notes, 3 user names, 4 entities, 5 no transforms, 6 show all.
std::wstring zBulkExportLetters(unsigned combination);

/// The export options of a combination (the seven fields set from its bits, the rest default).
SExportOptions zBulkExportOptions(unsigned combination);

/// The distinct values of H AND `mask` for H from 0 to 127, in the order they first occur.
std::vector<unsigned> zBulkExportCombinations(unsigned mask);

/// "<out><rel>_<suffix>_#<combination as %08x>#_<letters>" (the name's common start).
std::wstring zBulkExportStem(const std::wstring& outFolder, const std::wstring& rel, unsigned styleSet,
                             unsigned numStyleSets, unsigned combination);
/// Stem + ".txt"; stem + "_<section, 1-based>.html"; "<out><rel>.lua".
std::wstring zBulkTextPath(const std::wstring& stem);
std::wstring zBulkHTMLPath(const std::wstring& stem, int section);
std::wstring zBulkLuaPath(const std::wstring& outFolder, const std::wstring& rel);
/// "<after><rel><suffix>.txt".
std::wstring zBeforeAfterTextPath(const std::wstring& afterFolder, const std::wstring& rel, unsigned styleSet,
                                  unsigned numStyleSets);

/// The settings of a bulk export run.
struct zsBulkExportSettings
{
    bool bOverwrite = false;
    bool bHTML = true;
    bool bText = true;
    bool bLua = false;
    unsigned nMask = 0x7fffffff;
    std::wstring sInFolder;  ///< with trailing separator
    std::wstring sOutFolder; ///< with trailing separator
};

/// What a bulk export of one document did.
struct zsBulkExportDocResult
{
    int nWritten = 0;  ///< files written
    int nKept = 0;     ///< files left as they were (existing, no overwrite)
    int nFailed = 0;   ///< exports that failed
    bool bCancelled = false;
    bool bMemoryStop = false;
};

/// Called before each output with its progress position (combination + 128 x file) and the text
/// shown; false cancels the run.
using zfBulkProgress = std::function<bool(int position, const std::wstring& text)>;
/// Called after each combination; true stops the run (the memory watch).
using zfBulkMemoryStop = std::function<bool()>;

/// Exports the document as the bulk test does for input `inputPath` (file number `fileIndex`):
/// the Lua statistics when asked for, then per style set and per distinct combination the text
/// and the HTML of each section, leaving existing files unless overwriting. The document's last
/// style set stays current.
zsBulkExportDocResult zBulkExportDocument(zcDocument* doc, const std::wstring& inputPath, int fileIndex,
                                          const zsBulkExportSettings& settings, const zfBulkProgress& progress,
                                          const zfBulkMemoryStop& memoryStop);

/// The before/after export of one document: its text once per style set into `afterFolder`,
/// each export's time logged. Returns the files written; -1 when cancelled through `progress`.
int zBeforeAfterExportDocument(zcDocument* doc, const std::wstring& inputPath, const std::wstring& baseFolder,
                               const std::wstring& afterFolder, const std::function<bool()>& progress);

// ---- String unit tests ---------------------------------------------------------------------

/// What a unit-test run reported: its lines in order and the counts.
struct zsUnitTestRun
{
    std::vector<std::wstring> lines;
    int nPassed = 0;
    int nFailed = 0;
};

/// The truth and prefix functions under test; a null text or prefix stands for "not given".
struct zsUnitTestFunctions
{
    std::function<bool(const wchar_t*)> isTrue;
    std::function<bool(const char*, const char*)> startsWith;
};
/// The program's own functions.
zsUnitTestFunctions zDefaultUnitTestFunctions();

/// Runs the truth cases and the prefix cases, one "PASS"/"FAIL" line each, between
/// "TESTS:START" and "TESTS:DONE [TOTAL=n Passed=p Failed=f]", then the word-count lines of the
/// word-count texts.
zsUnitTestRun zRunUnitTests(const zsUnitTestFunctions& functions);

/// "WORDCOUNT_TEST: n WORD(S) [text]", then "    [word,count]" for each distinct word in order.
std::vector<std::wstring> zWordCountTestLines(const std::wstring& text);

// ---- Diagnostics ---------------------------------------------------------------------------

class zcEntry;
/// Appends `count` new element nodes, each of a random element type of the document's DTD (not
/// a special type, not the entry type), each to a random element node among the entry and its
/// descendants (the nodes added included), `seed` starting the choice. The entry is checked out
/// first and the change ends in the post-edit sequence. Returns the nodes added: 0 when the DTD
/// has no usable type; -1 when editing is refused.
int zAddRandomElements(zcEntry* entry, int count, unsigned seed);
