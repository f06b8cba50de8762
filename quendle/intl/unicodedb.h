#pragma once
// The Unicode character database: character names (searchable), blocks and the Unihan radical,
// stroke and reading data of Han characters, read from the Unicode Character Database files
// ("UnicodeData.txt", "Blocks.txt", "Unihan_*.txt", plain or compressed as ".bz2") that the
// system installs or that the program's data folder holds.
#include <cstdint>
#include <string>
#include <vector>

/// A named range of code points.
struct zsUnicodeBlock
{
    char32_t first = 0;
    char32_t last = 0;
    std::wstring sName;
};

/// The Unihan data of one Han character.
struct zsUnihanChar
{
    /// The Kangxi radical number of the character's radical-stroke index.
    int radical = 0;
    /// The total number of strokes.
    int strokes = 0;
    std::wstring sPinyin;
    const std::wstring& GetPinyin() const { return sPinyin; }
};

class zcUnicodeDatabase
{
public:
    /// Reads "Blocks.txt" of `folder` (replacing held blocks). False when it cannot be read.
    bool LoadUnicodeBlocks(const std::wstring& folder);
    /// Reads the character names of "UnicodeData.txt" of `folder`; the ranges it lists by their
    /// first and last code point (ideographs, syllables) get their derived names. False when
    /// the file cannot be read.
    bool LoadUnicodeDB(const std::wstring& folder);
    void UnloadUnicodeDB();
    bool IsLoaded() const { return !m_aChars.empty(); }

    /// The character's name; empty for unnamed or unknown code points. Control characters give
    /// their old name ("LINE FEED (LF)").
    std::wstring GetCharName(char32_t cp) const;
    /// Fills `out` with the indices of the characters whose names contain every space-separated
    /// word of `upperText` (upper case, as the names are), in code point order. Empty text finds
    /// nothing.
    void CharNameSearch(const std::wstring& upperText, std::vector<int>& out) const;
    /// The code point of an index that CharNameSearch gave; 0 for an index out of range.
    char32_t GetCharByIndex(int index) const;
    /// The block that holds `cp`, or null.
    const zsUnicodeBlock* GetBlockInfo(char32_t cp) const;
    size_t GetNumChars() const { return m_aChars.size(); }

private:
    struct SChar
    {
        char32_t cp;
        uint32_t nameOffset;
        uint32_t nameLength;
    };
    std::vector<SChar> m_aChars;  // sorted by code point
    std::string m_sNames;         // all names, ASCII, one after another
    std::vector<zsUnicodeBlock> m_aBlocks;
};

extern zcUnicodeDatabase g_UnicodeDB;

/// The start-up loaders of the process-wide data: they read `folder`, or the system's installed
/// Unicode data when `folder` lacks the files, and log what they read or why nothing was read.
bool LoadUnicodeBlocks(const std::wstring& folder);
bool LoadUnicodeDB(const std::wstring& folder);
bool LoadUnihanDB(const std::wstring& folder);
/// The character data (the Unihan tables and, with `names`, the blocks and character names) is
/// read from `folder` by the loaders above, but not now: on first use (zWaitCharacterData) or once
/// zStartCharacterDataLoad is called, whichever comes first. These functions may be called from
/// any thread.
void zSetCharacterDataSource(const std::wstring& folder, bool names);
/// Begins reading the data on a worker thread of low priority and returns at once; nothing when
/// no source is set or the reading has begun. The worker logs what it read and how long it took.
void zStartCharacterDataLoad();
/// Returns once the data is read: reads it on the calling thread when no reading has begun, or
/// waits for the one begun. Every user of the data (names, blocks, Unihan records) calls it
/// first; without a source set it returns at once.
void zWaitCharacterData();
/// Both stop a reading still running on the worker first (they begin none); a later
/// zWaitCharacterData reads the data again.
void UnloadUnicodeDB();
void UnloadUnihanDB();

/// The Unihan record of `cp`, or null (not a Han character, or the data is not loaded).
const zsUnihanChar* zFindUnihanChar(char32_t cp);

/// Reads the Unihan fields used here from the files of `folder` into the process-wide table
/// (replacing it); the number of characters read, -1 when no file could be read.
int zLoadUnihanTable(const std::wstring& folder);

/// The folder where the system installs the Unicode data.
extern const wchar_t* const g_szSystemUnicodeFolder;
