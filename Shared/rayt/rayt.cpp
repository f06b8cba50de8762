/*
 * Loads replace-as-you-type lists into one table and looks up the replacement for a typed
 * character. Loading visits the folders in a fixed order, and each line that parses becomes a
 * record carrying the section it stands under. Matching asks LongestSuffix twice: first for
 * records that apply at once, then, if the character ends a word, for letters-only records. Table
 * order matters, because the first of two equally long matches wins.
 */
#include "Shared/rayt/rayt.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

#include <unicode/uchar.h>

namespace {

// Decides whether a record waits for the end of a word: "don't" does, while "(c)" or a text with
// an accented letter applies at once. Empty text passes too, but LongestSuffix skips such records.
bool IsLettersOnly(const std::wstring& s)
{
    for (wchar_t c : s) {
        const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        if (!letter && c != L' ' && c != L'\'' && c != L';')
            return false;
    }
    return true;
}

// The lower-case Unicode name of `to` when it is exactly one code point; empty otherwise.
std::wstring SingleCharName(const std::wstring& to)
{
    if (to.size() != 1)
        return {};
    const UChar32 cp = static_cast<UChar32>(to[0]);
    // Half of a surrogate pair is not a character. Where wchar_t has 16 bits, a character above
    // U+FFFF takes two units and has already failed the size test.
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    char name[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_charName(cp, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    // A name too long for the buffer is reported as a failure, so `n` stays within `name` below.
    if (U_FAILURE(status) || n <= 0)
        return {};
    return zStrToLower(std::wstring(name, name + n));
}

// The longest non-empty sFrom among records of the given kind that ends `s`; first among equals.
const SRAYTEntry* LongestSuffix(const std::vector<SRAYTEntry>& table, const std::wstring& s, bool lettersOnly)
{
    const SRAYTEntry* best = nullptr;
    for (const SRAYTEntry& e : table) {
        if (e.bLettersOnly != lettersOnly || e.sFrom.empty())
            continue;
        // The strict comparison keeps the earlier record when two matches have the same length.
        if ((!best || e.sFrom.size() > best->sFrom.size()) && zStrEndsWith(s, e.sFrom))
            best = &e;
    }
    return best;
}

void LoadFolder(std::vector<SRAYTEntry>& table, const std::wstring& folder, const wchar_t* pattern)
{
    if (folder.empty())
        return;
    std::vector<std::wstring> files;
    zFindAllFilesW(folder, pattern, files, false);
    for (const std::wstring& f : files)
        zLoadRAYTFile(table, f);
}

}  // namespace

bool zParseRAYTLine(const std::wstring& line, SRAYTEntry& out)
{
    std::wstring body = line;
    std::wstring comment;
    // The four spaces belong to the mark, so "//" without them stays part of the entry.
    const size_t mark = body.find(L"    //");
    if (mark != std::wstring::npos) {
        comment = body.substr(mark + 6);
        body.resize(mark);
    }
    // Splitting at the last comma lets the left side contain commas: "a,b,c" replaces "a,b" with
    // "c". The replacement itself cannot contain one.
    const size_t comma = body.rfind(L',');
    if (comma == std::wstring::npos)
        return false;
    out.sFrom = body.substr(0, comma);
    out.sTo = body.substr(comma + 1);
    // Without a comment, a one-character replacement is described by its Unicode name, such as
    // "latin small letter e with acute" for "é".
    out.sDescription = comment.empty() ? SingleCharName(out.sTo) : comment;
    out.bLettersOnly = IsLettersOnly(out.sFrom);
    return true;
}

void zLoadRAYTFile(std::vector<SRAYTEntry>& table, const std::wstring& path)
{
    if (path.empty())
        return;
    moLog(L"Loading replace-as-you-type file: \"%ls\"", path.c_str());
    int bomKind = 0;
    zTEXT_HANDLE h = zOpenTextFile(path, bomKind);
    if (!h) {
        moLogError(L"Failed to open replace-as-you-type file %ls", path.c_str());
        return;
    }
    zcTextFileLineReader reader(h, bomKind, zENCODING_NONE);
    std::wstring line;
    std::wstring section;
    while (reader.ReadLineIntoStr(line)) {
        if (line.empty())
            continue;
        // A section holds until the next heading or the end of the file; "[]" returns to the empty
        // section.
        if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        SRAYTEntry e;
        if (zParseRAYTLine(line, e)) {
            e.sSection = section;
            table.push_back(std::move(e));
        }
    }
    zCloseTextFile(h);
    zcLog::LogStr("Loading replace-as-you-type file done");
}

void zLoadRAYTTable(std::vector<SRAYTEntry>& table, const std::wstring& dataFolder,
                    const std::wstring& documentsFolder, const std::wstring& programFolder)
{
    // From here on the lists are only appended, so for the same sFrom and kind an entry from an
    // earlier folder wins over a later one.
    table.clear();
    LoadFolder(table, dataFolder, L"*.rayt");
    if (!dataFolder.empty()) {
        const std::wstring replace = dataFolder + L"/chardata/replace";
        LoadFolder(table, replace, L"*.rayt");
        LoadFolder(table, replace, L"*.txt");
    }
    if (!documentsFolder.empty()) {
        const std::wstring custom = documentsFolder + L"/custom-replace";
        LoadFolder(table, custom, L"*.rayt");
        LoadFolder(table, custom, L"*.txt");
    }
    LoadFolder(table, programFolder, L"*.rayt");
}

void zLoadProgramRAYTTable(std::vector<SRAYTEntry>& table)
{
    zLoadRAYTTable(table, g_sDataPath, GetDefaultAppDocumentsFolder(), g_sAppPath);
}

bool zRAYT(const std::vector<SRAYTEntry>& table, const std::wstring& text, wchar_t ch, long& position,
           std::wstring& replacement)
{
    replacement.clear();
    std::wstring s = text;
    s.push_back(ch);
    if (const SRAYTEntry* e = LongestSuffix(table, s, false)) {
        // `ch` is not yet in the text, so it is not counted: with "(c" before position 2 and ")"
        // typed, sFrom "(c)" gives 2 + 1 - 3 = 0, the start of the match.
        position += 1 - static_cast<long>(e->sFrom.size());
        replacement = e->sTo;
        return true;
    }
    if (ch == L' ' || ch == L',' || ch == L'.' || ch == L';') {
        // Here the match ends before `ch`: "teh" at position 3 followed by a space gives position
        // 0. The result is false as it is without a match, so the caller must look at
        // `replacement` or the moved position.
        if (const SRAYTEntry* e = LongestSuffix(table, text, true)) {
            position -= static_cast<long>(e->sFrom.size());
            replacement = e->sTo;
        }
    }
    return false;
}

bool zRAYT(const std::wstring& text, wchar_t ch, long& position, std::wstring& replacement)
{
    return zRAYT(g_Options.m_aRAYT, text, ch, position, replacement);
}
