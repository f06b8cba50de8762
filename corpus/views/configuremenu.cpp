/*
 * Works out what the context commands of the texts list act on, without touching a window. The
 * corpus functions read under the corpus mutex and return copies, so callers can use the results
 * after the lock is gone. Folder rules all go through zGetTextFolder, which makes folders
 * comparable as plain strings. ForEachSelectedText carries the shared walk over selected rows and
 * leaves the locking to its caller.
 */
#include "corpus/views/configuremenu.h"

#include <sys/stat.h>

#include <cwctype>
#include <mutex>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// Cuts at the last slash: "/c/a/x.txt" gives "/c/a". A file directly under the root, "/x.txt",
// gives "/" rather than an empty string, and a name without a slash gives "".
std::wstring FolderOfFullPath(const std::wstring& full)
{
    const size_t slash = full.rfind(L'/');
    if (slash == std::wstring::npos)
        return std::wstring();
    if (slash == 0)
        return L"/";
    return full.substr(0, slash);
}

// The break goes in front of a line once out holds something, so the result never ends in an added
// break. An empty string at the front therefore leaves no trace.
std::wstring JoinLines(const std::vector<std::wstring>& lines)
{
    std::wstring out;
    for (const auto& line : lines) {
        if (!out.empty())
            out += L"\r\n";
        out += line;
    }
    return out;
}

// Calls f with row and text in ascending row order. It takes no lock, so the caller must hold the
// corpus lock for as long as f uses the reference.
template <class F>
void ForEachSelectedText(const CCorpus& corpus, const std::set<int>& selected, F&& f)
{
    for (int row : selected) {
        if (row < 0)
            continue;
        if (const CText* text = corpus.GetText(size_t(row)))
            f(row, *text);
    }
}

