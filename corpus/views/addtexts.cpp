/*
 * Makes the decisions behind adding and relabelling texts: a free file name for pasted text, the
 * file types on offer, the files under a folder and the effect of a language choice. Type patterns
 * are stored as one semicolon-separated string, which zSplitFilePatterns takes apart for matching.
 * The language choice has two layers: one edits a plain struct and reports what changed, the other
 * runs it on corpus texts under the lock and writes back just the reported changes.
 */
#include "corpus/views/addtexts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "Shared/corpus/text.h"
#include "quendle/intl/languagedb.h"
#include "quendle/text/path.h"

namespace fs = std::filesystem;

// Tries the plain stem first, then counts up from 2: with the plain name and [2] taken, the result
// ends in [3]. It only proposes; nothing is created or reserved.
zsPasteFile zProposePasteFile(const std::wstring& folder, int year, int month, int day,
                              const std::function<bool(const std::wstring&)>& exists)
{
    const auto there = [&](const std::wstring& path) {
        if (exists)
            return exists(path);
        // With an error code given, a path that cannot be checked counts as free instead of
        // throwing, which also ends the search for a name.
        std::error_code ec;
        return fs::exists(fs::path(path), ec);
    };
    wchar_t stem[64];
    std::swprintf(stem, 64, L"Paste_%04d-%02d-%02d", year, month, day);
    std::wstring name = stem;
    for (int n = 2; there(zPathCombine(folder, name + L".txt")); ++n)
        name = std::wstring(stem) + L" [" + std::to_wstring(n) + L"]";
    return {zPathCombine(folder, name + L".txt"), name};
}

namespace {

// Holds the same patterns as the first entry of zAddFileFileTypes, in another order; a new text
// format belongs in both.
const wchar_t* const kEveryText = L"*.txt;*.pdf;*.htm;*.html;*.doc;*.docx;*.rtf;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt";
const wchar_t* const kVideo = L"*.avi;*.mpg;*.mp4;*.mov;*.flv;*.mkv;*.wmv;*.webm;*.m4v;*.3gp;*.ts";

// The types both dialogs offer after their text, HTML and word-processor entries.
std::vector<zsCorpusFileType> BookAndMediaTypes()
{
    return {
        {L"MOBI", false, L"*.mobi"},
        {L"CHM", false, L"*.chm"},
        {L"EPUB", false, L"*.epub"},
        {L"FictionBook", false, L"*.fb2"},
        {L"OpenDocument Text", false, L"*.odt"},
        {L"SRT Subtitles", false, L"*.srt"},
        {L"PNG Images", false, L"*.png"},
        {L"BMP Images", false, L"*.bmp"},
        {L"JPG Images", false, L"*.jpg;*.jpeg"},
        {L"WebP Images", false, L"*.webp"},
        {L"BPG Images", false, L"*.bpg"},
        {L"FILETYPE_VIDEO", true, kVideo},
    };
}

} // namespace

// Built once on first use, so the reference and the order stay fixed. DoAddMulti uses the
// chooser's selection as an index into this list.
const std::vector<zsCorpusFileType>& zFolderImportFileTypes()
{
    static const std::vector<zsCorpusFileType> types = [] {
        // Two entries share the FILETYPE_TEXT label; the patterns that zFileTypeEntry appends tell
        // them apart.
        std::vector<zsCorpusFileType> t = {
            {L"FILETYPE_TEXT", true, L"*.txt"},
            {L"HTML", false, L"*.html;*.htm"},
            {L"PDF", false, L"*.pdf"},
            {L"Microsoft Word", false, L"*.doc;*.docx;*.rtf"},
            {L"FILETYPE_TEXT", true, kEveryText},
            {L"FILETYPE_CORPUS_ENCRYPTED", true, L"*.zecrypt"},
            {L"FILETYPE_CORPUS_TAGGED", true, L"*.pos"},
        };
        for (auto& type : BookAndMediaTypes())
            t.push_back(std::move(type));
        t.push_back({L"FILETYPE_ALL", true, L"*.*"});
        return t;
    }();
    return types;
}

const std::vector<zsCorpusFileType>& zAddFileFileTypes()
{
    static const std::vector<zsCorpusFileType> types = [] {
        std::vector<zsCorpusFileType> t = {
            {L"FILETYPE_TEXT", true, L"*.txt;*.doc;*.docx;*.rtf;*.pdf;*.htm;*.html;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt"},
            {L"FILETYPE_TEXT", true, L"*.txt"},
            {L"FILETYPE_CORPUS_ENCRYPTED", true, L"*.zecrypt"},
            {L"FILETYPE_CORPUS_TAGGED", true, L"*.pos"},
            {L"FILETYPE_HTML", true, L"*.html;*.htm"},
            {L"PDF", false, L"*.pdf"},
            {L"Microsoft Word", false, L"*.doc;*.docx;*.rtf"},
        };
        for (auto& type : BookAndMediaTypes())
            t.push_back(std::move(type));
        t.push_back({L"FILETYPE_ALL", true, L"*.*"});
        return t;
    }();
    return types;
}

