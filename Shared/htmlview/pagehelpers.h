#pragma once
// Small helpers every HTML view shares: local paths as URLs, text files read into a page, and the
// safe forms of what is put into page scripts (every string JSON-encoded, element ids checked).
#include <string>

/// A local path in the form page text needs for the selected view kind. With the web view the
/// toolkit's file-name-to-URL conversion gives a "file:" URL with its UTF-8 bytes percent-encoded
/// (so non-ASCII characters, spaces, "%" and "#" survive); a relative path is made absolute. The
/// simple HTML window reads paths as they are, so with it the path is returned unchanged. Text
/// that is already a "file:" URL is returned unchanged.
std::wstring zPathToFileURL(const std::wstring& path);
/// The same for an explicit kind (zeHtmlViewKind); zPathToFileURL uses the process's selection.
std::wstring zPathToFileURLForKind(const std::wstring& path, int kind);

/// Appends a text file (encoding detected as the core's text-file reader does) to `utf8` with
/// every line ending as "\n"; the last line gets one too. False, and `utf8` unchanged, when the
/// file cannot be read; an empty file appends nothing and gives true.
bool zLoadFileIntoString(const std::wstring& path, std::string& utf8);

/// A JavaScript string literal (double quotes included) holding `text`: backslashes, quotes,
/// control characters, U+2028/U+2029 and "</" escaped, safe inside a script element.
std::string zJSONString(const std::wstring& text);
std::string zJSONString8(const std::string& utf8);

/// True for the ids the program's pages give elements that scripts may address: "e", "el", "a",
/// "t", "ref" or "ri" followed by digits, "-" and "_" (at least one), optionally ending in "end".
bool zIsValidPageElementID(const std::wstring& id);

/// The script that replaces the content of the element with that id by `contentUTF8` (HTML), or ""
/// when the id is not a valid page element id. Nothing happens in the page when no such element
/// exists.
std::string zMakeSetElementContentScript(const std::wstring& id, const std::string& contentUTF8);
