// Automatic linking of media files: the sound, image and video files of a document's media folder
// attached to the entries their names give ("huis_2^2.png": headword, homonym number, variant),
// each file's name stored in an attribute of its kind, with a report of every decision.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quendle/text/mediafolder.h"

class zcAttribute;
class zcDTD;
class zcDocument;
class zcElement;
class zcEntry;
class zcLanguage;
class zcRegEx;

/// The media kinds, in the order the tool treats them.
enum class zeMediaKind
{
    Sound,
    Image,
    Video
};
extern const zeMediaKind kMediaKinds[3];

/// "SOUND", "IMAGE", "VIDEO": the kind's word in its report's name.
const wchar_t* zMediaKindReportWord(zeMediaKind kind);
/// "Sound files", "Image files", "Video files".
const wchar_t* zMediaKindLabel(zeMediaKind kind);
/// The file masks offered at first, "/"-separated ("*.mp3/*.wav/*.ogg/*.wma" for sound).
const wchar_t* zMediaKindMasks(zeMediaKind kind);
/// The file-name pattern offered at first: headword, "_", homonym number, optional "^" and variant.
extern const wchar_t* const kMediaNamePattern;

/// One place a file of a kind can go: an attribute whose default type is the kind's
/// (#SOUNDFILE, #IMAGEFILE, #VIDEOFILE) and the element type that owns it.
struct zsMediaTarget
{
    zcElement* pElement = nullptr;
    zcAttribute* pAttribute = nullptr;
};
/// The kind's targets: elements in structure order, attributes in element order. Variant n of a
/// file name is target n (1 = first).
std::vector<zsMediaTarget> zMediaTargets(zcDTD* dtd, zeMediaKind kind);

/// What a file name (without folder and extension) says.
struct zsMediaName
{
    std::wstring sHeadword;
    int nHomonym = 1;
    int nVariant = 1;
};
/// Reads `stem` with `pattern`: with at least two groups the headword is group 1 and the homonym
/// number group 2, a third group the variant number; a number that does not read, or reads below
/// 1, stays 1. A stem the pattern does not match (or an empty pattern) is a headword whole.
zsMediaName zParseMediaFileName(const std::wstring& stem, const std::wstring& pattern);
/// The same with the pattern compiled (null or invalid: the stem is a headword whole).
zsMediaName zParseMediaFileName(const std::wstring& stem, const zcRegEx* pattern);
/// kMediaNamePattern read without the regular-expression engine, with the engine's result: the
/// longest headword (one character at least) followed by "_" and a digit 1-9, then the homonym
/// digits, an optional "^" and the variant digits; `headword` views `stem`. False, with nothing
/// set, for a stem holding a line break or a value that is no Unicode character: the engine reads
/// those.
bool zReadOfferedMediaName(std::wstring_view stem, std::wstring_view& headword, int& homonym, int& variant);


/// The files below `folder` whose names match one of the "/"-separated `masks` (wildcards "*" and
/// "?", case-sensitive): for each mask in order its files in path order, a file matching two masks
/// taken at the first. Paths are relative to `folder`, with "/" between folder names. The folder
/// is walked once and no symbolic link is followed or taken, so the scan never leaves it.
std::vector<std::wstring> zFindMediaFiles(const std::wstring& folder, const std::wstring& masks);

/// What one kind's run did.
struct zsMediaLinkRun
{
    /// (file path relative to the media folder, entry) for each file linked, by path, then by the
    /// entry's place in the section; an entry given two files is there twice.
    std::vector<std::pair<std::wstring, zcEntry*>> aLinked;
    std::vector<std::wstring> aUnlinked;  ///< files whose headword names no entry
    std::vector<zcEntry*> aUnmatched;     ///< entries that got no file, in section order
    /// Files passed over, each with the reason: a homonym number beyond the entries of the
    /// headword, a variant beyond the kind's targets, no node of the target's element type, an
    /// entry that could not be checked out, a node that did not take the value.
    std::vector<std::pair<std::wstring, std::wstring>> aSkipped;
};

/// Links `files` (relative paths from zFindMediaFiles) to the entries of `section`. The entry of
/// a file: when `query` is not empty, the section's entries (in order) whose zQueryS result for it
/// equals the headword exactly, else the entries with that lemma sign; the homonym number picks
/// among them (1 = first). Lemma signs and query results are read once, before the first link. The target node is the entry when its element type is the target's,
/// else the entry's first descendant of that type; the file's path is stored in the target's
/// attribute. Each entry is checked out before its change, which ends in the post-edit sequence.
/// Nothing is linked for a kind without targets.
zsMediaLinkRun zLinkMediaFiles(zcDocument* doc, zcLanguage* section, zeMediaKind kind,
                               const std::vector<std::wstring>& files, const std::wstring& pattern,
                               const std::wstring& query);

/// The report of a run, each line ended by a line feed: "SUCCESSFULLY LINKED ENTRIES:" with a line
/// per link (the lemma sign, then " [n]" for a homonym number n of 1 or more), an empty line and
/// "FILES THAT WERE NOT LINKED TO ENTRIES:" with the paths, an empty line and "ENTRIES THAT WERE NOT
/// MATCHED TO FILES:" with their lemma lines, an empty line and "FILES SKIPPED:" with
/// "<path>: <reason>" lines.
std::wstring zMediaLinkReport(const zsMediaLinkRun& run);

/// "AutoLinkFilesReport YYYY-MM-DD HH-MM-SS (SOUND).txt" for the current local time.
std::wstring zMediaLinkReportName(zeMediaKind kind);
