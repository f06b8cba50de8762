#pragma once
// The JSON entry tools' logic: entries read from the structured entry JSON the program writes
// (zGenerateEntryJSON) into a section, one file or a batch of files each into its own section.
// A text is read completely into new nodes before anything joins the document, so a faulty
// file adds nothing. GUI thread.
#include <string>
#include <vector>

class zcDocument;
class zcIO;
class zcLanguage;

/// What reading one JSON text into a section did.
struct zsJSONImport
{
    bool bOK = false;
    int nEntries = 0;     ///< entries added
    size_t nOffset = 0;   ///< where the text failed (bytes)
    int nLine = 0;
    int nColumn = 0;
    std::wstring sReason; ///< why the text was refused
};

/// A file's text as UTF-8: UTF-16 files (by byte-order mark) are converted, a UTF-8 mark is
/// dropped, other bytes are passed on as they are (the reader refuses invalid UTF-8). False with
/// `error` when the file cannot be read.
bool zReadJSONFile(const std::wstring& path, std::string& utf8, std::wstring* error = nullptr);

/// Reads the text and, only when all of it is sound, inserts its entries into `section` at their
/// sorted places, each marked new and changed and announced as a new entry. Refused (nothing
/// added) without the right to add entries.
zsJSONImport zImportEntryJSON(zcDocument* doc, zcLanguage* section, const std::string& utf8);

/// The visible message of a refused text: "Parse error: Offset n" with the reason, line and
/// column.
std::wstring zJSONImportError(const zsJSONImport& result);

/// The section name a batch file gives: its name without folder and without the part from the
/// last "." on; "" (the name stays) when the name has no "." or nothing stands before it.
std::wstring zJSONBatchSectionName(const std::wstring& path);

/// Why the batch import may not run (it adds sections, a structure change): without the
/// structure privilege (100), or for a database or server document (`io` multi-user); "" when
/// it may.
std::wstring zJSONBatchRefusal(zcDocument* doc, const zcIO* io);

/// One file of a batch: where it went and what happened.
struct zsJSONBatchFile
{
    std::wstring sPath;
    int nSection = -1;
    bool bCreatedSection = false;
    zsJSONImport result;
};

/// Reads the files in order, the first into section `start` (0 when negative), each next one
/// into the next section, sections being created at the dictionary's end as needed; each section
/// is named after its file. A file that fails adds nothing and the next file goes into the same
/// section (a section created for it stays, unnamed by it).
std::vector<zsJSONBatchFile> zImportJSONBatch(zcDocument* doc, int start, const std::vector<std::wstring>& paths);
