/*
 * Adapts functions that reach the network, the desktop, the disk and the user for calls from
 * scripts. The wrappers settle awkward input where needed and then forward to the program's own
 * function: null C strings become empty ones, and numbers out of range are refused, replaced by a
 * default or clamped. A refusal is thrown before the forwarded call, except in the opener, which
 * answers false. The wrappers share no state and need no order of calls.
 */
#include "scripting/core/appfunctions.h"

#include <climits>
#include <stdexcept>

#include "Shared/http/http.h"
#include "Shared/messages/messagebox.h"
#include "Shared/testdata/testdata.h"
#include "Shared/textcommands/websearch.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/filter/searchshortcut.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {
// The scheme of an address, lower-cased ("" when it names none).
std::wstring SchemeOf(const std::wstring& url)
{
    const size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon == 0)
        return std::wstring();
    std::wstring scheme;
    // One character outside ASCII letters, digits, "+", "-" and "." voids the whole result: "see
    // this: x" gives "" because of the space.
    for (size_t i = 0; i < colon; ++i) {
        const wchar_t c = url[i];
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+' ||
              c == L'-' || c == L'.'))
            return std::wstring();
        scheme.push_back(c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c);
    }
    return scheme;
}
}  // namespace

// A connectTimeout of zero or less becomes 30.
std::string zScriptGetURL(const std::wstring& url, std::vector<std::string>* headers, int connectTimeout)
{
    const std::wstring scheme = SchemeOf(url);
    if (scheme != L"http" && scheme != L"https")
        throw std::runtime_error("only http and https addresses can be fetched");
    // The client itself allows only http and https for the request and for every redirect.
    std::string body = zGetURL(url, headers, connectTimeout > 0 ? connectTimeout : 30);
    // A body of "ab", a zero byte and "cd" comes back as "ab".
    const size_t zero = body.find('\0');
    if (zero != std::string::npos)
        body.resize(zero);
    return body;
}

bool zScriptShellExecute(const std::wstring& file, const std::wstring& parameters)
{
    if (parameters.empty())
        return zShellExecuteW(file);
    // A leading "-" would make xdg-open read the value as an option instead of something to open.
    if (file.empty() || file[0] == L'-' || parameters[0] == L'-')
        return false;
    return zSpawnDetached({"xdg-open", zToUTF8(file), zToUTF8(parameters)});
}

bool zScriptWebSearch(const std::wstring& text)
{
    return zWebSearch(text, zeWebSearchKind::Text);
}

bool zScriptWebImageSearch(const std::wstring& text)
{
    return zWebSearch(text, zeWebSearchKind::Image);
}

// The list comes first here but third in zFindAllFiles, so keep the reordering when changing
// either signature.
void zScriptFindAllFiles(std::vector<std::wstring>& files, const std::wstring& folder, const std::wstring& mask,
                         bool recurse)
{
    zFindAllFiles(folder, mask, files, recurse);
}

std::vector<std::wstring> zScriptFindAllFilesNew(const std::wstring& folder, const std::wstring& mask, bool recurse)
{
    return zFindAllFiles(folder, mask, recurse);
}

void zScriptGetSearchShortcut(int n, std::wstring& text, int& regex, int& wholeWord, int& caseSensitive)
{
    zGetSearchShortcut(n, text, regex, wholeWord, caseSensitive);
}

void zScriptMessageBox(const wchar_t* message, const wchar_t* caption, int style, wxWindow* parent)
{
    const wxString text = message ? wxString(message) : wxString();
    // Tested before any box is made, because windows belong to the GUI thread; style and parent
    // are ignored on this path.
    if (!zcThreads::IsMainThread()) {
        // Nobody could answer a box here: the message is not lost, it goes out as a warning.
        moLogVisibleWarning(L"zMessageBox (not on the GUI thread): %ls", text.wc_str());
        return;
    }
    zMessageBox(text, caption ? wxString(caption) : wxString(), style, parent);
}

std::wstring zScriptGenFakeWord(const wchar_t* language)
{
    return zGenFakeWord(language ? language : L"");
}

namespace {
// Checking minWords first means that a pair passing both tests has no negative value: (0, 0) and
// (3, 3) pass, (5, 2) is refused.
void CheckWordCounts(int minWords, int maxWords)
{
    if (minWords < 0)
        throw std::runtime_error("minWords must not be negative");
    if (maxWords < minWords)
        throw std::runtime_error("maxWords must not be below minWords");
}
}  // namespace

std::wstring zScriptGenFakeSentence(int minWords, int maxWords, bool capitalise, const wchar_t* language)
{
    CheckWordCounts(minWords, maxWords);
    return zGenFakeSentence(minWords, maxWords, capitalise, language ? language : L"");
}

std::wstring zScriptGenFakeSentenceRandomLanguage(int minWords, int maxWords, bool capitalise)
{
    CheckWordCounts(minWords, maxWords);
    return zGenFakeSentenceRandomLanguage(minWords, maxWords, capitalise);
}

bool zScriptCreateFakeRandomFile(const std::wstring& path, bool surrogates, unsigned maxLines)
{
    // Clamped before the cast, since a larger unsigned value does not fit an int: 3000000000
    // becomes 2147483647.
    return zCreateFakeRandomFile(path, surrogates, maxLines > INT_MAX ? INT_MAX : static_cast<int>(maxLines));
}

std::string zScriptGetURLFromFilename(const wchar_t* file)
{
    return file ? zGetURLFromFilename(file) : std::string();
}
