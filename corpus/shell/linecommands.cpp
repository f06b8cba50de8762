/*
 * Carries out numbered commands on the selected concordance lines. zRunLineCommand sorts the
 * number into a group; texts, files and folders are worked out here, while copying, sending,
 * searching, opening and telling are left to the caller's hooks. Folders and files to open pass
 * through ordered sets, which remove duplicates and fix the order before a limit is applied. A
 * number above 13 only leaves a log line.
 */
#include "corpus/shell/linecommands.h"

#include <unistd.h>

#include <filesystem>
#include <set>

#include "Shared/corpus/text.h"
#include "corpus/views/resultsmenu.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

/// The order of the commands' sets: ascending by UTF-16 code units.
struct UTF16Less
{
    // This differs from comparing 32-bit characters above U+FFFF: U+1F600 starts with the unit
    // D83D and so sorts before U+FF01. Texts that compare as 0 count as duplicates in the sets.
    bool operator()(const std::wstring& a, const std::wstring& b) const { return zCompareUTF16Order(a, b) < 0; }
};
using zTextSet = std::set<std::wstring, UTF16Less>;

std::wstring JoinedBy(const std::vector<std::wstring>& parts, const wchar_t* separator)
{
    std::wstring out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : L"") + parts[i];
    return out;
}

std::wstring Joined(const std::vector<std::wstring>& parts)
{
    return JoinedBy(parts, L"\r\n");
}

/// Why a file is not opened; "" when it may be.
std::wstring RefusalOf(const std::wstring& path)
{
    // With an error_code these calls do not throw; a path that cannot be examined gives false and
    // is reported as "not found".
    std::error_code error;
    const fs::path p = zToFsPath(path);
    if (!fs::exists(p, error))
        return L"not found";
    if (!fs::is_regular_file(p, error))
        return L"not a regular file";
    // The execute permission decides here, not the name. Folders usually carry that permission
    // too, so the regular-file test has to come first to give them their own reason.
    if (::access(zToUTF8(path).c_str(), X_OK) == 0)
        return L"a program";
    if (zStrToLower(p.extension().wstring()) == L".desktop")
        return L"a launcher";
    return {};
}

}  // namespace

bool zIsLineClipboardCommand(unsigned command)
{
    // Keep this in step with the cases of zLineClipboardText: a number listed only here would copy
    // an empty text, and one listed only there would never be reached through zRunLineCommand.
    return command <= 3 || command == 5 || command == 12 || command == 13;
}

std::wstring zLineFilePath(const zsConcordanceLine& line)
{
    return zGetFullPathFromAppPath(line.sFile);
}

std::wstring zLineFolder(const zsConcordanceLine& line)
{
    const std::wstring path = zLineFilePath(line);
    if (path.empty())
        return {};
    std::wstring folder = zFromFsPath(zToFsPath(path).parent_path());
    // Trailing slashes are removed so that a folder has one spelling in the set; the size test
    // keeps the root "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder;
}

std::vector<std::wstring> zLineFolders(const std::vector<zsConcordanceLine>& lines)
{
    zTextSet folders;
    for (const zsConcordanceLine& line : lines)
        if (std::wstring folder = zLineFolder(line); !folder.empty())
            folders.insert(std::move(folder));
    return {folders.begin(), folders.end()};
}

