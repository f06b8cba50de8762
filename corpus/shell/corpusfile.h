#pragma once
// The corpus program's data source and its corpus file (".zdcorpus"): a native dictionary file
// whose tree is root / section / "Corpus" / "Texts" / one "Text" per text, in corpus order, each
// with an optional "CachedStats" child. The structure comes from the template shipped in the
// program's data folder; elements and attributes are found by name.
//
// Contract:
// - Writing goes through the native file driver, which writes aside and renames into place: a
//   failed or interrupted write leaves an existing file whole.
// - Nothing here throws or shows anything; failures come back as a reason in `error`.
// - Passwords are never written: the "Password" attribute is written empty and ignored on
//   reading (a text's password is asked for again in each session).
#include <functional>
#include <string>
#include <vector>

#include "corpus/base/corpusdocument.h"

class zcIORegistry;
class zcDocument;
class CCorpus;

/// The tag and capability flags (save, save a copy, save as, open) of the corpus data source.
extern const wchar_t* const CORPUSFILE_TAG;
extern const int CORPUSFILE_FLAGS;

/// Registers the native file driver as the corpus data source in `registry` (g_pIORegistry when
/// null) with the caption given (the program passes its translation). False when the registry
/// refused it (already registered, no registry).
bool zRegisterCorpusFile(zcIORegistry* registry, const std::wstring& caption);

/// One text as the corpus file holds it.
struct zsCorpusFileText
{
    std::wstring sName;
    std::wstring sFilename;
    bool bRTL = false;
    std::wstring sLanguage;
    std::wstring sEncoding;
    std::wstring sDate;
    std::wstring sSourceURL;
    std::wstring sDateAdded;
    zsCachedStats stats;  ///< all zero: none (not written)
};

/// The template's structure, built in code: the shipped "Template.zddtd" is written from it.
/// The document must be empty (just constructed or destroyed).
void zBuildCorpusStructure(zcDocument& doc);

/// "Template.zddtd" in the program's data folder (g_sAppDataPath), else in the corpus program's
/// folder below the shared data folder (the converter runs under its own name).
std::wstring zCorpusTemplatePath();

/// Writes the texts in order to `path` with the structure of the template file. False with the
/// reason when the template cannot be read or lacks the elements or attributes, or the file
/// cannot be written.
bool zWriteCorpusFile(const std::wstring& path, const std::wstring& templatePath,
                      const std::vector<zsCorpusFileText>& texts, std::wstring& error);

enum class zeCorpusRead { Ok, Cancelled, Failed };

/// Told before each text is read (1-based number, count, its file name); false cancels.
using zCorpusReadProgress = std::function<bool(size_t number, size_t count, const std::wstring& filename)>;

/// Reads the texts of a corpus file, in order. Failed with the reason for a file that is missing,
/// not a native file, damaged, or whose structure lacks the corpus elements or attributes; a tree
/// without the section or "Corpus" node holds no texts. Cancelled keeps the texts read so far.
/// "RTL" is right-to-left only when exactly "1"; a "CachedStats" counter that does not parse as
/// an unsigned decimal number stays 0.
zeCorpusRead zReadCorpusFile(const std::wstring& path, std::vector<zsCorpusFileText>& texts, std::wstring& error,
                             const zCorpusReadProgress& progress = {});

/// The corpus's texts in order (under its lock), with the document's cached statistics.
std::vector<zsCorpusFileText> zCorpusFileTexts(const CCorpus& corpus, CCorpusDocument& doc);
/// Adds the texts to the corpus (a path it already holds is skipped) and stores the statistics
/// of those that have them in the document. `progress` is told before each text; false stops
/// there (`cancelled` set when given). Returns the number added.
size_t zAddCorpusFileTexts(CCorpus& corpus, CCorpusDocument& doc, const std::vector<zsCorpusFileText>& texts,
                           const zCorpusReadProgress& progress = {}, bool* cancelled = nullptr);

/// Where a dirty corpus goes when it is closed without asking (a close that cannot be refused,
/// or an unattended run): "<name>.autosave.zdcorpus" beside its file ("name" without the
/// ".zdcorpus" ending), "Untitled.autosave.zdcorpus" in `documentsFolder` while untitled.
std::wstring zCorpusAutosavePath(const std::wstring& filename, const std::wstring& documentsFolder);
