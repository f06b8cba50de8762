#pragma once
// What the corpus configuration dialog does to a corpus, without windows: the file types it offers
// and their patterns, adding one file or a folder's files, removing texts, storing texts
// encrypted, the right-to-left flag and moving sort keys. Every call changes the corpus at once;
// the caller refills its lists and writes the corpus block afterwards.
#include <cstdint>
#include <string>
#include <vector>

class CCorpus;
class CText;

/// The file-dialog wildcard of Add single: thirteen "label|patterns" entries joined by "|", the
/// readable text types first and every file last.
std::wstring zCorpusAddSingleWildcard();

/// The file-type entries Add folder offers, each "label (pattern;pattern...)", all files last.
std::vector<std::wstring> zCorpusAddFolderTypes();

/// The patterns of a file-type entry: its text after the first "(" without the last character,
/// split at ";" ("HTML (*.html;*.htm)" gives *.html and *.htm). Empty pieces are dropped; an
/// entry without "(" gives none.
std::vector<std::wstring> zCorpusPatternsOfTypeEntry(const std::wstring& entry);

/// Adds every file of folder matching one of the entry's patterns (see CCorpus::AddTexts), one
/// pattern after the other; returns the texts added. Cached searches are cleared first.
std::vector<CText*> zAddCorpusFolder(CCorpus& corpus, const std::wstring& folder, const std::wstring& typeEntry,
                                     bool recursive);

/// Outcome of adding one file.
enum class zeCorpusAddResult { Added, AlreadyThere, NoPassword, WrongPassword };

/// Adds one file named by its file name. A ".zecrypt" path needs password: an empty one adds
/// nothing (NoPassword), one that does not open the file adds nothing (WrongPassword); a fitting
/// one is kept with the text (and in this computer's secret store, never in the document).
zeCorpusAddResult zAddCorpusSingleText(CCorpus& corpus, const std::wstring& path, const std::wstring& password);

/// The rows in the order they are removed: each once, the last first, rows out of range dropped.
std::vector<int> zCorpusRemovalOrder(std::vector<int> rows, size_t numTexts);

/// Removes the texts at rows (indices as they were before the call); clears the cached searches
/// first when any row is removed. Returns how many were removed.
size_t zRemoveCorpusTexts(CCorpus& corpus, const std::vector<int>& rows);

/// What encrypting a selection did.
struct zsCorpusEncryptResult
{
    size_t nEncrypted = 0;
    /// Already encrypted texts left alone.
    size_t nSkipped = 0;
    /// One line per text that stayed as it was, naming it and the reason.
    std::vector<std::wstring> asErrors;
};

/// Writes each selected text's file encrypted under password to its full path + ".zecrypt", adds
/// that file as a new text (name + ".zecrypt", the password kept with it, the old text's
/// right-to-left flag, language and encoding taken over) and only then removes the
/// old text; a text whose copy cannot be written or added stays and is listed in asErrors. The
/// plain source files are never deleted. An empty password or selection changes nothing. Cached
/// searches are cleared before anything is changed.
zsCorpusEncryptResult zEncryptCorpusTexts(CCorpus& corpus, const std::vector<int>& rows,
                                          const std::wstring& password);

/// Flips the right-to-left flag of the text at row and raises the corpus's text-changed signal;
/// returns the new flag (false for a row out of range, nothing changed).
bool zToggleCorpusTextRTL(CCorpus& corpus, int row);

/// Swaps the key at index with the one above (up) or below it, in place (search workers read the
/// list without a lock, so it is never reallocated); returns the key's new index, -1 when there
/// is no such neighbour (nothing changed). The caller pauses the current search first.
int zMoveCorpusSortKey(std::vector<int32_t>& order, int index, bool up);

/// Re-sorts every cached search under the corpus's current sort order (the corpus lock must not be
/// held); a running search is paused only for its re-sort. A search whose workers do not stop for
/// it is cleared instead (a later search of its query starts anew). Returns how many were cleared.
size_t zResortCorpusSearches(CCorpus& corpus);