/// A file the desktop would run rather than show.
bool IsLauncher(const std::wstring& path)
{
    // The extension decides without a look at the permissions, and lower-casing makes
    // "Run.DESKTOP" count too.
    if (zStrEndsWith(zStrToLower(path), L".desktop"))
        return true;
    struct stat st {};
    if (::stat(zToFsPath(path).c_str(), &st) != 0)
        return false;
    // One execute bit is enough, whoever it belongs to: mode 0645 has it only for others and still
    // counts.
    return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace

bool zGetTextFolder(const CText* text, std::wstring& folder)
{
    folder.clear();
    if (!text || text->GetFilename().empty())
        return false;
    folder = FolderOfFullPath(zGetFullPathFromAppPath(text->GetFilename()));
    return true;
}

bool zFolderInTree(const std::wstring& folder, const std::wstring& root)
{
    if (!zStrStartsWithW(folder, root))
        return false;
    if (folder.size() == root.size())
        return true;
    // The prefix alone would let "/c/ab" pass for the root "/c/a"; at index 4 it has "b", while
    // "/c/a/b" has the slash. A root ending in a slash, such as "/", already contains its
    // separator. The index is in range because the sizes differ here.
    return (!root.empty() && root.back() == L'/') || folder[root.size()] == L'/';
}

std::wstring zFilePatternToExpression(const std::wstring& pattern)
{
    std::wstring out;
    // One pattern character yields at most two, so the string never has to grow.
    out.reserve(pattern.size() * 2);
    for (wchar_t c : pattern) {
        if (c == L'*')
            out += L".*";
        else if (c == L'?')
            out += L'.';
        else if (c < 0x80 && !std::iswalnum(c) && c != L' ' && c != L'_') {
            // ASCII punctuation is escaped to stand for itself: "*.html" becomes ".*\.html".
            // Letters and digits stay bare, because a backslash can give them a special meaning.
            out += L'\\';
            out += c;
        } else
            out += c;
    }
    return out;
}

std::set<int> zRowsMatchingPattern(const CCorpus& corpus, const std::wstring& pattern)
{
    std::set<int> rows;
    // Built before the lock is taken, so the corpus is held only for the matching. A pattern that
    // gives no valid expression selects nothing.
    const zcRegEx expression(zFilePatternToExpression(pattern), false);
    if (!expression.IsValid())
        return rows;
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    const size_t n = corpus.GetNumTexts();
    for (size_t i = 0; i < n; ++i) {
        const CText* text = corpus.GetText(i);
        // The stored name is matched, not the absolute path the folder functions use, so a folder
        // in the pattern counts only if it was stored.
        if (text && expression.Contains(text->GetFilename()))
            rows.insert(int(i));
    }
    return rows;
}

std::set<int> zRowsInSameFolder(const CCorpus& corpus, const std::set<int>& selected, bool tree)
{
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    std::set<std::wstring> folders;
    ForEachSelectedText(corpus, selected, [&](int, const CText& text) {
        std::wstring folder;
        if (zGetTextFolder(&text, folder))
            folders.insert(folder);
    });
    std::set<int> rows;
    if (folders.empty())
        return rows;
    const size_t n = corpus.GetNumTexts();
    for (size_t i = 0; i < n; ++i) {
        std::wstring folder;
        // GetText may give null here; zGetTextFolder answers false for that and for a text without
        // a name.
        if (!zGetTextFolder(corpus.GetText(i), folder))
            continue;
        // The set lookup settles an exact match without a walk. With "/c/a" selected, a text in
        // "/c/a" is taken here, one in "/c/a/b" only by the tree search below.
        bool take = folders.count(folder) != 0;
        if (!take && tree) {
            // Only folders sorting at or before this one can be its ancestors.
            for (auto it = folders.begin(); it != folders.end() && *it <= folder && !take; ++it)
                take = zFolderInTree(folder, *it);
        }
        if (take)
            rows.insert(int(i));
    }
    return rows;
}

std::vector<std::wstring> zSelectedFolders(const CCorpus& corpus, const std::set<int>& selected)
{
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    std::set<std::wstring> folders;
    ForEachSelectedText(corpus, selected, [&](int, const CText& text) {
        std::wstring folder;
        if (zGetTextFolder(&text, folder))
            folders.insert(folder);
    });
    return {folders.begin(), folders.end()};
}

std::wstring zSelectedPathsText(const CCorpus& corpus, const std::set<int>& selected)
{
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    std::vector<std::wstring> paths;
    ForEachSelectedText(corpus, selected, [&](int, const CText& text) {
        if (!text.GetFilename().empty())
            paths.push_back(zGetFullPathFromAppPath(text.GetFilename()));
    });
    return JoinLines(paths);
}

std::wstring zSelectedFoldersText(const CCorpus& corpus, const std::set<int>& selected)
{
    return JoinLines(zSelectedFolders(corpus, selected));
}

std::wstring zSelectedURLsText(const CCorpus& corpus, const std::set<int>& selected)
{
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    std::vector<std::wstring> urls;
    ForEachSelectedText(corpus, selected, [&](int, const CText& text) {
        if (!text.GetSourceURL().empty())
            urls.push_back(text.GetSourceURL());
    });
    return JoinLines(urls);
}

zsOpenList zSelectedFilesToOpen(const CCorpus& corpus, const std::set<int>& selected, bool plainText,
                                size_t limit)
{
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    zsOpenList list;
    for (int row : selected) {
        // Only files to open count towards the limit. Rows after the last one are not examined, so
        // a launcher among them is not reported as refused either.
        if (list.asOpen.size() >= limit)
            break;
        const CText* text = row < 0 ? nullptr : corpus.GetText(size_t(row));
        if (!text)
            continue;
        std::wstring path = plainText ? text->GetPlainTextFile() : text->GetFilename();
        if (path.empty())
            continue;
        // Made absolute before the file checks, which would otherwise resolve a relative name from
        // the process's current folder.
        path = zGetFullPathFromAppPath(path);
        if (!zFileExists(path))
            continue;
        if (IsLauncher(path))
            list.asRefused.push_back(path);
        else
            list.asOpen.push_back(path);
    }
    return list;
}

bool zIsWebURL(const std::wstring& url)
{
    const std::wstring lower = zStrToLower(url);
    size_t hostStart;
    if (zStrStartsWithW(lower, L"http://"))
        hostStart = 7;
    else if (zStrStartsWithW(lower, L"https://"))
        hostStart = 8;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == L'/')
        return false;
    // One space, control character or line break anywhere disqualifies the whole address.
    for (wchar_t c : url)
        if (c <= L' ' || c == 0x7f)
            return false;
    return true;
}

zsOpenList zSelectedURLsToOpen(const CCorpus& corpus, const std::set<int>& selected)
{
    std::set<std::wstring> urls;
    {
        // The inner block releases the lock before the addresses are sorted into lists, which
        // needs only the copies.
        std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
        ForEachSelectedText(corpus, selected, [&](int, const CText& text) {
            if (!text.GetSourceURL().empty())
                urls.insert(text.GetSourceURL());
        });
    }
    zsOpenList list;
    // The conditional yields a reference to one of the two lists, so push_back changes list
    // itself.
    for (const auto& url : urls)
        (zIsWebURL(url) ? list.asOpen : list.asRefused).push_back(url);
    return list;
}

std::vector<std::wstring> zSplitClipboardNames(const std::wstring& text)
{
    std::vector<std::wstring> names;
    std::wstring piece;
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n') {
            // Trimming only decides whether a piece is blank; the name is kept with its spaces.
            // "\r\n" needs no special case, since the empty piece between the two characters is
            // dropped here.
            if (!zStrTrimmed(piece).empty())
                names.push_back(piece);
            piece.clear();
        } else
            piece += c;
    }
    // The last name often has no line break after it, so it is added here.
    if (!zStrTrimmed(piece).empty())
        names.push_back(piece);
    return names;
}