std::wstring zFileTypeEntry(const std::wstring& label, const zsCorpusFileType& type)
{
    return label + L" (" + type.sPatterns + L")";
}

std::vector<std::wstring> zSplitFilePatterns(const std::wstring& patterns)
{
    std::vector<std::wstring> out;
    size_t start = 0;
    // "*.a;;*.b" has length 8: the pieces end at 3, 4 and 8, the middle one is empty and dropped,
    // and start becomes 9, which ends the loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(L';', start);
        if (end == std::wstring::npos)
            end = patterns.size();
        if (end > start)
            out.push_back(patterns.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

namespace {

// Uses stat, which follows links, so the starting path may itself be a link to a folder. A folder
// is marked as visited before its content is read, so meeting it again returns at once.
void ListFolder(const fs::path& folder, std::set<std::pair<dev_t, ino_t>>& visited, std::vector<std::wstring>& files)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !visited.insert({st.st_dev, st.st_ino}).second)
        return;
    std::vector<fs::path> ownFiles, subfolders;
    std::error_code ec;
    // increment(ec) reports an error where ++ would throw; the listing of this folder then ends
    // and the entries found so far are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code kindError;
        // symlink_status does not follow links, so a link to a folder matches neither branch below
        // and is dropped.
        const fs::file_status own = fs::symlink_status(p, kindError);
        if (kindError)
            continue;
        if (fs::is_directory(own))
            subfolders.push_back(p);
        else if (fs::is_regular_file(own) || (fs::is_symlink(own) && fs::is_regular_file(fs::status(p, kindError))))
            ownFiles.push_back(p);
    }
    // directory_iterator promises no order; sorting makes the result repeatable.
    std::sort(ownFiles.begin(), ownFiles.end());
    std::sort(subfolders.begin(), subfolders.end());
    for (const auto& f : ownFiles)
        files.push_back(f.wstring());
    for (const auto& sub : subfolders)
        ListFolder(sub, visited, files);
}

} // namespace

void zBuildFileList(const std::wstring& path, std::vector<std::wstring>& files)
{
    // Starts empty on each call, so two calls on overlapping folders list the shared files twice.
    std::set<std::pair<dev_t, ino_t>> visited;
    ListFolder(fs::path(path), visited, files);
}

std::vector<zeTextChange> zApplyLanguageChoice(zsTextLanguageInfo& info, const std::wstring& language,
                                               const std::wstring& encoding, bool applyEncoding)
{
    std::vector<zeTextChange> changes;
    if (!language.empty()) {
        if (info.sLanguage != language) {
            info.sLanguage = language;
            changes.push_back(zTEXT_CHANGED_LANGUAGE);
        }
        // Compared even when the language stays the same, so choosing a text's present language
        // again can still change its direction alone.
        const bool rtl = zIsRightToLeftLanguage(language);
        if (info.bRTL != rtl) {
            info.bRTL = rtl;
            changes.push_back(zTEXT_CHANGED_RTL);
        }
    }
    if (applyEncoding && !encoding.empty() && info.sEncoding != encoding) {
        info.sEncoding = encoding;
        changes.push_back(zTEXT_CHANGED_ENCODING);
    }
    return changes;
}

void zApplyLanguageChoice(CCorpus& corpus, const std::vector<int>& rows, const std::wstring& language,
                          const std::wstring& encoding, bool applyEncoding, const std::function<void(int row)>& afterEach)
{
    // A row given twice is handled once, and rows are worked through in ascending order.
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Held during the signal and afterEach as well; being recursive, it lets handlers on this
    // thread lock again.
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    for (const int row : sorted) {
        // The sign is tested before the cast, which would turn -1 into a huge index.
        CText* text = row < 0 ? nullptr : corpus.GetText(size_t(row));
        if (!text)
            continue;
        zsTextLanguageInfo info{text->GetLanguage(), text->GetEncoding(), text->GetRTL()};
        // Each value is set before its own signal, so a handler reads the new one. When language
        // and direction both change, the language signal goes out while the text still has its old
        // direction.
        for (const zeTextChange change : zApplyLanguageChoice(info, language, encoding, applyEncoding)) {
            if (change == zTEXT_CHANGED_LANGUAGE)
                text->SetLanguage(info.sLanguage);
            else if (change == zTEXT_CHANGED_RTL)
                text->SetRTL(info.bRTL);
            else
                text->SetEncoding(info.sEncoding);
            corpus.m_SigTextChanged.Emit(row, int(change));
        }
        if (afterEach)
            afterEach(row);
    }
}
