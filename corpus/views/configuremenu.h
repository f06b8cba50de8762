#pragma once
// The rules behind the texts list's context menu that need no window: which rows the selection
// commands select, which files, folders and addresses the open commands may hand to the desktop,
// the texts the copy commands put on the clipboard, and the file names read from the clipboard.
// Rows are indices of texts in the corpus; rows without a text are skipped. Functions taking a
// corpus hold its lock while they read it.
#include <set>
#include <string>
#include <vector>

class CCorpus;
class CText;

/// The folder holding the text's source file: the stored name made absolute from the program
/// folder, without a trailing separator. False with "" without a text or a stored name.
bool zGetTextFolder(const CText* text, std::wstring& folder);

/// True when folder is root or lies below it ("/c/a" holds "/c/a/b", not "/c/ab").
bool zFolderInTree(const std::wstring& folder, const std::wstring& root);

/// The regular expression of a file-name pattern: "*" any run of characters, "?" any one
/// character, every other character itself.
std::wstring zFilePatternToExpression(const std::wstring& pattern);

/// Rows whose stored file name contains a match of the pattern (not anchored: "*.html" takes
/// "a.html.txt"), ascending.
std::set<int> zRowsMatchingPattern(const CCorpus& corpus, const std::wstring& pattern);

/// Rows whose text's folder is one of the selected texts' folders; with tree also the rows whose
/// folder lies below one of them. The selected rows themselves are among the result.
std::set<int> zRowsInSameFolder(const CCorpus& corpus, const std::set<int>& selected, bool tree);

/// The distinct folders of the selected texts, in ordinal order.
std::vector<std::wstring> zSelectedFolders(const CCorpus& corpus, const std::set<int>& selected);

/// "Copy path": the full paths of the selected texts in row order, joined by "\r\n".
std::wstring zSelectedPathsText(const CCorpus& corpus, const std::set<int>& selected);
/// "Copy location path": the distinct folders of the selected texts joined by "\r\n".
std::wstring zSelectedFoldersText(const CCorpus& corpus, const std::set<int>& selected);
/// "Copy URL": the non-empty source addresses of the selected texts in row order, by "\r\n".
std::wstring zSelectedURLsText(const CCorpus& corpus, const std::set<int>& selected);

/// What an open command hands to the desktop, and what it leaves out.
struct zsOpenList
{
    std::vector<std::wstring> asOpen;     ///< in row order, at most the limit
    std::vector<std::wstring> asRefused;  ///< programs and launchers, which are never opened
};
/// The files to open for the selected texts, at most limit: with plainText each text's readable
/// plain-text file, else its source file. Only existing regular files qualify; a file with execute
/// permission or a ".desktop" launcher is refused. Missing files and texts without one are skipped.
zsOpenList zSelectedFilesToOpen(const CCorpus& corpus, const std::set<int>& selected, bool plainText,
                                size_t limit);

/// The distinct non-empty source addresses of the selected texts, ordered; absolute http and
/// https addresses go to asOpen (no limit), every other text to asRefused.
zsOpenList zSelectedURLsToOpen(const CCorpus& corpus, const std::set<int>& selected);
/// True for an absolute http or https address with a host.
bool zIsWebURL(const std::wstring& url);

/// The file names in a clipboard text: split at "\r\n", "\n\r", "\n" and "\r", blank pieces left
/// out, in order.
std::vector<std::wstring> zSplitClipboardNames(const std::wstring& text);
