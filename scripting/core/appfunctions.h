#pragma once
// Script forms of the program's and the core's functions that reach the system: downloads, the
// desktop opener, web searches, file lists, search shortcuts, message boxes and test data. The
// package binds these under the scripts' names (decl/application.pkg); what may reach the
// network, start programs or write files is flagged there as not available to scripts stored in
// documents.
//
// Contract: a refusal throws std::runtime_error with its reason, which the wrapper raises as
// "<function>: <reason>"; nothing has been done then.
#include <string>
#include <vector>

class wxWindow;

/// GET of an http or https address (every redirect checked the same way) with the program's
/// client; the body up to its first zero byte. Response header lines are appended to `headers`
/// when given. Neither headers nor body are logged. An empty body when the client is not
/// initialised or the transfer failed; another scheme is refused (nothing is fetched).
std::string zScriptGetURL(const std::wstring& url, std::vector<std::string>* headers, int connectTimeout);

/// Opens the file or address with the desktop's opener; non-empty parameters are handed to the
/// opener as one more argument, never through a shell. False when the opener refuses or cannot
/// be started.
bool zScriptShellExecute(const std::wstring& file, const std::wstring& parameters = std::wstring());

/// A web search for pages, or for images, with the text in the desktop's browser; false for an
/// empty text or when the opener cannot be started.
bool zScriptWebSearch(const std::wstring& text);
bool zScriptWebImageSearch(const std::wstring& text);

/// The files of `folder` matching `mask` (sub-folders too with `recurse`), appended to `files`.
void zScriptFindAllFiles(std::vector<std::wstring>& files, const std::wstring& folder, const std::wstring& mask,
                         bool recurse);
std::vector<std::wstring> zScriptFindAllFilesNew(const std::wstring& folder, const std::wstring& mask, bool recurse);

/// The settings of search shortcut n, written into the four values the core sets (the others keep
/// what was passed in).
void zScriptGetSearchShortcut(int n, std::wstring& text, int& regex, int& wholeWord, int& caseSensitive);

/// The application's message box; a null or empty caption gives the program's name. On another
/// thread than the GUI thread no box is shown: the message goes out as a visible warning.
void zScriptMessageBox(const wchar_t* message, const wchar_t* caption, int style, wxWindow* parent);

/// Fake words and sentences of the language (null: Latin letters). A sentence with maxWords
/// below minWords, or a negative minWords, is refused.
std::wstring zScriptGenFakeWord(const wchar_t* language);
std::wstring zScriptGenFakeSentence(int minWords, int maxWords, bool capitalise, const wchar_t* language);
std::wstring zScriptGenFakeSentenceRandomLanguage(int minWords, int maxWords, bool capitalise);

/// A random text file (see zCreateFakeRandomFile): written beside the target and renamed into
/// place; maxLines 0 gives at most one line.
bool zScriptCreateFakeRandomFile(const std::wstring& path, bool surrogates, unsigned maxLines);

/// The URL of a file name as its bytes; "" for a null name.
std::string zScriptGetURLFromFilename(const wchar_t* file);