std::wstring zLineClipboardText(unsigned command, const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus)
{
    std::vector<std::wstring> parts;
    switch (command) {
    case 0:
        for (const zsConcordanceLine& l : lines)
            parts.push_back(l.sLeft + l.sMatch + l.sRight);
        return Joined(parts);
    // Ends every row with a line break, the last one included, while the joined cases put breaks
    // only between rows: two lines give two breaks here and one in case 0.
    case 1: {
        std::wstring out;
        for (const zsConcordanceLine& l : lines)
            out += l.sLeft + L"\t" + l.sMatch + L"\t" + l.sRight + L"\r\n";
        return out;
    }
    case 2:
        for (const zsConcordanceLine& l : lines)
            parts.push_back(zConcordanceSentence(l, corpus).sExample);
        return Joined(parts);
    case 3:
        return zBuildCorpusLineXML(lines, corpus);
    // Trimmed and lowercased before insertion, so "House " and "house" become one word.
    case 5: {
        zTextSet words;
        for (const zsConcordanceLine& l : lines)
            if (std::wstring word = zStrTrimmed(l.sMatch); !word.empty())
                words.insert(zStrToLower(word));
        return Joined({words.begin(), words.end()});
    }
    // Keeps one row for each line, so a file with three selected lines appears three times; case
    // 13 lists each folder once.
    case 12:
        for (const zsConcordanceLine& l : lines)
            parts.push_back(zLineFilePath(l));
        return Joined(parts);
    case 13:
        return Joined(zLineFolders(lines));
    default:
        return {};
    }
}

std::vector<std::wstring> zLineFilesToOpen(const std::vector<zsConcordanceLine>& lines,
                                           std::vector<std::wstring>& refused)
{
    refused.clear();
    zTextSet files;
    for (const zsConcordanceLine& line : lines)
        if (std::wstring path = zLineFilePath(line); !path.empty())
            files.insert(std::move(path));
    std::vector<std::wstring> open;
    for (const std::wstring& path : files) {
        std::wstring reason = RefusalOf(path);
        // Only accepted files use up the limit, and a file's own reason comes first. With a limit
        // of 3 and the second of five files missing, files 1, 3 and 4 are opened and the fifth is
        // refused for the limit.
        if (reason.empty() && open.size() >= kMaxLineFilesOpened)
            reason = L"more than " + std::to_wstring(kMaxLineFilesOpened) + L" files";
        if (reason.empty())
            open.push_back(path);
        else
            refused.push_back(path + L" (" + reason + L")");
    }
    return open;
}

// Each hook is tested before it is called, so a caller may leave some empty and that part of the
// command is skipped.
void zRunLineCommand(unsigned command, const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus,
                     const zsLineCommandHooks& hooks)
{
    moLog("DoSearchResultCommand(%d,%d)", static_cast<int>(command), static_cast<int>(lines.size()));
    if (zIsLineClipboardCommand(command)) {
        if (hooks.copy)
            hooks.copy(zLineClipboardText(command, lines, corpus));
        return;
    }
    if (command == 4) {
        if (!hooks.send)
            return;
        if (const std::wstring message = hooks.send(lines); !message.empty() && hooks.tell)
            hooks.tell(message);
        return;
    }
    if (command >= 6 && command <= 9) {
        // The order has to match commands 6 to 9: command 8 takes index 2, BingText. Only the
        // first line's match is searched for, however many are selected.
        static const zeWebSearchKind kinds[] = {zeWebSearchKind::Text, zeWebSearchKind::Image,
                                                zeWebSearchKind::BingText, zeWebSearchKind::BingImage};
        if (!lines.empty() && hooks.webSearch)
            hooks.webSearch(lines.front().sMatch, kinds[command - 6]);
        return;
    }
    if (command == 10) {
        std::vector<std::wstring> refused;
        const std::vector<std::wstring> files = zLineFilesToOpen(lines, refused);
        for (const std::wstring& file : files)
            if (hooks.open)
                hooks.open(file);
        if (!refused.empty() && hooks.tell)
            hooks.tell(L"These files were not opened:\n" + JoinedBy(refused, L"\n"));
        return;
    }
    if (command == 11) {
        // The two busy calls form a pair; a return placed between them would leave the caller in
        // its busy state.
        if (hooks.busy)
            hooks.busy(true);
        const std::vector<std::wstring> folders = zLineFolders(lines);
        // Folders beyond the limit are left out without a message; those opened are the first in
        // the set's order.
        for (size_t i = 0; i < folders.size() && i < kMaxLineFoldersOpened; ++i)
            if (hooks.open)
                hooks.open(folders[i]);
        if (hooks.busy)
            hooks.busy(false);
    }
}
