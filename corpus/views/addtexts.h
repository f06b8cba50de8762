#pragma once
// The rules behind adding corpus texts and choosing their language and encoding that need no
// window: the name proposed for a clipboard text's file, the file types offered and their
// patterns, the walk that lists a dropped folder's files, and what a choice in the language and
// encoding dialog changes on a text.
#include <functional>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"

/// The file proposed for a clipboard text and the text's proposed name.
struct zsPasteFile
{
    std::wstring sPath;  ///< folder/Paste_YYYY-MM-DD.txt, or folder/Paste_YYYY-MM-DD [n].txt
    std::wstring sName;  ///< the file's name without its extension
};
/// The first of "Paste_YYYY-MM-DD.txt", "Paste_YYYY-MM-DD [2].txt", "… [3].txt", … in folder
/// that exists reports false for (month 1 to 12). exists defaults to "a file or folder is there".
zsPasteFile zProposePasteFile(const std::wstring& folder, int year, int month, int day,
                              const std::function<bool(const std::wstring&)>& exists = {});

/// One file type offered by the add dialogs: its label (a catalogue key when bCatalogueKey, plain
/// text otherwise) and its patterns ("*.html;*.htm"), kept apart so that a translated label never
/// changes what is matched.
struct zsCorpusFileType
{
    std::wstring sLabel;
    bool bCatalogueKey;
    std::wstring sPatterns;
};
/// The types of the folder import, in the order offered; the first is plain text, the fifth every
/// text format, the last every file.
const std::vector<zsCorpusFileType>& zFolderImportFileTypes();
/// The types of the one-file dialog, in the order offered; the first every text format.
const std::vector<zsCorpusFileType>& zAddFileFileTypes();
/// The shown entry: the (translated) label, " (", the patterns, ")".
std::wstring zFileTypeEntry(const std::wstring& label, const zsCorpusFileType& type);
/// The patterns one by one, empty pieces dropped.
std::vector<std::wstring> zSplitFilePatterns(const std::wstring& patterns);

/// Appends to files every file under path when path is a folder: each folder's own files (sorted
/// by name, a link to a file under its own path) before its subfolders (sorted by name). Links to
/// folders are not followed and each folder is visited once (by device and inode), so a link
/// loop ends. A path that is no folder adds nothing; an unreadable folder is skipped.
void zBuildFileList(const std::wstring& path, std::vector<std::wstring>& files);

/// A text's language, encoding and direction as the language and encoding dialog sees them.
struct zsTextLanguageInfo
{
    std::wstring sLanguage;
    std::wstring sEncoding;
    bool bRTL = false;
};
/// Applies a choice of the dialog to info and returns the kinds of change made, in the order
/// language, direction, encoding. An empty language leaves language and direction as they are;
/// a chosen language sets the direction the language is written in; the encoding changes only
/// with applyEncoding and a chosen (non-empty) encoding. Values already equal are no change.
std::vector<zeTextChange> zApplyLanguageChoice(zsTextLanguageInfo& info, const std::wstring& language,
                                               const std::wstring& encoding, bool applyEncoding);
/// The same choice on the corpus texts at rows (under the corpus lock, rows without a text
/// skipped), raising the text-changed signal for each change; afterEach runs for every text
/// touched, changed or not (the panel recomputes its statistics there).
void zApplyLanguageChoice(CCorpus& corpus, const std::vector<int>& rows, const std::wstring& language,
                          const std::wstring& encoding, bool applyEncoding,
                          const std::function<void(int row)>& afterEach = {});
